// One secure erase after the operator has confirmed it: the set-password command, a
// pause, the erase command, and the unlock when the erase fails. It runs on the GUI
// thread from process ends and timers and never holds the event loop.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>

#include "erasecommands.h"

class EraseSequence : public QObject {
    Q_OBJECT

public:
    // displayActive is the recorder's erase display flag: a failure report waits until
    // it is clear, so that the box follows the ten-second display.
    explicit EraseSequence(const std::atomic<bool> &displayActive, QObject *parent = nullptr);
    ~EraseSequence() override;
    EraseSequence(const EraseSequence &) = delete;
    EraseSequence &operator=(const EraseSequence &) = delete;

    // Draws a new temporary password, starts the set-password command for the drive
    // and returns at once. False, and nothing started, while a sequence exists.
    bool Start(const QString &devicePath);

    // From Start until the last command has ended and its failure report, if any,
    // has been shown.
    bool Exists() const { return step_ != Step::Idle; }
    // The drive that still gets commands of this sequence; empty when none.
    QString DevicePath() const;

    // For the window's close, before anything else: stops the timers and the
    // sequence's own reactions, then brings the drive to a safe end. A set-password
    // command under way is killed; once the password may have been set and the erase
    // has not started, the unlock runs, bounded by the command limit; an erase under
    // way is waited for, with a notice on screen, and unlocked if it fails. A failure
    // is reported in a box before this returns. Emits nothing.
    void Shutdown();

    static const char kBoxTitle[];

signals:
    // The drive gets no more commands of this sequence: DevicePath() is empty now.
    void CommandsEnded();

private:
    enum class Step { Idle, SettingPassword, Pausing, Erasing, Unlocking, Reporting };

    void StartCommand(Step step, const ExternalCommand &command, bool limited);
    void CommandEnded(int generation);
    void StopAtLimit();
    void StartErase();
    void EndCommands();
    void ShowReport();
    void Show(const ExternalCommand &command);
    void Record(const char *stepName, const CommandOutcome &outcome);
    void RecordUnlock(const CommandOutcome &outcome);
    void UnlockBlocking();
    void WaitForEraseWithNotice();
    void DiscardProcess();
    void Reset();

    const std::atomic<bool> &displayActive_;
    Step step_ = Step::Idle;
    QString devicePath_;
    QString password_;
    QString hdparm_;  // found once at the start; every step runs this one
    GroupProcess *process_ = nullptr;
    ExternalCommand shown_;        // the command under way as reports name it, no arguments
    int generation_ = 0;           // tells a late report of an earlier process from the current one
    bool stoppedAtLimit_ = false;  // the command under way was killed at its limit
    bool passwordMaybeSet_ = true;
    bool eraseSucceeded_ = false;
    bool failed_ = false;      // a command failed: the operator gets a report
    QStringList reportLines_;  // one per failed command and per unlock
    QTimer limitTimer_;
    QTimer pauseTimer_;
    QTimer displayPoll_;
};
