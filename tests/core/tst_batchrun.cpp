// The batch engine against the scripted fake encoder (progress, outcomes, Stop, output files) and
// against the real encoder on generated clips.

#include "core/encoder/encoderprocess.h"
#include "core/output/outputnaming.h"
#include "core/probing/streamfacts.h"
#include "core/run/batchrun.h"
#include "core/run/runleftovers.h"
#include "core/tasks/taskcommand.h"
#include "core/text/tasktext.h"
#include "support/clips.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <optional>

#include <csignal>

namespace {

// Everything a run reported, in order.
struct Recorder {
    QList<int> started;
    QStringList commandLines;
    QList<QPair<int, int>> progress;
    QList<int> finishedRows;
    QMap<int, TaskStatus> status;
    QMap<int, QString> tail;
    QMap<int, QString> outputs;
    QStringList startFailures;
    QList<int> currentRows;         // rows the current bar followed, in order
    QMap<int, QList<int>> percents; // each task's own percentages
    int running = 0;
    int maxRunning = 0;
    int finishes = 0;
    std::optional<BatchRun::End> end;
    int failed = -1;
    int count = -1;

    QList<int> currentPercents() const {
        QList<int> values;
        for (const auto& p : progress)
            values << p.first;
        return values;
    }

    void attach(BatchRun& run) {
        QObject::connect(&run, &BatchRun::taskStarted, &run,
                         [this](int row, const QString&, const QString& line) {
                             started << row;
                             commandLines << line;
                             maxRunning = qMax(maxRunning, ++running);
                         });
        QObject::connect(&run, &BatchRun::currentTaskChanged, &run,
                         [this](int row, const QString&) { currentRows << row; });
        QObject::connect(&run, &BatchRun::taskProgress, &run,
                         [this](int row, int percent) { percents[row] << percent; });
        QObject::connect(&run, &BatchRun::progressChanged, &run,
                         [this](int current, int total) { progress << qMakePair(current, total); });
        QObject::connect(&run, &BatchRun::taskFinished, &run,
                         [this](int row, TaskStatus s, const QString& t, const QString& output) {
                             --running;
                             finishedRows << row;
                             status[row] = s;
                             tail[row] = t;
                             outputs[row] = output;
                         });
        QObject::connect(&run, &BatchRun::startFailed, &run, [this](int row, const QString& message) {
            startFailures << QString::number(row) + message;
        });
        QObject::connect(&run, &BatchRun::finished, &run, [this](BatchRun::End e, int f, int c) {
            ++finishes;
            end = e;
            failed = f;
            count = c;
        });
    }
};

void Touch(const QString& path, const QByteArray& bytes = "source") {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// Decodes the whole file with the real encoder; true when that succeeds without a complaint.
bool Playable(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral(RW_FFMPEG), {"-v", "error", "-i", path, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(60000))
        return false;
    const QByteArray complaints = ffmpeg.readAll();
    if (!complaints.isEmpty())
        qWarning("%s", complaints.constData());
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 && complaints.isEmpty();
}

} // namespace

class TestBatchRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void twoTasksComplete();
    void progress_data();
    void progress();
    void unknownLengthCountsForNothing();
    void clipSwitches_data();
    void clipSwitches();
    void streamSwitchesFollowEachSource();
    void sourceWithoutPictureFailsUnstarted();
    void failedTaskLeavesFilesAlone_data();
    void failedTaskLeavesFilesAlone();
    void stopDuringTask();
    void stopBetweenTasks();
    void abortEndsAtOnce();
    void startFailure();
    void parallelTasksInOrder_data();
    void parallelTasksInOrder();
    void stopStopsEveryRunningTask();
    void oneFailsWhileAnotherRuns();
    void concurrentTasksNeverShareAName_data();
    void concurrentTasksNeverShareAName();
    void subfoldersMirrorTheTree();
    void startFailureWithTwoEncoders();
    void longNamesConvert_data();
    void longNamesConvert();
    void indexedNameTakesTheProfileExtension_data();
    void indexedNameTakesTheProfileExtension();
    void failureReason_data();
    void failureReason();
    void plainFailureReason_data();
    void plainFailureReason();
    void leftoversOfAKilledRunAreRemoved();
    void realEncoderBatch_data();
    void realEncoderBatch();
    void realEncoderCorruptInput();
    void realEncoderDamagedSource_data();
    void realEncoderDamagedSource();

private:
    QString src(const QString& name) const { return dir_->path() + QStringLiteral("/src/") + name; }
    QString out(const QString& name) const { return dir_->path() + QStringLiteral("/out/") + name; }
    QStringList outputFiles() const {
        return QDir(dir_->path() + QStringLiteral("/out"))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // A task of len seconds from src/<input>, clipped when clipStart or clipLength say so.
    BatchTask task(int row, const QString& input, const QString& newName, double len, double clipStart = 0,
                   double clipLength = -1) const;
    BatchSettings settings(const QString& encoder = QStringLiteral(RW_FAKE_ENCODER),
                           int simultaneous = 1) const;
    void script(const QStringList& lines);
    QList<QStringList> log() const { return ReadFakeLog(logPath_); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScopedEnv> scriptEnv_;
    std::unique_ptr<ScopedEnv> logEnv_;
    QString logPath_;
};

BatchTask TestBatchRun::task(int row, const QString& input, const QString& newName, double len,
                             double clipStart, double clipLength) const {
    BatchTask t;
    t.row = row;
    t.rec.InputFile = src(input);
    t.rec.NewFileName = newName;
    t.rec.OutputExt = QStringLiteral(".mp4");
    t.rec.LengthSec = len;
    t.rec.StartSec = 0;
    t.rec.ClipStartSec = clipStart;
    t.rec.ClipStartText = SecondsToTime(clipStart);
    t.rec.ClipLengthSec = clipLength < 0 ? len - clipStart : clipLength;
    if (!QFileInfo::exists(t.rec.InputFile))
        Touch(t.rec.InputFile);
    return t;
}

BatchSettings TestBatchRun::settings(const QString& encoder, int simultaneous) const {
    BatchSettings s;
    s.simultaneousTasks = simultaneous;
    s.encoderPath = encoder;
    s.outputDir = dir_->path() + QStringLiteral("/out");
    s.switches = QStringLiteral(" -vcodec mpeg4");
    s.profileExt = QStringLiteral(".mp4");
    s.renameChosen = [] { return false; };
    // The real encoder's outputs are read back by the real prober; the stand-in reads every output of
    // the fake encoder back as whole.
    s.proberPath =
        encoder == QLatin1String(RW_FFMPEG) ? QStringLiteral(RW_PROBER) : QStringLiteral(RW_FAKE_PROBER);
    return s;
}

void TestBatchRun::script(const QStringList& lines) {
    scriptEnv_.reset();
    scriptEnv_ = std::make_unique<ScopedEnv>("RW_FAKE_SCRIPT", WriteFakeScript(dir_->path(), lines));
}

void TestBatchRun::init() {
    scriptEnv_.reset();
    logEnv_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("src")));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("out")));
    logPath_ = dir_->path() + QStringLiteral("/fake.log");
    logEnv_ = std::make_unique<ScopedEnv>("RW_FAKE_LOG", logPath_);
}

