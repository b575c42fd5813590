// One window per user: a later start hands its command line to the open window over the user's local
// socket and ends; the saved list has one keeper, a killed window's locks are taken over, and a keeper
// that does not answer (or lives on another machine) turns a start away without touching the list.
#include "core/files/userfiles.h"
#include "core/tasks/tasklistfile.h"
#include "core/tasks/tasklistlock.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/singleinstance.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The window program in a process of its own (tests/helpers/instance_host.cpp), read line by line.
class Window {
public:
    Window(const QString& appDir, const QStringList& args, const QString& workingDir) {
        process_.setWorkingDirectory(workingDir);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setReadChannel(QProcess::StandardOutput);
        timer_.start();
        process_.start(QStringLiteral(RW_INSTANCE_HOST), QStringList{appDir} + args);
    }
    ~Window() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The list the window shows, as it last printed it; empty before it has.
    QStringList rows() {
        read();
        return rows_;
    }
    QStringList messages() {
        read();
        return messages_;
    }
    // Milliseconds from the start until the process ended, or -1 when it has not in timeoutMs.
    qint64 endsWithin(int timeoutMs) {
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        read();
        return timer_.elapsed();
    }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    void close() { process_.write("close\n"); }
    void kill() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    void read() {
        while (process_.canReadLine()) {
            const QString line =
                QString::fromUtf8(process_.readLine()).chopped(1).replace(QStringLiteral("\\n"), "\n");
            if (line.startsWith(QStringLiteral("rows ")))
                rows_ = line.mid(5).split(u'\t', Qt::SkipEmptyParts);
            else if (line.startsWith(QStringLiteral("message ")))
                messages_ << line.mid(8);
        }
    }

    QProcess process_;
    QElapsedTimer timer_;
    QStringList rows_, messages_;
};

struct Setup {
    QTemporaryDir work; // short, so the socket's path stays within its limit
    ScopedEnv runtime{"XDG_RUNTIME_DIR", work.path() + QStringLiteral("/run")};
    TestProgramDir dir{QStringLiteral(RW_FAKE_ENCODER), false, QStringLiteral(RW_FAKE_PROBER)};
    QString src = work.path() + QStringLiteral("/src/");

    Setup() { QDir().mkpath(src); }
    QString file(const QString& name) const {
        QDir().mkpath(QFileInfo(src + name).path());
        QFile(src + name).open(QIODevice::WriteOnly);
        return src + name;
    }
    QString stateDir() const { return UserFiles::StateDir(dir.path()); }
    QString listFile() const { return stateDir() + TaskListFileName(); }
    QStringList savedRows() const {
        QStringList rows;
        for (const Task& task : ParseTaskList(ReadBytes(listFile())).tasks)
            rows << task.rec.InputFile;
        return rows;
    }
};

} // namespace

class TestSingleInstanceUi : public QObject {
    Q_OBJECT

private slots:
    void laterStartsHandOverToTheOpenWindow() {
        Setup s;
        const QString a = s.file("a.avi"), b = s.file("b.avi"), c = s.file("sub/c.avi"), d = s.file("d.avi");
        s.file("notes.txt");
        QVERIFY(WriteBytes(s.src + "list.tmp", "d.avi\n"));
        // The first window's own working folder holds a b.avi too: the second start's is the one that counts.
        const QString elsewhere = s.work.path() + QStringLiteral("/elsewhere/");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(WriteBytes(elsewhere + "b.avi", ""));

        Window first(s.dir.path(), {a}, elsewhere);
        QTRY_COMPARE(first.rows(), QStringList{a});

        Window second(s.dir.path(), {"b.avi", "sub", "notes.txt", "gone.avi"}, s.src);
        const qint64 ms = second.endsWithin(5000);
        QVERIFY2(ms >= 0 && ms < 1000, qPrintable(QString::number(ms)));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(first.rows(), (QStringList{a, b, c}));
        // Named as the first window names what its own command line could not add.
        QTRY_COMPARE(first.messages().size(), 1);
        QVERIFY(first.messages()[0].startsWith("Not added, not a video type"));
        QVERIFY(first.messages()[0].contains(s.src + "notes.txt\n"));
        QVERIFY(first.messages()[0].endsWith("Not added, no such file or folder:\n" + s.src + "gone.avi"));

        // Nothing to hand over: the window only comes to the front.
        Window bare(s.dir.path(), {}, s.work.path());
        QVERIFY(bare.endsWithin(5000) >= 0);
        QCOMPARE(bare.exitCode(), 0);

        Window listed(s.dir.path(), {"list.tmp"}, s.src);
        QVERIFY(listed.endsWithin(5000) >= 0);
        QCOMPARE(listed.exitCode(), 0);
        QTRY_COMPARE(first.rows(), (QStringList{a, b, c, d}));
        QCOMPARE(first.messages().size(), 1);
        QTRY_COMPARE(s.savedRows(), (QStringList{a, b, c, d}));

        // Closing lets go of the list and the socket.
        first.close();
        QVERIFY(first.endsWithin(10000) >= 0);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(s.savedRows(), (QStringList{a, b, c, d}));
        QVERIFY(!QFile::exists(s.listFile() + ".lock"));
        QVERIFY(!QFile::exists(SingleInstance::SocketPath(s.stateDir())));
        QVERIFY(!QFile::exists(SingleInstance::LockPath(s.stateDir())));
    }

