// What the desktop-bus tests share: fake services on the private session bus, a bus that cannot be
// reached, and catching the warnings nobody should see.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QMutex>
#include <QStringList>
#include <QtTest>

// The fakes take well-known names such as the notification service's; on the user's own session bus
// they would stand in for the real ones, so the tests run only on the bus ctest starts for them.
inline void requirePrivateBus() {
    QVERIFY2(qEnvironmentVariableIsSet("RW_PRIVATE_SESSION_BUS"),
             "run through ctest, which starts a private session bus for this test");
}

// A fake service on a bus connection of its own, so that calls to it travel over the bus as they would to
// the real service.
class FakeService {
public:
    FakeService(const QString& name, const QString& path, QObject* object)
        : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
        if (!m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots) ||
            !m_bus.registerService(name))
            qFatal("cannot publish %s: %s", qPrintable(name), qPrintable(m_bus.lastError().message()));
    }
    ~FakeService() {
        m_bus.unregisterService(m_name);
        QDBusConnection::disconnectFromBus(m_name);
    }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;
    QDBusConnection bus() const { return m_bus; }

private:
    QString m_name;
    QDBusConnection m_bus;
};

// What a program run over ssh has: no bus to talk to.
inline QDBusConnection unreachableBus() {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/reelwright-test-bus"),
                                         QStringLiteral("unreachable"));
}

// Sets an environment variable while it lives; the earlier value comes back after.
class EnvOverride {
public:
    EnvOverride(const char* name, const QString& value) : m_name(name), m_previous(qgetenv(name)) {
        m_was = qEnvironmentVariableIsSet(name);
        qputenv(name, value.toUtf8());
    }
    ~EnvOverride() {
        if (m_was)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    QByteArray m_previous;
    bool m_was = false;
};

// Collects the warnings printed while it lives.
class WarningCatcher {
public:
    WarningCatcher() {
        const QMutexLocker lock(&s_mutex);
        s_texts.clear();
        m_previous = qInstallMessageHandler(&collect);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;
    QStringList texts() const {
        const QMutexLocker lock(&s_mutex);
        return s_texts;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        const QMutexLocker lock(&s_mutex);
        s_texts.append(text);
    }
    inline static QMutex s_mutex;
    inline static QStringList s_texts;
    QtMessageHandler m_previous = nullptr;
};
