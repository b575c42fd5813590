#pragma once
// Who keeps the saved task list: a lock file beside it, held for as long as a window keeps the list,
// so that two programs never write over each other's rows. A lock left by a process that is gone
// (killed, crashed, or from before the machine restarted) is taken over; the lock of a live process,
// on this machine or on another one that shares the folder, is not.

#include <QLockFile>
#include <QString>

class TaskListLock {
public:
    enum class State {
        Owned,         // this process keeps the list
        HeldElsewhere, // a live process keeps it; see holderPid() and holderHost()
        Unavailable,   // no lock can be made there (a folder that cannot be written); nobody keeps it
    };

    // listPath: the saved list; the lock is listPath + ".lock".
    explicit TaskListLock(const QString& listPath);

    State acquire(); // at once, without waiting
    State state() const { return state_; }
    QString lockPath() const { return lockPath_; }
    qint64 holderPid() const { return holderPid_; }
    QString holderHost() const { return holderHost_; }
    // For HeldElsewhere: what keeps the list, and what the user can do about it.
    QString heldMessage(const QString& listPath) const;

private:
    QString lockPath_;
    QLockFile lock_;
    State state_ = State::Unavailable;
    qint64 holderPid_ = 0;
    QString holderHost_;
};
