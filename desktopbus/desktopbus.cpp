// The question on the plain socket is the first line of the bus protocol's authentication: a daemon
// that is alive answers it at once (with the ways it accepts), whatever it thinks of us. Addresses this
// cannot try on a plain socket (a launcher, TCP) go straight to the worker, under the same time limit.
#include "desktopbus/desktopbus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A connection that is not connected: what users of a missing bus get.
QDBusConnection noBus() {
    return QDBusConnection(QString());
}

// The sockets of "unix:path=...;unix:abstract=..." in order, abstract names marked by a leading "@";
// nothing when an address is of another kind, which only the bus library can try.
std::optional<QStringList> socketsOf(const QString& addresses) {
    QStringList sockets;
    for (const QString& address : addresses.split(u';', Qt::SkipEmptyParts)) {
        if (!address.startsWith(QStringLiteral("unix:")))
            return std::nullopt;
        std::optional<QString> name;
        for (const QString& pair : address.mid(5).split(u',', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            const QString key = pair.left(eq);
            const QString value =
                QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1).toUtf8()));
            if (key == QStringLiteral("path"))
                name = value;
            else if (key == QStringLiteral("abstract"))
                name = u'@' + value;
        }
        if (!name)
            return std::nullopt;
        sockets.append(*name);
    }
    if (sockets.isEmpty())
        return std::nullopt;
    return sockets;
}

QByteArray socketName(const QString& name) {
    return name.startsWith(u'@') ? QFile::encodeName(name.mid(1)).prepend('\0') : QFile::encodeName(name);
}

// Connects to the socket (a leading zero byte names an abstract one) without waiting and asks the first
// question of the authentication; the descriptor to read the answer from, or -1.
int askOn(const QByteArray& name) {
    sockaddr_un address{};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A path is given with its terminating zero, an abstract name with its exact length.
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.at(0) ? 1 : 0));
    static const char question[] = "\0AUTH\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::send(fd, question, sizeof question - 1, MSG_NOSIGNAL) != ssize_t(sizeof question - 1)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when one of the sockets takes the connection but nothing answers the question within ms.
bool silent(const QStringList& sockets, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (const QString& name : sockets) {
        const int fd = askOn(socketName(name));
        if (fd < 0)
            continue;
        pollfd answer{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&answer, 1, int(std::max<qint64>(0, ms - clock.elapsed())));
        } while (ready < 0 && errno == EINTR);
        char reply[256];
        const ssize_t got = ready > 0 ? ::recv(fd, reply, sizeof reply, MSG_DONTWAIT) : -1;
        ::close(fd);
        if (got > 0)
            return false;
        if (ready == 0)
            return true;
    }
    return false;
}

} // namespace

bool DesktopBus::forgetSilentSessionBus() {
    const std::optional<QStringList> sockets = socketsOf(addressOf(QDBusConnection::SessionBus));
    if (!sockets || !silent(*sockets, kAnswerMs))
        return false;
    // An address of no kind the bus library knows: it fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "none:");
    return true;
}

DesktopBus* DesktopBus::session() {
    static QPointer<DesktopBus> bus;
    if (!bus)
        bus = new DesktopBus(QDBusConnection::SessionBus, QCoreApplication::instance());
    return bus;
}

DesktopBus* DesktopBus::system() {
    static QPointer<DesktopBus> bus;
    if (!bus)
        bus = new DesktopBus(QDBusConnection::SystemBus, QCoreApplication::instance());
    return bus;
}

DesktopBus::DesktopBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_started(true), m_connection(connection) {}

DesktopBus::DesktopBus(QDBusConnection::BusType type, QObject* parent) : QObject(parent), m_type(type) {}

DesktopBus::~DesktopBus() {
    for (QSocketNotifier* answer : findChildren<QSocketNotifier*>())
        ::close(int(answer->socket()));
}

QString DesktopBus::addressOf(QDBusConnection::BusType type) {
    if (type == QDBusConnection::SystemBus) {
        const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // Without the variable the bus library looks for the user's bus in the runtime folder, and else
    // asks a launcher.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists())
        return QStringLiteral("unix:path=") +
               QString::fromUtf8(
                   QDir(runtime).filePath(QStringLiteral("bus")).toUtf8().toPercentEncoding("/"));
    return QStringLiteral("autolaunch:");
}

void DesktopBus::use(QObject* context, Ready ready) {
    if (m_connection) {
        ready(*m_connection);
        return;
    }
    m_waiting.append({QPointer<QObject>(context), std::move(ready)});
    if (!m_started)
        start();
}

void DesktopBus::start() {
    m_started = true;
    // Whatever is still on its way then is abandoned: its answer, if one ever comes, is ignored.
    QTimer::singleShot(kAnswerMs, this, [this] {
        if (m_connection)
            return;
        for (QSocketNotifier* answer : findChildren<QSocketNotifier*>()) {
            answer->setEnabled(false);
            ::close(int(answer->socket()));
            answer->deleteLater();
        }
        resolve(noBus());
    });
    const std::optional<QStringList> sockets = socketsOf(addressOf(m_type));
    if (!sockets) {
        connectOnWorker();
        return;
    }
    probe(*sockets, 0);
}

void DesktopBus::probe(const QStringList& sockets, qsizetype at) {
    if (m_connection)
        return;
    // Tried in order, as the bus library does: the first socket that takes the connection is the
    // daemon's.
    if (at >= sockets.size()) {
        resolve(noBus());
        return;
    }
    const int fd = askOn(socketName(sockets.at(at)));
    if (fd < 0) {
        // Not there, refused, or too busy to take the connection: the next address may do better.
        probe(sockets, at + 1);
        return;
    }
    auto* answer = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(answer, &QSocketNotifier::activated, this, [this, answer, fd, sockets, at] {
        char reply[256];
        const ssize_t got = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        answer->setEnabled(false);
        answer->deleteLater();
        ::close(fd);
        if (got > 0)
            connectOnWorker();
        else
            probe(sockets, at + 1); // closed without a word
    });
}

void DesktopBus::connectOnWorker() {
    // The daemon has just answered, so this is quick; should it stop in between, the worker is left to
    // its fate and the time limit decides.
    auto result = std::make_shared<QDBusConnection>(noBus());
    const QDBusConnection::BusType type = m_type;
    QThread* worker = QThread::create([type, result] {
        *result =
            type == QDBusConnection::SystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    });
    connect(worker, &QThread::finished, this, [this, result] { resolve(*result); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void DesktopBus::resolve(const QDBusConnection& connection) {
    if (m_connection)
        return;
    m_connection = connection;
    for (auto& [context, ready] : std::exchange(m_waiting, {}))
        if (context)
            ready(connection);
}
