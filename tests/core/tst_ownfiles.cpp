// The program's own files are read only when they are regular files, without waiting on a pipe and
// never beyond a cap: the shared reader's answers, and every reader of an own file given a pipe, a
// link to a device or an oversized file at its path, each answering at once with a report that
// names the file, and leaving the file as it was unless setting it aside is the rule.
#include "core/files/ownfile.h"
#include "core/files/userfiles.h"
#include "core/profiles/profile.h"
#include "core/profiles/valuelistmodel.h"
#include "core/run/runleftovers.h"
#include "core/settings/preferences.h"
#include "core/tasks/inputwalk.h"
#include "core/tasks/tasklistfile.h"
#include "support/clips.h"
#include "support/hostilefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = OwnFile::Read::Result;

enum class Reader { Preferences, ProfileChoice, Version, Profile, InputList, TaskList, TempRecord };

// What one reader made of the file at its path.
struct Outcome {
    QString report;
    bool refusedToWrite = false; // a write that followed the read (where the reader has one) failed
};

} // namespace

Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(HostileFile)
Q_DECLARE_METATYPE(OwnFile::Read::Result)

class TestOwnFiles : public QObject {
    Q_OBJECT

    // The path each reader reads in the program folder app, and its cap.
    static QString pathOf(Reader reader, const QString& app, const QString& scratch) {
        switch (reader) {
        case Reader::Preferences:
        case Reader::ProfileChoice:
            return PreferencesFilePath(app);
        case Reader::Version:
            return app + QStringLiteral("Preferences.ini");
        case Reader::Profile:
            return UserFiles::UserProfileDir(app) + QStringLiteral("Mine.cvp");
        case Reader::InputList:
            return scratch + QStringLiteral("/list.tmp");
        case Reader::TaskList:
            return UserFiles::StateDir(app) + TaskListFileName();
        case Reader::TempRecord:
            return TempRecord(UserFiles::StateDir(app)).filePath();
        }
        return {};
    }

    static qint64 capOf(Reader reader) {
        switch (reader) {
        case Reader::Preferences:
        case Reader::ProfileChoice:
        case Reader::Version:
            return OwnFile::kPreferencesCap;
        case Reader::Profile:
            return OwnFile::kProfileCap;
        case Reader::InputList:
            return OwnFile::kInputListCap;
        case Reader::TaskList:
            return OwnFile::kTaskListCap;
        case Reader::TempRecord:
            return OwnFile::kTempRecordCap;
        }
        return 0;
    }

    // Reads (and, where the reader has one, writes back) as the program does.
    static Outcome use(Reader reader, const QString& app, const QString& path, const QString& scratch) {
        Outcome out;
        switch (reader) {
        case Reader::Preferences: {
            GeneralSettings settings;
            out.report = ReadGeneralSettings(app, &settings).error;
            out.refusedToWrite = !WritePreferences(app, 0, settings).ok;
            break;
        }
        case Reader::ProfileChoice: {
            StoredProfileChoice stored;
            out.report = ReadProfileChoice(app, &stored).error;
            if (stored.name || stored.index)
                out.report = QStringLiteral("a choice was read");
            break;
        }
        case Reader::Version:
            if (ReadVersionText(app, &out.report) != QStringLiteral("2.5"))
                out.report = QStringLiteral("a version was read");
            break;
        case Reader::Profile: {
            ValueListModel video, audio, advanced;
            QString ext;
            if (LoadProfile(path, {&video, &audio, &advanced}, &ext, &out.report))
                out.report = QStringLiteral("the profile was loaded");
            out.refusedToWrite = !SaveProfile(path, {&video, &audio, &advanced});
            break;
        }
        case Reader::InputList:
            if (!ReadInputList(path, &out.report).isEmpty())
                out.report = QStringLiteral("entries were read");
            break;
        case Reader::TaskList: {
            const TaskListLoad load = LoadTaskList(path);
            out.report = load.message;
            out.refusedToWrite = !load.mayWrite;
            break;
        }
        case Reader::TempRecord: {
            TempRecord record(UserFiles::StateDir(app));
            out.refusedToWrite = !record.add(scratch + QStringLiteral("/.a.partial-12345678.mp4"));
            record.removeLeftovers(scratch);
            out.report = record.problem();
            break;
        }
        }
        return out;
    }

private slots:
    void readsOnlyWholeRegularFiles_data() {
        QTest::addColumn<QString>("what"); // what to put at the path
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<Result>("result");
        QTest::addColumn<qint64>("size"); // of the bytes read
        QTest::newRow("small file") << "file 5" << qint64(10) << Result::Read << qint64(5);
        QTest::newRow("exactly the cap") << "file 10" << qint64(10) << Result::Read << qint64(10);
        QTest::newRow("one byte over") << "file 11" << qint64(10) << Result::TooLarge << qint64(0);
        QTest::newRow("empty file") << "file 0" << qint64(10) << Result::Read << qint64(0);
        QTest::newRow("link to a file") << "link file" << qint64(10) << Result::Read << qint64(5);
        QTest::newRow("nothing") << "nothing" << qint64(10) << Result::Missing << qint64(0);
        QTest::newRow("link to nothing") << "link nothing" << qint64(10) << Result::Missing << qint64(0);
        QTest::newRow("folder") << "folder" << qint64(10) << Result::Folder << qint64(0);
        QTest::newRow("pipe") << "pipe" << qint64(10) << Result::NotRegular << qint64(0);
        QTest::newRow("link to /dev/zero") << "device" << qint64(10) << Result::NotRegular << qint64(0);
        // A kernel file says it is empty and is not: the cap holds all the same.
        QTest::newRow("file that tells no size, over the cap")
            << "/proc/self/status" << qint64(10) << Result::TooLarge << qint64(0);
    }

