/*
 * Takes the list's lock file once, without waiting, and keeps the outcome in state_; when another
 * live process holds it, the holder's process id and host are read so heldMessage can name them
 * and the lock file the user may delete.
 */
#include "app/tasklistlock.h"

#include <QDir>
#include <QSysInfo>

TaskListLock::TaskListLock(const QString& listPath)
    : lockPath_(listPath + QStringLiteral(".lock")), lock_(lockPath_) {
    // The lock is held for a whole session: only a dead holder makes it stale, never its age.
    lock_.setStaleLockTime(0);
}

TaskListLock::State TaskListLock::acquire() {
    // Once held, the lock is not tried again: a repeated call returns the earlier Owned result.
    if (lock_.isLocked())
        return state_;
    if (lock_.tryLock(0)) {
        state_ = State::Owned;
    } else if (lock_.error() == QLockFile::LockFailedError) {
        state_ = State::HeldElsewhere;
        QString app;
        lock_.getLockInfo(&holderPid_, &holderHost_, &app);
    } else {
        state_ = State::Unavailable;
    }
    return state_;
}

QString TaskListLock::heldMessage(const QString& listPath) const {
    // A holder whose host could not be read counts as this machine's.
    const bool here = holderHost_.isEmpty() || holderHost_ == QSysInfo::machineHostName();
    const QString holder =
        here ? QStringLiteral("another Reelwright (process %1)").arg(holderPid_)
             : QStringLiteral("Reelwright on %1 (process %2)").arg(holderHost_).arg(holderPid_);
    return QStringLiteral(
               "Your task list %1 is in use by %2. Only one Reelwright at a time may keep it, so "
               "this one does not open.\n\nClose the other Reelwright and start this one again. If "
               "it no longer runs (its machine was switched off, say), delete %3 and start again.")
        .arg(QDir::toNativeSeparators(listPath), holder, QDir::toNativeSeparators(lockPath_));
}
