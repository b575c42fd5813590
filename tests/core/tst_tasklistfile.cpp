// The saved task list: the file's format read back, files that cannot be used set aside, writes that
// replace the file only whole, and the saver that follows a model's changes.
#include "core/arguments/autocrop.h"
#include "core/files/ownfile.h"
#include "core/tasks/tasklistfile.h"
#include "support/clips.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

Task Saved(const QString& path, const QString& status, const QString& tip = {}) {
    Task t;
    t.rec.InputFile = path;
    t.rec.LengthText = QStringLiteral("00:01:02.50");
    t.rec.SizeText = QStringLiteral(" 320x240");
    t.rec.StatusText = status;
    t.rec.NewFileName = QStringLiteral("new name");
    t.rec.OutputExt = QStringLiteral(".mp4");
    t.rec.StartTimeText = QStringLiteral("00:00:00.0");
    t.rec.EndTimeText = QStringLiteral("00:01:02.50");
    t.rec.ClipLengthText = QStringLiteral("00:00:30");
    t.rec.ClipStartText = QStringLiteral("00:00:10");
    t.rec.ClipEndText = QStringLiteral("00:00:40");
    t.statusTip = tip;
    return t;
}

Task Bare(const QString& path) {
    Task t;
    t.rec.InputFile = path;
    return t;
}

QStringList Texts(const Task& t) {
    const ltvItemData& r = t.rec;
    return {r.InputFile,   r.LengthText,    r.SizeText,    r.StatusText,     r.NewFileName,
            r.OutputExt,   r.StartTimeText, r.EndTimeText, r.ClipLengthText, r.ClipStartText,
            r.ClipEndText, t.statusTip,     t.streams};
}

// Files may not grow beyond `bytes` while it lives: writes past it fail (EFBIG), also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit old_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(TaskListParse::Problem)

class TestTaskListFile : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryTextButConverting();
    void unusableBytes_data();
    void unusableBytes();
    void laterAdditionsAreIgnored();
    void cropTravelsWithTheTask();
    void unusableFileIsSetAsideOnce_data();
    void unusableFileIsSetAsideOnce();
    void missingFileIsAnEmptyList();
    void listLargerThanTheCapIsReadATaskAtATime();
    void listThatCannotBeReadToItsEndKeepsItsFirstTasks_data();
    void listThatCannotBeReadToItsEndKeepsItsFirstTasks();
    void writeReplacesTheFileOnlyWhole();
    void saverCoalescesChangesAndFlushes();
    void saverReportsAFailureOnce();
};