    void locksOfAKilledWindowAreTakenOver() {
        Setup s;
        const QString a = s.file("a.avi"), b = s.file("b.avi"), c = s.file("c.avi");
        {
            Window killed(s.dir.path(), {a}, s.work.path());
            QTRY_COMPARE(s.savedRows(), QStringList{a});
            killed.kill();
        }
        // What the killed window left: both locks, naming a process that is gone, and its socket.
        QVERIFY(QFile::exists(s.listFile() + ".lock"));
        QVERIFY(QFile::exists(SingleInstance::LockPath(s.stateDir())));
        QVERIFY(QFile::exists(SingleInstance::SocketPath(s.stateDir())));

        Window next(s.dir.path(), {"b.avi"}, s.src);
        QTRY_COMPARE(next.rows(), (QStringList{a, b}));
        Window later(s.dir.path(), {c}, s.work.path());
        QVERIFY(later.endsWithin(5000) >= 0);
        QCOMPARE(later.exitCode(), 0);
        QTRY_COMPARE(next.rows(), (QStringList{a, b, c}));
        QTRY_COMPARE(s.savedRows(), (QStringList{a, b, c}));
        QVERIFY(next.messages().isEmpty());
    }

    // A keeper of the list that cannot be reached: a window that hangs (it holds its locks and its
    // socket but never answers), or one on another machine that shares the home folder. The start
    // says so and ends; the list keeps its rows.
    void aKeeperThatCannotBeReachedTurnsTheStartAway() {
        Setup s;
        const QString a = s.file("a.avi"), b = s.file("b.avi");
        QVector<Task> saved(1);
        saved[0].rec.InputFile = a;
        QVERIFY(QDir().mkpath(s.stateDir()));
        QVERIFY(WriteBytes(s.listFile(), SerializeTaskList(saved)));
        const QByteArray before = ReadBytes(s.listFile());
        {
            // This test process is the hung window: its event loop does not run while the start waits.
            QLockFile instanceLock(SingleInstance::LockPath(s.stateDir()));
            QVERIFY(instanceLock.tryLock());
            TaskListLock listLock(s.listFile());
            QCOMPARE(listLock.acquire(), TaskListLock::State::Owned);
            QLocalServer hung;
            QVERIFY(hung.listen(SingleInstance::SocketPath(s.stateDir())));

            Window start(s.dir.path(), {b}, s.work.path());
            QVERIFY(start.endsWithin(SingleInstance::kAnswerMs + 10000) >= SingleInstance::kAnswerMs);
            QCOMPARE(start.exitCode(), 1);
            QCOMPARE(start.messages().size(), 1);
            const QString text = start.messages()[0];
            QVERIFY2(text.contains(QStringLiteral("(process %1), but it does not answer")
                                       .arg(QCoreApplication::applicationPid())),
                     qPrintable(text));
            QVERIFY(text.contains(b));
        }
        QCOMPARE(ReadBytes(s.listFile()), before);

        // Another machine's lock: its process number means nothing here, so it is never taken over.
        QByteArray foreign = "4242\nreelwright\nalpha\n";
        foreign += QSysInfo::machineUniqueId() == "0123" ? "4567\n" : "0123\n";
        QVERIFY(WriteBytes(s.listFile() + ".lock", foreign + "boot\n"));
        Window start(s.dir.path(), {b}, s.work.path());
        QVERIFY(start.endsWithin(10000) >= 0);
        QCOMPARE(start.exitCode(), 1);
        QCOMPARE(start.messages().size(), 1);
        QVERIFY2(start.messages()[0].contains("in use by Reelwright on alpha (process 4242)"),
                 qPrintable(start.messages()[0]));
        QVERIFY(start.messages()[0].contains(s.listFile() + ".lock"));
        QCOMPARE(ReadBytes(s.listFile()), before);
        QCOMPARE(ReadBytes(s.listFile() + ".lock"), foreign + "boot\n");
    }

