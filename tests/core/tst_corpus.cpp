// Every shipped profile, with the choices it shows when loaded, against a corpus of hard inputs,
// through the batch engine and the real encoder: what converts must decode, last as long as its
// source (or clip), keep its picture's shape and its sound; what cannot convert must say "Failed"
// with the encoder's reason and leave nothing behind. Prints one table of profile, file, result, time.

#include "core/arguments/taskswitches.h"
#include "core/encoder/encoderprocess.h"
#include "core/probing/probeclient.h"
#include "core/probing/streamfacts.h"
#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"
#include "core/run/batchrun.h"
#include "core/text/tasktext.h"
#include "support/corpus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <cstdio>

namespace {

const QString kProfiles = QStringLiteral(RW_PROFILES_DIR);

struct Grids {
    ValueListModel video, audio, advanced;
    std::array<ValueListModel*, 3> all() { return {&video, &audio, &advanced}; }
    std::array<const ValueListModel*, 3> shown() const { return {&video, &audio, &advanced}; }
};

// Runs the real encoder with args (the output last); false when it fails.
bool Encode(const QStringList& args) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral(RW_FFMPEG), QStringList{"-v", "error", "-y"} + args);
    const bool done = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                      ffmpeg.exitCode() == 0;
    if (!done)
        qWarning("%s", ffmpeg.readAll().constData());
    return done;
}

// One ffprobe entry of the streams select picks ("stream=nb_read_frames"), one line per stream.
QString Probed(const QString& path, const QString& select, const QString& entry, bool countFrames = false) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    QStringList args{"-v", "error", "-select_streams", select, "-show_entries", entry, "-of", "csv=p=0"};
    if (countFrames)
        args.prepend("-count_frames");
    probe.start(QStringLiteral(RW_FFPROBE), args << path);
    if (!probe.waitForFinished(120000))
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// What the real prober tells of a file's streams.
QString StreamsOf(const QString& path) {
    ProbeClient prober(QStringLiteral(RW_PROBER));
    QSignalSpy idle(&prober, &ProbeClient::idle);
    QString streams;
    QObject::connect(&prober, &ProbeClient::probed, &prober,
                     [&streams](const QString&, const ProbeResult& result) { streams = result.StreamsText; });
    prober.probe(path);
    if (!idle.wait(60000))
        qWarning("no answer of the prober for %s", qPrintable(path));
    return streams;
}

// The bytes of all packets of the first sound track.
qint64 SoundBytes(const QString& path) {
    qint64 sum = 0;
    for (const QString& size : Probed(path, "a:0", "packet=size").split(u'\n'))
        sum += size.toLongLong();
    return sum;
}

// What one task of a run ended with.
struct Outcome {
    QString status;
    QString toolTip;
    double seconds = 0;
};

// Decodes the whole file; the encoder's complaints, empty when there are none.
QString DecodeErrors(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    // The decoded frames keep the file's own time base: a 120 fps picture in a container that counts
    // milliseconds is not an error of the file, only of squeezing it into a 1/120 s time base.
    ffmpeg.start(QStringLiteral(RW_FFMPEG),
                 {"-v", "error", "-i", path, "-enc_time_base:v", "-1", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000))
        return QStringLiteral("decoding did not end");
    const QString text = QString::fromUtf8(ffmpeg.readAll()).trimmed();
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QStringLiteral("decoder exit %1: %2").arg(ffmpeg.exitCode()).arg(text);
    return text;
}

// Seconds of picture counted frame by frame, for a file whose container states no duration (one
// frame in an MPEG program stream); -1 when unknown.
double CountedSeconds(const QString& path) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(RW_FFPROBE),
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=nb_read_frames,r_frame_rate", "-of", "default=noprint_wrappers=1:nokey=1", path});
    if (!probe.waitForFinished(120000))
        return -1;
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
    const QStringList rate = lines.value(0).split('/');
    const int frames = lines.value(1).toInt();
    if (rate.size() != 2 || rate[0].toDouble() <= 0 || rate[1].toDouble() <= 0 || frames <= 0)
        return -1;
    return frames * rate[1].toDouble() / rate[0].toDouble();
}

// What the first frame of the first video stream carries beside its picture (ffprobe's text).
QString FirstFrameSideData(const QString& path) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(RW_FFPROBE), {"-v", "error", "-select_streams", "v:0", "-read_intervals",
                                             "%+#1", "-show_entries", "frame_side_data", path});
    if (!probe.waitForFinished(120000))
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput());
}

// Tasks as the program makes them: with the stream facts of the real prober.
QHash<QString, QString> gStreams;