// Both tasks want "a": the second one must not overwrite the first one's output, while the file that
// was there before the run is overwritten as chosen, and only once the new one is complete.
void TestBatchRun::twoTasksComplete() {
    script({"touch-output 10", "line time=5.0 x", "sleep 30", "line time=10.0 x"});
    Touch(out("a.mp4"), "old");
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(), {task(0, "one.avi", "a", 10), task(1, "two.avi", "a", 10)});
    QCOMPARE(rec.finishes, 0); // nothing happens inside start()
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.failed, 0);
    QCOMPARE(rec.count, 2);
    QCOMPARE(rec.started, QList<int>({0, 1}));
    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    QCOMPARE(rec.status.value(1), TaskStatus::Complete);
    const QList<QPair<int, int>> progress{{50, 25}, {100, 50}, {0, 50}, {50, 75}, {100, 100}};
    QCOMPARE(rec.progress, progress);
    QCOMPARE(run.totalSeconds(), 20.0);
    QVERIFY(!run.isRunning());

    QCOMPARE(outputFiles(), QStringList({"a.mp4", "a_2.mp4"}));
    QCOMPARE(ReadBytes(out("a.mp4")), QByteArray(10, 'x'));
    // What a run shows is its program and arguments, the final target in place of the temporary one.
    const QString fake = QStringLiteral(RW_FAKE_ENCODER);
    QCOMPARE(rec.commandLines.value(0),
             CommandText(fake, {"-y", "-i", src("one.avi"), "-vcodec", "mpeg4", out("a.mp4")}));
    QCOMPARE(rec.commandLines.value(1),
             CommandText(fake, {"-y", "-i", src("two.avi"), "-vcodec", "mpeg4", out("a_2.mp4")}));
    QCOMPARE(rec.outputs.value(0), out("a.mp4"));
    QCOMPARE(rec.outputs.value(1), out("a_2.mp4"));

    // The encoder writes into a hidden partial file beside the target, with the target's extension.
    const QList<QStringList> runs = log();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].mid(0, 5), QStringList({"-y", "-i", src("one.avi"), "-vcodec", "mpeg4"}));
    const QFileInfo temp(runs[0].last());
    QCOMPARE(temp.absolutePath(), dir_->path() + QStringLiteral("/out"));
    QVERIFY2(temp.fileName().startsWith(QStringLiteral(".a.partial-")) &&
                 temp.suffix() == QStringLiteral("mp4"),
             qPrintable(temp.fileName()));
}

void TestBatchRun::progress_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("clipLength");
    QTest::addColumn<QList<int>>("current");

    QTest::newRow("time text split across reads")
        << QStringList{"print frame=1 time=00:00:0", "sleep 150", "print 2.50 bitrate=1\\r"} << 10.0
        << QList<int>{25};
    QTest::newRow("decimal seconds") << QStringList{"line time=5 x"} << 10.0 << QList<int>{50};
    QTest::newRow("task time never decreases: 5, 3, 8")
        << QStringList{"line time=5.0 x", "line time=3.0 x", "line time=8.0 x"} << 10.0 << QList<int>{50, 80};
    QTest::newRow("metadata and N/A yield nothing")
        << QStringList{"line     creation_time   : 2024-01-01T00:00:00.000000Z",
                       "line frame=0 time=N/A bitrate=N/A", "line time=00:00:01.00 x"}
        << 10.0 << QList<int>{10};
    QTest::newRow("timed progress records")
        << QStringList{"progress 10 4 20"} << 10.0 << QList<int>{25, 50, 75, 100};
    QTest::newRow("beyond the clip shows full") << QStringList{"line time=12.0 x"} << 10.0 << QList<int>{100};
    QTest::newRow("zero clip length leaves the bar") << QStringList{"line time=5.0 x"} << 0.0 << QList<int>{};
}