    // A later start is answered as soon as its request is read, however long the list it hands over:
    // the window adds it afterwards, and names the first few of what it could not add.
    void aLongListIsAnsweredAtOnce() {
        Setup s;
        const QString a = s.file("a.avi"), b = s.file("b.avi"), c = s.file("c.avi");
        QByteArray list = "b.avi\n";
        const int missing = 150000;
        for (int i = 0; i < missing; ++i)
            list += "gone/" + QByteArray::number(i) + ".avi\n";
        list += "c.avi\n";
        QVERIFY(WriteBytes(s.src + "long.tmp", list));

        Window first(s.dir.path(), {a}, s.work.path());
        QTRY_COMPARE(first.rows(), QStringList{a});
        Window second(s.dir.path(), {"long.tmp"}, s.src);
        QVERIFY(second.endsWithin(30000) >= 0);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.messages().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(first.rows(), (QStringList{a, b, c}), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(first.messages().size(), 1, 30000);
        const QString text = first.messages()[0];
        QVERIFY2(text.startsWith("Not added, no such file or folder:\n" + s.src + "gone/0.avi\n"),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("(and %1 more)").arg(missing - 10)),
                 qPrintable(text.right(200)));
        QCOMPARE(text.count(u'\n'), 11);
    }

    // Entries of a long list are added a slice at a time on later turns of the event loop, and a
    // later request waits for its turn; a path the system cannot open is refused before any work.
    void longListsAreAddedInSlices() {
        Setup s;
        const QString a = s.file("a.avi"), b = s.file("b.avi");
        QByteArray list;
        for (int i = 0; i < 3 * TMainForm::kStartSliceEntries; ++i)
            list += "gone/" + QByteArray::number(i) + ".avi\n";
        list += "/" + QByteArray(5000, 'x') + ".avi\n";
        list += "a.avi\n";
        QVERIFY(WriteBytes(s.src + "long.tmp", list));
        FakeDesktop desktop;
        TMainForm form(s.dir.path(), {}, &desktop);
        form.CreateDialogs();

        form.AddStartArguments({"long.tmp"}, s.src);
        form.AddStartArguments({"b.avi"}, s.src);
        QVERIFY(form.AddingStartArguments());
        QCOMPARE(form.taskModel()->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.AddingStartArguments(), 30000);
        QCOMPARE(form.taskModel()->rowCount(), 2);
        QCOMPARE(form.taskModel()->caption(0), a);
        QCOMPARE(form.taskModel()->caption(1), b);
        QCOMPARE(desktop.messages.size(), 1);
        const QString text = desktop.messages[0].text;
        QVERIFY2(text.contains(QStringLiteral("(and %1 more)").arg(3 * TMainForm::kStartSliceEntries - 10)),
                 qPrintable(text));
        QVERIFY2(text.contains("Not added, the path is longer than 4096 bytes:\n/xxx"), qPrintable(text));
        QVERIFY(text.size() < 5000);
    }

