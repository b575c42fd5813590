// The run session against the fake encoder and the fake prober: it waits for probes and converts with
// the lengths they gave, plans the names the run then writes, reports a run's events in order, lets
// tasks join a running run, stops while it still waits, and hands probed tasks back.

#include "core/probing/probeclient.h"
#include "core/run/runsession.h"
#include "core/tasks/taskcommand.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>

namespace {

const QString kSwitches = QStringLiteral(" -vcodec mpeg4");

// Everything a session reported. log holds the events in order: "run", "start <row>",
// "progress <row>" (once per run of equal entries), "done <row> <status>", "end <End> <failed> <count>".
struct Recorder {
    QStringList log;
    QMap<int, QString> commandLines; // by row, from taskStarted
    QMap<int, QString> outputs;      // by row, from taskFinished
    QMap<int, TaskStatus> status;
    QMap<int, QString> plannedCommands; // by row, from taskPlanned
    QMap<int, QString> plannedTargets;
    QList<int> totals; // every total percentage, in order
    QList<int> percents;
    int planEnds = 0;
    int ends = 0;
    int running = 0;
    int maxRunning = 0;
    std::optional<BatchRun::End> end;

    void add(const QString& entry) {
        if (log.isEmpty() || log.last() != entry || !entry.startsWith(QLatin1String("progress")))
            log << entry;
    }

    void attach(RunSession& session) {
        QObject::connect(&session, &RunSession::runStarted, &session, [this] { add(QStringLiteral("run")); });
        QObject::connect(&session, &RunSession::taskStarted, &session,
                         [this](int row, const QString&, const QString& line) {
                             add(QStringLiteral("start %1").arg(row));
                             commandLines[row] = line;
                             maxRunning = qMax(maxRunning, ++running);
                         });
        QObject::connect(&session, &RunSession::taskProgress, &session, [this](int row, int percent) {
            add(QStringLiteral("progress %1").arg(row));
            percents << percent;
        });
        QObject::connect(&session, &RunSession::progressChanged, &session,
                         [this](int, int total) { totals << total; });
        QObject::connect(&session, &RunSession::taskFinished, &session,
                         [this](int row, TaskStatus s, const QString&, const QString& output) {
                             --running;
                             add(QStringLiteral("done %1 %2").arg(row).arg(StatusText(s)));
                             status[row] = s;
                             outputs[row] = output;
                         });
        QObject::connect(&session, &RunSession::finished, &session, [this](BatchRun::End e, int f, int c) {
            ++ends;
            end = e;
            add(QStringLiteral("end %1 %2 %3")
                    .arg(QString::fromLatin1(QMetaEnum::fromType<BatchRun::End>().valueToKey(int(e))))
                    .arg(f)
                    .arg(c));
        });
        QObject::connect(&session, &RunSession::taskPlanned, &session,
                         [this](int row, const QString& line, const QString& target) {
                             plannedCommands[row] = line;
                             plannedTargets[row] = target;
                         });
        QObject::connect(&session, &RunSession::planFinished, &session, [this] { ++planEnds; });
    }

    int indexOf(const QString& entry) const { return int(log.indexOf(entry)); }
};

// The paths the fake prober was asked about (probes and checks alike), one entry per request.
QStringList ProberRequests(const QString& logPath) {
    QStringList paths;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (!line.isEmpty())
            paths << QFile::decodeName(QByteArray::fromHex(line));
    return paths;
}

} // namespace

