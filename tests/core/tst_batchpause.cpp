// Holding a run: every encoder stopped where it is, no task started while held, going on to the
// end, and a stop of a held run, against the scripted fake encoder.
#include "core/encoder/encoderprocess.h"
#include "core/run/batchrun.h"
#include "support/clips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <csignal>

namespace {

bool Held(qint64 pid) {
    return ProcessState(pid) == QLatin1String("T");
}

bool Going(qint64 pid) {
    const QString state = ProcessState(pid);
    return state == QLatin1String("R") || state == QLatin1String("S") || state == QLatin1String("D");
}

struct Recorder {
    QList<int> started;
    QList<bool> paused;
    int progress = 0; // progress events, of any task
    QMap<int, TaskStatus> status;
    int finishes = 0;
    BatchRun::End end = BatchRun::End::StartFailed;

    void attach(BatchRun& run) {
        QObject::connect(&run, &BatchRun::taskStarted, &run,
                         [this](int row, const QString&, const QString&) { started << row; });
        QObject::connect(&run, &BatchRun::pausedChanged, &run, [this](bool on) { paused << on; });
        QObject::connect(&run, &BatchRun::taskProgress, &run, [this] { ++progress; });
        QObject::connect(&run, &BatchRun::taskFinished, &run,
                         [this](int row, TaskStatus s, const QString&, const QString&) { status[row] = s; });
        QObject::connect(&run, &BatchRun::finished, &run, [this](BatchRun::End e, int, int) {
            ++finishes;
            end = e;
        });
    }
};

} // namespace

class TestBatchPause : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pauseHoldsEveryEncoder_data();
    void pauseHoldsEveryEncoder();
    void taskEndingWhileHeldStartsNoOther();
    void stopWhileHeld_data();
    void stopWhileHeld();

private:
    QVector<BatchTask> tasks(int count) const;
    BatchSettings settings(int simultaneous) const;
    void script(const QStringList& lines) {
        scriptEnv_.reset();
        scriptEnv_ = std::make_unique<ScopedEnv>("RW_FAKE_SCRIPT", WriteFakeScript(dir_->path(), lines));
    }
    QStringList outputFiles() const {
        return QDir(dir_->path() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScopedEnv> scriptEnv_;
};

void TestBatchPause::init() {
    scriptEnv_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("src")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("out")));
}

// Tasks t0.avi, t1.avi ... of ten seconds each.
QVector<BatchTask> TestBatchPause::tasks(int count) const {
    QVector<BatchTask> list;
    for (int row = 0; row < count; ++row) {
        BatchTask t;
        t.row = row;
        t.rec.InputFile = dir_->path() + QStringLiteral("/src/t%1.avi").arg(row);
        t.rec.NewFileName = QStringLiteral("t%1").arg(row);
        t.rec.OutputExt = QStringLiteral(".mp4");
        t.rec.LengthSec = 10;
        t.rec.ClipLengthSec = 10;
        QFile source(t.rec.InputFile);
        if (!source.open(QIODevice::WriteOnly))
            qWarning("cannot make %s", qPrintable(t.rec.InputFile));
        list << t;
    }
    return list;
}

BatchSettings TestBatchPause::settings(int simultaneous) const {
    BatchSettings s;
    s.simultaneousTasks = simultaneous;
    s.encoderPath = QStringLiteral(RW_FAKE_ENCODER);
    s.proberPath = QStringLiteral(RW_FAKE_PROBER);
    s.outputDir = dir_->path() + QStringLiteral("/out");
    s.switches = QStringLiteral(" -vcodec mpeg4");
    s.profileExt = QStringLiteral(".mp4");
    s.renameChosen = [] { return false; };
    return s;
}

void TestBatchPause::pauseHoldsEveryEncoder_data() {
    QTest::addColumn<int>("simultaneous");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("three at once") << 3;
}

