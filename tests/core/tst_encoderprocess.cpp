// The encoder runner against the scripted fake encoder: argument vectors, records, the one outcome
// of every run, stopping, and no child left behind.
#include "core/encoder/encoderprocess.h"
#include "support/clips.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>

// Declaring Outcome as a metatype lets it sit in a QVariant, so spy arguments can be read back
// with value<Outcome>() and Outcome can serve as a QTest data column.
Q_DECLARE_METATYPE(EncoderProcess::Outcome)

class TestEncoderProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void argumentsArriveWhole();
    void commandLineText();
    void splitSwitches_data();
    void splitSwitches();
    void outcomes_data();
    void outcomes();
    void missingProgramFailsToStart();
    void stopReturnsAtOnce_data();
    void stopReturnsAtOnce();
    void destructorEndsTheChild();
    void childGoesWhenTheProgramDies();
    void runsAgainAfterFinishing();

private:
    // Runs the fake with script lines until it finishes; returns its records.
    QStringList runScript(EncoderProcess& encoder, const QStringList& script, const QStringList& args = {});

    // Holds the written fake scripts and the awkwardly named input paths for the whole test case;
    // initTestCase fails early if it could not be created.
    QTemporaryDir dir_;
};

void TestEncoderProcess::initTestCase() {
    qRegisterMetaType<EncoderProcess::Outcome>();
    QVERIFY(dir_.isValid());
}

QStringList TestEncoderProcess::runScript(EncoderProcess& encoder, const QStringList& script,
                                          const QStringList& args) {
    // For as long as env lives, RW_FAKE_SCRIPT names the script file written into dir_, so every
    // start() in this call runs that script.
    const ScopedEnv env("RW_FAKE_SCRIPT", WriteFakeScript(dir_.path(), script));
    QStringList records;
    // The connection is kept so it can be removed before returning: the lambda captures the local
    // records by reference, and a late record would otherwise write into a dead list.
    const auto collect =
        connect(&encoder, &EncoderProcess::record, this, [&](const QString& r) { records << r; });
    // The spy exists before start() so a finish reported during the first event-loop turn is still
    // counted.
    QSignalSpy finished(&encoder, &EncoderProcess::finished);
    encoder.start(args);
    // A timeout only warns; the caller's comparison of records then fails on whatever arrived,
    // rather than this helper aborting the test.
    if (!finished.wait(10000))
        qWarning("the fake encoder did not finish");
    disconnect(collect);
    return records;
}

void TestEncoderProcess::argumentsArriveWhole() {
    // A leading dash, embedded quotes, non-ASCII letters and a double blank: the name comes back
    // intact only if each argument reaches the child as one unsplit string.
    const QString awkward = QString::fromUtf8("-ø \"quoted\" näme  two blanks.avi");
    QStringList args{"-y", "-i", dir_.path() + "/" + awkward};
    // The split switches add -vcodec, mpeg4, -metadata and title=My film, and the trailing ""
    // checks that an empty argument is kept rather than dropped.
    args << EncoderProcess::splitSwitches(" -vcodec mpeg4 -metadata title=\"My film\"") << "";
    args << dir_.path() + "/out ü.mp4";

    EncoderProcess encoder(RW_FAKE_ENCODER);
    // The echoargs script makes the fake emit one record per argument it received, so the records
    // must equal args in order.
    QCOMPARE(runScript(encoder, {"echoargs"}, args), args);
    QCOMPARE(encoder.arguments(), args);
}

void TestEncoderProcess::commandLineText() {
    EncoderProcess encoder(RW_FAKE_ENCODER);
    runScript(encoder, {}, {"-y", "-i", "/v/a b.avi", "-t", "", "say \"hi\"", "/v/out.mp4"});
    // Arguments holding a blank, or empty, are wrapped in quotes and others stay bare, each after
    // one space: /v/a b.avi becomes "/v/a b.avi" and the empty one becomes "". Quotes inside an
    // argument are kept as they are.
    QCOMPARE(encoder.commandLine(), QString(" -y -i \"/v/a b.avi\" -t \"\" \"say \"hi\"\" /v/out.mp4"));
}