void TestBatchRun::progress() {
    QFETCH(QStringList, lines);
    QFETCH(double, clipLength);
    QFETCH(QList<int>, current);

    script(lines);
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(), {task(0, "one.avi", "one", clipLength)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
    QCOMPARE(rec.currentPercents(), current);
    // One task: the total bar follows the current one.
    for (const auto& p : rec.progress)
        QCOMPARE(p.second, p.first);
}

// A task whose length could not be read (-1) neither shrinks the total nor moves the bars, and is
// not clipped.
void TestBatchRun::unknownLengthCountsForNothing() {
    script({"line time=5.0 x"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(), {task(0, "one.avi", "one", -1), task(1, "two.avi", "two", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(run.totalSeconds(), 10.0);
    const QList<QPair<int, int>> progress{{0, 0}, {50, 50}};
    QCOMPARE(rec.progress, progress);
    QVERIFY2(!rec.commandLines.value(0).contains(QStringLiteral(" -t ")),
             qPrintable(rec.commandLines.value(0)));
}

void TestBatchRun::clipSwitches_data() {
    QTest::addColumn<double>("clipStart");
    QTest::addColumn<double>("clipLength");
    QTest::addColumn<QStringList>("seek");   // before the input: the encoder seeks, decoding nothing before
    QTest::addColumn<QStringList>("length"); // after the switches

    QTest::newRow("not clipped") << 0.0 << 30.0 << QStringList{} << QStringList{};
    // The clip length always counts from the clip start, so a later start shortens it as well.
    QTest::newRow("start clipped, end kept")
        << 10.0 << 20.0 << QStringList{"-ss", "00:00:10"} << QStringList{"-t", "20"};
    QTest::newRow("length 20.5 gives 20") << 0.0 << 20.5 << QStringList{} << QStringList{"-t", "20"};
    QTest::newRow("length 21.5 gives 22") << 0.0 << 21.5 << QStringList{} << QStringList{"-t", "22"};
    QTest::newRow("start with tenths")
        << 1.5 << 3.0 << QStringList{"-ss", "00:00:01.5"} << QStringList{"-t", "3"};
}

void TestBatchRun::clipSwitches() {
    QFETCH(double, clipStart);
    QFETCH(double, clipLength);
    QFETCH(QStringList, seek);
    QFETCH(QStringList, length);

    BatchRun run;
    Recorder rec;
    rec.attach(run);
    BatchSettings s = settings();
    s.switches = QStringLiteral(" -vcodec mpeg4 -metadata \"title=a b\"");
    run.start(s, {task(0, "in put.avi", "one", 30, clipStart, clipLength)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    const QList<QStringList> runs = log();
    QCOMPARE(runs.size(), 1);
    const QStringList expected =
        QStringList{"-y"} + seek +
        QStringList{"-i", src("in put.avi"), "-vcodec", "mpeg4", "-metadata", "title=a b"} + length;
    QCOMPARE(runs[0].mid(0, runs[0].size() - 1), expected);
    QCOMPARE(rec.commandLines.value(0), CommandText(s.encoderPath, expected + QStringList{out("one.mp4")}));
}

// Each task gets the switches its own source's tracks call for, after the profile's and before the
// clip's, in what it runs and in what it shows.
void TestBatchRun::streamSwitchesFollowEachSource() {
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    BatchSettings s = settings();
    s.switches = QStringLiteral(" -map 0:v:0? -map 0:a? -map 0:s? -c:s mov_text");
    BatchTask pictures = task(0, "disc.mkv", "disc", 30, 10);
    pictures.streams = QStringLiteral("v:-:mpeg2video: a:-:ac3:eng s:b:dvd_subtitle:eng s:t:subrip:eng");
    BatchTask unknown = task(1, "other.mkv", "other", 30);
    run.start(s, {pictures, unknown});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    const QList<QStringList> runs = log();
    QCOMPARE(runs.size(), 2);
    const QStringList profile = EncoderProcess::splitSwitches(s.switches);
    const QStringList added{"-map", "-0:s:0", "-t", "20"};
    QCOMPARE(runs[0].mid(5, runs[0].size() - 6), profile + added);
    QCOMPARE(runs[1].mid(3, runs[1].size() - 4), profile);
    QVERIFY2(rec.commandLines.value(0).contains(QStringLiteral(" -c:s mov_text -map -0:s:0 -t 20 ")),
             qPrintable(rec.commandLines.value(0)));
}

// A video profile given a source with sound only: no encoder is started for it (it would make a
// sound-only file of it), the task fails with the reason, and the run goes on; a Stop from that
// task's report ends the run.
void TestBatchRun::sourceWithoutPictureFailsUnstarted() {
    script({"touch-output 10", "line time=10.0 x"});
    {
        BatchRun run;
        Recorder rec;
        rec.attach(run);
        BatchTask sound = task(0, "sound.m4a", "sound", 10);
        sound.streams = QStringLiteral("a:-:aac:eng");
        run.start(settings(), {sound, task(1, "film.avi", "film", 10)});
        QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
        QCOMPARE(rec.end, BatchRun::End::Completed);
        QCOMPARE(rec.failed, 1);
        QCOMPARE(rec.status.value(0), TaskStatus::Failed);
        QCOMPARE(rec.tail.value(0), MissingTrackReason(settings().switches, sound.streams));
        QCOMPARE(rec.started, QList<int>{1});
        QCOMPARE(log().size(), 1);
        QCOMPARE(outputFiles(), QStringList{"film.mp4"});
        QCOMPARE(run.failures().value(0).reason, rec.tail.value(0));
        QCOMPARE(rec.progress.last().second, 100);
    }
    {
        BatchRun run;
        Recorder rec;
        rec.attach(run);
        connect(&run, &BatchRun::taskFinished, &run, [&run] { run.stop(); });
        BatchTask sound = task(0, "sound.m4a", "sound", 10);
        sound.streams = QStringLiteral("a:-:aac:eng");
        run.start(settings(), {sound, task(1, "film.avi", "film", 10)});
        QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
        QCOMPARE(rec.end, BatchRun::End::Stopped);
        QCOMPARE(rec.started, QList<int>{});
    }
}

void TestBatchRun::failedTaskLeavesFilesAlone_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("exit code 3") << "exit 3";
    QTest::newRow("crash") << "crash";
}

// The first task fails after writing part of its output; the file it would have replaced is kept,
// its console tail is reported, and the run goes on.
void TestBatchRun::failedTaskLeavesFilesAlone() {
    QFETCH(QString, ending);

    QStringList lines{"touch-output"};
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("line record %1").arg(i);
    lines << QStringLiteral("ifarg bad.avi ") + ending;
    script(lines);
    Touch(out("kept.mp4"), "precious");

    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(), {task(0, "bad.avi", "kept", 10), task(1, "good.avi", "good", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.failed, 1);
    QCOMPARE(rec.count, 2);
    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    QCOMPARE(rec.status.value(1), TaskStatus::Complete);
    QStringList lastTen;
    for (int i = 3; i <= 12; ++i)
        lastTen << QStringLiteral("record %1").arg(i);
    QCOMPARE(rec.tail.value(0), lastTen.join(u'\n'));
    QCOMPARE(ReadBytes(out("kept.mp4")), QByteArray("precious"));
    QCOMPARE(outputFiles(), QStringList({"good.mp4", "kept.mp4"}));
}

void TestBatchRun::stopDuringTask() {
    script({"touch-output", "ifarg two.avi line time=1.0 x", "ifarg two.avi hang"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    connect(&run, &BatchRun::progressChanged, &run, [&] {
        if (run.currentRow() == 1)
            run.stop();
    });
    run.start(settings(), {task(0, "one.avi", "one", 10), task(1, "two.avi", "two", 10),
                           task(2, "three.avi", "three", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::Stopped);
    QCOMPARE(rec.started, QList<int>({0, 1}));
    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    QCOMPARE(rec.status.value(1), TaskStatus::Stopped);
    QVERIFY(!rec.status.contains(2));
    QCOMPARE(log().size(), 2);
    QCOMPARE(outputFiles(), QStringList({"one.mp4"}));
}

void TestBatchRun::stopBetweenTasks() {
    script({"touch-output"});
    {
        BatchRun run;
        Recorder rec;
        rec.attach(run);
        connect(&run, &BatchRun::taskFinished, &run, [&] { run.stop(); });
        run.start(settings(), {task(0, "one.avi", "one", 10), task(1, "two.avi", "two", 10)});
        QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
        QCOMPARE(rec.end, BatchRun::End::Stopped);
        QCOMPARE(rec.started, QList<int>({0}));
        QCOMPARE(rec.finishedRows, QList<int>({0}));
        QCOMPARE(log().size(), 1);
    }
    {
        // Stop before the first encoder has started.
        BatchRun run;
        Recorder rec;
        rec.attach(run);
        run.start(settings(), {task(0, "one.avi", "one", 10)});
        run.stop();
        QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
        QCOMPARE(rec.end, BatchRun::End::Stopped);
        QVERIFY(rec.started.isEmpty());
        QCOMPARE(log().size(), 1);
    }
    QCOMPARE(outputFiles(), QStringList({"one.mp4"}));
}

// A window that closes ends the run from inside a progress report: everything is reported before
// abort() returns, the partial file is gone and so, soon after, is the encoder.
void TestBatchRun::abortEndsAtOnce() {
    script({"touch-output", "pid", "line time=1.0 x", "hang"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    int finishesWhenAbortReturned = -1;
    connect(&run, &BatchRun::progressChanged, &run, [&] {
        run.abort();
        finishesWhenAbortReturned = rec.finishes;
    });
    run.start(settings(), {task(0, "one.avi", "one", 10), task(1, "two.avi", "two", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(finishesWhenAbortReturned, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::Stopped);
    QCOMPARE(rec.status.value(0), TaskStatus::Stopped);
    QVERIFY(!run.isRunning());
    QVERIFY(outputFiles().isEmpty());
    const QString pidRecord = rec.tail.value(0).section(u'\n', 0, 0);
    QVERIFY2(pidRecord.startsWith(QStringLiteral("pid ")), qPrintable(pidRecord));
    const pid_t pid = pid_t(pidRecord.mid(4).toLongLong());
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
    QCOMPARE(log().size(), 1);
    QCOMPARE(rec.finishes, 1);
}

void TestBatchRun::startFailure() {
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(dir_->path() + QStringLiteral("/missing/wmaspi.dll")),
              {task(0, "one.avi", "one", 10), task(1, "two.avi", "two", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::StartFailed);
    QCOMPARE(rec.failed, 1);
    QCOMPARE(rec.count, 2);
    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    QVERIFY(!rec.tail.value(0).isEmpty());
    QCOMPARE(rec.startFailures, QStringList({"0Error on CreateProcess()"}));
    QCOMPARE(rec.started, QList<int>({0}));
    QVERIFY(outputFiles().isEmpty());
}

void TestBatchRun::parallelTasksInOrder_data() {
    QTest::addColumn<int>("simultaneous");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxRunning");
    QTest::newRow("two at a time") << 2 << 5 << 2;
    QTest::newRow("three at a time") << 3 << 5 << 3;
    QTest::newRow("more encoders than tasks") << 8 << 3 << 3;
}

// Tasks start in list order with up to N encoders; each ends "Complete" with its own bar full, the
// current bar follows the earliest running task, and the total counts every task's seconds.
void TestBatchRun::parallelTasksInOrder() {
    QFETCH(int, simultaneous);
    QFETCH(int, count);
    QFETCH(int, maxRunning);
    // The encoder ends a little beyond the clip, as real ones may: the total must not step back.
    script({"touch-output", "progress 10 4 80", "line time=10.4 x"});
    QVector<BatchTask> tasks;
    QList<int> rows;
    QStringList outputs;
    for (int i = 0; i < count; ++i) {
        tasks << task(i, QStringLiteral("in%1.avi").arg(i), QStringLiteral("out%1").arg(i), 10);
        rows << i;
        outputs << QStringLiteral("out%1.mp4").arg(i);
    }
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(QStringLiteral(RW_FAKE_ENCODER), simultaneous), tasks);
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 30000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.failed, 0);
    QCOMPARE(rec.count, count);
    QCOMPARE(rec.started, rows);
    QCOMPARE(rec.maxRunning, maxRunning);
    for (int row : rows) {
        QCOMPARE(rec.status.value(row), TaskStatus::Complete);
        QCOMPARE(rec.percents.value(row).value(0), 25);
        QCOMPARE(rec.percents.value(row).last(), 100);
    }
    QCOMPARE(outputFiles(), outputs);
    QCOMPARE(run.totalSeconds(), 10.0 * count);

    QCOMPARE(rec.currentRows.value(0), 0);
    for (qsizetype i = 1; i < rec.currentRows.size(); ++i)
        QVERIFY2(rec.currentRows[i] > rec.currentRows[i - 1],
                 "the current bar never goes back to an older task");
    int total = 0;
    for (const auto& p : rec.progress) {
        QVERIFY2(p.second >= total, "the total bar never goes back");
        total = p.second;
    }
    QCOMPARE(total, 100);
    QCOMPARE(run.runningRows(), QVector<int>{});
}

void TestBatchRun::stopStopsEveryRunningTask() {
    script({"touch-output", "line time=1.0 x", "hang"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    QVector<int> runningAtStop;
    connect(&run, &BatchRun::taskProgress, &run, [&] {
        if (rec.percents.size() == 3 && runningAtStop.isEmpty()) {
            runningAtStop = run.runningRows();
            run.stop();
        }
    });
    run.start(settings(QStringLiteral(RW_FAKE_ENCODER), 3),
              {task(0, "one.avi", "one", 10), task(1, "two.avi", "two", 10),
               task(2, "three.avi", "three", 10), task(3, "four.avi", "four", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 15000);

    QCOMPARE(runningAtStop, QVector<int>({0, 1, 2}));
    QCOMPARE(rec.end, BatchRun::End::Stopped);
    QCOMPARE(rec.started, QList<int>({0, 1, 2}));
    for (int row : {0, 1, 2})
        QCOMPARE(rec.status.value(row), TaskStatus::Stopped);
    QVERIFY(!rec.status.contains(3));
    QCOMPARE(log().size(), 3);
    QVERIFY(outputFiles().isEmpty());
    QTest::qWait(100);
    QCOMPARE(rec.finishes, 1);
}

// The second task fails at once while the first converts; the third takes its place, and the end
// counts the failure, with the encoder's reason.
void TestBatchRun::oneFailsWhileAnotherRuns() {
    script({"touch-output",
            QStringLiteral("ifarg bad.avi line %1: Invalid data found when processing input")
                .arg(src("bad.avi")),
            "ifarg bad.avi line Conversion failed!", "ifarg bad.avi exit 1",
            // The third starts later and takes longer, so the order of the ends is not up to the scheduler.
            "ifarg three.avi sleep 700", "progress 10 5 100"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(
        settings(QStringLiteral(RW_FAKE_ENCODER), 2),
        {task(0, "one.avi", "one", 10), task(1, "bad.avi", "bad", 10), task(2, "three.avi", "three", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 15000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.failed, 1);
    QCOMPARE(rec.started, QList<int>({0, 1, 2}));
    QCOMPARE(rec.finishedRows, QList<int>({1, 0, 2}));
    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    QCOMPARE(rec.status.value(1), TaskStatus::Failed);
    QCOMPARE(rec.status.value(2), TaskStatus::Complete);
    QCOMPARE(outputFiles(), QStringList({"one.mp4", "three.mp4"}));
    const QVector<BatchRun::Failure> failures = run.failures();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].row, 1);
    QCOMPARE(failures[0].inputFile, src("bad.avi"));
    // What it means, then the encoder's line that says why.
    QCOMPARE(failures[0].reason,
             PlainFailureReason({QStringLiteral("Invalid data found when processing input")}) +
                 QStringLiteral(" (%1: Invalid data found when processing input)").arg(src("bad.avi")));
    QCOMPARE(rec.progress.last().second, 100);
}

void TestBatchRun::concurrentTasksNeverShareAName_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes"); // of the files in names; 3 for the kept "old"
    QTest::newRow("overwrite") << false << QStringList{"a.mp4", "a_2.mp4", "a_3.mp4"}
                               << QList<int>{11, 22, 33};
    QTest::newRow("rename") << true << QStringList{"a.mp4", "a_1.mp4", "a_2.mp4", "a_3.mp4"}
                            << QList<int>{3, 11, 22, 33};
}

// Three tasks that all want "a" run side by side: none takes another's name or the kept file's.
void TestBatchRun::concurrentTasksNeverShareAName() {
    QFETCH(bool, rename);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    script({"ifarg one.avi touch-output 11", "ifarg two.avi touch-output 22",
            "ifarg three.avi touch-output 33", "sleep 300"});
    Touch(out("a.mp4"), "old");
    BatchSettings s = settings(QStringLiteral(RW_FAKE_ENCODER), 3);
    s.renameChosen = [rename] { return rename; };
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(s, {task(0, "one.avi", "a", 10), task(1, "two.avi", "a", 10), task(2, "three.avi", "a", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 15000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.maxRunning, 3);
    QCOMPARE(outputFiles(), names);
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(QFileInfo(out(names[i])).size(), qint64(sizes[i]));
}

// Two "Episode 1" from two seasons go to their own folders below the output folder, made when the
// task starts; a name taken inside one folder is still indexed there, and a folder that would lead
// out of the output folder is not followed.
void TestBatchRun::subfoldersMirrorTheTree() {
    script({"touch-output 5"});
    QVERIFY(QDir().mkpath(out("S1")));
    Touch(out("S1/e1.mp4"), "old");
    BatchSettings s = settings(QStringLiteral(RW_FAKE_ENCODER), 2);
    s.renameChosen = [] { return true; };
    BatchTask one = task(0, "one.avi", "e1", 10), two = task(1, "two.avi", "e1", 10),
              three = task(2, "three.avi", "e1", 10), four = task(3, "four.avi", "e1", 10);
    one.subfolder = QStringLiteral("S1/");
    two.subfolder = QStringLiteral("S2/deep/");
    four.subfolder = QStringLiteral("../escape/");
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(s, {one, two, three, four});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 15000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(ReadBytes(out("S1/e1.mp4")), QByteArray("old"));
    QCOMPARE(QFileInfo(out("S1/e1_1.mp4")).size(), qint64(5));
    QCOMPARE(QFileInfo(out("S2/deep/e1.mp4")).size(), qint64(5));
    QCOMPARE(QFileInfo(out("e1.mp4")).size(), qint64(5));
    QCOMPARE(QFileInfo(out("e1_4.mp4")).size(), qint64(5)); // "../escape/" counts as no folder
    QVERIFY(!QFileInfo::exists(dir_->path() + QStringLiteral("/escape")));
}

void TestBatchRun::startFailureWithTwoEncoders() {
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(
        settings(dir_->path() + QStringLiteral("/missing/wmaspi.dll"), 2),
        {task(0, "one.avi", "one", 10), task(1, "two.avi", "two", 10), task(2, "three.avi", "three", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.end, BatchRun::End::StartFailed);
    QCOMPARE(rec.started, QList<int>({0, 1}));
    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    QCOMPARE(rec.status.value(1), TaskStatus::Failed);
    QVERIFY(!rec.status.contains(2));
    QCOMPARE(rec.failed, 2);
    QCOMPARE(rec.startFailures, QStringList({"0Error on CreateProcess()"})); // one message
    QVERIFY(outputFiles().isEmpty());
}

void TestBatchRun::longNamesConvert_data() {
    QTest::addColumn<QString>("base"); // the output name without ".mp4"
    QTest::newRow("250 bytes") << QString(246, u'a');
    QTest::newRow("255 bytes, the limit") << QString(251, u'b');
    QTest::newRow("250 bytes of two-byte letters") << QString(123, QChar(0xe9));
    QString faces;
    for (int i = 0; i < 61; ++i)
        faces += QString::fromUtf8("\xf0\x9f\x98\x80"); // four bytes, two UTF-16 units each
    QTest::newRow("248 bytes of four-byte letters") << faces;
    QTest::newRow("256 bytes: too long") << QString(252, u'c');
    QTest::newRow("258 bytes of two-byte letters: too long") << QString(127, QChar(0xe9));
}

// The temporary name is shortened to fit the name limit; the final name is never touched. A name the
// folder cannot hold fails before any encoder starts, instead of after the whole file was encoded.
void TestBatchRun::longNamesConvert() {
    QFETCH(QString, base);
    script({"touch-output"});
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(settings(), {task(0, "in.avi", base, 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
    if (QFile::encodeName(base + QStringLiteral(".mp4")).size() > 255) {
        QCOMPARE(rec.status.value(0), TaskStatus::Failed);
        QVERIFY2(rec.tail.value(0).contains(QStringLiteral("longer than the output folder takes")),
                 qPrintable(rec.tail.value(0)));
        QVERIFY(log().isEmpty());
        QVERIFY(outputFiles().isEmpty());
        return;
    }

    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    QCOMPARE(outputFiles(), QStringList{base + QStringLiteral(".mp4")});
    const QList<QStringList> runs = log();
    QCOMPARE(runs.size(), 1);
    const QString temp = QFileInfo(runs[0].last()).fileName();
    QVERIFY2(QFile::encodeName(temp).size() <= 255, qPrintable(temp));
    QVERIFY(IsTempOutputName(temp));
    QVERIFY(temp.startsWith(u'.' + base.left(4)));
    QVERIFY(temp.endsWith(QStringLiteral(".mp4")));
    QVERIFY(temp.isValidUtf16());
}

void TestBatchRun::indexedNameTakesTheProfileExtension_data() {
    QTest::addColumn<QString>("storedExt");
    QTest::addColumn<bool>("intoSourceFolder"); // else rename chosen and the output exists
    QTest::newRow("added before a profile, output beside the source") << "" << true;
    QTest::newRow("stale extension, output beside the source") << ".avi" << true;
    QTest::newRow("added before a profile, rename") << "" << false;
    QTest::newRow("stale extension, rename") << ".mkv" << false;
}

// Whatever extension the task kept from when it was added, the indexed name takes the profile's.
void TestBatchRun::indexedNameTakesTheProfileExtension() {
    QFETCH(QString, storedExt);
    QFETCH(bool, intoSourceFolder);
    script({"touch-output"});
    BatchTask t = task(0, "good.mp4", "good", 10);
    t.rec.OutputExt = storedExt;
    BatchSettings s = settings();
    if (intoSourceFolder) {
        s.outputDir = dir_->path() + QStringLiteral("/src");
    } else {
        Touch(out("good.mp4"), "kept");
        s.renameChosen = [] { return true; };
    }
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(s, {t});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);

    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    const QString folder = intoSourceFolder ? QStringLiteral("/src/") : QStringLiteral("/out/");
    QVERIFY(QFileInfo::exists(dir_->path() + folder + QStringLiteral("good_1.mp4")));
    QCOMPARE(ReadBytes(intoSourceFolder ? src("good.mp4") : out("good.mp4")),
             QByteArray(intoSourceFolder ? "source" : "kept"));
}

void TestBatchRun::failureReason_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unreadable input")
        << QStringList{"ffmpeg version 5.1.4-0+deb12u1 Copyright (c) 2000-2023 the FFmpeg developers",
                       "  configuration: --enable-gpl",
                       "/v/broken.mp4: Invalid data found when processing input"}
        << "/v/broken.mp4: Invalid data found when processing input";
    QTest::newRow("encoder error, then statistics and the closing line")
        << QStringList{"[libx264 @ 0x55d0] width not divisible by 2 (161x120)",
                       "Error initializing output stream 0:0 -- Error while opening encoder for output "
                       "stream #0:0",
                       "[aac @ 0x55d1] Qavg: 65536.000",
                       "video:0kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing "
                       "overhead: "
                       "unknown",
                       "Conversion failed!"}
        << "Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0";
    QTest::newRow("no error words: the last plain line")
        << QStringList{"Output #0, mp4, to 'x.mp4':", "  Stream #0:0: Video: h264",
                       "frame=   10 fps=0.0 q=0.0 size=       0kB time=00:00:00.40 bitrate=N/A speed=0.8x",
                       "Conversion failed!"}
        << "Output #0, mp4, to 'x.mp4':";
    QTest::newRow("nothing but progress")
        << QStringList{"frame=1 time=00:00:01.00 x", "Conversion failed!"} << QString();
}

void TestBatchRun::failureReason() {
    QFETCH(QStringList, records);
    QFETCH(QString, reason);
    QCOMPARE(FailureReason(records), reason);
}

// What a failure means, for the status tool tip: the most telling known cause among all records.
void TestBatchRun::plainFailureReason_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("starts");
    QTest::newRow("unreadable") << QStringList{"/v/b.mp4: Invalid data found when processing input"}
                                << "The source cannot be read";
    QTest::newRow("odd size, reported before the encoder's failure to open")
        << QStringList{"[libx264 @ 0x5] width not divisible by 2 (161x120)",
                       "Error initializing output stream 0:0 -- Error while opening encoder",
                       "Conversion failed!"}
        << "The codec needs an even width and height";
    QTest::newRow("no sound for a sound-only profile")
        << QStringList{"Output file #0 does not contain any stream"} << "The source has no track";
    QTest::newRow("disk full") << QStringList{"av_interleaved_write_frame(): No space left on device"}
                               << "The disk of the output folder is full.";
    QTest::newRow("unknown cause") << QStringList{"Something odd happened", "Conversion failed!"} << "";
}

void TestBatchRun::plainFailureReason() {
    QFETCH(QStringList, records);
    QFETCH(QString, starts);
    const QString plain = PlainFailureReason(records);
    QVERIFY2(starts.isEmpty() ? plain.isEmpty() : plain.startsWith(starts), qPrintable(plain));
}

// A program killed in the middle of a run leaves its temporary output; the next run into that
// folder removes it, and nothing else: not a file of the same pattern that no run recorded, not a
// recorded file of another name, not one of a program still running, not one in another folder,
// not a link.
void TestBatchRun::leftoversOfAKilledRunAreRemoved() {
    const QString state = dir_->path() + QStringLiteral("/state/");
    script({"touch-output 100", "pid", "hang"});
    Touch(src("one.avi"));
    QProcess helper;
    helper.start(QStringLiteral(RW_ENCODER_PARENT),
                 {QStringLiteral("--batch"), QStringLiteral(RW_FAKE_ENCODER), state,
                  dir_->path() + QStringLiteral("/out"), src("one.avi")});
    QVERIFY(helper.waitForFinished(15000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    const QStringList left = outputFiles();
    QCOMPARE(left.size(), 1);
    QVERIFY2(IsTempOutputName(left[0]) && left[0].startsWith(QStringLiteral(".one.partial-")),
             qPrintable(left[0]));

    // Files that must stay, some of them recorded as made by the killed program.
    const TempRecord record(state);
    QFile journal(record.filePath());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(journal.readAll()).object();
    journal.close();
    QJsonArray entries = root.value("temporaries").toArray();
    QCOMPARE(entries.size(), 1);
    const QJsonObject killed = entries[0].toObject();
    const auto recordAsKilled = [&](const QString& path) {
        QJsonObject entry = killed;
        entry.insert("path", path);
        entries.append(entry);
    };
    QVERIFY(QDir(dir_->path()).mkdir("other"));
    const QString elsewhere = dir_->path() + QStringLiteral("/other/.y.partial-abcdefgh.mp4");
    Touch(elsewhere);
    Touch(out(".x.partial-abcdefgh.mp4")); // the pattern, never recorded
    Touch(out("kept.mp4"));                // recorded, not the pattern
    Touch(out(".z.partial-12345678.mp4")); // recorded by a program that runs (this one)
    QVERIFY(QFile::link(src("one.avi"), out(".l.partial-abcdefgh.mp4")));
    recordAsKilled(out("kept.mp4"));
    recordAsKilled(elsewhere);
    recordAsKilled(out(".l.partial-abcdefgh.mp4"));
    root.insert("temporaries", entries);
    QVERIFY(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(QJsonDocument(root).toJson());
    journal.close();
    QVERIFY(TempRecord(state).add(out(".z.partial-12345678.mp4")));

    script({"touch-output"});
    BatchSettings s = settings();
    s.stateDir = state;
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    bool ownRecorded = false;
    connect(&run, &BatchRun::taskStarted, &run, [&] {
        QFile file(record.filePath());
        ownRecorded = file.open(QIODevice::ReadOnly) && file.readAll().contains("/.two.partial-");
    });
    run.start(s, {task(0, "two.avi", "two", 10)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    QVERIFY(ownRecorded);

    QCOMPARE(outputFiles(), QStringList({".l.partial-abcdefgh.mp4", ".x.partial-abcdefgh.mp4",
                                         ".z.partial-12345678.mp4", "kept.mp4", "two.mp4"}));
    QVERIFY(QFileInfo::exists(elsewhere));
    QCOMPARE(ReadBytes(src("one.avi")), QByteArray("source"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QStringList recorded;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(journal.readAll()).object().value("temporaries").toArray())
        recorded << QFileInfo(entry.toObject().value("path").toString()).fileName();
    recorded.sort();
    // The killed run's file and the recorded non-temporaries are forgotten; the run's own is gone.
    QCOMPARE(recorded, QStringList({".y.partial-abcdefgh.mp4", ".z.partial-12345678.mp4"}));
}

void TestBatchRun::realEncoderBatch_data() {
    QTest::addColumn<int>("simultaneous");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at a time") << 2;
}

// Three clips, the last one cut to seconds 1..3, become playable files of the right lengths.
void TestBatchRun::realEncoderBatch() {
    QFETCH(int, simultaneous);
    TestProgramDir program(QStringLiteral(RW_FFMPEG), false);
    QVERIFY(program.isValid());
    const QString srcDir = dir_->path() + QStringLiteral("/src");
    QVERIFY(!MakeClip(srcDir, "one.mp4", 2).isEmpty());
    QVERIFY(!MakeClip(srcDir, "two.mp4", 3).isEmpty());
    QVERIFY(!MakeClip(srcDir, "three.mp4", 4).isEmpty());

    BatchSettings s = settings(program.encoderPath(), simultaneous);
    s.switches = QStringLiteral(" -c:v libx264 -preset ultrafast -c:a aac");
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(s, {task(0, "one.mp4", "one", 2), task(1, "two.mp4", "two", 3),
                  task(2, "three.mp4", "three", 4, 1, 2)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 120000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.failed, 0);
    QCOMPARE(outputFiles(), QStringList({"one.mp4", "three.mp4", "two.mp4"}));
    const QList<QPair<QString, double>> expected{{"one.mp4", 2}, {"two.mp4", 3}, {"three.mp4", 2}};
    for (const auto& [name, seconds] : expected) {
        QVERIFY2(qAbs(ProbeDuration(out(name)) - seconds) < 0.2, qPrintable(name));
        QVERIFY2(Playable(out(name)), qPrintable(name));
    }
    QVERIFY(!rec.progress.isEmpty());
    QVERIFY(rec.progress.last().second >= 95);
    QCOMPARE(rec.maxRunning, simultaneous);
}

void TestBatchRun::realEncoderCorruptInput() {
    TestProgramDir program(QStringLiteral(RW_FFMPEG), false);
    QVERIFY(program.isValid());
    Touch(src("broken.mp4"), QByteArray(4096, '\x5a'));
    QVERIFY(!MakeClip(dir_->path() + QStringLiteral("/src"), "fine.mp4", 1).isEmpty());

    BatchSettings s = settings(program.encoderPath());
    s.switches = QStringLiteral(" -c:v libx264 -preset ultrafast -c:a aac");
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(s, {task(0, "broken.mp4", "broken", 1), task(1, "fine.mp4", "fine", 1)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 60000);

    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.failed, 1);
    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    QVERIFY2(rec.tail.value(0).contains(QStringLiteral("broken.mp4")), qPrintable(rec.tail.value(0)));
    // What it means comes first in the tail, and the real encoder's own words follow.
    QVERIFY2(rec.tail.value(0).startsWith(QStringLiteral("The source cannot be read")),
             qPrintable(rec.tail.value(0)));
    QCOMPARE(run.failures().size(), 1);
    QVERIFY2(run.failures()[0].reason.contains(QStringLiteral("Invalid data found when processing input")),
             qPrintable(run.failures()[0].reason));
    QCOMPARE(rec.status.value(1), TaskStatus::Complete);
    QCOMPARE(outputFiles(), QStringList({"fine.mp4"}));
    QVERIFY(Playable(out("fine.mp4")));
}

// A source that breaks off, and one that is no video at all: the first sentence names the cause,
// and the encoder's lines that follow are the telling ones, never its banner or its statistics.
void TestBatchRun::realEncoderDamagedSource_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first"); // a pattern for the first line
    QTest::newRow("cut in half") << "truncated.mp4"
                                 << "^The source file is damaged or ends early \\(at 00:00:0[345]\\)\\.$";
    QTest::newRow("random bytes")
        << "random.mp4"
        << "^The source cannot be read: it is damaged, incomplete, or not a video\\.$";
}

void TestBatchRun::realEncoderDamagedSource() {
    QFETCH(QString, name);
    QFETCH(QString, first);
    TestProgramDir program(QStringLiteral(RW_FFMPEG), false);
    QVERIFY(program.isValid());
    // eight seconds with the index first, of which only the first half arrived
    const QString whole = MakeClip(dir_->path(), "whole.mp4", 8, {"-movflags", "+faststart"});
    QVERIFY(!whole.isEmpty());
    const QByteArray bytes = ReadBytes(whole);
    Touch(src("truncated.mp4"), bytes.left(bytes.size() / 2));
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise += char((i * 7919 + i / 13) % 251);
    Touch(src("random.mp4"), noise);

    BatchSettings s = settings(program.encoderPath());
    s.switches = QStringLiteral(" -c:v libx264 -preset ultrafast -c:a aac");
    s.proberPath = QStringLiteral(RW_PROBER); // the output is read back for real: it ends early
    BatchRun run;
    Recorder rec;
    rec.attach(run);
    run.start(s, {task(0, name, "out", 8)});
    QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 60000);

    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    const QString tip = rec.tail.value(0);
    QVERIFY2(QRegularExpression(first).match(tip.section(u'\n', 0, 0)).hasMatch(), qPrintable(tip));
    QVERIFY2(tip.count(u'\n') >= 1, qPrintable(tip)); // the encoder's own words follow
    for (const char* noise : {"ffmpeg version", "configuration:", "libavutil", "Qavg",
                              "frame I:", "kb/s:", "Stream mapping", "Press [q]", "Input #", "frame="})
        QVERIFY2(!tip.contains(QLatin1String(noise)), qPrintable(tip));
    QVERIFY(outputFiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