// One more task than encoders, so that one waits for a free place throughout.
void TestBatchPause::pauseHoldsEveryEncoder() {
    QFETCH(int, simultaneous);
    script({"touch-output", "progress 10 40 40"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(simultaneous), tasks(simultaneous + 1));
    QTRY_VERIFY_WITH_TIMEOUT(rec.started.size() == simultaneous && rec.progress >= simultaneous, 15000);

    run.pause();
    run.pause();
    QCOMPARE(rec.paused, QList<bool>{true});
    QVERIFY(run.isPaused());
    const QVector<qint64> pids = run.encoderProcessIds();
    QCOMPARE(pids.size(), simultaneous);
    for (qint64 pid : pids)
        QTRY_VERIFY2(Held(pid), qPrintable(ProcessState(pid)));
    // What the encoders wrote before they were held may still arrive; after that, nothing moves.
    QTest::qWait(300);
    const int progress = rec.progress;
    QTest::qWait(1200);
    QCOMPARE(rec.progress, progress);
    QCOMPARE(rec.started.size(), simultaneous);
    QVERIFY(rec.status.isEmpty());
    QVERIFY(run.isRunning());

    run.resume();
    run.resume();
    QCOMPARE(rec.paused, (QList<bool>{true, false}));
    QVERIFY(!run.isPaused());
    for (qint64 pid : pids)
        QTRY_VERIFY2(Going(pid) || ProcessState(pid).isEmpty(), qPrintable(ProcessState(pid)));
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 20000);
    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.started.size(), simultaneous + 1);
    for (int row = 0; row <= simultaneous; ++row)
        QCOMPARE(rec.status.value(row), TaskStatus::Complete);
    QCOMPARE(outputFiles().size(), simultaneous + 1);
    QCOMPARE(rec.paused, (QList<bool>{true, false}));
}

// A task that ends while the run is held leaves its place empty until the run goes on.
void TestBatchPause::taskEndingWhileHeldStartsNoOther() {
    script({"touch-output", "line time=10.0 x"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    connect(&run, &BatchRun::taskFinished, &run, [&](int row) {
        if (row == 0)
            run.pause();
    });
    run.start(settings(1), tasks(2));
    QTRY_COMPARE_WITH_TIMEOUT(rec.status.value(0), TaskStatus::Complete, 15000);
    QTest::qWait(800);
    QCOMPARE(rec.started, QList<int>{0});
    QCOMPARE(rec.finishes, 0);
    QVERIFY(run.isRunning());
    QCOMPARE(run.runningRows(), QVector<int>{});

    run.resume();
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 15000);
    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.started, (QList<int>{0, 1}));
    QCOMPARE(outputFiles(), (QStringList{"t0.mp4", "t1.mp4"}));
}

void TestBatchPause::stopWhileHeld_data() {
    QTest::addColumn<bool>("fromStart"); // held the moment the encoders start, else while they convert
    QTest::addColumn<int>("simultaneous");
    QTest::newRow("held while converting") << false << 2;
    QTest::newRow("held as the encoder starts") << true << 1;
    QTest::newRow("held as the first of two encoders starts") << true << 2;
}

// A held encoder that is told to stop ends as fast as one that runs: it is let go first, so that it
// sees the request, and nobody waits for the kill that follows a stop that was not heard.
void TestBatchPause::stopWhileHeld() {
    QFETCH(bool, fromStart);
    QFETCH(int, simultaneous);
    script({"touch-output", "progress 10 100 50"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    if (fromStart)
        connect(&run, &BatchRun::taskStarted, &run, [&] { run.pause(); });
    run.start(settings(simultaneous), tasks(3));
    if (fromStart) {
        QTRY_VERIFY_WITH_TIMEOUT(run.isPaused(), 15000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(rec.started.size() == simultaneous && rec.progress >= simultaneous, 15000);
        run.pause();
    }
    QTest::qWait(300);
    // Nothing more started once the run was held.
    QCOMPARE(rec.started.size(), fromStart ? 1 : simultaneous);
    const QVector<qint64> pids = run.encoderProcessIds();
    QCOMPARE(pids.size(), rec.started.size());
    for (qint64 pid : pids)
        QTRY_VERIFY2(Held(pid), qPrintable(ProcessState(pid)));
    const int progress = rec.progress;
    QTest::qWait(500);
    QCOMPARE(rec.progress, progress);

    QElapsedTimer clock;
    clock.start();
    run.stop();
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
    QVERIFY2(clock.elapsed() < EncoderProcess::StopGraceMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rec.end, BatchRun::End::Stopped);
    QCOMPARE(rec.paused, (QList<bool>{true, false}));
    QVERIFY(!run.isPaused());
    for (int row : rec.started)
        QCOMPARE(rec.status.value(row), TaskStatus::Stopped);
    QVERIFY2(outputFiles().isEmpty(), qPrintable(outputFiles().join(u' ')));
    for (qint64 pid : pids)
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(pid).isEmpty(), 5000);
}

QTEST_GUILESS_MAIN(TestBatchPause)
#include "tst_batchpause.moc"
