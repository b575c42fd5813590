// The notification and the icon's progress against a fake notification service and a listener for the
// launcher's signal on a private bus: the fields they carry, and silence where nobody listens.

#include "desktopbus/desktopnotifier.h"
#include "desktopbus/launcherprogress.h"
#include "desktopbus_test.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QtTest>
#include <memory>

namespace {

// The arguments of one Notify call, in the order the slot receives them; the brace initialisation
// in Notify depends on this field order.
struct Notice {
    QString appName;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// Stands in for the notification service on the test's bus. It owns the FakeService it is
// published through, and it records every Notify call in notices for the test to read.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(const QStringList& capabilities) : m_capabilities(capabilities) {
        m_service = std::make_unique<FakeService>(QStringLiteral("org.freedesktop.Notifications"),
                                                  QStringLiteral("/org/freedesktop/Notifications"), this);
    }
    QList<Notice> notices;

public slots:
    // The test row decides this list. The rows show the notifier escaping the body only when
    // "body-markup" is present.
    QStringList GetCapabilities() { return m_capabilities; }
    // The id returned is the new count of notices, so the first three calls get 1, 2 and 3 and
    // never 0.
    uint Notify(const QString& appName, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        notices.append({appName, replaces, icon, summary, body, actions, hints, timeout});
        return uint(notices.size());
    }

private:
    QStringList m_capabilities;
    std::unique_ptr<FakeService> m_service;
};

// Listens like a dock: for the launcher signal from anyone, on a connection of its own.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    // A connection of its own, named "dock", so the Update signal arrives as it would for any
    // other client and not on the connection the launcher sends on. The empty service and path
    // match every sender and object. qFatal follows a failed match, because every later count
    // would be meaningless.
    LauncherListener()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"))) {
        if (!m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                           QStringLiteral("Update"), this, SLOT(heard(QDBusMessage))))
            qFatal("cannot listen: %s", qPrintable(m_bus.lastError().message()));
    }
    // Dropping the named connection lets the next listener connect again under the same name.
    ~LauncherListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("dock")); }
    QList<QDBusMessage> updates;
    // The second argument of the n-th Update, turned from its QDBusArgument into a map. at(n)
    // needs at least n+1 updates to have arrived.
    QVariantMap properties(qsizetype n) const {
        return qdbus_cast<QVariantMap>(updates.at(n).arguments().at(1));
    }

public slots:
    void heard(const QDBusMessage& update) { updates.append(update); }

private:
    QDBusConnection m_bus;
};

} // namespace

class TestDesktopNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { requirePrivateBus(); }
    void notification_data();
    void notification();
    void notificationServiceStartedLater();
    void launcherProgress();
    void nobodyListens_data();
    void nobodyListens();
};

void TestDesktopNotices::notification_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("shownBody");
    // With markup, & < > become &amp; &lt; &gt;, so "Tom & Jerry <1>" is shown as "Tom &amp; Jerry
    // &lt;1&gt;".
    const QString plain = QStringLiteral("Tom & Jerry <1>.mp4 failed");
    QTest::newRow("service reads markup")
        << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
        << QStringLiteral("Tom &amp; Jerry &lt;1&gt;.mp4 failed");
    QTest::newRow("service shows plain text") << QStringList{QStringLiteral("body")} << plain;
}

void TestDesktopNotices::notification() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, shownBody);
    FakeNotifications service(capabilities);
    DesktopNotifier notifier(QDBusConnection::sessionBus());

    // The second comes while the service is still being asked what it reads.
    notifier.notify(QStringLiteral("Conversion complete"), QStringLiteral("12 of 12 converted"));
    notifier.notify(QStringLiteral("Conversion ended"), QStringLiteral("Tom & Jerry <1>.mp4 failed"));
    // Nothing in this text needs escaping, so it arrives unchanged in both rows.
    notifier.notify(QStringLiteral("Conversion ended"), QStringLiteral("3 of 4 converted"));
    // Three notices also shows that none were dropped while the capabilities question was pending.
    QTRY_COMPARE(service.notices.size(), 3);

    const Notice& first = service.notices.at(0);
    QCOMPARE(first.appName, QStringLiteral("Reelwright"));
    // Zero asks for a new notice rather than replacing an earlier id; -1 at the end leaves the
    // expiry to the server.
    QCOMPARE(first.replaces, 0u);
    QCOMPARE(first.icon, QStringLiteral("org.reelwright.reelwright"));
    QCOMPARE(first.summary, QStringLiteral("Conversion complete"));
    QCOMPARE(first.body, QStringLiteral("12 of 12 converted"));
    QCOMPARE(first.actions, QStringList());
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.reelwright.reelwright"));
    QCOMPARE(first.timeout, -1);
    QCOMPARE(service.notices.at(1).body, shownBody);
    QCOMPARE(service.notices.at(2).body, QStringLiteral("3 of 4 converted"));
}

