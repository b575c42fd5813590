// The session or the system bus, reached without ever holding the event loop. Opening a bus connection
// blocks until the bus daemon has authenticated us and answered our greeting, and a daemon that is
// stopped (or hung) accepts the socket but never answers: Qt would wait for ever, and every other bus
// connection of the process with it. So the daemon is first asked a question on a plain socket of our
// own, and only a daemon that answers it in time is connected to, on a worker thread; a bus that cannot
// be reached or does not answer within kAnswerMs is taken for missing.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class DesktopBus : public QObject {
    Q_OBJECT
public:
    using Ready = std::function<void(const QDBusConnection&)>;

    // The process's session and system buses (while the application lives), connected when first used.
    static DesktopBus* session();
    static DesktopBus* system();

    // The bus of that type at the address the environment gives when first used (the process has one
    // connection to each, which Qt keeps).
    DesktopBus(QDBusConnection::BusType type, QObject* parent);
    // A bus whose connection is already known, e.g. a private one.
    explicit DesktopBus(const QDBusConnection& connection, QObject* parent = nullptr);
    ~DesktopBus() override;

    // Calls ready with the connection on the event loop once it is known (at once if it is): a connected
    // one, or one that is not connected when the bus is missing or does not answer. Nothing is called
    // once context is gone.
    void use(QObject* context, Ready ready);
    // The connection if it is known already; asks for nothing.
    std::optional<QDBusConnection> connection() const { return m_connection; }

    // How long the bus daemon may take to answer before the bus counts as missing.
    static constexpr int kAnswerMs = 5000;

    // For a program with windows, before its first one: Qt's own users of the session bus (the bridge to
    // the accessibility tools) connect to it on the event loop's thread and would wait there for ever on a
    // daemon that takes the connection but never answers. Where the daemon is silent for kAnswerMs, the
    // process (and what it starts) forgets the session bus, so that every user finds none at once; true
    // then. Waits only as long as the daemon is silent.
    static bool forgetSilentSessionBus();

    // The bus daemon's addresses for type as the environment gives them (or the system's default), in
    // the order they are tried.
    static QString addressOf(QDBusConnection::BusType type);

private:
    void start();
    void probe(const QStringList& sockets, qsizetype at);
    void connectOnWorker();
    void resolve(const QDBusConnection& connection);

    QDBusConnection::BusType m_type = QDBusConnection::SessionBus;
    bool m_started = false;
    std::optional<QDBusConnection> m_connection;
    QList<std::pair<QPointer<QObject>, Ready>> m_waiting;
};
