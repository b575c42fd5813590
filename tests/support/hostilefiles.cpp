#include "support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool PlantHostileFile(HostileFile kind, const QString& path, qint64 cap) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile::remove(path);
    switch (kind) {
    case HostileFile::Pipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case HostileFile::DeviceLink:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case HostileFile::Oversized: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(cap + 1);
    }
    }
    return false;
}

QString Fingerprint(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    return QStringLiteral("mode %1, %2 bytes, link to \"%3\"")
        .arg(st.st_mode, 0, 8)
        .arg(qint64(st.st_size))
        .arg(QFileInfo(path).symLinkTarget());
}

QString HostileReason(HostileFile kind) {
    return kind == HostileFile::Oversized ? QStringLiteral("larger than")
                                          : QStringLiteral("not a regular file");
}
