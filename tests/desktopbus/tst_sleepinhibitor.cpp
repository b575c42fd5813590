// The sleep inhibitor against a fake login manager and a fake desktop portal on a private bus: what it
// asks for, that it lets go when no longer wanted (also when the answer comes late), the portal where
// no login manager answers, and silence where nothing answers at all.

#include "desktopbus/desktopbus.h"
#include "desktopbus/sleepinhibitor.h"
#include "desktopbus_test.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

const QString kWhy = QStringLiteral("Converting 12 videos");

// What the tests ask of either inhibiting service: the calls it got, answers it may hold back, and
// whether the n-th inhibitor it gave out has been let go.
class FakeInhibitService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    bool holdAnswers = false;
    QList<QVariantList> calls;

    virtual bool released(int n) const = 0;
    void answerHeld() {
        for (const QDBusMessage& question : std::exchange(m_held, {}))
            m_service->bus().send(question.createReply(handOut()));
    }

protected:
    void publish(const QString& service, const QString& path) {
        m_service = std::make_unique<FakeService>(service, path, this);
    }
    // The answer now, or nothing while the question waits for answerHeld().
    QVariant answer(const QVariantList& arguments) {
        calls.append(arguments);
        if (!holdAnswers)
            return handOut();
        setDelayedReply(true);
        m_held.append(message());
        return {};
    }
    virtual QVariant handOut() = 0;
    std::unique_ptr<FakeService> m_service;

private:
    QList<QDBusMessage> m_held;
};

// Like the login manager: the inhibitor is the write end of a pipe, and it is let go when every copy of
// that end is closed, which the read end kept here sees as a hang-up.
class FakeLogin : public FakeInhibitService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    FakeLogin() {
        publish(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"));
    }
    ~FakeLogin() override {
        for (int fd : m_readEnds)
            ::close(fd);
    }
    bool released(int n) const override {
        pollfd p{m_readEnds.at(n), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        return qvariant_cast<QDBusUnixFileDescriptor>(answer({what, who, why, mode}));
    }

protected:
    QVariant handOut() override {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            qFatal("pipe2 failed");
        m_readEnds.append(ends[0]);
        QDBusUnixFileDescriptor writeEnd;
        writeEnd.giveFileDescriptor(ends[1]);
        return QVariant::fromValue(writeEnd);
    }

private:
    QList<int> m_readEnds;
};

class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    bool closed = false;
public slots:
    void Close() { closed = true; }
};

// Like the desktop portal: each inhibitor is a request object, let go when it is closed.
class FakePortal : public FakeInhibitService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    FakePortal() {
        publish(QStringLiteral("org.freedesktop.portal.Desktop"),
                QStringLiteral("/org/freedesktop/portal/desktop"));
    }
    bool released(int n) const override { return m_requests.at(n)->closed; }

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        return qvariant_cast<QDBusObjectPath>(answer({window, flags, options}));
    }

protected:
    QVariant handOut() override {
        // Unique across fakes: a Close still on its way from an earlier test must not reach a later one.
        static int handedOut = 0;
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/1_2/t%1").arg(++handedOut);
        m_requests.append(std::make_shared<FakePortalRequest>());
        m_service->bus().registerObject(path, m_requests.last().get(), QDBusConnection::ExportAllSlots);
        return QVariant::fromValue(QDBusObjectPath(path));
    }

private:
    QList<std::shared_ptr<FakePortalRequest>> m_requests;
};

std::unique_ptr<FakeInhibitService> makeService(const QString& kind) {
    if (kind == QStringLiteral("login"))
        return std::make_unique<FakeLogin>();
    return std::make_unique<FakePortal>();
}

} // namespace

class TestSleepInhibitor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        requirePrivateBus();
        // The test's bus stands in for the system bus too. Set before the first connection: the bus
        // library reads the addresses once.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    }
    void holdsWhileWanted_data();
    void holdsWhileWanted();
    void lateAnswer_data();
    void lateAnswer();
    void nothingAnswers_data();
    void nothingAnswers();
};

void TestSleepInhibitor::holdsWhileWanted_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reachedOnUse");
    QTest::addColumn<QVariantList>("expectedCall");
    const QVariantList loginCall{QStringLiteral("sleep:idle"), QStringLiteral("Reelwright"), kWhy,
                                 QStringLiteral("block")};
    // No login manager on this bus: the portal stands in, asked to keep off suspend (4) and idle (8).
    const QVariantList portalCall{QString(), 12u, QVariantMap{{QStringLiteral("reason"), kWhy}}};
    QTest::newRow("login manager") << QStringLiteral("login") << false << loginCall;
    QTest::newRow("portal") << QStringLiteral("portal") << false << portalCall;
    // The buses as the programs have them: found at the environment's address when first needed.
    QTest::newRow("login manager, bus reached on use") << QStringLiteral("login") << true << loginCall;
    QTest::newRow("portal, bus reached on use") << QStringLiteral("portal") << true << portalCall;
}