void TestTaskListFile::roundTripKeepsEveryTextButConverting() {
    QVector<Task> tasks = {
        Saved(QStringLiteral("/v/plain.avi"), kStatusOK),
        Saved(QStringLiteral("/v/\"quoted\" \\ back\\slash,\ttab\nnewline\x01\x1f\x7f\b\f.mp4"),
              kStatusComplete),
        Saved(QStringLiteral("/v/Ünïcödé 映画 🎬.mov"), kStatusFailed, QStringLiteral("line 1\r\nline 2")),
        Saved(QStringLiteral("/v/running.avi"), kStatusConverting),
        Saved(QStringLiteral("/v/held.avi"), kStatusPaused),
        Saved(QStringLiteral("/v/stopped.avi"), kStatusStop),
        Bare(QStringLiteral("/v/all empty.avi")),
    };
    tasks[2].streams = QStringLiteral("v:-:h264: a:-:aac:deu s:b:dvd_subtitle:deu");
    const TaskListParse back = ParseTaskList(SerializeTaskList(tasks));
    QCOMPARE(back.problem, TaskListParse::Problem::None);
    QCOMPARE(back.tasks.size(), tasks.size());
    for (int i = 0; i < tasks.size(); ++i) {
        QStringList expected = Texts(tasks[i]);
        if (tasks[i].rec.StatusText == kStatusConverting || tasks[i].rec.StatusText == kStatusPaused)
            expected[3] = kStatusStop; // the program that ran or held it has ended
        QCOMPARE(Texts(back.tasks[i]), expected);
    }

    // Through the rows: a model filled from the file is the model that was saved.
    TaskListModel model;
    AppendTasks(model, back.tasks);
    AppendTasks(model, {Saved(QStringLiteral("/v/plain.avi"), kStatusOK)}); // already there
    QCOMPARE(model.rowCount(), tasks.size());
    QCOMPARE(model.statusToolTip(2), QStringLiteral("line 1\r\nline 2"));
    const QVector<Task> again = SnapshotTasks(model);
    for (int i = 0; i < again.size(); ++i)
        QCOMPARE(Texts(again[i]), Texts(back.tasks[i]));

    // A task's folder below the output folder comes back; one that would lead out of it does not.
    Task inTree = Saved(QStringLiteral("/v/Season 1/e1.avi"), kStatusOK);
    inTree.subfolder = QStringLiteral("Season 1/");
    Task escaping = Saved(QStringLiteral("/v/e2.avi"), kStatusOK);
    escaping.subfolder = QStringLiteral("../../etc/");
    const TaskListParse folders = ParseTaskList(SerializeTaskList({inTree, escaping}));
    QCOMPARE(folders.tasks.value(0).subfolder, QStringLiteral("Season 1/"));
    QCOMPARE(folders.tasks.value(1).subfolder, QString());
    TaskListModel tree;
    AppendTasks(tree, folders.tasks);
    QCOMPARE(tree.subfolder(0), QStringLiteral("Season 1/"));
    tree.swapTasks(0, 1);
    QCOMPARE(tree.subfolder(1), QStringLiteral("Season 1/")); // travels with its row
    QCOMPARE(tree.subfolder(0), QString());
    QCOMPARE(SnapshotTasks(tree).value(1).subfolder, QStringLiteral("Season 1/"));
    tree.setStreams(0, QStringLiteral("v:-:h264:"));
    tree.swapTasks(0, 1);
    QCOMPARE(tree.streams(1), QStringLiteral("v:-:h264:"));
}

void TestTaskListFile::unusableBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TaskListParse::Problem>("problem");
    const auto damaged = TaskListParse::Problem::Damaged;
    const QByteArray good = SerializeTaskList({Saved(QStringLiteral("/v/a.avi"), kStatusOK)});
    auto with = [](const char* tasks, const char* version = "1") {
        return QByteArray(R"({"format":"reelwright task list","version":)") + version + R"(,"tasks":)" +
               tasks + "}";
    };
    QTest::newRow("empty") << QByteArray() << damaged;
    QTest::newRow("cut short") << good.left(good.size() / 2) << damaged;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4) << damaged;
    QTest::newRow("array at the top") << QByteArray("[]") << damaged;
    QTest::newRow("another program's JSON") << QByteArray(R"({"version":1,"tasks":[]})") << damaged;
    QTest::newRow("no version") << QByteArray(R"({"format":"reelwright task list","tasks":[]})") << damaged;
    QTest::newRow("version as text") << with("[]", "\"1\"") << damaged;
    QTest::newRow("version 0") << with("[]", "0") << damaged;
    QTest::newRow("version 1.5") << with("[]", "1.5") << damaged;
    QTest::newRow("tasks not a list") << with("{}") << damaged;
    QTest::newRow("task not an object") << with(R"(["/v/a.avi"])") << damaged;
    QTest::newRow("no input file") << with(R"([{"StatusText":"OK"}])") << damaged;
    QTest::newRow("text of another type") << with(R"([{"InputFile":"/v/a.avi","LengthText":12}])") << damaged;
    QTest::newRow("tip of another type") << with(R"([{"InputFile":"/v/a.avi","StatusTip":null}])") << damaged;
    QTest::newRow("half a character") << with(R"([{"InputFile":"/v/a\ud800.avi"}])") << damaged;
    QTest::newRow("crop of another type") << with(R"([{"InputFile":"/v/a.avi","Crop":1}])") << damaged;
    QTest::newRow("folder of another type")
        << with(R"([{"InputFile":"/v/a.avi","Subfolder":["a"]}])") << damaged;
    QTest::newRow("one bad task among good ones")
        << with(R"([{"InputFile":"/v/a.avi"},{"InputFile":""}])") << damaged;
    // No file has a longer path; drawing such a row would take gigabytes.
    const QByteArray longPath = "/v/" + QByteArray(4094, 'a');
    QTest::newRow("path longer than the system takes")
        << with(QByteArray(R"([{"InputFile":")" + longPath + R"("}])").constData()) << damaged;
    QTest::newRow("name longer than the system takes")
        << with(QByteArray(R"([{"InputFile":"/v/a.avi","NewFileName":")" + longPath + R"("}])").constData())
        << damaged;
    QTest::newRow("newer version") << with(R"("anything")", "2") << TaskListParse::Problem::Newer;
    QTest::newRow("huge version") << with("[]", "1e300") << TaskListParse::Problem::Newer;
}

