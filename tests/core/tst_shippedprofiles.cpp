// The profiles that ship with the program, held against the real encoder: each one converts a clip
// into the file type and codecs it promises, and every choice of the MP4 H.264 profile is accepted.

#include "core/arguments/taskswitches.h"
#include "core/encoder/encoderprocess.h"
#include "core/files/newinifile.h"
#include "core/probing/streamfacts.h"
#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kProfiles = QStringLiteral(RW_PROFILES_DIR);
const QString kMp4H264 = QStringLiteral("MP4 - H.264 AAC.cvp");

struct Grids {
    ValueListModel video, audio, advanced;
    std::array<ValueListModel*, 3> all() { return {&video, &audio, &advanced}; }
    std::array<const ValueListModel*, 3> shown() const { return {&video, &audio, &advanced}; }
};

struct Expected {
    QString format; // ffprobe's format_name
    QString brand;  // start of the major brand for the ISO family, else empty
    QString video;  // codec of the first video stream, empty for none
    QString audio;  // codec of the first audio stream, empty for none
};

const QMap<QString, Expected>& expectations() {
    static const QString iso = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
    static const QMap<QString, Expected> map{
        {"MP4 - H.264 AAC.cvp", {iso, "isom", "h264", "aac"}},
        {"MP4 - H.265 AAC.cvp", {iso, "isom", "hevc", "aac"}},
        {"MKV - H.264 AAC.cvp", {"matroska,webm", "", "h264", "aac"}},
        {"WebM - VP9 Opus.cvp", {"matroska,webm", "", "vp9", "opus"}},
        {"MP4 - AV1 Opus.cvp", {iso, "isom", "av1", "opus"}},
        {"WebM - AV1 Opus.cvp", {"matroska,webm", "", "av1", "opus"}},
        {"MOV - H.264 AAC.cvp", {iso, "qt", "h264", "aac"}},
        {"AVI - MPEG-4 MP3.cvp", {"avi", "", "mpeg4", "mp3"}},
        {"WMV - Windows Media.cvp", {"asf", "", "wmv2", "wmav2"}},
        {"MPG - MPEG-2 MP2.cvp", {"mpeg", "", "mpeg2video", "mp2"}},
        {"FLV - H.264 AAC.cvp", {"flv", "", "h264", "aac"}},
        {"3GP - H.264 AAC Mobile.cvp", {iso, "3gp", "h264", "aac"}},
        {"OGV - Theora Vorbis.cvp", {"ogg", "", "theora", "vorbis"}},
        {"MP3 - Audio Only.cvp", {"mp3", "", "", "mp3"}},
        {"GIF - Animated.cvp", {"gif", "", "gif", ""}},
    };
    return map;
}

// Runs ffmpeg as a conversion does: the switch text split into whole arguments after the input.
// switches are a task's, as the engine makes them from the profile's for a source not probed.
bool convert(const QString& source, const QString& switches, const QString& output, QString* log) {
    QStringList args{"-v", "error", "-y", "-i", source};
    args << EncoderProcess::splitSwitches(switches) << output;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral(RW_FFMPEG), args);
    const bool done = ffmpeg.waitForFinished(120000);
    *log = "ffmpeg " + args.join(' ') + "\n" + QString::fromUtf8(ffmpeg.readAll());
    return done && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 &&
           QFileInfo(output).size() > 0;
}

