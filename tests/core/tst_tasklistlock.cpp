// The saved list's lock: what stands at the lock's name and names no live process (an empty or
// garbled file, a folder, a pipe, a link) never keeps the user from the list, and never holds the
// start; where it cannot be removed the list is opened read-only. A live holder is still respected.
#include "core/tasks/tasklistlock.h"
#include "support/clips.h"
#include "support/hostilefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTaskListLock : public QObject {
    Q_OBJECT

private slots:
    void whatNamesNoProcessIsReplaced_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("no process number") << "zero";
        QTest::newRow("empty folder") << "folder";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to a pipe") << "link";
    }

    void whatNamesNoProcessIsReplaced() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("tasklist.json"));
        const QString lock = list + QStringLiteral(".lock");
        const QByteArray native = QFile::encodeName(lock);
        if (what == "empty")
            QVERIFY(WriteBytes(lock, ""));
        else if (what == "garbage")
            QVERIFY(WriteBytes(lock, "\x01\xff garbage\n"));
        else if (what == "zero")
            QVERIFY(WriteBytes(lock, "0\nreelwright\nhost\n"));
        else if (what == "folder")
            QVERIFY(QDir().mkdir(lock));
        else if (what == "pipe")
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        else
            QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0 &&
                    QFile::link(dir.filePath("fifo"), lock));

        QElapsedTimer clock;
        clock.start();
        TaskListLock taken(list);
        QCOMPARE(taken.acquire(), TaskListLock::State::Owned);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // Now a real lock, which a second keeper respects.
        qint64 pid = 0;
        QString host, app;
        QVERIFY(QLockFile(lock).getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, qint64(::getpid()));
    }

    void aLiveHolderKeepsTheList() {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("tasklist.json"));
        TaskListLock first(list);
        QCOMPARE(first.acquire(), TaskListLock::State::Owned);
        TaskListLock second(list);
        QCOMPARE(second.acquire(), TaskListLock::State::HeldElsewhere);
        QCOMPARE(second.holderPid(), qint64(::getpid()));
    }

    // What cannot be removed leaves the list readable but unsaved, with the reason.
    void whatCannotBeRemovedOpensTheListReadOnly_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("folder with files") << "full folder";
        QTest::newRow("dead process, folder not writable") << "dead";
    }

    void whatCannotBeRemovedOpensTheListReadOnly() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state"));
        QVERIFY(QDir().mkpath(state));
        const QString list = state + QStringLiteral("/tasklist.json");
        const QString lock = list + QStringLiteral(".lock");
        if (what == "full folder") {
            QVERIFY(QDir().mkpath(lock) && WriteBytes(lock + QStringLiteral("/inside"), "x"));
        } else {
            // A process number no process has (beyond the kernel's largest).
            QVERIFY(WriteBytes(lock, "2147483646\nreelwright\n\n"));
            if (!FixEntries(state, true)) {
                FixEntries(state, false);
                QSKIP("this file system lets the folder's entries change all the same");
            }
        }
        TaskListLock lockOf(list);
        const TaskListLock::State result = lockOf.acquire();
        if (what == "dead")
            QVERIFY(FixEntries(state, false));
        QCOMPARE(result, TaskListLock::State::ReadOnly);
        const QString message = lockOf.readOnlyMessage(list);
        QVERIFY2(message.contains(lock) && message.contains(QStringLiteral("read-only")),
                 qPrintable(message));
        if (what == "dead")
            QVERIFY2(message.contains(QStringLiteral("2147483646")), qPrintable(message));
    }
};

QTEST_APPLESS_MAIN(TestTaskListLock)
#include "tst_tasklistlock.moc"
