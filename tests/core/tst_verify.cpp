// "Complete" is earned: the real encoder on a disk that fills up (it often exits 0 all the same), outputs
// the prober finds short or without a track, a stop while an output is being read back, and two
// programs that want the same name at the same moment.

#include "core/run/batchrun.h"
#include "core/run/runleftovers.h"
#include "core/tasks/taskcommand.h"
#include "core/text/tasktext.h"
#include "support/clips.h"
#include "support/fulldisk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <optional>

namespace {

// Fast settings of the profile's codecs: the table converts many times.
const QString kSwitches = QStringLiteral(" -c:v libx264 -preset ultrafast -c:a aac");
const QString kSourceStreams = QStringLiteral("v:-:h264: a:-:aac:");

// What a run reported.
struct Recorder {
    QList<int> started;
    QMap<int, TaskStatus> status;
    QMap<int, QString> detail;
    QMap<int, QString> outputs;
    QList<int> finishedRows;
    int finishes = 0;
    std::optional<BatchRun::End> end;
    int failed = -1;

    void attach(BatchRun& run) {
        QObject::connect(&run, &BatchRun::taskStarted, &run,
                         [this](int row, const QString&, const QString&) { started << row; });
        QObject::connect(&run, &BatchRun::taskFinished, &run,
                         [this](int row, TaskStatus s, const QString& text, const QString& output) {
                             finishedRows << row;
                             status[row] = s;
                             detail[row] = text;
                             outputs[row] = output;
                         });
        QObject::connect(&run, &BatchRun::finished, &run, [this](BatchRun::End e, int f, int) {
            ++finishes;
            end = e;
            failed = f;
        });
    }
};

// Decodes the whole file; true when the real encoder finds nothing wrong with it.
bool Playable(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral(RW_FFMPEG), {"-v", "error", "-i", path, "-f", "null", "-"});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0 && ffmpeg.readAll().isEmpty();
}

} // namespace

class TestVerify : public QObject {
    Q_OBJECT

    QTemporaryDir clips_;
    QString source_;
    qint64 fullSize_ = 0;  // the output of the source with room to spare
    qint64 trailerAt_ = 0; // where its index (the trailer) starts
    std::unique_ptr<QTemporaryDir> dir_;

    QString out(const QString& name = QString()) const {
        return dir_->filePath(QStringLiteral("out/") + name);
    }
    QString stateDir() const { return dir_->filePath(QStringLiteral("state/")); }
    QStringList outputFiles() const {
        return QDir(out()).entryList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The temporary outputs the record in the state folder still holds.
    QStringList recorded() const {
        QStringList paths;
        const QJsonArray entries = QJsonDocument::fromJson(ReadBytes(TempRecord(stateDir()).filePath()))
                                       .object()
                                       .value(QStringLiteral("temporaries"))
                                       .toArray();
        for (const QJsonValue& entry : entries)
            paths << entry.toObject().value(QStringLiteral("path")).toString();
        return paths;
    }

    BatchTask task(int row, const QString& input, const QString& name, double seconds) const {
        BatchTask t;
        t.row = row;
        t.rec.InputFile = input;
        t.rec.NewFileName = name;
        t.rec.OutputExt = QStringLiteral(".mp4");
        t.rec.LengthSec = t.rec.ClipLengthSec = seconds;
        t.rec.ClipStartText = SecondsToTime(0);
        t.streams = kSourceStreams;
        return t;
    }

    BatchSettings settings(const QString& encoder, const QString& prober, bool rename,
                           int simultaneous = 1) const {
        BatchSettings s;
        s.encoderPath = encoder;
        s.proberPath = prober;
        s.outputDir = out();
        s.switches = kSwitches;
        s.profileExt = QStringLiteral(".mp4");
        s.renameChosen = [rename] { return rename; };
        s.simultaneousTasks = simultaneous;
        s.stateDir = stateDir();
        return s;
    }

    // Runs tasks to their end; false when the run did not end in time.
    static bool runToEnd(BatchRun& run, Recorder& rec, const BatchSettings& s,
                         const QVector<BatchTask>& tasks, int timeoutMs = 60000) {
        rec.attach(run);
        run.start(s, tasks);
        QDeadlineTimer deadline(timeoutMs);
        while (rec.finishes == 0 && !deadline.hasExpired())
            QTest::qWait(20);
        return rec.finishes == 1;
    }

private slots:
    void initTestCase();
    void init();
    void fullDisk_data();
    void fullDisk();
    void silentEncoderOnAFullDisk_data();
    void silentEncoderOnAFullDisk();
    void namesThatReadLikeErrors();
    void checkedOutput_data();
    void checkedOutput();
    void stopWhileChecking_data();
    void stopWhileChecking();
    void twoProgramsRaceForOneName_data();
    void twoProgramsRaceForOneName();
};

void TestVerify::initTestCase() {
    QVERIFY(clips_.isValid());
    // A clip of a few seconds: the encoder holds its packets back to interleave them and writes them
    // with the trailer, so a full disk anywhere in it ends with exit status 0.
    source_ = MakeClip(clips_.path(), QStringLiteral("clip.mp4"), 3.0, {"-s", "320x240"});
    QVERIFY(!source_.isEmpty());
    const QString reference = clips_.filePath(QStringLiteral("reference.mp4"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral(RW_FFMPEG),
                 TaskArguments(task(0, source_, "a", 3).rec, kSwitches, reference));
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QByteArray bytes = ReadBytes(reference);
    fullSize_ = bytes.size();
    trailerAt_ = bytes.lastIndexOf("moov") - 4; // the size of the movie box comes before its name
    QVERIFY2(trailerAt_ > 10000 && fullSize_ > trailerAt_, qPrintable(QString::number(trailerAt_)));
}

void TestVerify::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("bin")));
}

