// How copies of the program take turns at the per-drive files. Each save and append
// holds the program's own lock: an flock on a file in a directory that only the
// program's user can enter (drive_io::LockDirectoryPath()), so another local user can
// neither take it nor hold it. Every wait of one save or append, that lock's included,
// ends at one deadline.
#pragma once

#include <chrono>

// A few seconds from its making: the end of every wait of one save or append.
class Deadline {
public:
    Deadline();
    bool passed() const;
    // Sleeps before the next try, a millisecond at first and longer as the wait goes
    // on, up to ten; false, without sleeping, once the deadline has passed.
    bool pause() const;

private:
    std::chrono::steady_clock::time_point until_;
    mutable std::chrono::milliseconds pause_;
};

class ProgramLock {
public:
    // Takes the lock, waiting until the deadline at most.
    explicit ProgramLock(const Deadline &deadline);
    ~ProgramLock();
    ProgramLock(const ProgramLock &) = delete;
    ProgramLock &operator=(const ProgramLock &) = delete;

    // False when another copy kept the lock past the deadline. Where there is no lock to
    // take (the directory cannot be made ours, or its file system has no locks) the
    // work goes on unlocked, as it did before copies locked at all.
    bool got() const { return got_; }
    // The lock is really held.
    bool held() const { return fd_ >= 0 && got_; }

private:
    int fd_ = -1;
    bool got_ = false;
};

// fd's own exclusive flock, waited for until the deadline: true when it is held, or
// where the file system offers no locks (then *locked is false).
bool LockFileWithin(int fd, const Deadline &deadline, bool *locked);