BatchTask TaskFor(int row, const CorpusFile& file) {
    BatchTask t;
    t.row = row;
    t.streams = gStreams.value(file.path);
    t.rec.InputFile = file.path;
    t.rec.NewFileName = QFileInfo(file.path).completeBaseName();
    t.rec.LengthSec = file.readable ? file.seconds : -1;
    t.rec.LengthText = SecondsToTime(t.rec.LengthSec);
    t.rec.StartSec = 0;
    t.rec.ClipStartSec = file.clipStart;
    t.rec.ClipStartText = SecondsToTime(file.clipStart);
    t.rec.ClipLengthSec = file.clipLength > 0 ? file.clipLength : t.rec.LengthSec;
    return t;
}

// Runs the tasks through the engine with the real encoder; the outcome of every row.
QMap<int, Outcome> RunBatch(const QString& switches, const QString& ext, const QString& outDir,
                            const QVector<BatchTask>& tasks) {
    BatchRun run;
    QMap<int, Outcome> outcomes;
    QMap<int, qint64> startedAt;
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    QObject::connect(&run, &BatchRun::taskStarted, &run,
                     [&](int row, const QString&, const QString&) { startedAt[row] = clock.elapsed(); });
    QObject::connect(&run, &BatchRun::taskFinished, &run,
                     [&](int row, TaskStatus status, const QString& tail, const QString&) {
                         outcomes[row] = {StatusText(status), tail,
                                          (clock.elapsed() - startedAt.value(row, clock.elapsed())) / 1000.0};
                     });
    QObject::connect(&run, &BatchRun::finished, &run, [&] { finished = true; });
    BatchSettings settings;
    settings.encoderPath = QStringLiteral(RW_FFMPEG);
    settings.proberPath = QStringLiteral(RW_PROBER);
    settings.outputDir = outDir;
    settings.switches = switches;
    settings.profileExt = ext;
    run.start(settings, tasks);
    QDeadlineTimer deadline(600000);
    while (!finished && !deadline.hasExpired())
        QTest::qWait(20);
    return outcomes;
}

// Language tags with the terminological form where a language has two ("ger" is "deu"): MOV stores
// whichever of the two it has a number for.
QString SameForm(QString tags) {
    return tags.replace(QLatin1String("ger"), QLatin1String("deu"))
        .replace(QLatin1String("fre"), QLatin1String("fra"));
}

// The shown defaults of a profile, with one row's choice changed when key is given.
QString SwitchesOf(const QString& profile, QString* ext, const QString& key = {},
                   const QString& choice = {}) {
    Grids g;
    const QString path = QDir(kProfiles).filePath(profile);
    if (!LoadProfile(path, g.all(), ext))
        return {};
    for (ValueListModel* grid : g.all()) {
        const int row = key.isEmpty() ? -1 : grid->findKey(key);
        if (row >= 0)
            grid->setValue(row, choice);
    }
    return BuildSwitches(path, g.shown());
}

} // namespace

class TestCorpus : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QList<CorpusFile> corpus_;
    QStringList table_;
    QElapsedTimer total_;

    const CorpusFile& file(const QString& name) const {
        for (const CorpusFile& f : corpus_) {
            if (f.name == name)
                return f;
        }
        qFatal("no corpus file %s", qPrintable(name));
    }