void TestVerify::fullDisk_data() {
    QTest::addColumn<QString>("room"); // where the room ends: "early", "mid-file", "trailer", "spare"
    QTest::addColumn<int>("tasks");    // converted at the same time, each on its own full disk
    QTest::addColumn<bool>("rename");  // else overwrite, with a good file of the final name there
    for (const char* room : {"early", "mid-file", "trailer", "spare"})
        for (const int tasks : {1, 2})
            for (const bool rename : {true, false})
                QTest::addRow("%s, %d task%s, %s", room, tasks, tasks == 1 ? "" : "s",
                              rename ? "rename" : "overwrite")
                    << QString::fromLatin1(room) << tasks << rename;
}

// Out of room, the encoder says so and often still exits 0: every such task fails with the reason
// first, its partial file and its record go, and a file it would have replaced stays as it was. With
// room to spare the same run completes, so the table can tell the two apart.
void TestVerify::fullDisk() {
    QFETCH(QString, room);
    QFETCH(int, tasks);
    QFETCH(bool, rename);
    const qint64 bytes = room == "early"      ? 1000
                         : room == "mid-file" ? trailerAt_ / 2
                         : room == "trailer"  ? (trailerAt_ + fullSize_) / 2
                                              : fullSize_ * 2;
    const QString encoder = dir_->filePath(QStringLiteral("bin/wmaspi.dll"));
    QVERIFY(WriteFullDiskEncoder(encoder, {out(), bytes}));

    const QStringList names{"a", "b"};
    QVector<BatchTask> list;
    for (int row = 0; row < tasks; ++row) {
        QVERIFY(QFile::copy(source_, out(names[row] + ".mp4"))); // a good file already there
        list << task(row, source_, names[row], 3);
    }
    const QByteArray earlier = ReadBytes(source_);
    BatchRun run;
    Recorder rec;
    QVERIFY(runToEnd(run, rec, settings(encoder, QStringLiteral(RW_PROBER), rename, tasks), list));
    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(rec.started.size(), tasks);

    const bool complete = room == "spare";
    QCOMPARE(rec.failed, complete ? 0 : tasks);
    QStringList expectedFiles;
    for (int row = 0; row < tasks; ++row) {
        const QString kept = names[row] + ".mp4";
        expectedFiles << kept;
        if (!complete) {
            QCOMPARE(rec.status.value(row), TaskStatus::Failed);
            QVERIFY2(rec.detail.value(row).startsWith(
                         QStringLiteral("The output is incomplete: the disk is full.\n")),
                     qPrintable(rec.detail.value(row)));
            QVERIFY(rec.outputs.value(row).isEmpty());
            QCOMPARE(ReadBytes(out(kept)), earlier);
            continue;
        }
        QCOMPARE(rec.status.value(row), TaskStatus::Complete);
        // With rename the good file stays and the output takes the row's indexed name.
        const QString written = rename ? QStringLiteral("%1_%2.mp4").arg(names[row]).arg(row + 1) : kept;
        QCOMPARE(rec.outputs.value(row), out(written));
        QVERIFY(Playable(out(written)));
        QCOMPARE(ReadBytes(out(written)).size(), fullSize_);
        if (rename) {
            expectedFiles << written;
            QCOMPARE(ReadBytes(out(kept)), earlier);
        }
    }
    expectedFiles.sort();
    QCOMPARE(outputFiles(), expectedFiles); // no partial file left
    QCOMPARE(recorded(), QStringList());
}

