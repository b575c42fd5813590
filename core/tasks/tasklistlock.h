#pragma once
// Who keeps the saved task list: a lock file beside it, held for as long as a window keeps the list,
// so that two programs never write over each other's rows. A lock left by a process that is gone
// (killed, crashed, or from before the machine restarted) is taken over; the lock of a live process,
// on this machine or on another one that shares the folder, is not. Something at the lock's name that
// names no process at all (an empty or garbled file, a folder, a pipe) is removed; where neither it
// nor a dead process's lock can be removed, nobody keeps the list and it is opened read-only.

#include <QLockFile>
#include <QString>

class TaskListLock {
public:
    enum class State {
        Owned,         // this process keeps the list
        HeldElsewhere, // a live process keeps it; see holderPid() and holderHost()
        Unavailable,   // no lock can be made there (a folder that cannot be written); nobody keeps it
        ReadOnly,      // a lock that names no live process stays in the way; see problem()
    };

    // listPath: the saved list; the lock is listPath + ".lock".
    explicit TaskListLock(const QString& listPath);

    State acquire(); // at once, without waiting on what stands at the lock's name
    State state() const { return state_; }
    QString lockPath() const { return lockPath_; }
    qint64 holderPid() const { return holderPid_; }
    QString holderHost() const { return holderHost_; }
    // For HeldElsewhere: what keeps the list, and what the user can do about it.
    QString heldMessage(const QString& listPath) const;
    // For ReadOnly: what stands in the way and that the list is not saved.
    QString readOnlyMessage(const QString& listPath) const;

private:
    QString lockPath_;
    QLockFile lock_;
    State state_ = State::Unavailable;
    qint64 holderPid_ = 0;
    QString holderHost_;
    QString problem_;
};

// Clears the way for a QLockFile at lockPath: removes what stands there when it is not a lock at all
// (a folder, a pipe, a socket, a device, a link, or a file that names no process, once it is a moment
// old, since a lock being made is empty for an instant). A real lock, live or stale, is left to
// QLockFile. False, with *problem, when such a thing is there and cannot be removed.
bool ClearForeignLock(const QString& lockPath, QString* problem);
