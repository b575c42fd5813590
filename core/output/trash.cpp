#include "core/output/trash.h"

#include "core/files/userfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool DeviceOf(const QString& path, dev_t* device) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    return true;
}

// The device of path, or of the nearest folder above it that exists.
bool DeviceOfNearest(QString path, dev_t* device) {
    for (;;) {
        if (DeviceOf(path, device))
            return true;
        const QString up = QFileInfo(path).path();
        if (up == path)
            return false;
        path = up;
    }
}

// The top folder of the file system that holds folder: the last folder upwards on the same device.
QString TopOf(const QString& folder, dev_t device) {
    QString top = QDir::cleanPath(folder);
    for (;;) {
        const QString up = QFileInfo(top).path();
        dev_t upDevice;
        if (up == top || !DeviceOf(up, &upDevice) || upDevice != device)
            return top;
        top = up;
    }
}

// A folder that is ours to use: a real folder (no link), made with mode when missing.
bool UsableFolder(const QString& folder, mode_t mode) {
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), mode) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(name.constData(), W_OK | X_OK) == 0;
}

// The trash folder with its "files" and "info" below it ready; empty when it cannot be had.
QString Prepared(const QString& trash) {
    if (!UsableFolder(trash, 0700) || !UsableFolder(trash + QStringLiteral("/files"), 0700) ||
        !UsableFolder(trash + QStringLiteral("/info"), 0700))
        return {};
    return trash;
}

// The trash for a file on device in folder, and whether the path in its record is relative to top.
QString TrashFor(const QString& folder, dev_t device, QString* top) {
    const QString home = QDir::cleanPath(UserFiles::XdgBase("XDG_DATA_HOME", QStringLiteral(".local/share")) +
                                         QStringLiteral("Trash"));
    dev_t homeDevice;
    if (DeviceOfNearest(home, &homeDevice) && homeDevice == device) {
        // The user's own trash may need its parents made (a new account).
        if (QDir().mkpath(QFileInfo(home).path()))
            if (const QString trash = Prepared(home); !trash.isEmpty())
                return trash;
        return {};
    }
    *top = TopOf(folder, device);
    const QString uid = QString::number(::getuid());
    const QString shared = *top + QStringLiteral("/.Trash");
    struct stat st;
    if (::lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        if (const QString trash = Prepared(shared + u'/' + uid); !trash.isEmpty())
            return trash;
    return Prepared(*top + QStringLiteral("/.Trash-") + uid);
}

} // namespace

bool MoveToTrash(const QString& path, QString* inTrash, QString* error) {
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    dev_t device;
    if (!DeviceOf(absolute, &device))
        return fail(QStringLiteral("no trash can take it: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    QString top;
    const QString trash = TrashFor(info.absolutePath(), device, &top);
    if (trash.isEmpty())
        return fail(QStringLiteral("no trash can take it on its file system"));

    // A record of its own claims the name in the trash; "name", "name.2", "name.3" ...
    const QString name = info.fileName();
    const QString recordPath = top.isEmpty() ? absolute : QDir(top).relativeFilePath(absolute);
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recordPath, "/") +
                              "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
                              "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString entry = n == 1 ? name : QStringLiteral("%1.%2").arg(name).arg(n);
        const QString infoPath = trash + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo");
        const QString target = trash + QStringLiteral("/files/") + entry;
        struct stat st;
        if (::lstat(QFile::encodeName(target).constData(), &st) == 0)
            continue;
        const int fd = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("no trash can take it: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
        ::close(fd);
        if (written && ::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) == 0) {
            if (inTrash)
                *inTrash = target;
            return true;
        }
        const int why = errno;
        ::unlink(QFile::encodeName(infoPath).constData());
        return fail(QStringLiteral("no trash can take it: %1").arg(QString::fromLocal8Bit(std::strerror(why))));
    }
    return fail(QStringLiteral("no trash can take it: every name in the trash is taken"));
}