void TestVerify::silentEncoderOnAFullDisk_data() {
    QTest::addColumn<qint64>("room");
    QTest::newRow("early") << qint64(1000);
    QTest::newRow("in the trailer") << qint64(-1);
}

// An encoder told to keep quiet cannot say that it ran out of room: reading the output back finds it.
void TestVerify::silentEncoderOnAFullDisk() {
    QFETCH(qint64, room);
    const QString encoder = dir_->filePath(QStringLiteral("bin/wmaspi.dll"));
    QVERIFY(WriteFullDiskEncoder(encoder, {out(), room < 0 ? (trailerAt_ + fullSize_) / 2 : room}));
    QVERIFY(QFile::copy(source_, out("a.mp4")));
    BatchSettings s = settings(encoder, QStringLiteral(RW_PROBER), false);
    s.switches += QStringLiteral(" -v quiet");
    BatchRun run;
    Recorder rec;
    QVERIFY(runToEnd(run, rec, s, {task(0, source_, "a", 3)}));
    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    QVERIFY2(rec.detail.value(0).startsWith(QStringLiteral("The output cannot be read back (")),
             qPrintable(rec.detail.value(0)));
    QCOMPARE(outputFiles(), QStringList({"a.mp4"}));
    QCOMPARE(ReadBytes(out("a.mp4")), ReadBytes(source_));
    QCOMPARE(recorded(), QStringList());
}

// The encoder prints the names of the source and the output and the source's tags: words in them that
// read like a failed write do not fail a good output.
void TestVerify::namesThatReadLikeErrors() {
    const QString sourceDir = dir_->filePath(QStringLiteral("No space left on device"));
    QVERIFY(QDir().mkpath(sourceDir));
    const QString source = MakeClip(sourceDir, QStringLiteral("Disk quota exceeded.mp4"), 1.0,
                                    {"-metadata", "title=Error writing trailer"});
    QVERIFY(!source.isEmpty());
    BatchRun run;
    Recorder rec;
    QVERIFY(runToEnd(run, rec, settings(QStringLiteral(RW_FFMPEG), QStringLiteral(RW_PROBER), true),
                     {task(0, source, "File too large", 1)}));
    QCOMPARE(rec.status.value(0), TaskStatus::Complete);
    QVERIFY(Playable(out("File too large.mp4")));
}

void TestVerify::checkedOutput_data() {
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("length"); // what the stand-in prober reads back
    QTest::addColumn<QString>("streams");
    // what the prober reads through the source when the output looks short (its header said 10 s)
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("problem"); // how the failure starts; empty: Complete
    const QString av = "v:-:h264: a:-:aac:";
    const QString whole = "00:00:10.00";
    QTest::newRow("short") << kSwitches << "00:00:05.00" << av << whole
                           << "The output is incomplete: it lasts 00:00:05 of the 00:00:10 it should.";
    QTest::newRow("short within the tolerance") << kSwitches << "00:00:09.60" << av << whole << "";
    QTest::newRow("short, as short as the source's media")
        << kSwitches << "00:00:05.00" << av << "00:00:05.10" << "";
    QTest::newRow("short of the source's media too")
        << kSwitches << "00:00:05.00" << av << "00:00:07.00"
        << "The output is incomplete: it lasts 00:00:05 of the 00:00:07 it should.";
    QTest::newRow("source's media unreadable") << kSwitches << "00:00:05.00" << av << ""
                                               << "The output is incomplete: it lasts 00:00:05 of the "
                                                  "00:00:10 it should.";
    QTest::newRow("the source's sound missing") << kSwitches << "00:00:10.00"
                                                << "v:-:h264:" << whole
                                                << "The output holds no sound, though the source has some.";
    QTest::newRow("sound missing, and short as the source's media")
        << kSwitches << "00:00:05.00"
        << "v:-:h264:"
        << "00:00:05.00"
        << "The output holds no sound, though the source has some.";
    QTest::newRow("sound dropped by the profile") << kSwitches + " -an"
                                                  << "00:00:10.00"
                                                  << "v:-:h264:" << whole << "";
}

