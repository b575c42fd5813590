// Reaching a bus without holding the event loop: a bus that answers is connected to, one that is not
// there and one whose daemon takes the connection but never answers (a stopped one) count as missing,
// in bounded time, and the units built on them neither wait nor complain.

#include "desktopbus/desktopbus.h"
#include "desktopbus/desktopnotifier.h"
#include "desktopbus/launcherprogress.h"
#include "desktopbus/sleepinhibitor.h"
#include "desktopbus_test.h"
#include "frozenbus.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

const QString kMissing = QStringLiteral("unix:path=/nonexistent/reelwright-test-bus");

} // namespace

class TestDesktopBus : public QObject {
    Q_OBJECT
    std::unique_ptr<FrozenBus> m_frozen;

    // The address a row names: the test's own live bus, none, or the stopped daemon.
    QString address(const QString& kind) const {
        if (kind == QStringLiteral("answers"))
            return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        if (kind == QStringLiteral("missing"))
            return kMissing;
        return m_frozen->address();
    }

private slots:
    void initTestCase() {
        requirePrivateBus();
        // The bus library reads the addresses once, at the first connection: the test's live bus is the
        // system bus for it. The rows that name other addresses never get as far as the library.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        m_frozen = std::make_unique<FrozenBus>(QStringLiteral(RW_TEST_BUS_CONFIG));
        QVERIFY2(!m_frozen->address().isEmpty(), "the test's bus daemon did not start");
    }
    void cleanupTestCase() { m_frozen.reset(); }

    void reachesOrGivesUp_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("connected");
        QTest::newRow("daemon answers") << QStringLiteral("answers") << true;
        QTest::newRow("no daemon") << QStringLiteral("missing") << false;
        QTest::newRow("daemon stopped") << QStringLiteral("silent") << false;
    }
    // The event loop goes on while the bus is tried; the answer comes within the time limit, for every
    // user that asked meanwhile, and at once for those that ask later.
    void reachesOrGivesUp() {
        QFETCH(QString, kind);
        QFETCH(bool, connected);
        const EnvOverride system("DBUS_SYSTEM_BUS_ADDRESS", address(kind));
        const WarningCatcher warnings;
        DesktopBus bus(QDBusConnection::SystemBus, nullptr);
        QVERIFY(!bus.connection());

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        std::optional<QDBusConnection> first, second, gone;
        QElapsedTimer clock;
        clock.start();
        bus.use(this, [&first](const QDBusConnection& c) { first = c; });
        bus.use(this, [&second](const QDBusConnection& c) { second = c; });
        const bool waiting = !bus.connection(); // a missing socket is known at once
        if (waiting) {
            QObject context;
            bus.use(&context, [&gone](const QDBusConnection& c) { gone = c; });
        }
        QVERIFY2(clock.elapsed() < 1000, "use() waited for the bus");
        QTRY_VERIFY_WITH_TIMEOUT(first.has_value(), 30000);
        QVERIFY(second.has_value());
        QVERIFY(!gone.has_value()); // its context went before the answer
        QCOMPARE(first->isConnected(), connected);
        QCOMPARE(bus.connection()->isConnected(), connected);
        if (kind == QStringLiteral("silent")) {
            // Given up after the limit, not before, and the event loop ran all the while.
            QVERIFY(clock.elapsed() >= DesktopBus::kAnswerMs * 9 / 10); // timers may fire a little early
            QVERIFY(ticks >= 5);
        }

        std::optional<QDBusConnection> later;
        bus.use(this, [&later](const QDBusConnection& c) { later = c; });
        QVERIFY(later.has_value());
        QCOMPARE(later->isConnected(), connected);
        QVERIFY2(warnings.texts().isEmpty(), qPrintable(warnings.texts().join(u'\n')));
    }

    void forgetsOnlyASilentSessionBus_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("daemon answers") << QStringLiteral("answers") << false;
        QTest::newRow("no daemon") << QStringLiteral("missing") << false;
        QTest::newRow("daemon stopped") << QStringLiteral("silent") << true;
    }
    void forgetsOnlyASilentSessionBus() {
        QFETCH(QString, kind);
        QFETCH(bool, forgotten);
        const QString before = address(kind);
        const EnvOverride session("DBUS_SESSION_BUS_ADDRESS", before);
        QCOMPARE(DesktopBus::forgetSilentSessionBus(), forgotten);
        if (!forgotten) {
            QCOMPARE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), before);
            return;
        }
        // What the bus library makes of the process's session bus now (it reads the address once, so this
        // process's own connections are past changing): none, at once, also in a program it starts.
        QProcess send;
        send.start(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer.Ping"});
        QVERIFY(send.waitForFinished(30000));
        QVERIFY(send.exitCode() != 0);
        QVERIFY(send.readAllStandardError().contains("address"));
    }

    // The inhibitor, the notice and the icon's progress on a bus that never answers: nothing waits,
    // nothing is held, nothing complains, and the block is asked for again on a later run.
    void unitsOnASilentBus() {
        const EnvOverride system("DBUS_SYSTEM_BUS_ADDRESS", m_frozen->address());
        const WarningCatcher warnings;
        DesktopBus bus(QDBusConnection::SystemBus, nullptr);
        SleepInhibitor inhibitor(&bus, &bus, QStringLiteral("Converting 2 videos"));
        QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);
        DesktopNotifier notifier(&bus);
        auto launcher = std::make_unique<LauncherProgress>(&bus);

        QElapsedTimer clock;
        clock.start();
        inhibitor.setWanted(true);
        launcher->update(0.5, 2);
        notifier.notify(QStringLiteral("Done"), QStringLiteral("2 videos"));
        inhibitor.setWanted(false);
        inhibitor.setWanted(true);
        launcher.reset();
        QVERIFY2(clock.elapsed() < 1000, "a unit waited for the bus");

        QTRY_VERIFY_WITH_TIMEOUT(bus.connection().has_value(), 30000);
        QVERIFY(!inhibitor.isHeld());
        inhibitor.setWanted(false);
        inhibitor.setWanted(true);
        notifier.notify(QStringLiteral("Done"), QStringLiteral("again"));
        QVERIFY(!inhibitor.isHeld());
        QCOMPARE(held.size(), 0);
        QCOMPARE(warnings.texts(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDesktopBus)
#include "tst_desktopbus.moc"