void TestEncoderProcess::splitSwitches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("leading blanks") << " -vcodec mpeg4  -b:v 800k"
                                    << QStringList{"-vcodec", "mpeg4", "-b:v", "800k"};
    QTest::newRow("quotes group") << " -metadata title=\"My  film\" -an"
                                  << QStringList{"-metadata", "title=My  film", "-an"};
    // Unlike a real empty argument passed to start(), an empty quoted pair inside switch text
    // yields no piece at all.
    QTest::newRow("empty quotes dropped") << " -a \"\" -b" << QStringList{"-a", "-b"};
    QTest::newRow("tab is a blank") << "-s\t320x240" << QStringList{"-s", "320x240"};
}

void TestEncoderProcess::splitSwitches() {
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(EncoderProcess::splitSwitches(text), pieces);
}

void TestEncoderProcess::outcomes_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<EncoderProcess::Outcome>("outcome");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("end of script") << QStringList{"line hello"} << EncoderProcess::Outcome::Exited << 0
                                   << QStringList{"hello"};
    // A carriage return ends a record just as a newline does, so the progress-style text "a\r"
    // arrives as the record a.
    QTest::newRow("exit code") << QStringList{"print a\\r", "exit 3"} << EncoderProcess::Outcome::Exited << 3
                               << QStringList{"a"};
    // The exit code -1 marks this row as one whose code is not compared.
    QTest::newRow("crash") << QStringList{"line before", "crash"} << EncoderProcess::Outcome::Crashed << -1
                           << QStringList{"before"};
    // Text on stderr arrives as records like stdout, and "tail" has no line end, so it appears
    // only if leftover text is flushed when the child ends.
    QTest::newRow("stderr merged, tail flushed")
        << QStringList{"eprint err\\n", "sleep 50", "print tail"} << EncoderProcess::Outcome::Exited << 0
        << QStringList{"err", "tail"};
    // The fake reads stdin to its end; seeing 0 bytes shows the child gets a closed input instead
    // of one it would wait on.
    QTest::newRow("stdin is closed") << QStringList{"read-stdin"} << EncoderProcess::Outcome::Exited << 0
                                     << QStringList{"stdin 0 bytes"};
}

void TestEncoderProcess::outcomes() {
    QFETCH(QStringList, script);
    QFETCH(EncoderProcess::Outcome, outcome);
    QFETCH(int, exitCode);
    QFETCH(QStringList, records);

    EncoderProcess encoder(RW_FAKE_ENCODER);
    QSignalSpy finished(&encoder, &EncoderProcess::finished);
    QCOMPARE(runScript(encoder, script), records);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<EncoderProcess::Outcome>(), outcome);
    if (exitCode >= 0)
        QCOMPARE(finished.at(0).at(1).toInt(), exitCode);
    QVERIFY(!encoder.isRunning());
    // Waiting after the finish catches a second finished signal, such as one from a late error
    // report.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

void TestEncoderProcess::missingProgramFailsToStart() {
    EncoderProcess encoder(dir_.path() + "/no such encoder");
    QSignalSpy finished(&encoder, &EncoderProcess::finished);
    encoder.start({"-i", "x.avi"});
    QCOMPARE(finished.count(), 0); // reported from the event loop, not from inside start()
    // The run counts as running until the failure is delivered, so a caller sees exactly one
    // transition to not running.
    QVERIFY(encoder.isRunning());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).value<EncoderProcess::Outcome>(), EncoderProcess::Outcome::FailedToStart);
    QVERIFY(!encoder.errorString().isEmpty());
    QVERIFY(!encoder.isRunning());
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

void TestEncoderProcess::stopReturnsAtOnce_data() {
    QTest::addColumn<QStringList>("script");
    QTest::newRow("ends on terminate") << QStringList{"line started", "hang"};
    // With ignore-term the fake survives the polite stop, so the outcome only arrives after the
    // kill that follows StopGraceMs.
    QTest::newRow("needs a kill") << QStringList{"ignore-term", "line started", "hang"};
}

