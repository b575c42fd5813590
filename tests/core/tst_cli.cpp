// reelwright-cli end to end: the real program with the real encoder on tiny clips, run in a
// throw-away program folder with its own preferences and the user's folders in temporary places.

#include "core/files/ownfile.h"
#include "core/files/userfiles.h"
#include "core/profiles/profile.h"
#include "core/run/runleftovers.h"
#include "core/settings/preferences.h"
#include "core/tasks/tasklistfile.h"
#include "support/clips.h"
#include "support/hostilefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kProfile = QStringLiteral("MP4 - H.264 AAC");

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Files below dir, as paths relative to it, sorted; hidden ones included.
QStringList FilesBelow(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

QList<QJsonObject> JsonLines(const QString& text) {
    QList<QJsonObject> events;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qWarning("not a JSON object: %s", qPrintable(line));
            return {};
        }
        events << doc.object();
    }
    return events;
}

// The ids of the processes whose command line names path (an encoder started from our program folder).
QList<qint64> ProcessIdsNaming(const QString& path) {
    QList<qint64> ids;
    const QByteArray needle = QFile::encodeName(path);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toInt() > 0 && pid.toInt() != ::getpid() && f.open(QIODevice::ReadOnly) &&
            f.readAll().contains(needle))
            ids << pid.toLongLong();
    }
    return ids;
}

int ProcessesNaming(const QString& path) {
    return int(ProcessIdsNaming(path).size());
}

// Reads the process's output into seen until it holds text; false when that takes longer than ms.
bool WaitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < ms) {
        process.waitForReadyRead(200);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(text);
}

} // namespace

Q_DECLARE_METATYPE(HostileFile)