    void readsOnlyWholeRegularFiles() {
        QFETCH(QString, what);
        QFETCH(qint64, cap);
        QFETCH(Result, result);
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        QString path = dir.filePath(QStringLiteral("own"));
        QVERIFY(WriteBytes(target, "12345"));
        if (what.startsWith(QLatin1String("file ")))
            QVERIFY(WriteBytes(path, QByteArray(what.mid(5).toInt(), 'x')));
        else if (what == QLatin1String("link file"))
            QVERIFY(QFile::link(target, path));
        else if (what == QLatin1String("link nothing"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (what == QLatin1String("pipe"))
            QVERIFY(PlantHostileFile(HostileFile::Pipe, path, cap));
        else if (what == QLatin1String("device"))
            QVERIFY(PlantHostileFile(HostileFile::DeviceLink, path, cap));
        else if (what.startsWith(u'/'))
            path = what;

        const OwnFile::Read read = OwnFile::ReadAtMost(path, cap);
        QCOMPARE(read.result, result);
        QCOMPARE(qint64(read.bytes.size()), size);
        QCOMPARE(read.reason.isEmpty(), result == Result::Read);
        // The same cap read whole when it is large enough.
        if (what.startsWith(u'/'))
            QVERIFY(!OwnFile::ReadAtMost(path, 1 << 20).bytes.isEmpty());
    }

    void everyReaderRefusesAtOnce_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<HostileFile>("kind");
        QTest::addColumn<bool>("staysInPlace");
        const QList<QPair<const char*, Reader>> readers = {{"preferences", Reader::Preferences},
                                                           {"profile choice", Reader::ProfileChoice},
                                                           {"version", Reader::Version},
                                                           {"profile", Reader::Profile},
                                                           {"input list", Reader::InputList},
                                                           {"task list", Reader::TaskList},
                                                           {"temporary record", Reader::TempRecord}};
        const QList<QPair<const char*, HostileFile>> kinds = {{"pipe", HostileFile::Pipe},
                                                              {"link to /dev/zero", HostileFile::DeviceLink},
                                                              {"oversized", HostileFile::Oversized}};
        for (const auto& [readerName, reader] : readers) {
            for (const auto& [kindName, kind] : kinds) {
                // An oversized task list is set aside, an oversized record replaced; nothing else
                // is ever moved or written over.
                const bool stays = kind != HostileFile::Oversized ||
                                   (reader != Reader::TaskList && reader != Reader::TempRecord);
                QTest::addRow("%s, %s", readerName, kindName) << reader << kind << stays;
            }
        }
    }

    void everyReaderRefusesAtOnce() {
        QFETCH(Reader, reader);
        QFETCH(HostileFile, kind);
        QFETCH(bool, staysInPlace);
        TestProgramDir program(QStringLiteral(RW_FFMPEG), false);
        QTemporaryDir scratch;
        const QString path = pathOf(reader, program.path(), scratch.path());
        QVERIFY(PlantHostileFile(kind, path, capOf(reader)));
        const QString before = Fingerprint(path);

        QElapsedTimer clock;
        clock.start();
        const Outcome out = use(reader, program.path(), path, scratch.path());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

        QVERIFY2(out.report.contains(path) && out.report.contains(HostileReason(kind)),
                 qPrintable(out.report));
        QCOMPARE(Fingerprint(path) == before, staysInPlace);
        // What is not a regular file is never written onto, by any reader that writes.
        if (kind != HostileFile::Oversized && reader != Reader::Version && reader != Reader::InputList &&
            reader != Reader::ProfileChoice)
            QVERIFY(out.refusedToWrite);
    }
};

QTEST_APPLESS_MAIN(TestOwnFiles)
#include "tst_ownfiles.moc"
