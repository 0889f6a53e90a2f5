// Rules about the maker's drives that several pages and the recorder share, and how a
// drive is known again.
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

// Which drive answers at a path: its model and serial number (IDENTIFY words 27-46 and
// 10-19), each cut at its first zero byte with its blanks kept.
struct DriveIdentity {
    QString model;
    QString serial;
};
DriveIdentity IdentityOf(const IdentifyData &identify);
// The drive that answers now (null: none gives IDENTIFY data) is the one known before:
// model and serial both the same, blanks included.
bool IsSameDrive(const DriveIdentity &known, const IdentifyData *now);