void TestEncoderProcess::stopReturnsAtOnce() {
    QFETCH(QStringList, script);
    const ScopedEnv env("RW_FAKE_SCRIPT", WriteFakeScript(dir_.path(), script));
    EncoderProcess encoder(RW_FAKE_ENCODER);
    QSignalSpy records(&encoder, &EncoderProcess::record);
    QSignalSpy finished(&encoder, &EncoderProcess::finished);
    encoder.start({});
    // Waiting for the first record ("started") makes sure stop() hits a live child that has
    // reached its hang.
    QVERIFY(records.wait(5000));

    QElapsedTimer clock;
    clock.start();
    encoder.stop();
    encoder.stop(); // a second click changes nothing
    QVERIFY2(clock.elapsed() < 200, "stop() blocked the caller");
    QCOMPARE(finished.count(), 0);

    // The timeout covers the grace period before a kill plus a margin for the child to exit.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, EncoderProcess::StopGraceMs + 5000);
    QCOMPARE(finished.at(0).at(0).value<EncoderProcess::Outcome>(), EncoderProcess::Outcome::Stopped);
    QTest::qWait(EncoderProcess::StopGraceMs + 200); // the kill timer must not add a second outcome
    QCOMPARE(finished.count(), 1);
}

void TestEncoderProcess::destructorEndsTheChild() {
    // The fake ignores terminate and reports its process id as the record "pid N", so the
    // destructor has to kill it and the test can look for it afterwards.
    const ScopedEnv env("RW_FAKE_SCRIPT", WriteFakeScript(dir_.path(), {"ignore-term", "pid", "hang"}));
    qint64 pid = 0;
    {
        EncoderProcess encoder(RW_FAKE_ENCODER);
        QSignalSpy records(&encoder, &EncoderProcess::record);
        encoder.start({});
        QVERIFY(records.wait(5000));
        // Takes the word after the first blank: "pid 4321" gives 4321.
        pid = records.at(0).at(0).toString().section(' ', 1).toLongLong();
        QVERIFY(pid > 0);
    }
    // Signal 0 only checks for the process; failing with ESRCH means no such process exists, not
    // even an unreaped zombie.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
}

// A program that is killed outright runs no destructor; its encoder must still not live on.
void TestEncoderProcess::childGoesWhenTheProgramDies() {
    const ScopedEnv env("RW_FAKE_SCRIPT", WriteFakeScript(dir_.path(), {"ignore-term", "pid", "hang"}));
    QProcess parent;
    // The helper program is started with the fake's path and is expected to die by a crash,
    // leaving the fake orphaned unless something else ends it.
    parent.start(QStringLiteral(RW_ENCODER_PARENT), {QStringLiteral(RW_FAKE_ENCODER)});
    QVERIFY(parent.waitForFinished(10000));
    QCOMPARE(parent.exitStatus(), QProcess::CrashExit);
    const QString out = QString::fromUtf8(parent.readAllStandardOutput());
    // Takes the text after "pid " up to the end of that line, so other output around it does not
    // matter.
    const qint64 pid = out.section(QStringLiteral("pid "), 1).section(u'\n', 0, 0).toLongLong();
    QVERIFY2(pid > 0, qPrintable(out));
    // Gone, or a zombie waiting for whoever adopted it to reap it: either way no longer running.
    const auto running = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // In /proc/<pid>/stat the state letter is the first field after the command name's closing
        // parenthesis; Z marks a zombie. An unopenable file means the process is gone.
        return QString::fromLatin1(stat.readAll()).section(u')', 1).trimmed().left(1) != QLatin1String("Z");
    };
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
}

void TestEncoderProcess::runsAgainAfterFinishing() {
    EncoderProcess encoder(RW_FAKE_ENCODER);
    QSignalSpy finished(&encoder, &EncoderProcess::finished);
    // The first script leaves its text without a line end; the record must still arrive, and the
    // same object must then start a second time.
    QCOMPARE(runScript(encoder, {"print first, unfinished"}), QStringList{"first, unfinished"});
    QCOMPARE(runScript(encoder, {"line second", "exit 2"}), QStringList{"second"});
    QCOMPARE(finished.count(), 2);
    // The second finished signal carries the second run's exit code, 2.
    QCOMPARE(finished.at(1).at(1).toInt(), 2);
}

// Runs the tests with a QCoreApplication, whose event loop the spies and waits rely on.
QTEST_GUILESS_MAIN(TestEncoderProcess)
#include "tst_encoderprocess.moc"
