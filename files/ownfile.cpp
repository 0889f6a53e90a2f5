/*
 * Decides from a file's lstat result whether the file is one of the program's own, checking its
 * kind first, then its owner, link count and write bits. It also reports files that were passed
 * over on standard error, without printing the same line twice in a row.
 */
#include "ownfile.h"

#include <QFile>
#include <QMutex>
#include <cstdio>
#include <unistd.h>

QString NotOwnFileReason(const struct stat &st) {
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO stands at that name");
    if (S_ISLNK(st.st_mode)) return QStringLiteral("a link stands at that name");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a directory stands at that name");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("a device or socket stands at that name");
    const uid_t user = ::geteuid();
    // Running as user 1000, a file of user 1000 or of root passes; running as root, only root's
    // files pass.
    if (st.st_uid != user && !(user != 0 && st.st_uid == 0))
        return QStringLiteral("another user's file stands at that name");
    if (st.st_nlink != 1) return QStringLiteral("the file has another name (a hard link)");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("others may write to the file");
    return QString();
}

bool IsOwnRegularFile(const QString &path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           NotOwnFileReason(st).isEmpty();
}

void ReportPassedOver(const QString &path, const QString &why) {
    static QMutex lock;
    static QByteArray last;
    const QByteArray line = "kestrelwatch: passed over " + QFile::encodeName(path) + ": " +
                            why.toLocal8Bit() + '\n';
    QMutexLocker locker(&lock);
    // Only the previous line is remembered, so reports for A, B and then A again print all three.
    if (line == last) return;
    last = line;
    std::fputs(line.constData(), stderr);
}
