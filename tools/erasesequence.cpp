#include "erasesequence.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "windowspacer.h"

namespace {

// How often a finished sequence looks whether the erase display has ended.
constexpr int kDisplayPollMs = 100;
// How often the close's wait for a running erase lets the notice repaint.
constexpr int kNoticeRepaintMs = 100;

const char kSetPasswordStep[] = "Setting the temporary password";
const char kEraseStep[] = "Erase";
const char kUnlockStep[] = "Removing the temporary password";

// Whether the drive may hold the temporary password after the set-password command.
// hdparm that could not start or reported failure has set none.
bool PasswordMaybeSet(const CommandOutcome &outcome) {
    return outcome.kind != CommandOutcome::FailedToStart &&
           outcome.kind != CommandOutcome::ExitFailure;
}

}  // namespace

const char EraseSequence::kBoxTitle[] = "Tandel Kestrelwat";

EraseSequence::EraseSequence(const std::atomic<bool> &displayActive, QObject *parent)
    : QObject(parent), displayActive_(displayActive) {
    limitTimer_.setSingleShot(true);
    pauseTimer_.setSingleShot(true);
    // A coarse timer may end up to 5% early; the limit and the pause are minimums.
    limitTimer_.setTimerType(Qt::PreciseTimer);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    displayPoll_.setInterval(kDisplayPollMs);
    connect(&limitTimer_, &QTimer::timeout, this, &EraseSequence::StopAtLimit);
    connect(&pauseTimer_, &QTimer::timeout, this, &EraseSequence::StartErase);
    connect(&displayPoll_, &QTimer::timeout, this, [this] {
        if (displayActive_) return;
        displayPoll_.stop();
        ShowReport();
    });
}

EraseSequence::~EraseSequence() {
    if (Exists()) Shutdown();
}

bool EraseSequence::Start(const QString &devicePath) {
    if (Exists()) return false;
    Reset();
    devicePath_ = devicePath;
    password_ = DrawErasePassword();
    hdparm_ = FindHdparm();
    StartCommand(Step::SettingPassword, SetPasswordCommand(password_, devicePath_, hdparm_),
                 true);
    return true;
}

QString EraseSequence::DevicePath() const {
    switch (step_) {
        case Step::SettingPassword:
        case Step::Pausing:
        case Step::Erasing:
        case Step::Unlocking:
            return devicePath_;
        case Step::Idle:
        case Step::Reporting:
            break;
    }
    return QString();
}

void EraseSequence::StartCommand(Step step, const ExternalCommand &command, bool limited) {
    DiscardProcess();
    step_ = step;
    Show(command);
    stoppedAtLimit_ = false;
    const int generation = ++generation_;
    process_ = new GroupProcess(this);
    process_->setStandardErrorFile(QProcess::nullDevice());
    // Nothing it prints is looked at: none of it is kept, however much there is.
    process_->setStandardOutputFile(QProcess::nullDevice());
    // Queued: the next command never starts inside the signal of the one before.
    connect(
        process_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
        [this, generation] { CommandEnded(generation); }, Qt::QueuedConnection);
    connect(
        process_, &QProcess::errorOccurred, this,
        [this, generation](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) CommandEnded(generation);
        },
        Qt::QueuedConnection);
    if (limited) limitTimer_.start(CurrentEraseTimings().commandLimitMs);
    process_->start(command.program, command.arguments);
}

void EraseSequence::StopAtLimit() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    stoppedAtLimit_ = true;
    process_->KillGroup();  // its end goes on through CommandEnded
}

void EraseSequence::CommandEnded(int generation) {
    if (generation != generation_ || !process_) return;
    ++generation_;  // one end per command
    limitTimer_.stop();
    const CommandOutcome outcome = OutcomeOf(*process_, stoppedAtLimit_);

    switch (step_) {
        case Step::SettingPassword:
            Record(kSetPasswordStep, outcome);
            passwordMaybeSet_ = PasswordMaybeSet(outcome);
            DiscardProcess();
            step_ = Step::Pausing;
            pauseTimer_.start(CurrentEraseTimings().pauseMs);
            break;
        case Step::Erasing:
            Record(kEraseStep, outcome);
            eraseSucceeded_ = !outcome.failed();
            if (outcome.failed() && passwordMaybeSet_) {
                StartCommand(Step::Unlocking,
                             SecurityDisableCommand(password_, devicePath_, hdparm_), true);
            } else {
                EndCommands();
            }
            break;
        case Step::Unlocking:
            RecordUnlock(outcome);
            EndCommands();
            break;
        case Step::Idle:
        case Step::Pausing:
        case Step::Reporting:
            break;
    }
}

// The erase is never stopped: it may take minutes, and killing "time" would leave
// hdparm running on without anyone waiting for it.
void EraseSequence::StartErase() {
    StartCommand(Step::Erasing, SecurityEraseCommand(password_, devicePath_, hdparm_), false);
}

