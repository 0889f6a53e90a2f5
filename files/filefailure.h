// Why a file helper of files/ last failed on this thread, in the operator's words, for
// the alert that reports the failed save ("the disk is full", "a FIFO stands at that
// name", ...). Each helper that returns false sets it; a success leaves it as it was.
#pragma once

#include <QString>

// The reason of this thread's last failure; empty when none was set.
QString LastFileFailure();

// Records why the current call fails; the file helpers call it just before returning false.
void SetFileFailure(const QString &why);

// The system's text for an errno value, as a reason for SetFileFailure.
QString ErrnoText(int error);