class TestRunSession : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScopedEnv> encoderLog_, proberLog_, script_;

    QString path(const QString& relative) const { return dir_->path() + u'/' + relative; }
    QString src(const QString& name) const { return path(QStringLiteral("src/") + name); }
    QString out(const QString& name = QString()) const { return path(QStringLiteral("out/") + name); }
    QList<QStringList> encoderRuns() const { return ReadFakeLog(path(QStringLiteral("encoder.log"))); }
    QStringList proberRequests() const { return ProberRequests(path(QStringLiteral("prober.log"))); }

    void script(const QStringList& lines) {
        script_.reset();
        script_ = std::make_unique<ScopedEnv>("RW_FAKE_SCRIPT", WriteFakeScript(dir_->path(), lines));
    }

    // A source as it is added: its probe has not answered yet. A name holding "slow" makes the fake
    // prober answer it 300 ms late; relative names are taken below src/.
    BatchTask added(int row, const QString& name, const QString& subfolder = QString()) const {
        const QString source = QDir::isAbsolutePath(name) ? name : src(name);
        if (!QFileInfo::exists(source))
            WriteBytes(source, "source");
        BatchTask task;
        static_cast<Task&>(task) = AddedTask(source, subfolder, QStringLiteral(".mp4"));
        task.row = row;
        return task;
    }

    BatchSettings settings(int simultaneous = 1, bool rename = false) const {
        BatchSettings s;
        s.encoderPath = QStringLiteral(RW_FAKE_ENCODER);
        s.proberPath = QStringLiteral(RW_FAKE_PROBER);
        s.outputDir = out();
        s.switches = kSwitches;
        s.profileExt = QStringLiteral(".mp4");
        s.renameChosen = [rename] { return rename; };
        s.simultaneousTasks = simultaneous;
        return s;
    }

    QString commandFor(const QString& source, const QString& target) const {
        // the stand-in prober reports a picture, so its frames keep their own timing in MP4
        return CommandText(QStringLiteral(RW_FAKE_ENCODER),
                           {"-y", "-i", source, "-vcodec", "mpeg4", "-fps_mode", "vfr", target});
    }

