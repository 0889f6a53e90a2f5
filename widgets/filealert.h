// The alert for a file the program could not store: a save, an appended row or an export.
#pragma once

#include <QString>

// The <what> of the files that more than one place stores.
extern const char kSaveHealthSettings[];  // the health INI
extern const char kAddHistoryRow[];       // a row of the health history

// "Could not <what> <fileName>: <reason>." or, without a reason, "Could not <what> <fileName>."
QString FileFailureText(const QString &what, const QString &fileName, const QString &reason);

// That text in the alert box, shown as plain text: the file name may come from anyone.
void ShowFileFailure(const QString &what, const QString &fileName, const QString &reason);

// The same with the reason that the file helpers left on this thread: call it right after
// the helper that failed.
void ReportFileFailure(const QString &what, const QString &fileName);

// Keeps a failure that comes back at every try (a full disk under a once-a-minute writer)
// to one alert: only the first failure on a file after a success is news.
class RepeatedFailureFilter {
public:
    // A try on fileName failed: true when this is to be reported.
    bool IsNews(const QString &fileName);
    // A try succeeded: the next failure is news again.
    void Succeeded() { reported_.clear(); }

private:
    QString reported_;  // the file of the failure last reported, empty after a success
};