void TestTaskListFile::unusableBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(TaskListParse::Problem, problem);
    const TaskListParse parse = ParseTaskList(bytes);
    QCOMPARE(parse.problem, problem);
    QVERIFY(parse.tasks.isEmpty()); // never half a list
    QVERIFY(!parse.error.isEmpty());
}

void TestTaskListFile::laterAdditionsAreIgnored() {
    const TaskListParse parse = ParseTaskList(
        R"({"format":"reelwright task list","version":1,"written":"today","tasks":[
            {"InputFile":"/v/a.avi","StatusText":"Complete","TempOutput":"/o/x.tmp.mp4"}]})");
    QCOMPARE(parse.problem, TaskListParse::Problem::None);
    QCOMPARE(parse.tasks.size(), 1);
    QCOMPARE(parse.tasks[0].rec.StatusText, kStatusComplete);
    QCOMPARE(parse.tasks[0].rec.LengthText, QString());
}

// The crop a task chose and what "Auto" found are kept; a list of an earlier build (no such keys)
// crops as the profile says, and a text that names no crop is read so too.
void TestTaskListFile::cropTravelsWithTheTask() {
    QVector<Task> tasks = {Saved(QStringLiteral("/v/auto.avi"), kStatusOK),
                           Saved(QStringLiteral("/v/rect.avi"), kStatusOK),
                           Saved(QStringLiteral("/v/none.avi"), kStatusOK),
                           Saved(QStringLiteral("/v/profile.avi"), kStatusOK)};
    tasks[0].crop = kCropAuto;
    tasks[0].cropFound = QStringLiteral("1920:800:0:140");
    tasks[1].crop = QStringLiteral("640:480:8:0");
    tasks[2].crop = kCropNone;
    tasks[3].cropFound = kCropNone; // the profile's Auto found nothing to cut
    const TaskListParse back = ParseTaskList(SerializeTaskList(tasks));
    QCOMPARE(back.problem, TaskListParse::Problem::None);
    for (int i = 0; i < tasks.size(); ++i) {
        QCOMPARE(back.tasks[i].crop, tasks[i].crop);
        QCOMPARE(back.tasks[i].cropFound, tasks[i].cropFound);
    }
    TaskListModel model;
    AppendTasks(model, back.tasks);
    model.swapTasks(0, 1);
    QCOMPARE(model.task(1).cropFound, QStringLiteral("1920:800:0:140"));
    QSignalSpy hidden(&model, &TaskListModel::hiddenTextChanged);
    model.setCrop(0, kCropAuto, QString());
    QCOMPARE(hidden.size(), 1); // the saver hears of it
    QCOMPARE(SnapshotTasks(model).value(0).crop, kCropAuto);

    const TaskListParse old = ParseTaskList(
        R"({"format":"reelwright task list","version":1,"tasks":[{"InputFile":"/v/a.avi"},
            {"InputFile":"/v/b.avi","Crop":"left half","CropFound":"auto"}]})");
    QCOMPARE(old.problem, TaskListParse::Problem::None);
    for (const Task& task : old.tasks) {
        QCOMPARE(task.crop, QString());
        QCOMPARE(task.cropFound, QString());
    }
}

