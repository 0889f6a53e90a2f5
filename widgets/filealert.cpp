#include "filealert.h"

#include "filefailure.h"
#include "windowspacer.h"

const char kSaveHealthSettings[] = "save the health settings to";
const char kAddHistoryRow[] = "add a row to the health history";

QString FileFailureText(const QString &what, const QString &fileName, const QString &reason) {
    QString text = QStringLiteral("Could not %1 %2").arg(what, fileName);
    if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
    // A reason that already ends in a period gets no second one: "disk full." stays as it is.
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

void ShowFileFailure(const QString &what, const QString &fileName, const QString &reason) {
    ShowAlertBox(FileFailureText(what, fileName, reason), QStringLiteral("Alert"));
}

void ReportFileFailure(const QString &what, const QString &fileName) {
    ShowFileFailure(what, fileName, LastFileFailure());
}

bool RepeatedFailureFilter::IsNews(const QString &fileName) {
    // The same file failing twice in a row is reported once; a different file in between makes it
    // news again.
    if (fileName == reported_) return false;
    reported_ = fileName;
    return true;
}