// The encoder ends well; what the prober reads back decides, and an output that only falls short of
// the length the source's header gave is held against what the source's media holds. A failed check leaves the file the output
// would have replaced as it was, and no partial file.
void TestVerify::checkedOutput() {
    QFETCH(QString, switches);
    QFETCH(QString, length);
    QFETCH(QString, streams);
    QFETCH(QString, media);
    QFETCH(QString, problem);
    const ScopedEnv script("RW_FAKE_SCRIPT",
                           WriteFakeScript(dir_->path(), {"touch-output 100", "line time=10.0 x"}));
    const ScopedEnv checkLength("RW_FAKE_CHECK_LENGTH", length);
    const ScopedEnv checkStreams("RW_FAKE_CHECK_STREAMS", streams);
    const ScopedEnv sourceLength("RW_FAKE_SOURCE_LENGTH", media);
    QVERIFY(WriteBytes(out("kept.mp4"), "precious"));
    QVERIFY(WriteBytes(dir_->filePath("one.avi"), "source"));

    BatchSettings s = settings(QStringLiteral(RW_FAKE_ENCODER), QStringLiteral(RW_FAKE_PROBER), false);
    s.switches = switches;
    BatchRun run;
    Recorder rec;
    QVERIFY(runToEnd(run, rec, s, {task(0, dir_->filePath("one.avi"), "kept", 10)}));
    QCOMPARE(rec.end, BatchRun::End::Completed);
    QCOMPARE(outputFiles(), QStringList({"kept.mp4"}));
    QCOMPARE(recorded(), QStringList());
    if (problem.isEmpty()) {
        QCOMPARE(rec.status.value(0), TaskStatus::Complete);
        QCOMPARE(ReadBytes(out("kept.mp4")), QByteArray(100, 'x'));
        return;
    }
    QCOMPARE(rec.status.value(0), TaskStatus::Failed);
    // the encoder's progress record that follows is not one that tells why
    QVERIFY2(rec.detail.value(0).section(u'\n', 0, 0) == problem, qPrintable(rec.detail.value(0)));
    QCOMPARE(run.failures().value(0).reason, problem);
    QCOMPARE(ReadBytes(out("kept.mp4")), QByteArray("precious"));
}

void TestVerify::stopWhileChecking_data() {
    QTest::addColumn<bool>("abort"); // the window closes, else Stop
    QTest::newRow("stop") << false;
    QTest::newRow("abort") << true;
}

// The prober reads the output back (here it never finishes) when the user stops: the task ends as
// stopped, its output goes, the next task never starts and the file it would have replaced stays.
void TestVerify::stopWhileChecking() {
    QFETCH(bool, abort);
    const ScopedEnv script("RW_FAKE_SCRIPT", WriteFakeScript(dir_->path(), {"touch-output 100"}));
    const QString asked = dir_->filePath(QStringLiteral("prober.log"));
    const ScopedEnv proberLog("RW_FAKE_PROBER_LOG", asked);
    QVERIFY(WriteBytes(out("hang.mp4"), "precious"));
    QVERIFY(WriteBytes(dir_->filePath("one.avi"), "source"));

    BatchRun run;
    Recorder rec;
    rec.attach(run);
    // The stand-in prober never answers for a path with "hang" in it, as the temporary output has.
    run.start(
        settings(QStringLiteral(RW_FAKE_ENCODER), QStringLiteral(RW_FAKE_PROBER), false),
        {task(0, dir_->filePath("one.avi"), "hang", 10), task(1, dir_->filePath("one.avi"), "next", 10)});
    QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(asked).contains(QByteArray(".hang.partial-").toHex()), 10000);
    QVERIFY(rec.finishedRows.isEmpty());
    if (abort) {
        run.abort();
        QCOMPARE(rec.finishes, 1);
    } else {
        run.stop();
        QTRY_COMPARE_WITH_TIMEOUT(rec.finishes, 1, 10000);
    }
    QCOMPARE(rec.end, BatchRun::End::Stopped);
    QCOMPARE(rec.status.value(0), TaskStatus::Stopped);
    QCOMPARE(rec.finishedRows, QList<int>({0}));
    QCOMPARE(rec.started, QList<int>({0}));
    QVERIFY(rec.outputs.value(0).isEmpty());
    QCOMPARE(outputFiles(), QStringList({"hang.mp4"}));
    QCOMPARE(ReadBytes(out("hang.mp4")), QByteArray("precious"));
    QCOMPARE(recorded(), QStringList());
}