void TestTaskListFile::unusableFileIsSetAsideOnce_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("damaged") << QByteArray("{\"format\":\"reelwright task list\",\"vers") << "damaged";
    QTest::newRow("newer") << QByteArray(R"({"format":"reelwright task list","version":7,"rows":{}})")
                           << "newer";
}

void TestTaskListFile::unusableFileIsSetAsideOnce() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(TaskListFileName());
    QVERIFY(WriteBytes(path, bytes));
    // Something already holds this second's name: the file must not land on it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString taken = path + u'.' + suffix + u'-' + stamp;
    QVERIFY(WriteBytes(taken, "older"));

    const TaskListLoad load = LoadTaskList(path);
    QVERIFY(load.tasks.isEmpty());
    QVERIFY(load.mayWrite);
    QVERIFY(!QFile::exists(path));
    QVERIFY2(load.setAsidePath.startsWith(path + u'.' + suffix + u'-'), qPrintable(load.setAsidePath));
    QCOMPARE(ReadBytes(load.setAsidePath), bytes);
    QCOMPARE(ReadBytes(taken), QByteArray("older"));
    QVERIFY(load.message.contains(path));
    QVERIFY(load.message.contains(load.setAsidePath));

    // Reported once: the next start finds no file.
    const TaskListLoad next = LoadTaskList(path);
    QVERIFY(next.message.isEmpty());
    QVERIFY(next.tasks.isEmpty());
}

void TestTaskListFile::missingFileIsAnEmptyList() {
    QTemporaryDir dir;
    const TaskListLoad load = LoadTaskList(dir.filePath(QStringLiteral("none/") + TaskListFileName()));
    QVERIFY(load.tasks.isEmpty());
    QVERIFY(load.message.isEmpty());
    QVERIFY(load.mayWrite);

    // A folder where the file should be cannot be read; it is moved away like a damaged file.
    const QString path = dir.filePath(TaskListFileName());
    QVERIFY(QDir().mkdir(path));
    const TaskListLoad folder = LoadTaskList(path);
    QVERIFY(!folder.message.isEmpty());
    QVERIFY(QFileInfo(folder.setAsidePath).isDir());
    QVERIFY(!QFileInfo::exists(path));
}

namespace {

// Tasks with paths of the longest length the system takes, so that few of them pass the cap.
QVector<Task> LongTasks(int count) {
    QVector<Task> tasks;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("/v/%1/").arg(i) + QString(2000, u'é');
        tasks << Saved(name + QStringLiteral(".avi"), i % 3 ? kStatusOK : kStatusConverting,
                       QStringLiteral("why ") + QString(3000, u'x'));
    }
    return tasks;
}

} // namespace

// The program never writes a list it would refuse to read: one past the cap for reading whole is
// read a task at a time, every task kept and nothing reported.
void TestTaskListFile::listLargerThanTheCapIsReadATaskAtATime() {
    QTemporaryDir dir;
    const QString path = dir.filePath(TaskListFileName());
    const QVector<Task> tasks = LongTasks(5000);
    const QByteArray bytes = SerializeTaskList(tasks);
    QVERIFY(bytes.size() > OwnFile::kTaskListCap);
    QVERIFY(WriteTaskListFile(path, bytes));

    const TaskListLoad load = LoadTaskList(path);
    QVERIFY2(load.message.isEmpty(), qPrintable(load.message));
    QVERIFY(load.mayWrite);
    QCOMPARE(load.tasks.size(), tasks.size());
    QCOMPARE(Texts(load.tasks.last()), Texts(tasks.last()));
    QCOMPARE(load.tasks[0].rec.StatusText, kStatusStop); // converting when saved, as a whole read does
    QVERIFY(QFile::exists(path));
}