    // Whatever stands at a lock's name without naming a live process never keeps the user from the
    // list nor holds the start; what cannot be removed opens the list read-only, and says so.
    void aLockThatNamesNoProcessDoesNotKeepTheUserOut_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("what");
        QTest::newRow("garbage at the list's lock") << "list"
                                                    << "garbage";
        QTest::newRow("pipe at the list's lock") << "list"
                                                 << "pipe";
        QTest::newRow("pipe at the window's lock") << "window"
                                                   << "pipe";
        QTest::newRow("folder with files at the list's lock") << "list"
                                                              << "full folder";
    }

    void aLockThatNamesNoProcessDoesNotKeepTheUserOut() {
        QFETCH(QString, lock);
        QFETCH(QString, what);
        Setup s;
        const QString a = s.file("a.avi"), b = s.file("b.avi");
        QVector<Task> saved(1);
        saved[0].rec.InputFile = a;
        QVERIFY(QDir().mkpath(s.stateDir()));
        QVERIFY(WriteBytes(s.listFile(), SerializeTaskList(saved)));
        const QByteArray before = ReadBytes(s.listFile());
        const QString path = lock == "list" ? s.listFile() + ".lock" : SingleInstance::LockPath(s.stateDir());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (what == "garbage")
            QVERIFY(WriteBytes(path, "garbage"));
        else if (what == "pipe")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkpath(path) && WriteBytes(path + "/inside", "x"));

        Window window(s.dir.path(), {b}, s.work.path());
        QTRY_COMPARE_WITH_TIMEOUT(window.rows(), (QStringList{a, b}), 30000);
        if (what == "full folder") {
            QTRY_COMPARE(window.messages().size(), 1);
            QVERIFY2(window.messages()[0].contains("read-only") && window.messages()[0].contains(path),
                     qPrintable(window.messages()[0]));
            window.close();
            QVERIFY(window.endsWithin(10000) >= 0);
            QCOMPARE(ReadBytes(s.listFile()), before); // never saved
        } else {
            QTRY_COMPARE(s.savedRows(), (QStringList{a, b}));
            QVERIFY(window.messages().isEmpty());
        }
    }

    // Without a runtime folder, a folder of the usual name that another user made first does not
    // switch off the hand-over: the window keeps its socket in the user's cache folder and says so.
    void anotherUsersRuntimeFolderIsPassedOver() {
        Setup s;
        ScopedEnv runtime("XDG_RUNTIME_DIR", QString());
        ScopedEnv tmp("TMPDIR", s.work.path() + "/tmp");
        ScopedEnv cache("XDG_CACHE_HOME", s.work.path() + "/c");
        const QString usual = s.work.path() + QStringLiteral("/tmp/reelwright-%1").arg(::getuid());
        QVERIFY(QDir().mkpath(usual));
        // Another user's, where the superuser can make one; open to everybody otherwise.
        if (::chown(QFile::encodeName(usual).constData(), 65534, 65534) != 0)
            QVERIFY(::chmod(QFile::encodeName(usual).constData(), 0777) == 0);
        const QString a = s.file("a.avi"), b = s.file("b.avi");

        Window first(s.dir.path(), {a}, s.work.path());
        QTRY_COMPARE(first.rows(), QStringList{a});
        QTRY_COMPARE(first.messages().size(), 1);
        QVERIFY2(first.messages()[0].contains(usual) && first.messages()[0].contains(s.work.path() + "/c/"),
                 qPrintable(first.messages()[0]));
        Window second(s.dir.path(), {b}, s.work.path());
        QVERIFY(second.endsWithin(10000) >= 0);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(first.rows(), (QStringList{a, b}));
    }

    // Clients that send without a line's end are dropped once together they hold more than the
    // budget, the one holding most first, so memory stays bounded however many there are; a real
    // request is still answered.
    void clientsTogetherStayWithinTheBudget() {
        Setup s;
        QVERIFY(QDir().mkpath(s.stateDir()));
        SingleInstance instance(s.stateDir());
        QCOMPARE(instance.claim({{}, s.work.path(), {}}), SingleInstance::Role::Serving);
        QStringList handed;
        instance.serve([&handed](const StartRequest& request) { handed += request.args; });

        const int count = 5;
        const qint64 each = SingleInstance::kMaxBuffered / 3; // three fit, five do not
        QVERIFY(each < kStartRequestMaxBytes);
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            clients.back()->connectToServer(SingleInstance::SocketPath(s.stateDir()));
            QVERIFY(clients.back()->waitForConnected(5000));
            clients.back()->write(QByteArray(each, 'a'));
        }
        auto dropped = [&clients] {
            return int(std::count_if(clients.begin(), clients.end(), [](const auto& c) {
                return c->state() == QLocalSocket::UnconnectedState;
            }));
        };
        QTRY_VERIFY_WITH_TIMEOUT(dropped() >= count - 3, 30000);

        QLocalSocket start;
        start.connectToServer(SingleInstance::SocketPath(s.stateDir()));
        QVERIFY(start.waitForConnected(5000));
        start.write(SerializeStartRequest({{"a.avi"}, s.src, {}}));
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply += start.readAll()).contains('\n'), 30000);
        QCOMPARE(reply, StartRequestAccepted());
        QTRY_COMPARE(handed, QStringList{"a.avi"});
    }

    // During a run what a later start hands over is added at once (and joins the run, as any file
    // added then does); the buttons the run locked stay locked.
    void handedOverFilesJoinARun() {
        Setup s;
        const QString a = s.file("a.avi");
        FakeDesktop desktop;
        TMainForm form(s.dir.path(), {}, &desktop);
        form.CreateDialogs();
        form.LockControls();
        form.RunState = rsRunning;
        form.AddStartArguments({"a.avi"}, s.src);
        QCOMPARE(form.taskModel()->rowCount(), 1);
        QCOMPARE(form.taskModel()->caption(0), a);
        QVERIFY(!form.tbtnStart->isEnabled());
        QVERIFY(desktop.messages.isEmpty());
        form.RunState = rsIdle;
    }
};

QTEST_MAIN(TestSingleInstanceUi)
#include "tst_singleinstance_ui.moc"