void TestVerify::twoProgramsRaceForOneName_data() {
    QTest::addColumn<int>("firstDelayMs"); // how long the encoder of the program that starts first takes
    QTest::addColumn<int>("secondDelayMs");
    QTest::newRow("the first to start finishes first") << 200 << 1500;
    QTest::newRow("the second to start finishes first") << 1500 << 200;
}

// Two programs convert different sources to the same name in one folder, rename chosen, both
// started before either has finished: each believed the name free. The first to finish gets it,
// the other its row's indexed name; neither writes over the other.
void TestVerify::twoProgramsRaceForOneName() {
    QFETCH(int, firstDelayMs);
    QFETCH(int, secondDelayMs);
    const ScopedEnv script(
        "RW_FAKE_SCRIPT",
        WriteFakeScript(dir_->path(),
                        {QStringLiteral("ifarg first.avi sleep %1").arg(firstDelayMs),
                         QStringLiteral("ifarg second.avi sleep %1").arg(secondDelayMs),
                         "ifarg first.avi touch-output 111", "ifarg second.avi touch-output 222"}));
    QVERIFY(WriteBytes(dir_->filePath("first.avi"), "one"));
    QVERIFY(WriteBytes(dir_->filePath("second.avi"), "two"));

    BatchRun first, second;
    Recorder one, two;
    one.attach(first);
    two.attach(second);
    QStringList events;
    for (BatchRun* run : {&first, &second}) {
        const QString who = run == &first ? QStringLiteral("first") : QStringLiteral("second");
        connect(run, &BatchRun::taskStarted, run,
                [&events, who] { events << who + QStringLiteral(" started"); });
        connect(run, &BatchRun::taskFinished, run,
                [&events, who] { events << who + QStringLiteral(" finished"); });
    }
    const BatchSettings s = settings(QStringLiteral(RW_FAKE_ENCODER), QStringLiteral(RW_FAKE_PROBER), true);
    first.start(s, {task(0, dir_->filePath("first.avi"), "x", 10)});
    second.start(s, {task(0, dir_->filePath("second.avi"), "x", 10)});
    QTRY_VERIFY_WITH_TIMEOUT(one.finishes == 1 && two.finishes == 1, 15000);
    QCOMPARE(one.status.value(0), TaskStatus::Complete);
    QCOMPARE(two.status.value(0), TaskStatus::Complete);
    // Neither had finished when the other started; the delays decide who finishes first (a machine
    // too busy to keep them apart still has to give the name to whoever did).
    QCOMPARE(events.mid(0, 2), QStringList({"first started", "second started"}));
    const bool firstWins = events.value(2) == QLatin1String("first finished");
    if (firstWins != (firstDelayMs < secondDelayMs))
        qWarning("the encoders finished in the other order: %s", qPrintable(events.join(", ")));
    QCOMPARE(one.outputs.value(0), out(firstWins ? "x.mp4" : "x_1.mp4"));
    QCOMPARE(two.outputs.value(0), out(firstWins ? "x_1.mp4" : "x.mp4"));
    QCOMPARE(ReadBytes(one.outputs.value(0)), QByteArray(111, 'x'));
    QCOMPARE(ReadBytes(two.outputs.value(0)), QByteArray(222, 'x'));
    QCOMPARE(outputFiles(), QStringList({"x.mp4", "x_1.mp4"}));
    QCOMPARE(recorded(), QStringList());
}

QTEST_GUILESS_MAIN(TestVerify)
#include "tst_verify.moc"
