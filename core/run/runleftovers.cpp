#include "core/run/runleftovers.h"

#include "core/files/ownfile.h"
#include "core/output/outputnaming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kVersion = 1;
constexpr int kLockWaitMs = 2000;

QString ReadFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine(256)).trimmed();
}

QString BootId() {
    static const QString id = ReadFirstLine(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return id;
}

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat); empty when
// the process does not exist. Together with the pid and the boot it names one process for good,
// so a pid that was given to another program later does not pass for ours.
QString StartTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

struct Owner {
    qint64 pid = 0;
    QString boot;
    QString started;
};

Owner Me() {
    const qint64 pid = QCoreApplication::applicationPid();
    return {pid, BootId(), StartTicks(pid)};
}

bool IsRunning(const Owner& owner) {
    if (owner.pid <= 0 || owner.boot != BootId())
        return false;
    const QString started = StartTicks(owner.pid);
    if (!started.isEmpty() || QFileInfo::exists(QStringLiteral("/proc/self/stat")))
        return !started.isEmpty() && started == owner.started;
    // No process table to read: any process of that number counts as the owner.
    return ::kill(pid_t(owner.pid), 0) == 0 || errno == EPERM;
}

bool IsRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether path lies in folder or below it, comparing cleaned absolute paths.
bool IsBelow(const QString& path, const QString& folder) {
    QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(dir);
}

// The record's entries, read and written whole under an advisory lock on a file beside it, which
// the system lets go of when the holder ends, however it ends.
class Locked {
public:
    explicit Locked(const QString& path) : path_(path) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return;
        // Never waits on a pipe put at the lock's name, and never locks through a link.
        lock_ = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
        if (lock_ < 0 || !IsRegular(lock_))
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kLockWaitMs)
                return;
            QThread::msleep(5);
        }
        locked_ = true;
        const OwnFile::Read read = OwnFile::ReadAtMost(path_, OwnFile::kTempRecordCap);
        if (read.result == OwnFile::Read::Result::Missing)
            return;
        if (!read.ok()) {
            // Read as empty, like a damaged record; what is not a regular file is never written over.
            mayWrite_ = read.result != OwnFile::Read::Result::NotRegular &&
                        read.result != OwnFile::Read::Result::Folder;
            problem = QStringLiteral("The record of temporary outputs %1 cannot be read (%2); it is taken as "
                                     "empty%3.")
                          .arg(QDir::toNativeSeparators(path_), read.reason,
                               mayWrite_ ? QString() : QStringLiteral(" and left as it is"));
            return;
        }
        // A damaged or newer record is read as empty: its files are then never removed.
        const QJsonObject root = QJsonDocument::fromJson(read.bytes).object();
        if (root.value(QStringLiteral("version")).toInt() == kVersion)
            entries = root.value(QStringLiteral("temporaries")).toArray();
    }
    ~Locked() {
        if (lock_ >= 0)
            ::close(lock_); // also lets go of the lock
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    bool ok() const { return locked_; }
    // Whole and in one step (a new file renamed over the old), but without waiting for the disk:
    // this runs on the window's thread at every task's start and end, and a record lost to a power
    // cut only means a leftover that is not cleaned up, never a file removed that should stay.
    bool save() {
        if (!mayWrite_)
            return false;
        QJsonObject root;
        root.insert(QStringLiteral("version"), kVersion);
        root.insert(QStringLiteral("temporaries"), entries);
        const QString fresh = path_ + QStringLiteral(".new");
        const QByteArray native = QFile::encodeName(fresh);
        // Not through a link, and never blocking on a pipe at that name: only a plain file is written.
        const int fd = ::open(native.constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        QFile file;
        if (!IsRegular(fd) || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
        const bool written = file.write(text) == text.size() && file.flush();
        file.close();
        if (!written || std::rename(native.constData(), QFile::encodeName(path_).constData()) != 0) {
            QFile::remove(fresh);
            return false;
        }
        return true;
    }

    // Why the record could not be read; empty when it was read or is missing.
    QString problem;
    QJsonArray entries;

private:
    QString path_;
    int lock_ = -1;
    bool locked_ = false;
    bool mayWrite_ = true; // false when something other than a regular file stands at the record's name
};

// The device and file number of path itself (a link is not followed), to know the file again under
// another name; empty when nothing is there.
QString IdentityOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// A file whose folder is gone may live on where that folder was moved to: it is remembered until a
// later run finds it there.
bool FolderGone(const QString& path) {
    return !QFileInfo(QFileInfo(path).absolutePath()).isDir();
}

// Where a file of entry's whose folder was moved may be now that runs write into folder: folder with
// the last one, two, ... names of the recorded path below it. The one that is the same file, or empty.
QString MovedFile(const QJsonObject& entry, const QString& folder) {
    const QString identity = entry.value(QStringLiteral("file")).toString();
    if (identity.isEmpty())
        return {};
    const QStringList parts = entry.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString below;
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        below = below.isEmpty() ? parts.at(i) : parts.at(i) + u'/' + below;
        const QString candidate = base + u'/' + below;
        if (IdentityOf(candidate) == identity)
            return candidate;
    }
    return {};
}

Owner OwnerOf(const QJsonObject& entry) {
    return {entry.value(QStringLiteral("pid")).toInteger(), entry.value(QStringLiteral("boot")).toString(),
            entry.value(QStringLiteral("started")).toString()};
}

} // namespace

