/*
 * Plants a named pipe, a link to /dev/zero or a sparse file one byte over a cap at a path, reports
 * what stands at a path without following links, and switches a folder between writable and fixed.
 * FixEntries does not trust its own flag and mode changes: it checks the outcome by trying to
 * create a probe file. A folder fixed with true stays so until the same folder is passed with
 * false.
 */
#include "support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PlantHostileFile(HostileFile kind, const QString& path, qint64 cap) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Whatever stands at the path goes first, because mkfifo and QFile::link both fail when the
    // name is already taken.
    QFile::remove(path);
    switch (kind) {
    case HostileFile::Pipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case HostileFile::DeviceLink:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case HostileFile::Oversized: {
        QFile file(path);
        // Growing an empty file leaves a hole. With cap 1048576 the file reports 1048577 bytes but
        // takes no disk space.
        return file.open(QIODevice::WriteOnly) && file.resize(cap + 1);
    }
    }
    // Reached only when kind holds a value outside the enum's three.
    return false;
}

QString Fingerprint(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    // The mode is printed in octal, so a pipe made with 0600 shows "mode 10600". The link target
    // is empty for anything that is not a link.
    return QStringLiteral("mode %1, %2 bytes, link to \"%3\"")
        .arg(st.st_mode, 0, 8)
        .arg(qint64(st.st_size))
        .arg(QFileInfo(path).symLinkTarget());
}

QString HostileReason(HostileFile kind) {
    // Pipe and DeviceLink share one phrase; only Oversized differs.
    return kind == HostileFile::Oversized ? QStringLiteral("larger than")
                                          : QStringLiteral("not a regular file");
}

bool FixEntries(const QString& folder, bool fixed) {
    const QByteArray native = QFile::encodeName(folder);
    // Only root can change the immutable flag. A failed open or ioctl is ignored here, so the
    // probe below still decides the result.
    if (::geteuid() == 0) {
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = fixed ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    // After the flag: an immutable folder's mode cannot change either.
    if (::chmod(native.constData(), fixed ? 0555 : 0755) != 0 && !fixed)
        return false;
    const QString probe = folder + QStringLiteral("/probe");
    const bool made = QFile(probe).open(QIODevice::WriteOnly);
    QFile::remove(probe);
    // True when the state asked for holds: when fixing, the probe could not be created; when
    // freeing, it could.
    return fixed ? !made : made;
}