int countFrames(const QString& path) {
    QProcess probe;
    probe.start(QStringLiteral(RW_FFPROBE),
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=nb_read_frames", "-of", "csv=p=0", path});
    probe.waitForFinished(60000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toInt();
}

} // namespace

class TestShippedProfiles : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString twoSeconds_;
    QString oneSecond_;
    QString halfSecond48k_;

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        twoSeconds_ = MakeClip(tmp_.path(), "two.mp4", 2);
        oneSecond_ = MakeClip(tmp_.path(), "one.mp4", 1, {"-s", "64x48"});
        // 48 kHz: a rate that some containers do not take for every codec
        halfSecond48k_ = MakeClip(tmp_.path(), "half.mkv", 0.5, {"-s", "64x48", "-ar", "48000"});
        QVERIFY(!twoSeconds_.isEmpty() && !oneSecond_.isEmpty() && !halfSecond48k_.isEmpty());
    }

    void catalogueMatchesTheExpectations() {
        const QStringList names = ListFilesByExt(kProfiles, ".cvp");
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 QSet<QString>(expectations().keyBegin(), expectations().keyEnd()));
    }

    void wellFormed_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : ListFilesByExt(kProfiles, ".cvp"))
            QTest::newRow(qPrintable(name)) << name;
    }
    void wellFormed() {
        QFETCH(QString, name);
        const QString path = QDir(kProfiles).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        TNewInifile ini(path);
        // Already in the store's own form, so reading a profile never needs to rewrite it.
        QCOMPARE(bytes, ini.Lines.join("\r\n").toUtf8() + "\r\n");
        QVERIFY(!ini.ReadString("Main", "Type", "").isEmpty());
        const int count = ini.ReadInteger("Main", "Para", 0);
        QVERIFY(count > 0);
        QSet<QString> cmds;
        for (int i = 0; i < count; ++i) {
            const QString param = ini.ReadString("Main", QString::number(i), "");
            QVERIFY2(QStringList({"1", "2", "3"}).contains(ini.ReadString(param, "Sort", "")),
                     qPrintable(param));
            const QString cmd = ini.ReadString(param, "cmd", "");
            // one switch per parameter: "-vf" or "-af" twice would let one filter override the
            // other, unless the later one joins the earlier one's filter chain
            const bool joins = !ini.ReadString(param, "Join", "").isEmpty();
            QVERIFY2(!cmds.contains(cmd) || joins, qPrintable(param + ": " + cmd));
            cmds.insert(cmd);
            if (ini.ReadBool(param, "List", true)) {
                const QStringList captions = SplitList(ini.ReadString(param, "Caption", ""));
                QVERIFY2(!captions.isEmpty(), qPrintable(param));
                QCOMPARE(SplitList(ini.ReadString(param, "Value", "")).size(), captions.size());
                const int index = ini.ReadInteger(param, "Index", -1);
                QVERIFY2(index >= 0 && index < captions.size(), qPrintable(param));
            }
        }

        // A profile with a picture offers the original size, common sizes and a custom one, all as
        // a scale filter of the profile's own that fits the frame inside the size and keeps its shape
        // (the custom size typed in its dialog goes through the same Format).
        if (expectations().value(name).video.isEmpty())
            return;
        QCOMPARE(ini.ReadInteger("Video Size", "Sort", -1), 1);
        QVERIFY(ini.ReadBool("Video Size", "List", true));
        QCOMPARE(ini.ReadString("Video Size", "cmd", ""), QStringLiteral("-vf"));
        const QString format = ini.ReadString("Video Size", "Format", "");
        QVERIFY2(format.startsWith("scale=%1:") && format.contains("force_original_aspect_ratio=decrease"),
                 qPrintable(format));
        const QStringList sizes = SplitList(ini.ReadString("Video Size", "Caption", ""));
        const QStringList values = SplitList(ini.ReadString("Video Size", "Value", ""));
        QVERIFY(sizes.size() >= 4);
        QCOMPARE(sizes.first(), QStringLiteral("Original Size"));
        QCOMPARE(sizes.last(), QStringLiteral("Custom Size"));
        QCOMPARE(values.first(), QStringLiteral("iw:ih"));
        QCOMPARE(values.last(), QStringLiteral("iw:ih"));
        const bool gif = expectations().value(name).video == "gif";
        if (!gif) // codecs with 4:2:0 pictures need even sides
            QVERIFY(format.contains("force_divisible_by=2"));
        static const QRegularExpression frameSize(QStringLiteral("^[1-9][0-9]*x[1-9][0-9]*$"));
        static const QRegularExpression width(QStringLiteral("^([1-9][0-9]*) wide$"));
        for (int i = 1; i + 1 < sizes.size(); ++i) {
            if (gif) { // a width; the height follows the picture
                const auto m = width.match(sizes.at(i));
                QVERIFY2(m.hasMatch(), qPrintable(sizes.at(i)));
                QCOMPARE(values.at(i), m.captured(1) + ":-1");
            } else {
                QVERIFY2(frameSize.match(sizes.at(i)).hasMatch(), qPrintable(sizes.at(i)));
                QCOMPARE(values.at(i), sizes.at(i));
            }
        }
    }

    void convertsWithItsDefaults_data() {
        QTest::addColumn<QString>("name");
        for (auto it = expectations().cbegin(); it != expectations().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void convertsWithItsDefaults() {
        QFETCH(QString, name);
        const Expected want = expectations().value(name);
        const QString path = QDir(kProfiles).filePath(name);
        Grids g;
        QString ext;
        QVERIFY(LoadProfile(path, g.all(), &ext));
        const QString out = tmp_.filePath("out" + ext);
        QString log;
        const QString switches = TaskSwitches(BuildSwitches(path, g.shown()), ext, {});
        // one filter chain: a second "-vf" would silently replace the first
        QVERIFY2(switches.count(" -vf ") <= 1 && switches.count(" -af ") <= 1, qPrintable(switches));
        if (want.video == "gif") // a palette made for the clip, in the same filter graph as the size
            QVERIFY2(
                QRegularExpression(" -vf \\S*scale=\\S*palettegen\\S*paletteuse").match(switches).hasMatch(),
                qPrintable(switches));
        QVERIFY2(convert(twoSeconds_, switches, out, &log), qPrintable(log));
        QCOMPARE(FfprobeField(out, "format=format_name"), want.format);
        if (!want.brand.isEmpty())
            QVERIFY(FfprobeField(out, "format_tags=major_brand").startsWith(want.brand));
        QCOMPARE(FfprobeField(out, "stream=codec_name", "v:0"), want.video);
        QCOMPARE(FfprobeField(out, "stream=codec_name", "a:0"), want.audio);
        if (want.video == "gif")
            QVERIFY(countFrames(out) > 1); // animated, not a still
        QVERIFY(qAbs(ProbeDuration(out) - 2.0) < 0.5);
    }

    void everyChoiceOfMp4H264_data() {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("choice");
        Grids g;
        QVERIFY(LoadProfile(QDir(kProfiles).filePath(kMp4H264), g.all(), nullptr));
        for (int grid = 0; grid < 3; ++grid) {
            const ValueListModel* m = g.all()[grid];
            for (int row = 0; row < m->rowCount(); ++row) {
                const QStringList pick = m->pickList(row);
                for (const QString& choice : pick) {
                    if (choice != m->value(row))
                        QTest::addRow("%s: %s", qPrintable(m->key(row)), qPrintable(choice))
                            << grid << row << choice;
                }
            }
        }
        // a frame size typed in the custom size dialog
        QTest::addRow("Video Size: typed 96x64") << 0 << g.video.findKey("Video Size") << "96x64";
    }
    void everyChoiceOfMp4H264() {
        QFETCH(int, grid);
        QFETCH(int, row);
        QFETCH(QString, choice);
        const QString path = QDir(kProfiles).filePath(kMp4H264);
        Grids g;
        QString ext;
        QVERIFY(LoadProfile(path, g.all(), &ext));
        g.all()[grid]->setValue(row, choice);
        const QString out = tmp_.filePath("choice" + ext);
        QFile::remove(out);
        QString log;
        QVERIFY2(convert(oneSecond_, TaskSwitches(BuildSwitches(path, g.shown()), ext, {}), out, &log),
                 qPrintable(log));
    }

    // Every pick-list choice of every profile is one the encoder accepts, alone and, for the rows
    // whose valid choices depend on the codec, together with every codec the profile offers.
    void everyChoice_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("choices"); // "key=caption"
        static const QStringList audioRows{"Audio Bitrate", "Sample Rate", "Channels"};
        for (const QString& name : ListFilesByExt(kProfiles, ".cvp")) {
            Grids g;
            QVERIFY(LoadProfile(QDir(kProfiles).filePath(name), g.all(), nullptr));
            const QString profile = QFileInfo(name).completeBaseName();
            for (ValueListModel* m : g.all()) {
                for (int row = 0; row < m->rowCount(); ++row) {
                    for (const QString& choice : m->pickList(row)) {
                        if (choice != m->value(row) && name != kMp4H264 && choice != "Custom Size")
                            QTest::addRow("%s: %s", qPrintable(profile + ": " + m->key(row)),
                                          qPrintable(choice))
                                << name << QStringList{m->key(row) + "=" + choice};
                    }
                }
            }
            const int codecRow = g.audio.findKey("Audio Codec");
            if (codecRow < 0)
                continue;
            for (const QString& codec : g.audio.pickList(codecRow)) {
                if (codec == g.audio.value(codecRow))
                    continue; // the default codec's choices are covered above
                for (const QString& key : audioRows) {
                    const int row = g.audio.findKey(key);
                    for (const QString& choice : row < 0 ? QStringList() : g.audio.pickList(row))
                        QTest::addRow("%s: %s + %s", qPrintable(profile), qPrintable(codec),
                                      qPrintable(key + " " + choice))
                            << name << QStringList{"Audio Codec=" + codec, key + "=" + choice};
                }
            }
        }
    }
    void everyChoice() {
        QFETCH(QString, name);
        QFETCH(QStringList, choices);
        const QString path = QDir(kProfiles).filePath(name);
        Grids g;
        QString ext;
        QVERIFY(LoadProfile(path, g.all(), &ext));
        for (const QString& choice : choices) {
            const QString key = choice.section('=', 0, 0);
            for (ValueListModel* m : g.all()) {
                if (const int row = m->findKey(key); row >= 0)
                    m->setValue(row, choice.section('=', 1));
            }
        }
        const QString out = tmp_.filePath("every" + ext);
        QFile::remove(out);
        QString log;
        QVERIFY2(convert(halfSecond48k_, TaskSwitches(BuildSwitches(path, g.shown()), ext, {}), out, &log),
                 qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(TestShippedProfiles)
#include "tst_shippedprofiles.moc"