void TestSleepInhibitor::holdsWhileWanted() {
    QFETCH(QString, kind);
    QFETCH(bool, reachedOnUse);
    QFETCH(QVariantList, expectedCall);
    const auto service = makeService(kind);
    DesktopBus loginBus(QDBusConnection::SystemBus, nullptr);
    DesktopBus portalBus(QDBusConnection::SessionBus, nullptr);
    const auto inhibitorPtr = reachedOnUse
                                  ? std::make_unique<SleepInhibitor>(&loginBus, &portalBus, kWhy)
                                  : std::make_unique<SleepInhibitor>(QDBusConnection::sessionBus(),
                                                                     QDBusConnection::sessionBus(), kWhy);
    SleepInhibitor& inhibitor = *inhibitorPtr;
    QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);

    inhibitor.setWanted(true);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.isHeld(), 30000);
    QCOMPARE(service->calls, QList<QVariantList>{expectedCall});
    QCOMPARE(held.size(), 1);

    // An encoder started while the inhibitor is held must not keep it once the run pauses.
    QProcess encoder;
    encoder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(encoder.waitForStarted());
    QVERIFY(!service->released(0));
    inhibitor.setWanted(false);
    QVERIFY(!inhibitor.isHeld());
    QTRY_VERIFY(service->released(0));
    QCOMPARE(held.size(), 2);
    QCOMPARE(held.last().first().toBool(), false);

    // Resumed: a new inhibitor, held until the object goes.
    inhibitor.setWanted(true);
    QTRY_VERIFY(inhibitor.isHeld());
    QCOMPARE(service->calls.size(), 2);
    encoder.kill();
    encoder.waitForFinished();
    {
        SleepInhibitor gone(QDBusConnection::sessionBus(), QDBusConnection::sessionBus(), kWhy);
        gone.setWanted(true);
        QTRY_VERIFY(gone.isHeld());
    }
    QTRY_VERIFY(service->released(2));
    QVERIFY(!service->released(1));
}

void TestSleepInhibitor::lateAnswer_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("meanwhile");
    for (const QString& kind : {QStringLiteral("login"), QStringLiteral("portal")}) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + ", paused") << kind << QStringLiteral("paused");
        QTest::newRow(k + ", paused and resumed") << kind << QStringLiteral("resumed");
        QTest::newRow(k + ", inhibitor gone") << kind << QStringLiteral("gone");
    }
}

// The service takes its time; the event loop never waits for it, and an answer that comes when the
// inhibitor is no longer wanted is let go at once.
void TestSleepInhibitor::lateAnswer() {
    QFETCH(QString, kind);
    QFETCH(QString, meanwhile);
    const auto service = makeService(kind);
    service->holdAnswers = true;
    auto inhibitor =
        std::make_unique<SleepInhibitor>(QDBusConnection::sessionBus(), QDBusConnection::sessionBus(), kWhy);

    QElapsedTimer clock;
    clock.start();
    inhibitor->setWanted(true);
    QVERIFY2(clock.elapsed() < 1000, "setWanted waited for the answer");
    QTRY_COMPARE(service->calls.size(), 1);

    if (meanwhile == QStringLiteral("gone")) {
        inhibitor.reset();
    } else {
        inhibitor->setWanted(false);
        if (meanwhile == QStringLiteral("resumed"))
            inhibitor->setWanted(true);
    }
    service->answerHeld();

    if (meanwhile == QStringLiteral("resumed")) {
        QTRY_VERIFY(inhibitor->isHeld());
        QVERIFY(!service->released(0));
        QCOMPARE(service->calls.size(), 1); // the question on its way served the resumed run
    } else {
        QTRY_VERIFY(service->released(0));
        QVERIFY(!inhibitor || !inhibitor->isHeld());
    }
}

void TestSleepInhibitor::nothingAnswers_data() {
    QTest::addColumn<bool>("busThere");
    QTest::newRow("no service on the bus") << true;
    QTest::newRow("no bus at all") << false;
}

void TestSleepInhibitor::nothingAnswers() {
    QFETCH(bool, busThere);
    const WarningCatcher warnings;
    const QDBusConnection bus = busThere ? QDBusConnection::sessionBus() : unreachableBus();
    SleepInhibitor inhibitor(bus, bus, kWhy);
    QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);

    QElapsedTimer clock;
    clock.start();
    inhibitor.setWanted(true);
    QVERIFY(clock.elapsed() < 1000);
    QTest::qWait(300);
    QVERIFY(!inhibitor.isHeld());
    inhibitor.setWanted(false);
    QCOMPARE(held.size(), 0);
    QCOMPARE(warnings.texts(), QStringList());
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleepinhibitor.moc"
