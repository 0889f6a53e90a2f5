// Rules about the maker's drives that several pages and the recorder share.
#pragma once

#include <QString>

#include "blocks.h"

// Model number (IDENTIFY words 27-46, undecoded blanks kept) begins with ZPK, ZPL or ZPN.
bool IsServedModel(const QString &model);
// A drive without IDENTIFY data is not served.
bool IsServedDrive(const IdentifyData *identify);

enum class FirmwareFamily { S8F, S9F, SAF, SBF, SiliconMotion };
// First of S8F, S9F, SAF, SBF found anywhere in the revision, else Silicon Motion.
FirmwareFamily GetFirmwareFamily(const QString &firmwareRevision);