class TestCli : public QObject {
    Q_OBJECT
    TestProgramDir program_;
    QTemporaryDir home_; // the user's folders
    QTemporaryDir work_;
    QString cli_;
    QString clipA_, clipB_, broken_;
    // The program a command line names: the encoder link of the program folder, resolved.
    const QString realEncoder_ = QFileInfo(QStringLiteral(RW_FFMPEG)).canonicalFilePath();

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        return env;
    }

    void startCli(QProcess& process, const QStringList& args) const {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(work_.path());
        process.start(cli_, args);
    }

    CliResult run(const QStringList& args, int timeoutMs = 120000) const {
        QProcess process;
        startCli(process, args);
        CliResult result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            qWarning("reelwright-cli did not end: %s", qPrintable(args.join(' ')));
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QString freshDir(const QString& name) const {
        const QString dir = work_.filePath(name);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        return dir;
    }

    // Starts a long conversion (of clips/<name>, a clip of `seconds`, then clips/a.mp4) and returns
    // once the encoder reports progress.
    bool startLongRun(QProcess& process, const QString& name = QStringLiteral("long.mp4"),
                      double seconds = 30.0) {
        if (!QFileInfo::exists(work_.filePath("clips/" + name)) &&
            MakeClip(work_.filePath("clips"), name, seconds, {"-s", "640x480"}).isEmpty())
            return false;
        freshDir("out");
        // A large frame size keeps the encoder busy long enough to be interrupted.
        // One task at a time: the long one runs alone while the test looks at it.
        startCli(process, {"-p", kProfile, "-o", "out", "-j", "1", "--json", "--set", "Video Size=1920x1080",
                           "clips/" + name, "clips/a.mp4"});
        if (!process.waitForStarted())
            return false;
        startedOutput_.clear();
        return WaitForOutput(process, startedOutput_, "\"event\":\"progress\"", 60000);
    }

    QByteArray startedOutput_; // what the run printed until the progress

private slots:
    void initTestCase() {
        QVERIFY(program_.isValid() && home_.isValid() && work_.isValid());
        // The user's folders of this test and of the program it runs are the same temporary ones.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qputenv(name, QFile::encodeName(home_.filePath(QString::fromLatin1(name).toLower())));
        // The program finds its folder through its own file, so it runs from a copy in the test's one.
        cli_ = program_.path() + "reelwright-cli";
        QVERIFY(QFile::copy(QStringLiteral(RW_CLI), cli_));
        const QString clips = freshDir("clips");
        clipA_ = MakeClip(clips, "a.mp4", 1.0);
        clipB_ = MakeClip(clips, "b.avi", 1.0);
        QVERIFY(!clipA_.isEmpty() && !clipB_.isEmpty());
        broken_ = clips + "/broken.mpg";
        QFile f(broken_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no video\n");
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString a = "clips/a.mp4";
        QTest::newRow("unknown option") << QStringList{"--frobnicate", a} << "frobnicate";
        QTest::newRow("unknown profile")
            << QStringList{"-p", "No Such", "-o", "out", a} << "unknown profile \"No Such\"";
        QTest::newRow("missing output folder")
            << QStringList{"-o", "nowhere", a} << "\"nowhere\" does not exist";
        QTest::newRow("output folder is a file") << QStringList{"-o", a, a} << "is not a folder";
        QTest::newRow("missing input")
            << QStringList{"-o", "out", a, "clips/gone.mp4"} << "input \"clips/gone.mp4\" does not exist";
        QTest::newRow("input of another type")
            << QStringList{"-o", "out", "clips/broken.txt"} << "is not of a type";
        QTest::newRow("no inputs") << QStringList{"-o", "out"} << "no inputs";
        QTest::newRow("folder without videos") << QStringList{"-o", "out", "out"} << "no videos to convert";
        QTest::newRow("--set value not offered")
            << QStringList{"-o", "out", "--set", "Video Size=huge", a} << "does not offer \"huge\"";
        QTest::newRow("--set custom size without a size")
            << QStringList{"-o", "out", "--set", "Video Size=Custom Size", a} << "WIDTHxHEIGHT";
        QTest::newRow("--start not a time")
            << QStringList{"-o", "out", "--start", "ten", a} << "--start \"ten\"";
        QTest::newRow("--end before --start")
            << QStringList{"-o", "out", "--start", "0:0:2", "--end", "0:0:1", a} << "is not after --start";
        // Known only once the source is probed; still nothing is converted.
        QTest::newRow("--start past the source's end")
            << QStringList{"-o", "out", "--start", "00:10:00", a} << "at or past its length";
        QTest::newRow("--set number out of the encoder's range")
            << QStringList{"-o", "out", "--set", "Quality=52", a} << "a whole number from 0 to 51";
        // The range is that of the encoder the settings end with, whatever their order.
        QTest::newRow("--set number for an encoder without its range")
            << QStringList{"-o", "out", "--set", "Quality=18", "--set", "Video Codec=MPEG-4", a}
            << "\"Quality\" does not offer \"18\"";
        QTest::newRow("--set frame size out of range")
            << QStringList{"-o", "out", "--set", "Video Size=8x8", a} << "each from 16 to 8192";
        QTest::newRow("--start minutes past 59")
            << QStringList{"-o", "out", "--start", "1:75", a} << "--start \"1:75\"";
        QTest::newRow("--end four fields")
            << QStringList{"-o", "out", "--end", "0:0:0:1", a} << "--end \"0:0:0:1\"";
        QTest::newRow("--show-profile unknown profile")
            << QStringList{"--show-profile", "No Such"} << "unknown profile \"No Such\"";
        QTest::newRow("--set unknown key")
            << QStringList{"-o", "out", "--set", "Colour=red", a} << "no parameter \"Colour\"";
        QTest::newRow("--jobs out of range") << QStringList{"-o", "out", "-j", "9", a} << "--jobs 9";
        QTest::newRow("--jobs zero") << QStringList{"-o", "out", "-j", "0", a} << "--jobs 0";
        QTest::newRow("--jobs not a number") << QStringList{"-o", "out", "-j", "two", a} << "--jobs two";
        QTest::newRow("--crop not a rectangle") << QStringList{"-o", "out", "--crop", "80:60", a} << "--crop \"80:60\"";
        QTest::newRow("--rename with --overwrite")
            << QStringList{"-o", "out", "--rename", "--overwrite", a} << "exclude each other";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString out = freshDir("out");
        QFile other(work_.filePath("clips/broken.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const CliResult r = run(QStringList{"-p", kProfile} + args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith("reelwright-cli: ") && r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(FilesBelow(out), QStringList{});
    }

    void outputFolderNotWritable() {
        if (::geteuid() == 0)
            QSKIP("the superuser may write any folder");
        const QString out = freshDir("locked");
        QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner);
        const CliResult r = run({"-p", kProfile, "-o", "locked", "clips/a.mp4"});
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("cannot be written"), qPrintable(r.err));
    }

    void informationOnly() {
        CliResult r = run({"--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("reelwright-cli 2.5"));
        r = run({"--list-profiles"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.split(u'\n').contains(kProfile));
        r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("--recursive") && r.out.contains("--dry-run") && r.out.contains("--show-profile"));
    }

    // Every parameter of a profile with its value and what --set takes, the ranges for the
    // encoder the profile picks.
    void showProfile_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("parts"); // in the row, in this order
        QTest::newRow("list and range") << "mp4 - h.264 aac" << "Quality"
                                        << QStringList{"23 (standard)", "20 (high), 22, 23 (standard)",
                                                       "or a whole number from 0 to 51"};
        QTest::newRow("range of another encoder") << "WebM - VP9 Opus" << "Quality"
                                                  << QStringList{"31 (standard)", "from 0 to 63"};
        QTest::newRow("bit rate") << kProfile << "Bit Rate"
                                  << QStringList{"Automatic", "8000 kbps, or a bit rate in kbps from 16"};
        QTest::newRow("audio bit rate of MP3")
            << "MP3 - Audio Only" << "Audio Bitrate" << QStringList{"128 kbps", "from 8 to 320"};
        QTest::newRow("frame size") << kProfile << "Video Size"
                                    << QStringList{"Original Size", "1920x1080, or WIDTHxHEIGHT, each from 16"};
        QTest::newRow("list only") << kProfile << "Speed" << QStringList{"medium", "ultrafast, superfast"};
        QTest::newRow("read-only") << kProfile << "Pixel Format"
                                   << QStringList{"yuv420p", "(cannot be changed)"};
    }
    void showProfile() {
        QFETCH(QString, profile);
        QFETCH(QString, caption);
        QFETCH(QStringList, parts);
        const CliResult r = run({"--show-profile", profile});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).startsWith("Caption") && lines.value(0).contains("--set takes"), qPrintable(r.out));
        QString row;
        for (const QString& line : lines) {
            if (line.startsWith(caption + "  "))
                row = line;
        }
        qsizetype at = 0;
        for (const QString& part : parts) {
            at = row.indexOf(part, at);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 not in: %2").arg(part, row)));
        }
    }

    // Values off the list within the encoder's range, and times in their short forms, reach the
    // encoder; the dry run's line runs as it stands in a shell.
    void typedValuesAndShortTimes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("quality") << QStringList{"--set", "Quality=18"} << QStringList{" -crf 18 "};
        QTest::newRow("bit rates in kbps")
            << QStringList{"--set", "Bit Rate=2500", "--set", "Audio Bitrate=200 kbps"}
            << QStringList{" -b:v 2500k ", " -b:a 200k "};
        QTest::newRow("quality in another encoder's range")
            << QStringList{"-p", "WebM - VP9 Opus", "--set", "Quality=60"} << QStringList{" -crf 60 "};
        QTest::newRow("seconds") << QStringList{"--start", "1.5"} << QStringList{" -ss 00:00:01.5 -i "};
        QTest::newRow("minutes and seconds")
            << QStringList{"--start", "0:01.5"} << QStringList{" -ss 00:00:01.5 -i "};
        QTest::newRow("hours, minutes and seconds")
            << QStringList{"--start", "00:00:01.5"} << QStringList{" -ss 00:00:01.5 -i "};
        QTest::newRow("whole seconds to an end")
            << QStringList{"--start", "1", "--end", "2"} << QStringList{" -ss 00:00:01 -i ", " -t 1 "};
    }
    void typedValuesAndShortTimes() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, parts);
        // Three seconds, so that what is left after the start lasts a second or more.
        if (!QFileInfo::exists(work_.filePath("clips/three.mp4")))
            QVERIFY(!MakeClip(work_.filePath("clips"), "three.mp4", 3.0).isEmpty());
        const QString out = freshDir("out");
        const CliResult dry =
            run(QStringList{"-p", kProfile, "-o", "out", "--dry-run"} + args + QStringList{"clips/three.mp4"});
        QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
        const QString line = dry.out.trimmed();
        QVERIFY2(line.startsWith(realEncoder_ + ' '), qPrintable(line));
        for (const QString& part : parts)
            QVERIFY2(line.contains(part), qPrintable(line));
        QCOMPARE(FilesBelow(out), QStringList{});

        // Pasted into a shell, the line converts the file.
        QProcess shell;
        shell.setWorkingDirectory(work_.path());
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line + QStringLiteral(" </dev/null")});
        QVERIFY(shell.waitForFinished(120000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().right(2000).constData());
        QCOMPARE(FilesBelow(out).size(), 1);
        QVERIFY(ProbeDuration(out + "/" + FilesBelow(out).first()) > 0.9);
    }

    // A name that is not valid UTF-8 cannot reach the encoder: in a folder it is named and left out,
    // on the command line it is a bad command line that says why (not that the file is missing).
    void namesNotValidUtf8AreNamed() {
        const QString dir = freshDir("latin1");
        QVERIFY(QFile::copy(clipA_, dir + "/good.mp4"));
        const QByteArray bad = QFile::encodeName(dir) + "/caf\xe9.mp4";
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Such a name cannot be spelt back through QString, so the temporary folder could not remove it.
        const auto removeBad = qScopeGuard([&bad] { ::unlink(bad.constData()); });
        freshDir("out");
        CliResult r = run({"-p", kProfile, "-o", "out", "--dry-run", "latin1"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("not valid UTF-8") && r.err.contains("latin1/caf"), qPrintable(r.err));
        QCOMPARE(r.out.count(u'\n'), 1);
        r = run({"-p", kProfile, "-o", "out", QFile::decodeName(bad)});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("not valid UTF-8") && !r.err.contains("does not exist"), qPrintable(r.err));
    }

    // With no encoder that can run: one sentence naming the path, every task reported failed, 1.
    void missingEncoderIsSaidOnce() {
        TestProgramDir broken(QStringLiteral("/nonexistent/ffmpeg"));
        QVERIFY(broken.isValid());
        const QString cli = broken.path() + "reelwright-cli";
        QVERIFY(QFile::copy(QStringLiteral(RW_CLI), cli));
        freshDir("out");
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(work_.path());
        process.start(cli, {"-p", kProfile, "-o", "out", "--json", "clips/a.mp4", "clips/b.avi"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.contains(broken.encoderPath()) && err.contains("/nonexistent/ffmpeg"), qPrintable(err));
        const QList<QJsonObject> events = JsonLines(QString::fromLocal8Bit(process.readAllStandardOutput()));
        QStringList failed;
        for (const QJsonObject& e : events) {
            if (e["event"] == "task-finished" && e["status"] == "Failed")
                failed << e["input"].toString();
        }
        QCOMPARE(failed, (QStringList{"clips/a.mp4", "clips/b.avi"}));
        QCOMPARE(events.last()["failed"].toInt(), 2);
    }

    // Every task complete: 0; readable outputs; the JSON events of the whole run.
    void convertsWithJsonEvents() {
        const QString out = freshDir("out");
        const CliResult r =
            run({"-p", "mp4 - h.264 aac", "-o", "out", "-j", "1", "--json", "clips/a.mp4", "clips/b.avi"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
        QCOMPARE(FilesBelow(out), (QStringList{"a.mp4", "b.mp4"}));
        for (const QString name : {"a.mp4", "b.mp4"}) {
            QCOMPARE(FfprobeField(out + "/" + name, "stream=codec_name"), QStringLiteral("h264"));
            QVERIFY(ProbeDuration(out + "/" + name) > 0.5);
        }

        const QList<QJsonObject> events = JsonLines(r.out);
        QVERIFY(!events.isEmpty());
        // A dry run shows exactly the command lines the run used, the program first.
        QStringList commands;
        QStringList outputs;
        for (const QJsonObject& e : events) {
            if (e["event"] == "task-started")
                commands << e["command"].toString();
            if (e["event"] == "task-finished")
                outputs << e["output"].toString();
        }
        QVERIFY2(commands.value(0).startsWith(realEncoder_ + " -y -i clips/a.mp4 "),
                 qPrintable(commands.value(0)));
        QCOMPARE(outputs, (QStringList{"out/a.mp4", "out/b.mp4"}));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const CliResult dry = run({"-p", kProfile, "-o", "out", "--dry-run", "clips/a.mp4", "clips/b.avi"});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.out.split(u'\n', Qt::SkipEmptyParts), commands);
        QStringList kinds;
        for (const QJsonObject& e : events) {
            if (kinds.isEmpty() || kinds.last() != e["event"].toString())
                kinds << e["event"].toString();
        }
        QCOMPARE(kinds, (QStringList{"task-started", "progress", "task-finished", "task-started", "progress",
                                     "task-finished", "run-finished"}));
        QCOMPARE(events.first()["input"].toString(), QStringLiteral("clips/a.mp4"));
        QVERIFY(events.first()["command"].toString().endsWith(" out/a.mp4"));
        int finished = 0;
        for (const QJsonObject& e : events) {
            if (e["event"] == "task-finished") {
                QCOMPARE(e["status"].toString(), QStringLiteral("Complete"));
                QCOMPARE(e["task"].toInt(), ++finished);
            }
            if (e["event"] == "progress")
                QVERIFY(e["percent"].toInt() >= 0 && e["percent"].toInt() <= 100);
        }
        const QJsonObject last = events.last();
        QCOMPARE(last["exit-status"].toInt(), 0);
        QCOMPARE(last["complete"].toInt(), 2);
        QCOMPARE(last["failed"].toInt(), 0);
    }

    // A broken input fails alone: the others are converted, the status is 1, its reason is told.
    void brokenInputFailsAlone() {
        const QString out = freshDir("out");
        const CliResult r =
            run({"-p", kProfile, "-o", "out", "--json", "clips/a.mp4", "clips/broken.mpg", "clips/b.avi"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(FilesBelow(out), (QStringList{"a.mp4", "b.mp4"}));
        QVERIFY(ProbeDuration(out + "/b.mp4") > 0.5);
        const QList<QJsonObject> events = JsonLines(r.out);
        bool sawFailure = false;
        for (const QJsonObject& e : events) {
            if (e["event"] == "task-finished" && e["input"] == "clips/broken.mpg") {
                QCOMPARE(e["status"].toString(), QStringLiteral("Failed"));
                QVERIFY(e["log"].toArray().last().toString().contains("Invalid data"));
                sawFailure = true;
            }
        }
        QVERIFY(sawFailure);
        QCOMPARE(events.last()["failed"].toInt(), 1);

        // Without --json: one plain line per finished task, the reason on standard error.
        freshDir("out");
        const CliResult plain = run({"-p", kProfile, "-o", "out", "clips/broken.mpg", "clips/a.mp4"});
        QCOMPARE(plain.exitCode, 1);
        QVERIFY(plain.out.startsWith("Failed: clips/broken.mpg\nComplete: clips/a.mp4\n"));
        QVERIFY(!plain.out.contains(u'\r'));
        QVERIFY(plain.err.contains("Invalid data"));

        // Known from the probe alone: a dry run, which converts nothing, says it too.
        const CliResult dry = run({"-p", kProfile, "-o", "out", "--dry-run", "clips/broken.mpg"});
        QVERIFY2(dry.err.contains(
                     "broken.mpg: The source cannot be read: it is damaged, incomplete, or not a video"),
                 qPrintable(dry.err));
    }

    // A ripped disc's picture subtitles cannot go into MP4: the run leaves them out and completes,
    // and the dry run shows the same command line, found by probing the source.
    void pictureSubtitlesAreLeftOut() {
        QVERIFY(!AddSubpictures(clipA_, work_.filePath("clips"), "disc.mkv", "eng").isEmpty());
        const QString out = freshDir("out");
        const CliResult r = run({"-p", kProfile, "-o", "out", "--json", "clips/disc.mkv"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
        QCOMPARE(FfprobeField(out + "/disc.mp4", "stream=codec_name"), QStringLiteral("h264"));
        QCOMPARE(FfprobeField(out + "/disc.mp4", "stream=codec_name", "s"), QString());
        QString command;
        for (const QJsonObject& e : JsonLines(r.out)) {
            if (e["event"] == "task-started")
                command = e["command"].toString();
        }
        QVERIFY2(command.contains(" -map '0:s?' -c:s mov_text -map -0:s:0 "), qPrintable(command));
        const CliResult dry = run({"-p", kProfile, "-o", "out", "--dry-run", "clips/disc.mkv"});
        QCOMPARE(dry.out.trimmed(), command);
    }

    // The defaults come from the preferences; a dry run names the targets and writes nothing.
    void dryRunWithPreferences() {
        const QString out = freshDir("prefs-out");
        QFile existing(out + "/a.mkv");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        GeneralSettings settings;
        settings.outputPath = out;
        settings.overwrite = false; // rename
        const int mkv = ListFilesByExt(program_.profilesDir(), ".cvp").indexOf("MKV - H.264 AAC.cvp");
        QVERIFY(mkv >= 0);
        QVERIFY(WritePreferences(program_.path(), mkv, settings).ok);

        const CliResult r = run({"--dry-run", "--set", "Video Size=640x360", "clips/a.mp4", "clips/b.avi"});
        QFile::remove(PreferencesFilePath(program_.path()));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(realEncoder_ + " -y -i clips/a.mp4 -c:v libx264 -vf scale=640x360:"),
                 qPrintable(lines[0]));
        // The existing a.mkv is kept: the first task takes the indexed name.
        QVERIFY2(lines[0].endsWith(' ' + out + "/a_1.mkv"), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(' ' + out + "/b.mkv"), qPrintable(lines[1]));
        QCOMPARE(FilesBelow(out), QStringList{"a.mkv"});
    }

    // --crop: auto measures each source before the dry run shows its command (and crops nothing where
    // the picture fills the frame); a rectangle is cropped as given; both ahead of the scaling.
    void dryRunShowsTheCrop() {
        const QString out = freshDir("crop-out");
        const QString boxed =
            MakeClip(work_.filePath("clips"), "boxed.mp4", 2.0, {"-vf", "scale=160:80,pad=160:120:0:20"});
        QVERIFY(!boxed.isEmpty());
        const CliResult autoCrop = run(
            {"-p", kProfile, "-o", "crop-out", "--dry-run", "--crop", "auto", "clips/boxed.mp4", "clips/a.mp4"});
        QVERIFY2(autoCrop.exitCode == 0, qPrintable(autoCrop.err));
        const QStringList lines = autoCrop.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(" -vf crop=160:80:0:20,scale="), qPrintable(lines[0]));
        QVERIFY2(!lines[1].contains("crop="), qPrintable(lines[1]));
        const CliResult rect =
            run({"-p", kProfile, "-o", "crop-out", "--dry-run", "--crop", "80:60:0:0", "clips/a.mp4"});
        QVERIFY2(rect.out.contains(" -vf crop=80:60:0:0,scale="), qPrintable(rect.out));
        QCOMPARE(FilesBelow(out), QStringList{});
    }

    // -r keeps the tree: equal names in two subfolders do not collide; hidden folders and a link
    // back up the tree are left out.
    void recursiveMirrorsTree() {
        const QString in = freshDir("tree");
        QVERIFY(QDir().mkpath(in + "/Season 1") && QDir().mkpath(in + "/Season 2/extra") &&
                QDir().mkpath(in + "/.cache"));
        QVERIFY(QFile::copy(clipA_, in + "/Season 1/Episode 1.mp4"));
        QVERIFY(QFile::copy(clipB_, in + "/Season 2/Episode 1.avi"));
        QVERIFY(QFile::copy(clipA_, in + "/Season 2/extra/bonus.mp4"));
        QVERIFY(QFile::copy(clipA_, in + "/.cache/hidden.mp4"));
        QVERIFY(QFile::link(in, in + "/Season 2/loop"));
        const QString out = freshDir("out");

        const CliResult r = run({"-p", kProfile, "-o", "out", "-r", "-j", "2", "tree"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
        QCOMPARE(FilesBelow(out), (QStringList{"Season 1/Episode 1.mp4", "Season 2/Episode 1.mp4",
                                               "Season 2/extra/bonus.mp4"}));
        QVERIFY(ProbeDuration(out + "/Season 2/Episode 1.mp4") > 0.5);

        // Without -r only the folder's own files count: here none.
        const CliResult flat = run({"-p", kProfile, "-o", "out", "tree"});
        QCOMPARE(flat.exitCode, 2);
    }

    // Ctrl-C or SIGTERM in the middle of a task: 130, no output and no temporary file, no encoder left.
    void signalStopsEverything_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void signalStopsEverything() {
        QFETCH(int, signal);
        QProcess process;
        QVERIFY(startLongRun(process));
        const QString out = work_.filePath("out");
        QCOMPARE(ProcessesNaming(program_.encoderPath()), 1);
        QVERIFY(!FilesBelow(out).isEmpty()); // the temporary output is being written

        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(15000));
        const QByteArray seen = startedOutput_ + process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QCOMPARE(FilesBelow(out), QStringList{});
        QCOMPARE(ProcessesNaming(program_.encoderPath()), 0);
        const QList<QJsonObject> events = JsonLines(QString::fromUtf8(seen));
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last()["event"].toString(), QStringLiteral("run-finished"));
        QCOMPARE(events.last()["exit-status"].toInt(), 130);
        QCOMPARE(events.last()["interrupted"].toBool(), true);
    }

    // Even a program killed outright takes its encoder with it.
    void killedProgramLeavesNoEncoder() {
        QProcess process;
        QVERIFY(startLongRun(process));
        QCOMPARE(ProcessesNaming(program_.encoderPath()), 1);
        process.kill();
        QVERIFY(process.waitForFinished(15000));
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesNaming(program_.encoderPath()), 0, 10000);
    }

    // Ctrl-Z in the middle of a task: the encoder is held and the program stops itself, as a shell
    // expects; fg or bg (SIGCONT) lets both go on, and the run ends as if nothing had happened.
    void stopSignalHoldsTheRun() {
        QProcess process;
        // Long enough to be held in the middle, short enough to be waited for on a busy machine.
        QVERIFY(startLongRun(process, QStringLiteral("held.mp4"), 6.0));
        const qint64 cli = process.processId();
        const QList<qint64> encoders = ProcessIdsNaming(program_.encoderPath());
        QCOMPARE(encoders.size(), 1);
        const qint64 encoder = encoders.first();
        QByteArray seen = startedOutput_;

        ::kill(pid_t(cli), SIGTSTP);
        QVERIFY2(WaitForOutput(process, seen, "\"event\":\"paused\"", 30000), seen.constData());
        QTRY_COMPARE_WITH_TIMEOUT(ProcessState(cli), QStringLiteral("T"), 30000);
        // A stop reaches every thread of the encoder in its own time.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessState(encoder), QStringLiteral("T"), 10000);

        ::kill(pid_t(cli), SIGCONT);
        QVERIFY2(WaitForOutput(process, seen, "\"event\":\"resumed\"", 30000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(encoder) != QLatin1String("T"), 30000);
        QVERIFY(process.waitForFinished(180000));
        seen += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QCOMPARE(FilesBelow(work_.filePath("out")), (QStringList{"a.mp4", "held.mp4"}));

        QList<QJsonObject> held;
        const QList<QJsonObject> events = JsonLines(QString::fromUtf8(seen));
        for (const QJsonObject& e : events) {
            if (e["event"] == "paused" || e["event"] == "resumed")
                held << e;
        }
        QCOMPARE(held.size(), 2);
        QCOMPARE(held[0]["event"].toString(), QStringLiteral("paused"));
        QCOMPARE(held[1]["event"].toString(), QStringLiteral("resumed"));
        // The clock stood still meanwhile.
        QCOMPARE(held[1]["elapsed"].toInteger(), held[0]["elapsed"].toInteger());
        QCOMPARE(events.last()["exit-status"].toInt(), 0);
        QCOMPARE(events.last()["complete"].toInt(), 2);
    }

    // Ctrl-Z and fg in any order and at any pace: once the signals stop, the program is either
    // stopped with every encoder held, or going with every encoder going (and then finishes), as the
    // last signal asked. SIGTERM ends a held run as the shell's kill does (SIGTERM, then SIGCONT).
    // Sequences: Z = SIGTSTP, C = SIGCONT, T = SIGTERM, sent back to back; d waits 3 ms; | waits
    // until the program and its encoders are held. Sent to the program alone, or, as a terminal
    // sends Ctrl-Z and the shell's fg do, to its whole process group, encoders included.
    void holdFollowsTheLastSignal_data() {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("then"); // sent once the final state is seen
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Ctrl-Z, then fg and Ctrl-Z at once") << "Z|CZ" << false << true << "C" << 0;
        QTest::newRow("Ctrl-Z and fg at once") << "ZC" << false << false << "" << 0;
        QTest::newRow("Ctrl-Z 3 ms before fg") << "ZdC" << false << false << "" << 0;
        QTest::newRow("fg and Ctrl-Z at once while going") << "CZ" << false << true << "C" << 0;
        QTest::newRow("eleven back to back, Ctrl-Z last") << "ZCZCZCZCZCZ" << false << true << "C" << 0;
        QTest::newRow("ten back to back, fg last, while held") << "Z|CZCZCZCZCZC" << false << false << "" << 0;
        QTest::newRow("SIGTERM while held") << "Z|" << false << true << "TC" << 130;
        QTest::newRow("SIGTERM amid Ctrl-Z and fg") << "ZCTZ" << false << false << "" << 130;
        QTest::newRow("group: Ctrl-Z, then fg and Ctrl-Z at once") << "Z|CZ" << true << true << "C" << 0;
        QTest::newRow("group: nine back to back, Ctrl-Z last") << "ZCZCZCZCZ" << true << true << "C" << 0;
        QTest::newRow("group: Ctrl-Z 3 ms before fg") << "ZdC" << true << false << "" << 0;
    }
    void holdFollowsTheLastSignal() {
        QFETCH(QString, sequence);
        QFETCH(bool, group);
        QFETCH(bool, held);
        QFETCH(QString, then);
        QFETCH(int, exitCode);
        // Two encoders at once, each on a clip long enough to be held in the middle.
        if (!QFileInfo::exists(work_.filePath("clips/held.mp4")))
            QVERIFY(!MakeClip(work_.filePath("clips"), "held.mp4", 6.0, {"-s", "640x480"}).isEmpty());
        if (!QFileInfo::exists(work_.filePath("clips/held2.mp4")))
            QVERIFY(QFile::copy(work_.filePath("clips/held.mp4"), work_.filePath("clips/held2.mp4")));
        const QString out = freshDir("out");
        QProcess process;
        // A process group of its own, as a shell gives a job.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        startCli(process, {"-p", kProfile, "-o", "out", "-j", "2", "--json", "--set", "Video Size=1920x1080",
                           "clips/held.mp4", "clips/held2.mp4"});
        QVERIFY(process.waitForStarted());
        QByteArray seen;
        QVERIFY2(WaitForOutput(process, seen, "\"event\":\"progress\"", 60000), seen.constData());
        const pid_t cli = pid_t(process.processId());
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesNaming(program_.encoderPath()), 2, 30000);
        const QList<qint64> encoders = ProcessIdsNaming(program_.encoderPath());

        // Once the program is stopped nothing changes its encoders any more, so a state seen then is
        // the final one.
        const auto heldNow = [&] {
            if (ProcessState(cli) != QLatin1String("T"))
                return false;
            for (const qint64 encoder : encoders) {
                if (ProcessState(encoder) != QLatin1String("T"))
                    return false;
            }
            return true;
        };
        const auto send = [&](const QString& sequence) {
            for (const QChar c : sequence) {
                if (c == u'|')
                    QTRY_VERIFY_WITH_TIMEOUT(heldNow(), 30000);
                else if (c == u'd')
                    ::usleep(3000);
                else
                    ::kill(group ? -cli : cli, c == u'Z' ? SIGTSTP : c == u'C' ? SIGCONT : SIGTERM);
            }
        };
        send(sequence);
        if (QTest::currentTestFailed())
            return;
        if (held) {
            QTRY_VERIFY_WITH_TIMEOUT(heldNow(), 30000);
            send(then);
        }
        // Going: the run ends by itself (a program left stopped, or going with its encoders held,
        // never would).
        QVERIFY2(process.waitForFinished(240000), qPrintable(QStringLiteral("state %1, encoders %2 %3")
                                                                 .arg(ProcessState(cli), ProcessState(encoders.value(0)),
                                                                      ProcessState(encoders.value(1)))));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(ProcessesNaming(program_.encoderPath()), 0);
        if (exitCode == 0)
            QCOMPARE(FilesBelow(out), (QStringList{"held.mp4", "held2.mp4"}));
        else
            QCOMPARE(FilesBelow(out), QStringList{});
        seen += process.readAllStandardOutput();
        const QList<QJsonObject> events = JsonLines(QString::fromUtf8(seen));
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last()["exit-status"].toInt(), exitCode);
    }

    // A pipe, a link to a device or an oversized file at one of the user's own paths: the program
    // still answers at once, with one line on standard error naming the file where it reads it.
    void hostileOwnFileCostsOneLine_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<HostileFile>("kind");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("reported");
        const QList<QPair<const char*, HostileFile>> kinds = {{"pipe", HostileFile::Pipe},
                                                              {"link to /dev/zero", HostileFile::DeviceLink},
                                                              {"oversized", HostileFile::Oversized}};
        for (const auto& [name, kind] : kinds) {
            const bool oversized = kind == HostileFile::Oversized;
            for (const bool dryRun : {false, true}) {
                const char* mode = dryRun ? "--dry-run" : "--list-profiles";
                // The defaults stand in for preferences that cannot be read.
                QTest::addRow("%s, preferences, %s", mode, name)
                    << "preferences" << kind << dryRun << 0 << dryRun;
                // Only a regular file stands in for a shipped profile; one too large cannot be used.
                QTest::addRow("%s, own profile, %s", mode, name)
                    << "profile" << kind << dryRun << (dryRun && oversized ? 2 : 0) << (dryRun && oversized);
                QTest::addRow("%s, task list, %s", mode, name) << "task list" << kind << dryRun << 0 << false;
                QTest::addRow("%s, temporary record, %s", mode, name)
                    << "record" << kind << dryRun << 0 << false;
            }
        }
    }

    void hostileOwnFileCostsOneLine() {
        QFETCH(QString, which);
        QFETCH(HostileFile, kind);
        QFETCH(bool, dryRun);
        QFETCH(int, exitCode);
        QFETCH(bool, reported);
        const QString state = UserFiles::StateDir(program_.path());
        const QMap<QString, QPair<QString, qint64>> paths = {
            {"preferences", {PreferencesFilePath(program_.path()), OwnFile::kPreferencesCap}},
            {"profile",
             {UserFiles::UserProfileDir(program_.path()) + kProfile + ".cvp", OwnFile::kProfileCap}},
            {"task list", {state + TaskListFileName(), OwnFile::kTaskListCap}},
            {"record", {TempRecord(state).filePath(), OwnFile::kTempRecordCap}}};
        const auto [path, cap] = paths.value(which);
        QVERIFY(PlantHostileFile(kind, path, cap));
        const QString before = Fingerprint(path);
        freshDir("out");
        const QStringList args = dryRun ? QStringList{"--dry-run", "-p", kProfile, "-o", "out", "clips/a.mp4"}
                                        : QStringList{"--list-profiles"};
        QElapsedTimer clock;
        clock.start();
        const CliResult r = run(args, 20000);
        const qint64 took = clock.elapsed();
        const QString after = Fingerprint(path);
        QFile::remove(path);
        QVERIFY2(took < 10000, qPrintable(QString::number(took)));
        QCOMPARE(r.exitCode, exitCode);
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), reported ? 1 : 0);
        if (reported)
            QVERIFY2(lines[0].startsWith("reelwright-cli: ") && lines[0].contains(path),
                     qPrintable(lines[0]));
        if (exitCode == 0)
            QVERIFY(!r.out.isEmpty());
        QCOMPARE(FilesBelow(work_.filePath("out")), QStringList{});
        QCOMPARE(after, before); // left as it was
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
