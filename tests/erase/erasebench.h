// Test bench of the secure erase: the stand-in hdparm and time first (and alone) on
// PATH with their replies and call log, the real "hdparm -I" reports, shortened time
// limits; BoxWatcher answers the message boxes the code under test raises.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "boxwatcher.h"
#include "erasecommands.h"

// One run of a stand-in program.
struct StandinCall {
    QString program;
    QStringList arguments;
    qint64 startMs = -1;
    qint64 endMs = -1;  // -1: it did not end on its own (killed, or still running)
    qint64 printedMs = -1;  // when its reply's output was written; -1: not (yet)
    int status = -1;

    QString line() const { return (QStringList(program) + arguments).join(' '); }
};

class EraseStandins {
public:
    // Short enough for quick tests, and long enough for a starved machine to start a
    // stand-in and let it end on its own: a busy CI machine took over 1.5 s.
    static constexpr int kLimitMs = 5000;
    static constexpr int kPauseMs = 200;

    explicit EraseStandins(const QStringList &programs = {"hdparm", "time"})
        : savedPath_(qgetenv("PATH")), savedTimings_(CurrentEraseTimings()) {
        QDir root(dir_.path());
        root.mkdir("bin");
        root.mkdir("replies");
        for (const QString &program : programs)
            QFile::link(KW_ERASE_STANDIN, dir_.filePath("bin/" + program));
        qputenv("PATH", dir_.filePath("bin").toLocal8Bit());
        qputenv("KW_ERASE_LOG", logPath().toLocal8Bit());
        qputenv("KW_ERASE_REPLIES", dir_.filePath("replies").toLocal8Bit());
        EraseTimings timings;
        timings.commandLimitMs = kLimitMs;
        timings.pauseMs = kPauseMs;
        SetEraseTimings(timings);
    }

    ~EraseStandins() {
        qputenv("PATH", savedPath_);
        SetEraseTimings(savedTimings_);
    }

    // step: check, setpass, erase or disable.
    void output(const QString &step, const QByteArray &text) { write(step + ".out", text); }
    void report(const QString &fixture) { output("check", Fixture(fixture)); }
    void status(const QString &step, int code) {
        write(step + ".status", QByteArray::number(code));
    }
    void delay(const QString &step, int msecs) {
        write(step + ".delay", QByteArray::number(msecs / 1000.0, 'f', 3));
    }
    void hang(const QString &step) { write(step + ".hang", ""); }
    // Prints that many zero bytes first.
    void flood(const QString &step, qint64 bytes) {
        write(step + ".flood", QByteArray::number(bytes));
    }
    // The step waits after its output until open(step).
    void gate(const QString &step) { write(step + ".gate", ""); }
    void open(const QString &step) { write(step + ".open", ""); }

    QList<StandinCall> calls() const {
        QList<StandinCall> calls;
        QMap<QString, int> byPid;
        const QString binPrefix = dir_.filePath("bin/");
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly)) return calls;
        for (const QByteArray &raw : log.readAll().split('\n')) {
            const QStringList fields = QString::fromLocal8Bit(raw).split(QChar(0x1F));
            if (fields.size() < 3) continue;
            if (fields[0] == "start" && fields.size() >= 4) {
                StandinCall call;
                call.startMs = fields[2].toLongLong();
                call.program = fields[3];
                // A stand-in handed to "time" by its path shows by its name.
                for (const QString &field : fields.mid(4))
                    call.arguments << (field.startsWith(binPrefix) ? field.mid(binPrefix.size())
                                                                   : field);
                byPid[fields[1]] = calls.size();
                calls << call;
            } else if (fields[0] == "out" && byPid.contains(fields[1])) {
                calls[byPid[fields[1]]].printedMs = fields[2].toLongLong();
            } else if (fields[0] == "end" && fields.size() >= 4 && byPid.contains(fields[1])) {
                StandinCall &call = calls[byPid[fields[1]]];
                call.endMs = fields[2].toLongLong();
                call.status = fields[3].toInt();
            }
        }
        return calls;
    }

    // The calls as command lines; "time" runs its hdparm as a call of its own.
    QStringList lines() const {
        QStringList lines;
        for (const StandinCall &call : calls()) lines << call.line();
        return lines;
    }

    // A report captured from the real hdparm (erase/capture_reports.sh).
    static QByteArray Fixture(const QString &name) {
        QFile file(QString(KW_ERASE_FIXTURES) + "/hdparm-I-" + name + ".txt");
        if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
        return file.readAll();
    }

private:
    QString logPath() const { return dir_.filePath("calls.log"); }
    void write(const QString &name, const QByteArray &content) {
        QFile file(dir_.filePath("replies/" + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir_;
    QByteArray savedPath_;
    EraseTimings savedTimings_;
};