void TestTaskListFile::listThatCannotBeReadToItsEndKeepsItsFirstTasks_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("kept");
    QTest::newRow("cut short") << "cut" << 5000 - 1;
    QTest::newRow("a task replaced by garbage") << "garbage" << 100;
    QTest::newRow("a line longer than any task") << "long line" << 100;
    QTest::newRow("not laid out as this program writes") << "one line" << 0;
}

// A list past the cap that cannot be read to its end keeps the tasks before the first it cannot use;
// the file is set aside whole.
void TestTaskListFile::listThatCannotBeReadToItsEndKeepsItsFirstTasks() {
    QFETCH(QString, damage);
    QFETCH(int, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(TaskListFileName());
    QByteArray bytes = SerializeTaskList(LongTasks(5000));
    QList<QByteArray> lines = bytes.split('\n');
    const int firstTask = 4; // "{", the format, the version and the array's start come first
    if (damage == "cut")
        bytes.chop(1000);
    else if (damage == "garbage")
        lines[firstTask + 100] = "{\"InputFile\": 12},";
    else if (damage == "long line")
        lines[firstTask + 100] = QByteArray(2 * 1024 * 1024, ' ');
    else
        bytes.replace('\n', ' ');
    if (damage == "garbage" || damage == "long line")
        bytes = lines.join('\n');
    QVERIFY(WriteBytes(path, bytes));

    const TaskListLoad load = LoadTaskList(path);
    QCOMPARE(load.tasks.size(), kept);
    QVERIFY(load.mayWrite);
    QCOMPARE(ReadBytes(load.setAsidePath), bytes);
    QVERIFY(!QFile::exists(path));
    QVERIFY2(load.message.contains(path) && load.message.contains(load.setAsidePath) &&
                 load.message.contains(QStringLiteral("larger than 32 MB")),
             qPrintable(load.message));
    if (kept > 0)
        QVERIFY2(load.message.contains(QStringLiteral("first %1 tasks").arg(kept)), qPrintable(load.message));
}

void TestTaskListFile::writeReplacesTheFileOnlyWhole() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/reelwright"));
    const QString path = folder + u'/' + TaskListFileName();
    const QByteArray small = SerializeTaskList({Saved(QStringLiteral("/v/a.avi"), kStatusOK)});
    QString error;
    QVERIFY2(WriteTaskListFile(path, small, &error), qPrintable(error)); // creates the folders

    QVector<Task> many;
    for (int i = 0; i < 200; ++i)
        many << Saved(QStringLiteral("/v/clip %1.avi").arg(i), kStatusOK);
    const QByteArray big = SerializeTaskList(many);
    {
        // The disk "fills up" in the middle of the write.
        FileSizeLimit limit(rlim_t(small.size() + 100));
        QVERIFY(!WriteTaskListFile(path, big, &error));
    }
    // The system's own reason, not "Unknown error".
    QVERIFY2(error.contains(path) && error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(error));
    QCOMPARE(ReadBytes(path), small);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{TaskListFileName()});

    QVERIFY2(WriteTaskListFile(path, big, &error), qPrintable(error));
    QCOMPARE(ParseTaskList(ReadBytes(path)).tasks.size(), 200);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{TaskListFileName()});

    // A file where the folder should be.
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("blocked")), "x"));
    QVERIFY(!WriteTaskListFile(dir.filePath(QStringLiteral("blocked/tasklist.json")), small, &error));
    QVERIFY(error.contains(QStringLiteral("blocked")));
}

