#include "core/tasks/tasklistlock.h"

#include "core/files/ownfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What QLockFile writes: the process number, the program's name and the machine's, a line each.
bool NamesAProcess(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3)
        return false;
    bool ok = false;
    const qint64 pid = lines.first().toLongLong(&ok);
    return ok && pid > 0;
}

bool DeadHere(qint64 pid, const QString& host) {
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
    return here && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

bool ClearForeignLock(const QString& lockPath, QString* problem) {
    const QByteArray native = QFile::encodeName(lockPath);
    // A file that turns out to name no process is given a moment: a lock being made is empty until
    // its maker writes it.
    const QDeadlineTimer grace(1000);
    for (;;) {
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            return true; // nothing there
        QString what;
        if (S_ISDIR(st.st_mode)) {
            what = QStringLiteral("a folder");
        } else if (!S_ISREG(st.st_mode)) {
            what = QStringLiteral("not a lock file but a link, a pipe, a socket or a device");
        } else {
            const OwnFile::Read read = OwnFile::ReadAtMost(lockPath, 4096);
            if (read.result == OwnFile::Read::Result::Missing)
                return true;
            if (read.ok() && NamesAProcess(read.bytes))
                return true; // a lock: QLockFile decides whether its holder lives
            if (!grace.hasExpired()) {
                QThread::msleep(50);
                continue;
            }
            what = QStringLiteral("a lock file that names no process");
        }
        const int removed = S_ISDIR(st.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData());
        if (removed == 0 || errno == ENOENT)
            return true;
        if (problem)
            *problem = QStringLiteral("%1 is %2 and cannot be removed (%3)")
                           .arg(QDir::toNativeSeparators(lockPath), what,
                                QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
}

TaskListLock::TaskListLock(const QString& listPath)
    : lockPath_(listPath + QStringLiteral(".lock")), lock_(lockPath_) {
    // The lock is held for a whole session: only a dead holder makes it stale, never its age.
    lock_.setStaleLockTime(0);
}

TaskListLock::State TaskListLock::acquire() {
    if (lock_.isLocked())
        return state_;
    // QLockFile would wait on a pipe and take a file that names no process for a live lock.
    if (!ClearForeignLock(lockPath_, &problem_)) {
        state_ = State::ReadOnly;
        return state_;
    }
    if (lock_.tryLock(0)) {
        state_ = State::Owned;
    } else if (lock_.error() == QLockFile::LockFailedError) {
        state_ = State::HeldElsewhere;
        QString app;
        lock_.getLockInfo(&holderPid_, &holderHost_, &app);
        // A dead process's lock that could not be removed (a folder that cannot be written).
        if (DeadHere(holderPid_, holderHost_)) {
            state_ = State::ReadOnly;
            problem_ = QStringLiteral("%1 was left by process %2, which has ended, and cannot be removed")
                           .arg(QDir::toNativeSeparators(lockPath_))
                           .arg(holderPid_);
        }
    } else {
        state_ = State::Unavailable;
    }
    return state_;
}

QString TaskListLock::heldMessage(const QString& listPath) const {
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

QString TaskListLock::readOnlyMessage(const QString& listPath) const {
    return QStringLiteral("Your task list %1 cannot be locked: %2. It is opened read-only: changes made "
                          "in this session are not saved.\n\nRemove %3 (or make its folder writable) and "
                          "start Reelwright again to save the list.")
        .arg(QDir::toNativeSeparators(listPath), problem_, QDir::toNativeSeparators(lockPath_));
}
