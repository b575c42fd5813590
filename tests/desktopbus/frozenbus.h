// A bus daemon of the test's own that takes connections but never answers: it is stopped as soon as it
// listens, and continued and ended with the object.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/types.h>

class FrozenBus {
public:
    // config: the daemon's configuration (a private session bus).
    explicit FrozenBus(const QString& config) {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(30000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && clock.elapsed() < 60000)
            m_daemon.waitForReadyRead(1000);
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (address.isEmpty() || ::kill(pid_t(m_daemon.processId()), SIGSTOP) != 0)
            return;
        // Stopped for certain before anyone connects: the state letter in /proc says so.
        while (state() != 'T' && clock.elapsed() < 60000)
            m_daemon.waitForFinished(50);
        if (state() == 'T')
            m_address = address;
    }
    ~FrozenBus() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_daemon.processId()), SIGCONT);
        m_daemon.kill();
        m_daemon.waitForFinished(30000);
    }
    FrozenBus(const FrozenBus&) = delete;
    FrozenBus& operator=(const FrozenBus&) = delete;

    // The daemon's address, empty when it could not be started.
    QString address() const { return m_address; }

private:
    char state() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_daemon.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        return end >= 0 && end + 2 < text.size() ? text.at(end + 2) : char(0);
    }

    QProcess m_daemon;
    QString m_address;
};