void EraseSequence::EndCommands() {
    DiscardProcess();
    password_.clear();
    if (!failed_) {
        Reset();
    } else {
        step_ = Step::Reporting;
        displayPoll_.start();
    }
    emit CommandsEnded();
}

void EraseSequence::Show(const ExternalCommand &command) {
    shown_ = {command.program, {}, command.label};  // the password stays out
}

void EraseSequence::Record(const char *stepName, const CommandOutcome &outcome) {
    if (!outcome.failed()) return;
    failed_ = true;
    reportLines_ << QString("%1: %2.").arg(stepName, DescribeOutcome(shown_, outcome));
}

void EraseSequence::RecordUnlock(const CommandOutcome &outcome) {
    if (outcome.failed()) {
        failed_ = true;
        reportLines_ << QString("%1: %2.\nThe drive may be locked at its next power-on.")
                            .arg(kUnlockStep, DescribeOutcome(shown_, outcome));
    } else {
        reportLines_ << "The temporary password was removed again.";
    }
}

void EraseSequence::ShowReport() {
    const QString heading = eraseSucceeded_
                                ? QString("The secure erase of %1 finished, but a command failed.")
                                : QString("The secure erase of %1 did not complete.");
    const QString text = heading.arg(devicePath_) + "\n" + reportLines_.join("\n");
    Reset();
    ShowAlertBox(text, kBoxTitle);
}

void EraseSequence::Shutdown() {
    limitTimer_.stop();
    pauseTimer_.stop();
    displayPoll_.stop();
    ++generation_;  // the sequence's own reactions end here
    if (process_) process_->disconnect(this);

    // The command steps always have their process (StartCommand sets both), which the
    // analyzer cannot see; the NOLINTs below say so where it assumes none.
    switch (step_) {
        case Step::Idle:
            return;
        case Step::SettingPassword:
            // One killed here may have set the password already; one that ended on its own
            // tells whether it did.
            // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
            if (process_->state() == QProcess::NotRunning) {
                const CommandOutcome outcome = OutcomeOf(*process_, false);
                Record(kSetPasswordStep, outcome);
                passwordMaybeSet_ = PasswordMaybeSet(outcome);
            } else {
                WaitOrKill(*process_, 0);
            }
            if (passwordMaybeSet_) UnlockBlocking();
            break;
        case Step::Pausing:
            if (passwordMaybeSet_) UnlockBlocking();
            break;
        case Step::Erasing: {
            WaitForEraseWithNotice();
            const CommandOutcome outcome = OutcomeOf(*process_, false);
            Record(kEraseStep, outcome);
            eraseSucceeded_ = !outcome.failed();
            if (outcome.failed() && passwordMaybeSet_) UnlockBlocking();
            break;
        }
        case Step::Unlocking: {
            // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker)
            const bool killed = WaitOrKill(*process_, CurrentEraseTimings().commandLimitMs);
            CommandOutcome outcome;
            if (process_->state() != QProcess::NotRunning)
                outcome.kind = CommandOutcome::Stopped;
            else
                outcome = OutcomeOf(*process_, killed);
            RecordUnlock(outcome);
            break;
        }
        case Step::Reporting:
            break;
    }

    DiscardProcess();
    password_.clear();
    if (!failed_)
        Reset();
    else
        ShowReport();
}

void EraseSequence::UnlockBlocking() {
    DiscardProcess();
    const ExternalCommand unlock = SecurityDisableCommand(password_, devicePath_, hdparm_);
    Show(unlock);
    RecordUnlock(RunCommandBlocking(unlock, CurrentEraseTimings().commandLimitMs).outcome);
}

void EraseSequence::WaitForEraseWithNotice() {
    QMessageBox notice;
    notice.setIcon(QMessageBox::Information);
    notice.setWindowTitle(kBoxTitle);
    notice.setTextFormat(Qt::PlainText);
    notice.setText(QString("The secure erase of %1 is still running.\n"
                           "Kestrelwatch closes when it has finished.")
                       .arg(devicePath_));
    notice.setStandardButtons(QMessageBox::NoButton);  // a notice, nothing to answer
    notice.show();
    // Only the erase step calls this, and it has its process.
    // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
    while (process_->state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        process_->waitForFinished(kNoticeRepaintMs);
    }
    process_->readAllStandardOutput();
}

void EraseSequence::DiscardProcess() {
    if (!process_) return;
    process_->disconnect(this);
    if (process_->state() == QProcess::NotRunning)
        process_->deleteLater();
    else
        LeaveBehind(process_);
    process_ = nullptr;
}

void EraseSequence::Reset() {
    step_ = Step::Idle;
    devicePath_.clear();
    password_.clear();
    hdparm_.clear();
    shown_ = {};
    stoppedAtLimit_ = false;
    passwordMaybeSet_ = true;
    eraseSucceeded_ = false;
    failed_ = false;
    reportLines_.clear();
}