private slots:
    void initTestCase() {
        total_.start();
        QVERIFY(tmp_.isValid());
        QVERIFY(QDir().mkpath(tmp_.filePath("corpus")));
        corpus_ = MakeCorpus(tmp_.filePath("corpus"));
        QVERIFY(!corpus_.isEmpty());
        ProbeClient prober(QStringLiteral(RW_PROBER));
        QSignalSpy idle(&prober, &ProbeClient::idle);
        connect(&prober, &ProbeClient::probed, this,
                [](const QString& path, const ProbeResult& result) { gStreams[path] = result.StreamsText; });
        for (const CorpusFile& f : corpus_)
            prober.probe(f.path);
        QVERIFY(idle.wait(60000));
    }

    // What the prober tells of each track, read by the encoder's own library.
    void proberKnowsTheTracks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("streams");
        QTest::newRow("tracks") << "3 audio + 2 subtitles"
                                << "v:-:h264::bits=8,size=160x90 a:-:aac:eng:ch=1 a:-:aac:deu:ch=1 a:-:aac:fra:ch=1 "
                                   "s:t:subrip:eng s:t:subrip:deu t:-:ttf:";
        QTest::newRow("bitmap subtitles")
            << "bitmap + text subtitles"
            << "v:-:h264::bits=8,size=160x90 a:-:aac:deu:ch=1 s:b:dvd_subtitle:deu s:t:subrip:eng";
        QTest::newRow("PQ: the levels of the first frame")
            << "PQ 10-bit HDR"
            << "v:-:hevc::trc=smpte2084,pri=bt2020,mat=bt2020nc,bits=10,"
               "md=13250/34500/7500/3000/34000/16000/15635/16450/10000000/50,cll=1000/400,size=160x90 a:-:vorbis::ch=1";
        QTest::newRow("HLG") << "HLG phone clip"
                             << "v:-:hevc::trc=arib-std-b67,pri=bt2020,mat=bt2020nc,bits=10,size=160x90 a:-:aac::ch=1";
        QTest::newRow("undecodable sound") << "undecodable extra sound"
                                           << "v:-:h264:und:bits=8,size=160x90 a:-:aac:und:ch=1 a:u:none:und:ch=1";
        QTest::newRow("no frames") << "headers only"
                                   << "v:-:h264:und:size=160x90,frames=0 a:-:aac:und:ch=1,frames=0";
        QTest::newRow("WebVTT by MKV's newer name: read as SubRip's text")
            << "WebVTT + AC-3"
            << "v:-:h264::bits=8,size=160x90 a:-:ac3::ch=1 s:u:none:eng:dec=subrip";
        QTest::newRow("unreadable") << "unreadable"
                                    << "";
    }
    void proberKnowsTheTracks() {
        QFETCH(QString, name);
        QTEST(gStreams.value(file(name).path), "streams");
    }

    void cleanupTestCase() {
        std::printf("\n%-28s %-22s %-8s %7s\n", "Profile", "File", "Result", "Seconds");
        for (const QString& line : table_)
            std::printf("%s\n", line.toUtf8().constData());
        std::printf("%lld conversions, %.1f s in all\n\n", qlonglong(table_.size()),
                    total_.elapsed() / 1000.0);
        std::fflush(stdout);
    }

    void profileOverCorpus_data() {
        QTest::addColumn<QString>("profile");
        for (const QString& name : ListFilesByExt(kProfiles, ".cvp"))
            QTest::newRow(qPrintable(name)) << name;
    }
    void profileOverCorpus() {
        QFETCH(QString, profile);
        Grids g;
        QString ext;
        QVERIFY(LoadProfile(QDir(kProfiles).filePath(profile), g.all(), &ext));
        const bool wantsVideo = g.video.findKey("Video Codec") >= 0;
        const bool wantsAudio = g.audio.findKey("Audio Codec") >= 0;
        const bool gif = ext == ".gif";
        const QString switches = BuildSwitches(QDir(kProfiles).filePath(profile), g.shown());
        const QString outDir = tmp_.filePath(QFileInfo(profile).completeBaseName());
        QVERIFY(QDir().mkpath(outDir));

        QVector<BatchTask> tasks;
        for (int i = 0; i < corpus_.size(); ++i)
            tasks << TaskFor(i, corpus_[i]);
        const QMap<int, Outcome> outcomes = RunBatch(switches, ext, outDir, tasks);
        QCOMPARE(outcomes.size(), corpus_.size());

        QStringList problems;
        QSet<QString> expectedFiles;
        for (int i = 0; i < corpus_.size(); ++i) {
            const CorpusFile& src = corpus_[i];
            const Outcome& got = outcomes.value(i);
            const QString out = QDir(outDir).filePath(QFileInfo(src.path).completeBaseName() + ext);
            QStringList wrong;
            // What cannot work: nothing to read, no sound for a sound-only profile, no picture for
            // a profile that makes video.
            QString reason;
            if (!src.readable)
                reason = QStringLiteral("Invalid data found when processing input");
            else if (src.noFrames) // refused before an encoder starts
                reason = QStringLiteral("The source holds no frames");
            else if (!wantsVideo && !src.hasAudio)
                reason = QStringLiteral("does not contain any stream");
            else if (wantsVideo && !src.hasVideo) // refused before an encoder starts
                reason = QStringLiteral("The source has no picture, and this profile makes video");

            if (!reason.isEmpty()) {
                if (got.status != kStatusFailed)
                    wrong << "status " + got.status + ", not Failed";
                if (!got.toolTip.contains(reason))
                    wrong << "tool tip without \"" + reason + "\": " + got.toolTip;
            } else if (got.status != kStatusComplete) {
                wrong << "status " + got.status + ": " + got.toolTip;
            } else {
                expectedFiles.insert(QFileInfo(out).fileName());
                if (QFileInfo(out).size() <= 0)
                    wrong << "empty output";
                if (const QString errors = DecodeErrors(out); !errors.isEmpty())
                    wrong << "does not decode cleanly: " + errors.left(300);
                const MediaFacts facts = ProbeFacts(out);
                const double want = src.clipLength > 0 ? src.clipLength : src.mediaSeconds;
                const double length = facts.seconds >= 0 ? facts.seconds : CountedSeconds(out);
                if (qAbs(length - want) > 0.5)
                    wrong << QStringLiteral("lasts %1 s, not %2 s").arg(length).arg(want);
                if (wantsVideo && src.hasVideo) {
                    if (facts.width <= 0 || facts.height <= 0)
                        wrong << "no picture";
                    else if (!gif && (facts.width % 2 || facts.height % 2))
                        wrong << QStringLiteral("odd frame size %1x%2").arg(facts.width).arg(facts.height);
                    if (qAbs(facts.displayAspect / src.facts.displayAspect - 1) > 0.01)
                        wrong << QStringLiteral("display aspect %1, source %2")
                                     .arg(facts.displayAspect)
                                     .arg(src.facts.displayAspect);
                    if (facts.rotation != 0)
                        wrong << "picture left turned (display matrix kept)";
                    // HDR into 8 bits is tone-mapped and says so where the file has colour tags
                    // (AVI and GIF have none)
                    const bool sdr = facts.transfer.isEmpty() || facts.transfer == "bt709";
                    const bool bt709 = facts.primaries.isEmpty() || facts.primaries == "bt709";
                    if (src.isHdr() && (!sdr || !bt709 || facts.pixelFormat.contains("10")))
                        wrong << QStringLiteral("HDR left as %1 %2 %3")
                                     .arg(facts.pixelFormat, facts.transfer, facts.primaries);
                }
                if (wantsAudio && src.hasAudio && facts.count("audio") == 0)
                    wrong << "sound lost";
            }
            table_ << QStringLiteral("%1 %2 %3 %4")
                          .arg(QFileInfo(profile).completeBaseName().left(28), -28)
                          .arg(src.name.left(22), -22)
                          .arg(wrong.isEmpty() ? got.status : QStringLiteral("WRONG"), -8)
                          .arg(got.seconds, 7, 'f', 2);
            if (!wrong.isEmpty())
                problems << src.name + ": " + wrong.join("; ");
        }
        // Nothing else in the output folder: no partial, empty or temporary file of a failed task.
        const QStringList left = QDir(outDir).entryList(QDir::Files | QDir::Hidden);
        const QSet<QString> leftSet(left.begin(), left.end());
        if (leftSet != expectedFiles)
            problems << "output folder holds " + left.join(", ");
        QVERIFY2(problems.isEmpty(), qPrintable(switches + "\n" + problems.join('\n')));
    }

    // "All audio and subtitles" keeps every language and every text subtitle the container can hold;
    // "First video and audio" is the encoder's own choice of one audio track.
    void everyTrackKept_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("streams"); // the "Streams" choice, empty for the profile's own
        QTest::addColumn<int>("audio");
        QTest::addColumn<QString>("subtitleCodec"); // of every subtitle track, empty for none kept
        QTest::newRow("MP4 default") << "MP4 - H.264 AAC.cvp"
                                     << "" << 3 << "mov_text";
        QTest::newRow("MP4 H.265 default") << "MP4 - H.265 AAC.cvp"
                                           << "" << 3 << "mov_text";
        QTest::newRow("MOV default") << "MOV - H.264 AAC.cvp"
                                     << "" << 3 << "mov_text";
        QTest::newRow("MKV default") << "MKV - H.264 AAC.cvp"
                                     << "" << 3 << "ass";
        QTest::newRow("WebM all") << "WebM - VP9 Opus.cvp"
                                  << "All audio and subtitles" << 3 << "webvtt";
        QTest::newRow("3GP all") << "3GP - H.264 AAC Mobile.cvp"
                                 << "All audio and subtitles" << 3 << "mov_text";
        QTest::newRow("AVI all: no subtitles in AVI") << "AVI - MPEG-4 MP3.cvp"
                                                      << "All audio and subtitles" << 3 << "";
        QTest::newRow("MP4 first only") << "MP4 - H.264 AAC.cvp"
                                        << "First video and audio" << 1 << "mov_text";
    }
    void everyTrackKept() {
        QFETCH(QString, profile);
        QFETCH(QString, streams);
        QFETCH(int, audio);
        QFETCH(QString, subtitleCodec);
        QString ext;
        const QString switches =
            SwitchesOf(profile, &ext, streams.isEmpty() ? QString() : "Streams", streams);
        const QString outDir = tmp_.filePath("tracks-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file("3 audio + 2 subtitles");
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const QString out = QDir(outDir).filePath("tracks" + ext);
        QCOMPARE(DecodeErrors(out), QString());
        const MediaFacts facts = ProbeFacts(out);
        QCOMPARE(facts.count("video"), 1);
        QCOMPARE(facts.count("audio"), audio);
        if (audio == 3 && ext != ".avi") // AVI has no place for a language
            QCOMPARE(SameForm(facts.languagesOf("audio")), QStringLiteral("eng deu fra"));
        if (streams == "First video and audio")
            return; // the encoder's own choice of subtitles
        if (subtitleCodec.isEmpty()) {
            QCOMPARE(facts.count("subtitle"), 0);
        } else {
            QCOMPARE(facts.codecsOf("subtitle"), subtitleCodec + " " + subtitleCodec);
            QCOMPARE(SameForm(facts.languagesOf("subtitle")), QStringLiteral("eng deu"));
        }
        if (ext == ".mkv") // fonts for styled subtitles travel with them
            QCOMPARE(facts.count("attachment"), 1);
    }

    // A subtitle track of pictures cannot become text: where the container has no place for it, it
    // is left out and the text track after it is kept; MKV keeps it as it is.
    void bitmapSubtitles_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("streams");
        QTest::addColumn<QString>("subtitles"); // codecs of the subtitle tracks, in order
        QTest::addColumn<QString>("languages"); // of the subtitle tracks
        QTest::newRow("MP4 default") << "MP4 - H.264 AAC.cvp"
                                     << ""
                                     << "mov_text"
                                     << "eng";
        QTest::newRow("MOV default") << "MOV - H.264 AAC.cvp"
                                     << ""
                                     << "mov_text"
                                     << "eng";
        QTest::newRow("MKV default") << "MKV - H.264 AAC.cvp"
                                     << ""
                                     << "dvd_subtitle ass"
                                     << "deu eng";
        QTest::newRow("WebM all") << "WebM - VP9 Opus.cvp"
                                  << "All audio and subtitles"
                                  << "webvtt"
                                  << "eng";
        // the encoder's own pick: the first subtitle track, left out when it cannot be converted
        QTest::newRow("MP4 first only") << "MP4 - H.264 AAC.cvp"
                                        << "First video and audio"
                                        << ""
                                        << "";
    }
    void bitmapSubtitles() {
        QFETCH(QString, profile);
        QFETCH(QString, streams);
        QFETCH(QString, subtitles);
        QFETCH(QString, languages);
        QString ext;
        const QString switches =
            SwitchesOf(profile, &ext, streams.isEmpty() ? QString() : "Streams", streams);
        const QString outDir = tmp_.filePath("bitmap-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file("bitmap + text subtitles");
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const QString out = QDir(outDir).filePath(QFileInfo(src.path).completeBaseName() + ext);
        QCOMPARE(DecodeErrors(out), QString());
        const MediaFacts facts = ProbeFacts(out);
        QCOMPARE(facts.codecsOf("subtitle"), subtitles);
        QCOMPARE(SameForm(facts.languagesOf("subtitle")), languages);
        QCOMPARE(SameForm(facts.languagesOf("audio")), QStringLiteral("deu"));
    }

    // Text subtitles of every kind are kept where the container holds text.
    void textSubtitlesOfEveryKind_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("streams");
        QTest::addColumn<QString>("subtitles");
        QTest::newRow("MKV default") << "MKV - H.264 AAC.cvp"
                                     << ""
                                     << "ass ass";
        QTest::newRow("MP4 default") << "MP4 - H.264 AAC.cvp"
                                     << ""
                                     << "mov_text mov_text";
        QTest::newRow("WebM all") << "WebM - VP9 Opus.cvp"
                                  << "All audio and subtitles"
                                  << "webvtt webvtt";
    }
    void textSubtitlesOfEveryKind() {
        QFETCH(QString, profile);
        QFETCH(QString, streams);
        QFETCH(QString, subtitles);
        QString ext;
        const QString switches =
            SwitchesOf(profile, &ext, streams.isEmpty() ? QString() : "Streams", streams);
        const QString outDir = tmp_.filePath("text-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file("WebVTT + ASS subtitles");
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const MediaFacts facts = ProbeFacts(QDir(outDir).filePath("textsubs" + ext));
        QCOMPARE(facts.codecsOf("subtitle"), subtitles);
        QCOMPARE(SameForm(facts.languagesOf("subtitle")), QStringLiteral("eng fra"));
    }

    // MKV's newer name for WebVTT is one this encoder's reader does not know: the prober finds the
    // decoder that reads it, and the task's command names that decoder before the input and keeps the
    // track as text.
    void webVttOfNewerMkv() {
        const QString src = tmp_.filePath("newer-webvtt.mkv");
        QVERIFY(QFile::copy(file("WebVTT + ASS subtitles").path, src));
        QFile mkv(src);
        QVERIFY(mkv.open(QIODevice::ReadWrite));
        QByteArray bytes = mkv.readAll();
        const qsizetype at = bytes.indexOf("D_WEBVTT/SUBTITLES");
        QVERIFY(at > 0);
        bytes.replace(at, 18,
                      QByteArray("S_TEXT/WEBVTT").leftJustified(18, '\0')); // a string may end in NULs
        QVERIFY(mkv.seek(0) && mkv.write(bytes) == bytes.size());
        mkv.close();

        ProbeClient prober(QStringLiteral(RW_PROBER));
        QSignalSpy idle(&prober, &ProbeClient::idle);
        QString facts;
        connect(&prober, &ProbeClient::probed, this,
                [&facts](const QString&, const ProbeResult& result) { facts = result.StreamsText; });
        prober.probe(src);
        QVERIFY(idle.wait(60000));
        QCOMPARE(facts,
                 QStringLiteral("v:-:h264::bits=8,size=160x90 a:-:aac::ch=1 s:u:none:eng:dec=subrip s:t:ass:fra"));

        QString ext;
        const QString switches = SwitchesOf("MKV - H.264 AAC.cvp", &ext);
        // Through the engine, which names the decoder before the input: both tracks kept as text.
        const QString outDir = tmp_.filePath("newer-webvtt");
        QVERIFY(QDir().mkpath(outDir));
        gStreams[src] = facts;
        CorpusFile newer = file("WebVTT + ASS subtitles");
        newer.path = src;
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, newer)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(got.value(0).toolTip));
        const MediaFacts kept = ProbeFacts(QDir(outDir).filePath("newer-webvtt.mkv"));
        QCOMPARE(kept.codecsOf("subtitle"), QStringLiteral("ass ass"));
        QCOMPARE(SameForm(kept.languagesOf("subtitle")), QStringLiteral("eng fra"));
    }

    // WebVTT as other muxers write it in MKV (each block the cue's text alone, here and there ended by
    // NULs) beside AC-3 sound: the whole picture and sound arrive, and the cues as text.
    void webVttBesideAc3_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("profile");
        for (const char* source : {"WebVTT + AC-3", "WebVTT + AC-3, NUL-ended cues"}) {
            for (const char* profile : {"MP4 - H.264 AAC.cvp", "MKV - H.264 AAC.cvp"})
                QTest::addRow("%s, %s", source, profile) << source << profile;
        }
    }
    void webVttBesideAc3() {
        QFETCH(QString, source);
        QFETCH(QString, profile);
        QString ext;
        const QString switches = SwitchesOf(profile, &ext);
        const QString outDir = tmp_.filePath(QStringLiteral("vtt-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file(source);
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const QString out = QDir(outDir).filePath(QFileInfo(src.path).completeBaseName() + ext);
        const MediaFacts facts = ProbeFacts(out);
        QCOMPARE(facts.count("audio"), 1);
        QVERIFY2(qAbs(facts.seconds - 2) < 0.2, qPrintable(QString::number(facts.seconds)));
        QProcess cues;
        cues.start(QStringLiteral(RW_FFMPEG), {"-v", "error", "-i", out, "-map", "0:s", "-f", "srt", "-"});
        QVERIFY(cues.waitForFinished(60000));
        const QString text = QString::fromUtf8(cues.readAllStandardOutput());
        QVERIFY2(text.contains("Hello") && text.contains("World") && !text.contains(QChar(0)), qPrintable(text));
    }

    // "Keep HDR (10-bit)" keeps the depth, the curve, the gamut and, for PQ, the mastering display
    // and light levels; the default tone-maps (checked over the whole corpus above).
    void hdrKept_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("levels");
        QTest::newRow("PQ") << "PQ 10-bit HDR"
                            << "smpte2084" << true;
        QTest::newRow("HLG phone clip") << "HLG phone clip"
                                        << "arib-std-b67" << false;
    }
    void hdrKept() {
        QFETCH(QString, source);
        QFETCH(QString, transfer);
        QFETCH(bool, levels);
        QString ext;
        const QString switches = SwitchesOf("MP4 - H.265 AAC.cvp", &ext, "HDR", "Keep HDR (10-bit)");
        const QString outDir = tmp_.filePath("hdr-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file(source);
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const QString out = QDir(outDir).filePath(QFileInfo(src.path).completeBaseName() + ext);
        const MediaFacts facts = ProbeFacts(out);
        QCOMPARE(facts.pixelFormat, QStringLiteral("yuv420p10le"));
        QCOMPARE(facts.transfer, transfer);
        QCOMPARE(facts.primaries, QStringLiteral("bt2020"));
        const QString frame = FirstFrameSideData(out);
        QCOMPARE(frame.contains("max_luminance=10000000/10000"), levels);
        QCOMPARE(frame.contains("max_content=1000"), levels);
    }

    // Opus takes surround sound in its own channel orders: every channel arrives.
    void surroundIntoOpus_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("channels");
        QTest::newRow("WebM VP9, 5.1(side)") << "WebM - VP9 Opus.cvp"
                                             << "5.1(side) sound" << 6;
        QTest::newRow("WebM VP9, 7.1") << "WebM - VP9 Opus.cvp"
                                       << "7.1 sound" << 8;
        QTest::newRow("MP4 AV1, 5.1(side)") << "MP4 - AV1 Opus.cvp"
                                            << "5.1(side) sound" << 6;
    }
    void surroundIntoOpus() {
        QFETCH(QString, profile);
        QFETCH(QString, source);
        QString ext;
        const QString switches = SwitchesOf(profile, &ext);
        const QString outDir = tmp_.filePath("opus-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file(source);
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const MediaFacts facts =
            ProbeFacts(QDir(outDir).filePath(QFileInfo(src.path).completeBaseName() + ext));
        QCOMPARE(facts.codecsOf("audio"), QStringLiteral("opus"));
        QTEST(facts.channels, "channels");
    }
    // A variable frame rate stays variable where the container stores each frame's time: as many
    // frames come out as went in; a rate the profile sets makes a constant one.
    void framesKeepTheirTiming_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("rate"); // the "Frame Rate" choice, empty for the profile's own
        QTest::addColumn<int>("frames");   // -1: as many as the source has
        QTest::newRow("MP4") << "MP4 - H.264 AAC.cvp"
                             << "" << -1;
        QTest::newRow("MOV") << "MOV - H.264 AAC.cvp"
                             << "" << -1;
        QTest::newRow("MKV") << "MKV - H.264 AAC.cvp"
                             << "" << -1;
        QTest::newRow("WebM") << "WebM - VP9 Opus.cvp"
                              << "" << -1;
        QTest::newRow("MP4 at 25 frames a second") << "MP4 - H.264 AAC.cvp"
                                                   << "25" << 50;
    }
    void framesKeepTheirTiming() {
        QFETCH(QString, profile);
        QFETCH(QString, rate);
        QFETCH(int, frames);
        QString ext;
        const QString switches = SwitchesOf(profile, &ext, rate.isEmpty() ? QString() : "Frame Rate", rate);
        const QString outDir = tmp_.filePath("vfr-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const CorpusFile& src = file("variable frame rate");
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, src)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const int in = Probed(src.path, "v:0", "stream=nb_read_frames", true).toInt();
        QVERIFY(in > 10 && in < 40); // the source is variable: fewer than its 50 at 25 a second
        const int out =
            Probed(QDir(outDir).filePath("vfr" + ext), "v:0", "stream=nb_read_frames", true).toInt();
        if (frames < 0)
            QCOMPARE(out, in);
        else // a constant rate over two seconds, give or take the last frame's length
            QVERIFY2(qAbs(out - frames) <= 1, qPrintable(QString::number(out)));
    }

    // The profile's sound bit rate is a figure for stereo: six channels get far more bits than a
    // stereo track at that figure would.
    void surroundGetsItsBitRate_data() {
        QTest::addColumn<QString>("profile");
        QTest::newRow("MP4 AAC") << "MP4 - H.264 AAC.cvp";
        QTest::newRow("WebM Opus") << "WebM - VP9 Opus.cvp";
    }
    void surroundGetsItsBitRate() {
        QFETCH(QString, profile);
        const QString src = tmp_.filePath("noise51.mkv");
        if (!QFileInfo::exists(src))
            QVERIFY(Encode({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25", "-f", "lavfi", "-i",
                            "anoisesrc=color=white:amplitude=0.5:sample_rate=48000", "-t", "2", "-af",
                            "aformat=channel_layouts=5.1", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                            "flac", src}));
        CorpusFile noise;
        noise.path = src;
        noise.seconds = 2;
        gStreams[src] = StreamsOf(src);
        QVERIFY2(gStreams[src].contains("ch=6"), qPrintable(gStreams[src]));

        QString ext;
        const QString switches = SwitchesOf(profile, &ext);
        const QString outDir =
            tmp_.filePath("surround-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, noise)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const QString out = QDir(outDir).filePath("noise51" + ext);
        QCOMPARE(Probed(out, "a:0", "stream=channels"), QStringLiteral("6"));
        // the same sound at the profile's stereo figure, as a task that knew nothing of the source
        const QString stereoFigure = QDir(outDir).filePath("figure" + ext);
        QVERIFY(Encode(QStringList{"-i", src} +
                       EncoderProcess::splitSwitches(TaskSwitches(switches, ext, {})) +
                       QStringList{"-ac", "6", stereoFigure}));
        const qint64 fitted = SoundBytes(out), plain = SoundBytes(stereoFigure);
        QVERIFY2(fitted > 1.8 * plain,
                 qPrintable(QStringLiteral("%1 bytes, %2 at the stereo figure").arg(fitted).arg(plain)));
        if (ext == ".mp4") // MP4 states the rate: the AAC encoder's highest for this sound, over 250 kb/s
            QVERIFY2(Probed(out, "a:0", "stream=bit_rate").toInt() > 250000,
                     qPrintable(Probed(out, "a:0", "stream=bit_rate")));
    }

    // Track names and languages come through in every container that holds them: MKV and WebM as
    // titles, MP4 and MOV as the names of the tracks' handlers; from an MP4's handler names too.
    void trackNamesKept_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("streams");
        QTest::addColumn<QString>("tag"); // where the output keeps a name
        QTest::newRow("MKV into MP4") << "titled.mkv"
                                      << "MP4 - H.264 AAC.cvp"
                                      << ""
                                      << "handler_name";
        QTest::newRow("MKV into MOV") << "titled.mkv"
                                      << "MOV - H.264 AAC.cvp"
                                      << ""
                                      << "handler_name";
        QTest::newRow("MKV into MKV") << "titled.mkv"
                                      << "MKV - H.264 AAC.cvp"
                                      << ""
                                      << "title";
        QTest::newRow("MKV into WebM") << "titled.mkv"
                                       << "WebM - VP9 Opus.cvp"
                                       << "All audio and subtitles"
                                       << "title";
        QTest::newRow("MP4 into MKV") << "titled.mp4"
                                      << "MKV - H.264 AAC.cvp"
                                      << ""
                                      << "title";
    }
    void trackNamesKept() {
        QFETCH(QString, source);
        QFETCH(QString, profile);
        QFETCH(QString, streams);
        QFETCH(QString, tag);
        const QString src = tmp_.filePath(source);
        if (!QFileInfo::exists(src)) {
            const QString name = source.endsWith(".mp4") ? "handler_name" : "title";
            QVERIFY(Encode({"-f",
                            "lavfi",
                            "-i",
                            "testsrc=size=160x90:rate=25",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=660",
                            "-t",
                            "1",
                            "-map",
                            "0:v",
                            "-map",
                            "1:a",
                            "-map",
                            "2:a",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-c:a",
                            "aac",
                            "-metadata:s:v:0",
                            name + "=Picture",
                            "-metadata:s:a:0",
                            name + "=English",
                            "-metadata:s:a:0",
                            "language=eng",
                            "-metadata:s:a:1",
                            name + QString::fromUtf8("=Commentaire du réalisateur"),
                            "-metadata:s:a:1",
                            "language=fra",
                            src}));
            gStreams[src] = StreamsOf(src);
        }
        CorpusFile titled;
        titled.path = src;
        titled.seconds = 1;
        QString ext;
        const QString switches =
            SwitchesOf(profile, &ext, streams.isEmpty() ? QString() : "Streams", streams);
        const QString outDir = tmp_.filePath("names-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(outDir));
        const QMap<int, Outcome> got = RunBatch(switches, ext, outDir, {TaskFor(0, titled)});
        QVERIFY2(got.value(0).status == kStatusComplete, qPrintable(switches + "\n" + got.value(0).toolTip));
        const QString out = QDir(outDir).filePath(QFileInfo(src).completeBaseName() + ext);
        QCOMPARE(Probed(out, "a", "stream_tags=" + tag),
                 QString::fromUtf8("English\nCommentaire du réalisateur"));
        QCOMPARE(SameForm(Probed(out, "a", "stream_tags=language").replace('\n', ' ')),
                 QStringLiteral("eng fra"));
        QCOMPARE(Probed(out, "v:0", "stream_tags=" + tag), QStringLiteral("Picture"));
    }
};

QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
