#include "core/files/ownfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFile {

namespace {

Read Refused(Read::Result result, const QString& reason) {
    Read r;
    r.result = result;
    r.reason = reason;
    return r;
}

Read FromErrno(int error) {
    if (error == ENOENT || error == ENOTDIR)
        return Refused(Read::Result::Missing, QStringLiteral("the file does not exist"));
    // A socket cannot be opened at all; it says so with ENXIO.
    if (error == ENXIO)
        return Refused(Read::Result::NotRegular,
                       QStringLiteral("it is not a regular file but a pipe, a socket or a device"));
    return Refused(Read::Result::Failed, QString::fromLocal8Bit(std::strerror(error)));
}

// Why a file of this mode is not read; nothing when it is a regular file.
std::optional<Read> NotAFile(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return Refused(Read::Result::Folder, QStringLiteral("it is a folder"));
    return Refused(Read::Result::NotRegular,
                   QStringLiteral("it is not a regular file but a pipe, a socket or a device"));
}

Read TooLarge(qint64 cap) {
    return Refused(Read::Result::TooLarge, QStringLiteral("it is larger than %1").arg(SizeText(cap)));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

QString Read::sentence() const {
    if (result == Result::Failed || reason.isEmpty())
        return reason;
    return reason.at(0).toUpper() + reason.mid(1) + QLatin1Char('.');
}

QString SizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 kB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

Read ReadAtMost(const QString& path, qint64 cap) {
    if (path.isEmpty())
        return FromErrno(ENOENT);
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening, so that a device is not even opened; the descriptor is looked at
    // again below, because something else may stand at the path by then.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return FromErrno(errno);
    if (auto refused = NotAFile(st.st_mode))
        return *refused;
    if (st.st_size > cap)
        return TooLarge(cap);

    // Without O_NONBLOCK, a pipe put there in between would hold the open until a writer comes.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return FromErrno(errno);
    if (::fstat(fd.get(), &st) != 0)
        return FromErrno(errno);
    if (auto refused = NotAFile(st.st_mode))
        return *refused;
    if (st.st_size > cap)
        return TooLarge(cap);

    // Up to one byte past the cap, so a file that grew since it was looked at (or one that tells no
    // size, as some kernel files do) is still caught.
    QByteArray bytes(qMin<qint64>(st.st_size, cap) + 1, Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > cap)
                return TooLarge(cap);
            bytes.resize(qMin<qint64>(cap + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FromErrno(errno);
        if (n == 0)
            break;
        have += n;
    }
    if (have > cap)
        return TooLarge(cap);
    bytes.resize(have);
    Read r;
    r.result = Read::Result::Read;
    r.bytes = std::move(bytes);
    return r;
}

} // namespace OwnFile