void TestTaskListFile::saverCoalescesChangesAndFlushes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s/") + TaskListFileName());
    TaskListModel model;
    QVector<Task> tasks;
    for (const char* name : {"a", "b", "c", "d"})
        tasks << Saved(QStringLiteral("/v/%1.avi").arg(QLatin1String(name)), kStatusOK);
    AppendTasks(model, tasks);
    auto saver = std::make_unique<TaskListSaver>(&model, path);
    QSignalSpy written(saver.get(), &TaskListSaver::written);

    // A burst of every kind of change becomes one or two writes of the final state.
    for (int i = 0; i < 50; ++i)
        model.setSubItem(i % 4, 3, QStringLiteral("name %1").arg(i)); // a text without a column
    model.swapTasks(0, 3);
    model.setSubItem(1, 2, kStatusComplete);
    model.setStatusToolTip(2, QStringLiteral("why"));
    model.removeTask(2);
    model.appendTask(QStringLiteral("/v/e.avi"));
    QVERIFY(saver->isPending());
    QVERIFY(!QFile::exists(path)); // nothing before the delay
    QTRY_VERIFY(!saver->isPending());
    QVERIFY(written.size() >= 1 && written.size() <= 2);
    TaskListParse saved = ParseTaskList(ReadBytes(path));
    QCOMPARE(saved.tasks.size(), 4);
    QCOMPARE(saved.tasks[0].rec.InputFile, QStringLiteral("/v/d.avi"));
    QCOMPARE(saved.tasks[0].rec.NewFileName, QStringLiteral("name 47"));
    QCOMPARE(saved.tasks[1].rec.StatusText, kStatusComplete);
    QCOMPARE(saved.tasks[3].rec.InputFile, QStringLiteral("/v/e.avi"));

    // A hidden text alone is a change too, and a flush writes it without waiting.
    model.setSubItem(0, 8, QStringLiteral("00:00:05"));
    QVERIFY(saver->flush());
    QCOMPARE(ParseTaskList(ReadBytes(path)).tasks[0].rec.ClipStartText, QStringLiteral("00:00:05"));

    // Changes after a write start the next one.
    model.setSubItem(0, 2, kStatusConverting);
    QTRY_VERIFY(written.size() >= 3);
    model.clearTasks();
    QTRY_VERIFY(!saver->isPending());
    QCOMPARE(ParseTaskList(ReadBytes(path)).tasks.size(), 0);

    // What is pending when the saver goes is written then.
    AppendTasks(model, tasks);
    QVERIFY(saver->isPending());
    saver.reset();
    saved = ParseTaskList(ReadBytes(path));
    QCOMPARE(saved.tasks.size(), 4);
}

void TestTaskListFile::saverReportsAFailureOnce() {
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QVERIFY(WriteBytes(blocked, "x"));
    TaskListModel model;
    TaskListSaver saver(&model, blocked + QStringLiteral("/") + TaskListFileName());
    QSignalSpy failed(&saver, &TaskListSaver::saveFailed);
    QSignalSpy written(&saver, &TaskListSaver::written);
    for (int i = 0; i < 3; ++i) {
        model.appendTask(QStringLiteral("/v/%1.avi").arg(i));
        QTRY_COMPARE(written.size(), i + 1);
        QCOMPARE(written.last().first().toBool(), false);
    }
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(blocked));

    // Once the way is free the list is written, and a new failure is reported again.
    QVERIFY(QFile::remove(blocked));
    model.appendTask(QStringLiteral("/v/ok.avi"));
    QTRY_COMPARE(written.size(), 4);
    QCOMPARE(written.last().first().toBool(), true);
    QCOMPARE(ParseTaskList(ReadBytes(saver.path())).tasks.size(), 4);
    QVERIFY(QDir(blocked).removeRecursively() && WriteBytes(blocked, "x"));
    model.appendTask(QStringLiteral("/v/again.avi"));
    QTRY_COMPARE(failed.size(), 2);
}

QTEST_GUILESS_MAIN(TestTaskListFile)
#include "tst_tasklistfile.moc"