private slots:
    void init() {
        script_.reset();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir().mkpath(src(QString())) && QDir().mkpath(out()));
        encoderLog_ = std::make_unique<ScopedEnv>("RW_FAKE_LOG", path(QStringLiteral("encoder.log")));
        proberLog_ = std::make_unique<ScopedEnv>("RW_FAKE_PROBER_LOG", path(QStringLiteral("prober.log")));
    }

    void cleanup() {
        script_.reset();
        encoderLog_.reset();
        proberLog_.reset();
    }

    // Nothing is converted before the probe has answered; the run then goes by the length it gave (ten
    // seconds from the fake prober, so "time=5" is half of a task). A source the front end's prober
    // is already asked about is not asked about again; a run whose lengths are all known starts inside
    // start() and asks nobody.
    void waitsForProbes_data() {
        QTest::addColumn<QString>("prober"); // "own", "front end's" or "none needed"
        QTest::addColumn<int>("percent");    // of the first task at "time=5"
        QTest::newRow("its own prober") << "own" << 50;
        QTest::newRow("the front end's prober, asked before the start") << "front end's" << 50;
        QTest::newRow("every length known") << "none needed" << 25;
    }
    void waitsForProbes() {
        QFETCH(QString, prober);
        QFETCH(int, percent);
        script({"touch-output 10", "line time=5.0 x", "sleep 50"});
        QVector<BatchTask> tasks{added(0, QStringLiteral("slow one.avi")),
                                 added(1, QStringLiteral("two.avi"))};
        if (prober == QLatin1String("none needed")) {
            for (BatchTask& task : tasks) {
                ApplyProbeResult(task,
                                 {QStringLiteral("00:00:20.00"), QStringLiteral(" 320x240"), QString()});
                QVERIFY(!task.awaitsProbeFields());
            }
        }
        ProbeClient frontEnd(QStringLiteral(RW_FAKE_PROBER));
        RunSession session(prober == QLatin1String("front end's") ? &frontEnd : nullptr);
        if (prober == QLatin1String("front end's"))
            for (const BatchTask& task : tasks)
                frontEnd.probe(task.rec.InputFile);
        Recorder rec;
        rec.attach(session);

        session.start(settings(), tasks);
        QVERIFY(session.isActive());
        const bool waits = prober != QLatin1String("none needed");
        QCOMPARE(session.isWaiting(), waits);
        QCOMPARE(rec.log, waits ? QStringList{} : QStringList{"run"});
        if (waits) {
            QTest::qWait(150); // the slow probe is still out
            QVERIFY(rec.log.isEmpty());
            QVERIFY(encoderRuns().isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends, 1, 10000);

        QCOMPARE(rec.log.first(), QStringLiteral("run"));
        QCOMPARE(rec.log.last(), QStringLiteral("end Completed 0 2"));
        QCOMPARE(rec.percents.value(0), percent);
        QCOMPARE(session.engine().totalSeconds(), waits ? 20.0 : 40.0);
        QCOMPARE(encoderRuns().size(), 2);
        QVERIFY(!session.isActive());
        // Each source was asked about once at most, by whoever asked first.
        const QStringList asked = proberRequests();
        for (const BatchTask& task : tasks)
            QCOMPARE(asked.count(task.rec.InputFile), waits ? 1 : 0);
    }

    // The dry run's targets are the outputs the run writes, and its command lines the ones the run
    // starts, whatever stands in the way: earlier tasks of the run, files kept by "rename", a source in
    // the output folder, subfolders, tasks side by side.
    void plannedNamesAreTheRunsOutputs_data() {
        QTest::addColumn<QStringList>("sources");  // "out/..." in the output folder, else below src/
        QTest::addColumn<QStringList>("names");    // new file names, "sub/dir/name" with a subfolder
        QTest::addColumn<QStringList>("existing"); // in the output folder before the run
        QTest::addColumn<bool>("rename");
        QTest::addColumn<int>("simultaneous");
        QTest::addColumn<QStringList>("targets"); // below the output folder

        QTest::newRow("distinct names") << QStringList{"one.avi", "two.avi"} << QStringList{"one", "two"}
                                        << QStringList{} << false << 1 << QStringList{"one.mp4", "two.mp4"};
        QTest::newRow("overwrite, two tasks want one name")
            << QStringList{"one.avi", "two.avi"} << QStringList{"a", "a"} << QStringList{"a.mp4"} << false
            << 1 << QStringList{"a.mp4", "a_2.mp4"};
        QTest::newRow("rename keeps a file in the way")
            << QStringList{"one.avi", "two.avi"} << QStringList{"a", "b"} << QStringList{"a.mp4"} << true << 1
            << QStringList{"a_1.mp4", "b.mp4"};
        QTest::newRow("rename, three at once, files and tasks in the way")
            << QStringList{"one.avi", "two.avi", "three.avi"} << QStringList{"a", "a", "b"}
            << QStringList{"a.mp4", "a_2.mp4"} << true << 3 << QStringList{"a_1.mp4", "a_2_2.mp4", "b.mp4"};
        QTest::newRow("sources in the output folder are never written over")
            << QStringList{"out/a.mp4", "two.avi"} << QStringList{"a", "a"} << QStringList{} << false << 1
            << QStringList{"a_1.mp4", "a_2.mp4"};
        QTest::newRow("subfolders") << QStringList{"one.avi", "two.avi"} << QStringList{"x/y/a", "a"}
                                    << QStringList{} << false << 2 << QStringList{"x/y/a.mp4", "a.mp4"};
    }
    void plannedNamesAreTheRunsOutputs() {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, names);
        QFETCH(QStringList, existing);
        QFETCH(bool, rename);
        QFETCH(int, simultaneous);
        QFETCH(QStringList, targets);
        script({"touch-output 10", "progress 10 2 50"});
        for (const QString& name : existing)
            QVERIFY(WriteBytes(out(name), "kept"));
        QVector<BatchTask> tasks;
        for (int row = 0; row < sources.size(); ++row) {
            const QString source = sources[row];
            BatchTask task = added(row, source.startsWith(QLatin1String("out/")) ? path(source) : source,
                                   names[row].section(u'/', 0, -2, QString::SectionIncludeTrailingSep));
            task.rec.NewFileName = names[row].section(u'/', -1);
            tasks << task;
        }
        const QStringList before = QDir(out()).entryList(QDir::Files | QDir::Hidden);
        RunSession session;
        Recorder rec;
        rec.attach(session);

        session.plan(settings(simultaneous, rename), tasks);
        QTRY_COMPARE_WITH_TIMEOUT(rec.planEnds, 1, 10000);
        QCOMPARE(rec.plannedTargets.size(), targets.size());
        for (int row = 0; row < targets.size(); ++row)
            QCOMPARE(rec.plannedTargets.value(row), out(targets[row]));
        // A dry run writes nothing and starts no encoder.
        QCOMPARE(QDir(out()).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(encoderRuns().isEmpty());

        session.start(settings(simultaneous, rename), tasks);
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends, 1, 10000);
        QCOMPARE(rec.end, BatchRun::End::Completed);
        QCOMPARE(rec.outputs, rec.plannedTargets);
        QCOMPARE(rec.commandLines, rec.plannedCommands);
        for (const QString& target : targets)
            QCOMPARE(ReadBytes(out(target)), QByteArray(10, 'x'));
        if (rename)
            for (const QString& name : existing)
                QCOMPARE(ReadBytes(out(name)), QByteArray("kept"));
        for (const BatchTask& task : tasks)
            QCOMPARE(ReadBytes(task.rec.InputFile), QByteArray("source"));
    }

    // A run's events in order, one task at a time and three at once: the run starts, each task starts
    // with its command line, moves, and ends with its status and output; one end with the counts.
    void eventsInOrder_data() {
        QTest::addColumn<int>("simultaneous");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("three at once") << 3;
    }
    void eventsInOrder() {
        QFETCH(int, simultaneous);
        script({"ifarg broken exit 1", "touch-output 10", "progress 10 4 100"});
        const QVector<BatchTask> tasks{added(0, QStringLiteral("a.avi")),
                                       added(1, QStringLiteral("broken.avi")),
                                       added(2, QStringLiteral("c.avi"))};
        RunSession session;
        Recorder rec;
        rec.attach(session);
        session.start(settings(simultaneous), tasks);
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends, 1, 15000);
        QTest::qWait(50);
        QCOMPARE(rec.ends, 1);

        QCOMPARE(rec.log.first(), QStringLiteral("run"));
        QCOMPARE(rec.log.last(), QStringLiteral("end Completed 1 3"));
        QCOMPARE(rec.maxRunning, simultaneous);
        if (simultaneous == 1) {
            QCOMPARE(rec.log, (QStringList{"run", "start 0", "progress 0", "done 0 Complete", "start 1",
                                           "done 1 Failed", "start 2", "progress 2", "done 2 Complete",
                                           "end Completed 1 3"}));
        } else {
            QCOMPARE(rec.log.mid(0, 4), (QStringList{"run", "start 0", "start 1", "start 2"}));
            for (int row : {0, 2}) {
                const int started = rec.indexOf(QStringLiteral("start %1").arg(row));
                const int done = rec.indexOf(QStringLiteral("done %1 Complete").arg(row));
                for (int i = 0; i < rec.log.size(); ++i)
                    if (rec.log[i] == QStringLiteral("progress %1").arg(row))
                        QVERIFY2(started < i && i < done, qPrintable(rec.log.join(", ")));
            }
        }
        const QStringList targets{out("a.mp4"), QString(), out("c.mp4")};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(rec.commandLines.value(row),
                     commandFor(tasks[row].rec.InputFile, out(QFileInfo(tasks[row].rec.InputFile).baseName() +
                                                              QStringLiteral(".mp4"))));
            QCOMPARE(rec.outputs.value(row), targets[row]);
        }
        QCOMPARE(rec.status.value(1), TaskStatus::Failed);
        QCOMPARE(rec.totals.last(), 100);
        QVERIFY(std::is_sorted(rec.totals.begin(), rec.totals.end()));
        QCOMPARE(QDir(out()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.mp4", "c.mp4"}));
    }

    // A task added while the run lasts joins it once its probe has answered, even when the run had
    // nothing left to convert meanwhile: the total drops as it joins, it is converted with its length,
    // and the end counts it.
    void addedTaskJoinsTheRun_data() {
        QTest::addColumn<bool>("afterLast"); // added as the last task ends, else while it converts
        QTest::newRow("while a task converts") << false;
        QTest::newRow("as the last task ends") << true;
    }
    void addedTaskJoinsTheRun() {
        QFETCH(bool, afterLast);
        script({"touch-output 10", "progress 10 10 100"});
        RunSession session;
        Recorder rec;
        rec.attach(session);
        const BatchTask late = added(1, QStringLiteral("slow late.avi"));
        bool joined = false;
        const auto join = [&] {
            if (!std::exchange(joined, true))
                session.add({late});
        };
        if (afterLast)
            connect(&session, &RunSession::taskFinished, this, join);
        else
            connect(&session, &RunSession::taskProgress, this, [&](int, int percent) {
                if (percent >= 30)
                    join();
            });
        session.start(settings(), {added(0, QStringLiteral("first.avi"))});
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends, 1, 15000);

        QCOMPARE(rec.log.last(), QStringLiteral("end Completed 0 2"));
        QCOMPARE(rec.status.value(1), TaskStatus::Complete);
        QCOMPARE(rec.outputs.value(1), out(QStringLiteral("slow late.mp4")));
        QCOMPARE(session.engine().totalSeconds(), 20.0);
        // The total falls once, as the task joins, and ends full.
        QList<int> drops;
        for (int i = 1; i < rec.totals.size(); ++i)
            if (rec.totals[i] < rec.totals[i - 1])
                drops << i;
        QVERIFY2(drops.size() == 1, qPrintable(QString::number(drops.size())));
        if (afterLast)
            QCOMPARE(rec.totals.mid(drops[0] - 1, 2), (QList<int>{100, 50}));
        QCOMPARE(rec.totals.last(), 100);
        // While it waited for the joining task's probe, the run went on or held; it never ended.
        QCOMPARE(rec.log.count(QStringLiteral("start 1")), 1);
        QVERIFY(rec.indexOf(QStringLiteral("done 0 Complete")) < rec.indexOf(QStringLiteral("start 1")));
        QCOMPARE(encoderRuns().size(), 2);
    }

    // Stop while the run still waits for its probes: the end comes from the event loop, no encoder is
    // ever started, and probes answering later start nothing.
    void stopWhileWaiting() {
        RunSession session;
        Recorder rec;
        rec.attach(session);
        QSignalSpy finished(&session, &RunSession::finished);
        session.start(settings(),
                      {added(0, QStringLiteral("slow a.avi")), added(1, QStringLiteral("slow b.avi"))});
        QVERIFY(session.isWaiting());
        session.stop();
        QCOMPARE(finished.size(), 0);
        QVERIFY(!session.isActive());
        QVERIFY(finished.wait(5000));
        QCOMPARE(rec.log, QStringList{"end Stopped 0 2"});
        QTest::qWait(700); // the probes have answered by now
        QCOMPARE(rec.log, QStringList{"end Stopped 0 2"});
        QVERIFY(encoderRuns().isEmpty());
        QVERIFY(!session.isActive());
    }

    // probe() hands the tasks back in their order with what the probes found; a task that already has
    // its fields keeps them and is not asked about.
    void probeHandsBackTheTasks() {
        BatchTask restored = added(2, QStringLiteral("restored.avi"));
        restored.rec = NewTaskRecord(restored.rec.InputFile, QStringLiteral("00:01:00.00"),
                                     QStringLiteral(" 64x48"), QStringLiteral(".mp4"));
        restored.rec.ClipStartText = QStringLiteral("00:00:30.0");
        ComputeSeconds(restored.rec);
        RunSession session;
        QSignalSpy probed(&session, &RunSession::tasksProbed);
        QSignalSpy started(&session, &RunSession::runStarted);
        session.probe(settings(), {added(0, QStringLiteral("slow a.avi")),
                                   added(1, QStringLiteral("bad.avi")), restored});
        QCOMPARE(probed.size(), 0);
        QVERIFY(probed.wait(5000));
        QTest::qWait(50);
        QCOMPARE(probed.size(), 1);
        QCOMPARE(started.size(), 0);
        QVERIFY(!session.isActive());

        const auto tasks = probed.at(0).at(0).value<QVector<BatchTask>>();
        QCOMPARE(tasks.size(), 3);
        QCOMPARE(tasks[0].row, 0);
        QCOMPARE(tasks[0].rec.InputFile, src(QStringLiteral("slow a.avi")));
        QCOMPARE(tasks[0].rec.LengthText, QStringLiteral("00:00:10.00"));
        QCOMPARE(tasks[0].rec.LengthSec, 10.0);
        QCOMPARE(tasks[0].rec.ClipLengthSec, 10.0);
        QCOMPARE(tasks[0].rec.SizeText, QStringLiteral(" 320x240"));
        QCOMPARE(tasks[0].streams, QStringLiteral("v:-:h264: a:-:aac:eng"));
        // A source that cannot be read keeps no length; the run fails it when it comes to it.
        QCOMPARE(tasks[1].row, 1);
        QVERIFY(tasks[1].rec.LengthText.isEmpty());
        QVERIFY(!(tasks[1].rec.LengthSec > 0));
        QCOMPARE(tasks[2].row, 2);
        QCOMPARE(tasks[2].rec.LengthSec, 60.0);
        QCOMPARE(tasks[2].rec.ClipStartSec, 30.0);
        QCOMPARE(tasks[2].rec.SizeText, QStringLiteral(" 64x48"));
        QCOMPARE(proberRequests(),
                 (QStringList{src(QStringLiteral("slow a.avi")), src(QStringLiteral("bad.avi"))}));
    }
};

QTEST_GUILESS_MAIN(TestRunSession)
#include "tst_runsession.moc"
