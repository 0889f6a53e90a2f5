// Drives that several tests and the fuzz seeds program alike.
#pragma once

#include "fakedrive.h"

// A served drive of the "SBF" family that reports the extended attribute set.
FakeDrive &ProgramExtendedDrive(FakeDrive &drive);