// The first notice goes to a bus with no service. The second must still arrive once the service
// exists, so the first failure must not stop later notices.
void TestDesktopNotices::notificationServiceStartedLater() {
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    notifier.notify(QStringLiteral("Nobody"), QStringLiteral("sees this"));
    QTest::qWait(200);
    FakeNotifications service({QStringLiteral("body")});
    notifier.notify(QStringLiteral("Conversion complete"), QStringLiteral("1 of 1 converted"));
    QTRY_VERIFY(!service.notices.isEmpty());
    QCOMPARE(service.notices.last().summary, QStringLiteral("Conversion complete"));
}

void TestDesktopNotices::launcherProgress() {
    LauncherListener dock;
    {
        LauncherProgress launcher(QDBusConnection::sessionBus());
        launcher.update(0.25, 3);
        // A change of 0.0002 sends no Update, which is why five are expected and not six.
        launcher.update(0.2502, 3); // too small a change to show
        // Shown as progress 1.0 with the count hidden, as index 1 checks.
        launcher.update(1.5, 0);    // beyond the end, nothing left to count
        launcher.clear();
        launcher.update(0.5, 2);
    } // gone in the middle of a run
    // The five are: 0.25 with 3, the end at 1.0, the clear, 0.5 with 2, and the clear the
    // destructor sends.
    QTRY_COMPARE(dock.updates.size(), 5);

    for (const QDBusMessage& update : std::as_const(dock.updates)) {
        QCOMPARE(update.path(), QStringLiteral("/org/reelwright/Reelwright"));
        QCOMPARE(update.arguments().at(0).toString(),
                 QStringLiteral("application://org.reelwright.reelwright.desktop"));
    }
    const QVariantMap first = dock.properties(0);
    QCOMPARE(first.value(QStringLiteral("progress")), QVariant(0.25));
    QCOMPARE(first.value(QStringLiteral("progress-visible")), QVariant(true));
    QCOMPARE(first.value(QStringLiteral("count")), QVariant::fromValue<qint64>(3));
    // Docks read the count only as an int64; a QVariant comparison would let an int32 pass.
    QCOMPARE(first.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>());
    // The progress must travel as a double for the same reason.
    QCOMPARE(first.value(QStringLiteral("progress")).metaType(), QMetaType::fromType<double>());
    QCOMPARE(first.value(QStringLiteral("count-visible")), QVariant(true));

    const QVariantMap end = dock.properties(1);
    QCOMPARE(end.value(QStringLiteral("progress")), QVariant(1.0));
    QCOMPARE(end.value(QStringLiteral("count-visible")), QVariant(false));

    // Comparing the whole map also proves that no progress or count key rides along with the two
    // flags.
    const QVariantMap cleared{{QStringLiteral("progress-visible"), false},
                              {QStringLiteral("count-visible"), false}};
    QCOMPARE(dock.properties(2), cleared);
    QCOMPARE(dock.properties(3).value(QStringLiteral("progress")), QVariant(0.5));
    // The update the destructor sent when launcher went out of scope in the middle of a run.
    QCOMPARE(dock.properties(4), cleared);
}

void TestDesktopNotices::nobodyListens_data() {
    QTest::addColumn<bool>("busThere");
    QTest::newRow("no service on the bus") << true;
    QTest::newRow("no bus at all") << false;
}

// With no service, or no bus at all, neither unit may block or print a warning.
void TestDesktopNotices::nobodyListens() {
    QFETCH(bool, busThere);
    const WarningCatcher warnings;
    const QDBusConnection bus = busThere ? QDBusConnection::sessionBus() : unreachableBus();
    QElapsedTimer clock;
    clock.start();
    {
        DesktopNotifier notifier(bus);
        notifier.notify(QStringLiteral("Conversion complete"), QStringLiteral("12 of 12 converted"));
        LauncherProgress launcher(bus);
        launcher.update(0.5, 6);
        launcher.clear();
        // Gives replies or errors time to arrive inside the scope, so any warning they cause is
        // caught.
        QTest::qWait(200);
        notifier.notify(QStringLiteral("Conversion complete"), QStringLiteral("12 of 12 converted"));
    }
    // The limit allows for the 200 ms wait, so any call that waited on a bus timeout would exceed
    // it.
    QVERIFY(clock.elapsed() < 1500);
    QCOMPARE(warnings.texts(), QStringList());
}

QTEST_GUILESS_MAIN(TestDesktopNotices)
#include "tst_desktopnotices.moc"