TempRecord::TempRecord(const QString& stateDir)
    : path_(stateDir.isEmpty() ? QString() : stateDir + QStringLiteral("temporary-outputs.json")) {}

QString TempRecord::filePath() const {
    return path_;
}

bool TempRecord::add(const QString& tempPath) {
    if (path_.isEmpty())
        return false;
    Locked record(path_);
    note(record.problem);
    if (!record.ok())
        return false;
    const Owner me = Me();
    QJsonObject entry;
    entry.insert(QStringLiteral("path"), QFileInfo(tempPath).absoluteFilePath());
    entry.insert(QStringLiteral("pid"), me.pid);
    entry.insert(QStringLiteral("boot"), me.boot);
    entry.insert(QStringLiteral("started"), me.started);
    // Made before it is recorded: it can be known again if its folder is moved.
    if (const QString identity = IdentityOf(tempPath); !identity.isEmpty())
        entry.insert(QStringLiteral("file"), identity);
    record.entries.append(entry);
    return record.save();
}

void TempRecord::remove(const QString& tempPath) {
    if (path_.isEmpty())
        return;
    Locked record(path_);
    note(record.problem);
    if (!record.ok())
        return;
    const QString path = QFileInfo(tempPath).absoluteFilePath();
    bool changed = false;
    for (qsizetype i = record.entries.size() - 1; i >= 0; --i) {
        if (record.entries.at(i).toObject().value(QStringLiteral("path")).toString() == path) {
            record.entries.removeAt(i);
            changed = true;
        }
    }
    if (changed)
        record.save();
}

bool TempRecord::discard(const QString& tempPath) {
    const QByteArray native = QFile::encodeName(QFileInfo(tempPath).absoluteFilePath());
    // A file that stays (its folder made read-only meanwhile) stays recorded too, so that a later
    // removeLeftovers still finds it; forgetting it now would leave it for good.
    const int code = ::unlink(native.constData()) == 0 ? 0 : errno;
    if (code != 0 && code != ENOENT && code != ENOTDIR)
        return false;
    // Nothing at that name because its folder was moved (during the output check, say): the file
    // may still be there, so it stays recorded until a run into the moved folder finds it.
    if (code != 0 && FolderGone(tempPath))
        return false;
    remove(tempPath);
    return true;
}

QStringList TempRecord::removeLeftovers(const QString& folder) {
    QStringList removed;
    if (path_.isEmpty() || !QFileInfo::exists(path_))
        return removed;
    Locked record(path_);
    note(record.problem);
    if (!record.ok())
        return removed;
    QJsonArray kept;
    for (const QJsonValue& value : std::as_const(record.entries)) {
        const QJsonObject entry = value.toObject();
        QString path = entry.value(QStringLiteral("path")).toString();
        if (!path.isEmpty() && !QFileInfo(path).exists() && !QFileInfo(path).isSymLink() &&
            FolderGone(path)) {
            // Its folder was moved: perhaps to where this run writes.
            path = MovedFile(entry, folder);
            if (path.isEmpty()) {
                kept.append(entry);
                continue;
            }
        }
        const QFileInfo info(path);
        if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
            continue; // gone: nothing left to remember
        if (IsRunning(OwnerOf(entry)) || !IsBelow(path, folder)) {
            kept.append(entry);
            continue;
        }
        // Only a plain file that still carries the temporary pattern is ours to remove; anything
        // else under that name is left alone and forgotten.
        if (info.isFile() && !info.isSymLink() && IsTempOutputName(info.fileName()) && QFile::remove(path))
            removed << path;
        else if (info.isFile() && !info.isSymLink() && IsTempOutputName(info.fileName()))
            kept.append(entry); // could not be removed now; try again next time
    }
    if (kept != record.entries) {
        record.entries = kept;
        record.save();
    }
    return removed;
}

void TempRecord::note(const QString& problem) {
    if (problem_.isEmpty())
        problem_ = problem;
}
