// The record of temporary outputs forgets a file only once it is gone: a partial output that cannot
// be removed (its folder made read-only during the run) stays recorded until it can be.
#include "core/run/runleftovers.h"
#include "support/clips.h"
#include "support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestRunLeftovers : public QObject {
    Q_OBJECT

private slots:
    void discardForgetsOnlyWhatIsGone() {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state/"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString partial = out + QStringLiteral("/.clip.partial-12345678.mp4");
        const QString neverMade = out + QStringLiteral("/.other.partial-12345678.mp4");
        TempRecord record(state);
        QVERIFY(record.add(partial) && record.add(neverMade));
        QVERIFY(WriteBytes(partial, "half a video"));
        const auto recorded = [&](const QString& path) {
            return ReadBytes(record.filePath()).contains(path.toUtf8());
        };

        // The encoder never made it: nothing to remove, nothing to remember.
        QVERIFY(record.discard(neverMade));
        QVERIFY(!recorded(neverMade));

        if (!FixEntries(out, true))
            QSKIP("this file system lets the folder's entries change all the same");
        const bool kept = !record.discard(partial);
        const bool stillThere = QFile::exists(partial);
        const bool stillRecorded = recorded(partial);
        QVERIFY(FixEntries(out, false));
        QVERIFY(kept);
        QVERIFY(stillThere);
        QVERIFY(stillRecorded);

        // Once the folder lets it go, it is removed and forgotten.
        QVERIFY(record.discard(partial));
        QVERIFY(!QFile::exists(partial));
        QVERIFY(!recorded(partial));
        QVERIFY(record.problem().isEmpty());
    }

    // The output folder moved while a task's output was checked: the partial file went with it, so
    // it stays recorded, and a later run that writes into the moved folder removes it.
    void aFileWhoseFolderMovedIsRemovedByALaterRun() {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state/"));
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString moved = dir.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().mkpath(out + QStringLiteral("/sub")));
        const QString partial = out + QStringLiteral("/sub/.clip.partial-12345678.mp4");
        QVERIFY(WriteBytes(partial, "half a video"));
        TempRecord record(state);
        QVERIFY(record.add(partial));
        QVERIFY(QDir().rename(out, moved));

        QVERIFY(!record.discard(partial));
        QVERIFY(ReadBytes(record.filePath()).contains(partial.toUtf8()));

        // The program that made it has ended (a process number nobody has).
        QJsonObject root = QJsonDocument::fromJson(ReadBytes(record.filePath())).object();
        QJsonArray entries = root.value(QStringLiteral("temporaries")).toArray();
        QJsonObject entry = entries.at(0).toObject();
        entry.insert(QStringLiteral("pid"), 2147483646);
        entries[0] = entry;
        root.insert(QStringLiteral("temporaries"), entries);
        QVERIFY(WriteBytes(record.filePath(), QJsonDocument(root).toJson()));

        // A run into another folder leaves it recorded; one into the moved folder removes it.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(record.removeLeftovers(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
        QVERIFY(ReadBytes(record.filePath()).contains(partial.toUtf8()));
        const QString now = moved + QStringLiteral("/sub/.clip.partial-12345678.mp4");
        QCOMPARE(record.removeLeftovers(moved), QStringList{now});
        QVERIFY(!QFile::exists(now));
        QVERIFY(!ReadBytes(record.filePath()).contains(partial.toUtf8()));
    }
};

QTEST_APPLESS_MAIN(TestRunLeftovers)
#include "tst_runleftovers.moc"
