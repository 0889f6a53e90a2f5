// The one test of whether a file in the working directory is the program's own, to be
// trusted: every reader of a per-drive file and the policy viewer ask it.
#pragma once

#include <QString>
#include <sys/stat.h>

// Why the file that st describes (looked at without following a link) is not one of our
// own; empty when it is. Ours: a regular file with one name, owned by the program's
// effective user (or by root, for a program not running as root), that neither its
// group nor others may write. Anyone else who can write the directory may have put it
// there or may change it.
QString NotOwnFileReason(const struct stat &st);

// True when path names one of our own files itself, not through a link.
bool IsOwnRegularFile(const QString &path);

// One line on standard error: the file at path was passed over, and why. The same line
// is not repeated for each refresh that meets the same file.
void ReportPassedOver(const QString &path, const QString &why);
