// A desktop bus whose daemon is stopped takes connections but never answers. The command-line program
// and the window must treat it as missing: the run converts, SIGTERM ends the program at once, and the
// window appears and its Start runs, whether the session or the system bus is the frozen one.

#include "desktopbus/frozenbus.h"
#include "gui/mainwindow/desktop.h"
#include "support/clips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

const QString kMissingBus = QStringLiteral("unix:path=/nonexistent/reelwright-test-bus");

// Reads the process's output into seen until it holds text; false when that takes longer than ms.
bool WaitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < ms && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(text);
}

} // namespace

class TestFrozenBusUi : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramDir> program_;
    QTemporaryDir work_;
    std::unique_ptr<FrozenBus> frozen_;
    QString cli_, clip_, longClip_;

    // The program's environment: the frozen daemon as the bus of that kind, no bus of the other kind.
    QProcessEnvironment environment(const QString& frozenBus) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const bool session = frozenBus == QStringLiteral("session");
        env.insert("DBUS_SESSION_BUS_ADDRESS", session ? frozen_->address() : kMissingBus);
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", session ? kMissingBus : frozen_->address());
        return env;
    }

    QString freshDir(const QString& name) const {
        const QString dir = work_.filePath(name);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        return dir;
    }

    static void frozenBusRows() {
        QTest::addColumn<QString>("frozenBus");
        QTest::newRow("session bus") << QStringLiteral("session");
        QTest::newRow("system bus") << QStringLiteral("system");
    }

private slots:
    void initTestCase() {
        program_ = std::make_unique<TestProgramDir>();
        QVERIFY(program_->isValid() && work_.isValid());
        cli_ = program_->path() + "reelwright-cli";
        QVERIFY(QFile::copy(QStringLiteral(RW_CLI), cli_));
        const QString clips = freshDir("clips");
        clip_ = MakeClip(clips, "a.mp4", 1.0);
        longClip_ = MakeClip(clips, "long.mp4", 20.0, {"-s", "640x480"});
        QVERIFY(!clip_.isEmpty() && !longClip_.isEmpty());
        frozen_ =
            std::make_unique<FrozenBus>(QStringLiteral(RW_SOURCE_DIR "/tests/desktopbus/session-bus.conf"));
        QVERIFY2(!frozen_->address().isEmpty(), "the test's bus daemon did not start");
    }
    void cleanupTestCase() { frozen_.reset(); }

    // The power-off request after a run: refused in time with the reason, and nothing waits meanwhile.
    void powerOffRefusedInTime() {
        const ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", frozen_->address());
        QtDesktop desktop;
        QObject context;
        std::optional<QString> refusal;
        QElapsedTimer clock;
        clock.start();
        desktop.powerOff(&context, [&refusal](const QString& why) { refusal = why; });
        QVERIFY2(clock.elapsed() < 1000, "powerOff waited for the bus");
        QTRY_VERIFY_WITH_TIMEOUT(refusal.has_value(), 30000);
        QCOMPARE(*refusal, QStringLiteral("the system bus cannot be reached"));
    }

    void cliConverts_data() { frozenBusRows(); }
    void cliConverts() {
        QFETCH(QString, frozenBus);
        const QString out = freshDir("out");
        QProcess cli;
        cli.setProcessEnvironment(environment(frozenBus));
        cli.start(cli_, {"-p", "MP4 - H.264 AAC", "-o", out, clip_});
        QVERIFY(cli.waitForStarted());
        if (!cli.waitForFinished(120000)) {
            cli.kill();
            cli.waitForFinished();
            QFAIL("the program did not end");
        }
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QVERIFY(QFileInfo(out + "/a.mp4").size() > 0);
    }

    // Interrupted while the bus is still being tried and the encoder converts: it ends at once.
    void cliEndsOnSigterm_data() { frozenBusRows(); }
    void cliEndsOnSigterm() {
        QFETCH(QString, frozenBus);
        const QString out = freshDir("out");
        QProcess cli;
        cli.setProcessEnvironment(environment(frozenBus));
        cli.start(cli_, {"-p", "MP4 - H.264 AAC", "-o", out, "-j", "1", "--json", "--set",
                         "Video Size=1920x1080", longClip_});
        QVERIFY(cli.waitForStarted());
        QByteArray seen;
        const bool started = WaitForOutput(cli, seen, "\"event\":\"task-started\"", 60000);
        ::kill(pid_t(cli.processId()), SIGTERM);
        const bool ended = cli.waitForFinished(30000);
        if (!ended) {
            cli.kill();
            cli.waitForFinished();
        }
        QVERIFY2(started, "the run did not start");
        QVERIFY2(ended, "SIGTERM did not end the program");
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 130);
    }

    void windowRuns_data() {
        QTest::addColumn<QString>("frozenBus");
        QTest::addColumn<bool>("x11");
        QTest::newRow("session bus") << QStringLiteral("session") << false;
        QTest::newRow("system bus") << QStringLiteral("system") << false;
        // On a real display Qt's bridge to the accessibility tools asks the session bus as the window
        // is built.
        QTest::newRow("session bus, X11") << QStringLiteral("session") << true;
    }
    void windowRuns() {
        QFETCH(QString, frozenBus);
        QFETCH(bool, x11);
        QProcessEnvironment env = environment(frozenBus);
        QProcess display;
        if (x11) {
            if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
                QSKIP("no virtual X server here");
            // The server picks a free display and writes its number.
            display.start(QStringLiteral("Xvfb"),
                          {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
            QByteArray number;
            QVERIFY(WaitForOutput(display, number, "\n", 60000));
            env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
            env.insert("QT_QPA_PLATFORM", "xcb");
        }
        const auto endDisplay = qScopeGuard([&display] {
            if (display.state() != QProcess::NotRunning) {
                display.terminate();
                if (!display.waitForFinished(30000))
                    display.kill();
                display.waitForFinished();
            }
        });
        // Each window starts afresh: no task list or preferences of the one before.
        const QString user = freshDir("user");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            env.insert(name, user + u'/' + QString::fromLatin1(name).toLower());
        const QString out = freshDir("out");
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(RW_WINDOW_HOST), {"--desktop-bus", program_->path(), out, clip_});
        QVERIFY(host.waitForStarted());
        if (!host.waitForFinished(120000)) {
            host.kill();
            host.waitForFinished();
            QFAIL("the window did not run");
        }
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 0, host.readAllStandardError().constData());
        QVERIFY(QFileInfo(out + "/a.mp4").size() > 0);
    }
};

QTEST_MAIN(TestFrozenBusUi)
#include "tst_frozenbus_ui.moc"
