#include "support/corpus.h"

#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

namespace {

const QStringList kPicture{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25"};
const QStringList kTone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"};
const QStringList kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
// The test picture's light as HDR of 10 bits: its white at 100 cd/m2 on the given curve, in BT.2020.
QStringList Hdr(const QString& transfer) {
    return QStringList{"-vf",
                       "zscale=tin=bt709:pin=bt709:min=bt709:t=" + transfer +
                           ":p=bt2020:m=bt2020nc:r=tv:npl=100,format=yuv420p10le",
                       "-color_trc",
                       transfer,
                       "-color_primaries",
                       "bt2020",
                       "-colorspace",
                       "bt2020nc",
                       "-color_range",
                       "tv",
                       "-c:v",
                       "libx265",
                       "-preset",
                       "ultrafast",
                       "-tag:v",
                       "hvc1"};
}

// The blank-separated words of a text (none of them holds a blank).
QStringList Words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// Replaces the first occurrence of from (of the same length) in the file.
bool Patch(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(from);
    if (at < 0 || from.size() != to.size())
        return false;
    bytes.replace(at, to.size(), to);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Cuts a fragmented file before its first fragment, leaving the headers alone.
bool HeadersOnly(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qsizetype moof = file.readAll().indexOf("moof");
    return moof >= 4 && file.resize(moof - 4);
}

bool Encode(const QStringList& args) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral(RW_FFMPEG), QStringList{"-v", "error", "-y"} + args);
    const bool done = ffmpeg.waitForFinished(120000);
    if (!done || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning("making a corpus file failed: ffmpeg %s\n%s", qPrintable(args.join(' ')),
                 ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

QList<CorpusFile> MakeCorpus(const QString& dir) {
    const QDir d(dir);
    const QString en = d.filePath("en.srt");
    const QString de = d.filePath("de.srt");
    const QString font = d.filePath("font.ttf");
    const QString vtt = d.filePath("en.vtt");
    const QString ass = d.filePath("fr.ass");
    if (!WriteBytes(
            vtt,
            "WEBVTT\n\n00:00:00.000 --> 00:00:00.900\nHello\n\n00:00:01.000 --> 00:00:01.900\nWorld\n") ||
        // The events' format in full, as subtitle editors write it: the encoder's reader takes the text
        // by its place in that list, and with fewer fields the line would come out empty.
        !WriteBytes(ass,
                    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
                    "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                    "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
                    "MarginL, MarginR, MarginV, Encoding\nStyle: Default,Arial,20,&H00FFFFFF,&H000000FF,"
                    "&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n[Events]\n"
                    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                    "Dialogue: 0,0:00:00.00,0:00:00.90,Default,,0,0,0,,{\\i1}Bonjour{\\i0}\n"))
        return {};
    if (!WriteBytes(en,
                    "1\n00:00:00,000 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,900\nWorld\n") ||
        !WriteBytes(de, "1\n00:00:00,000 --> 00:00:00,900\nHallo\n\n") ||
        !WriteBytes(font, "not really a font"))
        return {};

    struct Recipe {
        QString name;
        QString file;
        QStringList args; // inputs and output options; the output path is appended
        double clipStart = 0;
        double clipLength = 0;
        std::function<bool(const QString&)> mend = {}; // what is done to the file once it is made
        bool noFrames = false;
    };
    const QString plain = d.filePath("plain.mp4");
    // A ripped disc's subpictures: a track that is pictures, not text.
    const QString pictures = d.filePath("subpictures.mkv");
    QProcess draw;
    draw.start(QStringLiteral(RW_MAKE_BITMAP_SUBTITLES), {pictures, "deu", "2"});
    if (!draw.waitForFinished(60000) || draw.exitStatus() != QProcess::NormalExit || draw.exitCode() != 0) {
        qWarning("making bitmap subtitles failed: %s", draw.readAllStandardError().constData());
        return {};
    }
    const QList<Recipe> recipes{
        {"plain", "plain.mp4", kPicture + kTone + QStringList{"-t", "1"} + kH264},
        {"odd size", "odd.mkv", kPicture + kTone + QStringList{"-t", "1", "-s", "161x91", "-c:v", "ffv1"}},
        {"10-bit 4:2:0", "tenbit.mkv",
         kPicture + kTone +
             QStringList{"-t", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le"}},
        {"8-bit 4:4:4", "fourfourfour.mp4",
         kPicture + kTone +
             QStringList{"-t", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"}},
        {"variable frame rate", "vfr.mkv",
         kPicture + kTone +
             QStringList{"-t", "2", "-vf", "select='lt(n\\,10)+not(mod(n\\,4))'", "-fps_mode", "vfr"} +
             kH264},
        // a phone holds the picture sideways and says so in the display matrix
        {"rotated phone clip", "rotated.mp4",
         QStringList{"-i", plain, "-c", "copy", "-metadata:s:v", "rotate=90"}},
        {"interlaced", "interlaced.mpg",
         QStringList{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=50"} + kTone +
             QStringList{"-t", "1", "-vf", "tinterlace=interleave_top,setfield=tff", "-c:v", "mpeg2video",
                         "-flags", "+ilme+ildct", "-top", "1", "-c:a", "mp2"}},
        {"tall portrait", "portrait.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc=size=90x320:rate=25"} + kTone + QStringList{"-t", "1"} +
             kH264},
        {"5.1 audio", "surround.mkv",
         kPicture + kTone + QStringList{"-t", "1", "-ac", "6", "-c:a", "aac"} + kH264},
        {"8 kHz mono", "mono8k.mp4",
         kPicture +
             QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-t", "1", "-ac", "1"} +
             kH264},
        {"no audio", "noaudio.mp4", kPicture + QStringList{"-t", "1"} + kH264},
        {"audio only", "audioonly.m4a", kTone + QStringList{"-t", "1"}},
        {"3 audio + 2 subtitles", "tracks.mkv",
         kPicture +
             Words("-f lavfi -i sine=frequency=440 -f lavfi -i sine=frequency=550 -f lavfi -i "
                   "sine=frequency=660") +
             QStringList{"-i", en, "-i", de} +
             Words("-t 2 -map 0:v -map 1:a -map 2:a -map 3:a -map 4:s -map 5:s -c:a aac -c:s srt "
                   "-metadata:s:a:0 language=eng -metadata:s:a:1 language=deu -metadata:s:a:2 language=fra "
                   "-metadata:s:s:0 language=eng -metadata:s:s:1 language=deu") +
             QStringList{"-attach", font} + Words("-metadata:s:t mimetype=application/x-truetype-font") +
             kH264},
        // the picture track first, so that the text one after it moves up when it is left out
        {"bitmap + text subtitles", "subpictures+text.mkv",
         kPicture + kTone + QStringList{"-i", pictures, "-i", en} +
             Words("-t 2 -map 0:v -map 1:a -map 2:s -map 3:s -c:a aac -c:s copy "
                   "-metadata:s:a:0 language=deu -metadata:s:s:1 language=eng") +
             kH264},
        {"one frame", "oneframe.mp4", kPicture + QStringList{"-frames:v", "1"} + kH264},
        // key frames two seconds apart; the clip starts between them
        {"long GOP, clipped", "longgop.mp4",
         kPicture + kTone + QStringList{"-t", "4", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0"} +
             kH264,
         1.3, 2},
        {"120 fps", "hfr.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=120"} + kTone + QStringList{"-t", "1"} +
             kH264},
        {"awkward name", QString::fromUtf8("-a \"quoted\" 'name' ünïcødé.mp4"),
         kPicture + kTone + QStringList{"-t", "1"} + kH264},
        // HDR10 as a camera or a streaming master gives it: mastering display and light levels in
        // the pictures
        {"PQ 10-bit HDR", "pq.mkv",
         kPicture + kTone + QStringList{"-t", "1"} + Hdr("smpte2084") +
             Words("-x265-params log-level=error:master-display=G(13250,34500)B(7500,3000)R(34000,16000)"
                   "WP(15635,16450)L(10000000,50):max-cll=1000,400")},
        // a phone's HLG clip: held sideways, sound in AAC
        {"HLG phone clip", "hlgphone.mov",
         kPicture + kTone + QStringList{"-t", "1"} + Hdr("arib-std-b67") +
             Words("-x265-params log-level=error -metadata:s:v rotate=90")},
        // pixels wider than high, as on a DVD: 120x90 shown as 160x90
        {"anamorphic", "anamorphic.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc=size=120x90:rate=25"} + kTone +
             QStringList{"-t", "1", "-vf", "setsar=4/3"} + kH264},
        {"WebVTT + ASS subtitles", "textsubs.mkv",
         kPicture + kTone + QStringList{"-i", vtt, "-i", ass} +
             Words("-t 2 -map 0:v -map 1:a -map 2:s -map 3:s -c:a aac -c:s:0 webvtt -c:s:1 ass "
                   "-metadata:s:s:0 language=eng -metadata:s:s:1 language=fra") +
             kH264},
        // side speakers, as AC-3 and most films have them
        {"5.1(side) sound", "surroundside.mkv",
         kPicture + kTone + Words("-t 1 -af aformat=channel_layouts=5.1(side) -c:a ac3") + kH264},
        {"7.1 sound", "surround71.mkv",
         kPicture + kTone + Words("-t 1 -af aformat=channel_layouts=7.1 -c:a flac") + kH264},
        // a second sound track in a codec this build has no decoder for
        {"undecodable extra sound", "unknownsound.mp4",
         kPicture + kTone +
             Words("-f lavfi -i sine=frequency=550 -t 1 -map 0:v -map 1:a -map 2:a -c:a:0 aac "
                   "-c:a:1 ac3") +
             kH264,
         0, 0, [](const QString& path) { return Patch(path, "ac-3", "zq9x"); }},
        // the first piece of a file sent in pieces: the tracks described, no frame yet
        {"headers only", "initsegment.mp4",
         kPicture + kTone +
             QStringList{"-t", "1", "-movflags", "frag_keyframe+empty_moov+default_base_moof"} + kH264,
         0, 0, HeadersOnly, true},
    };

    QList<CorpusFile> corpus;
    for (const Recipe& r : recipes) {
        CorpusFile f;
        f.name = r.name;
        f.path = d.filePath(r.file);
        if (!Encode(r.args + QStringList{f.path}))
            return {};
        if (r.mend && !r.mend(f.path)) {
            qWarning("mending corpus file %s failed", qPrintable(f.path));
            return {};
        }
        f.noFrames = r.noFrames;
        f.facts = ProbeFacts(f.path);
        f.hasVideo = f.facts.count("video") > 0;
        f.hasAudio = f.facts.count("audio") > 0;
        f.seconds = f.facts.seconds;
        f.clipStart = r.clipStart;
        f.clipLength = r.clipLength;
        corpus << f;
    }

    // Not a video at all, though its name says so.
    CorpusFile broken;
    broken.name = "unreadable";
    broken.path = d.filePath("broken.mp4");
    QByteArray junk;
    for (int i = 0; i < 3000; ++i)
        junk += char((i * 7919) % 251);
    if (!WriteBytes(broken.path, junk))
        return {};
    broken.readable = false;
    corpus << broken;
    return corpus;
}

MediaFacts ProbeFacts(const QString& path) {
    MediaFacts facts;
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(RW_FFPROBE),
                {"-v", "error", "-show_entries",
                 "format=duration:stream=codec_type,codec_name,width,height,sample_aspect_ratio,pix_fmt,"
                 "color_transfer,color_primaries,channels:stream_tags="
                 "language:stream_side_data=rotation",
                 "-of", "json", path});
    if (!probe.waitForFinished(120000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return facts;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    facts.probed = true;
    bool ok = false;
    const double seconds = root.value("format").toObject().value("duration").toString().toDouble(&ok);
    facts.seconds = ok ? seconds : -1;
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        facts.types << type;
        facts.codecs << stream.value("codec_name").toString();
        facts.languages << stream.value("tags").toObject().value("language").toString();
        if (type == "audio" && facts.channels == 0)
            facts.channels = stream.value("channels").toInt();
        if (type != "video" || facts.width > 0)
            continue;
        facts.width = stream.value("width").toInt();
        facts.height = stream.value("height").toInt();
        facts.pixelFormat = stream.value("pix_fmt").toString();
        facts.transfer = stream.value("color_transfer").toString();
        facts.primaries = stream.value("color_primaries").toString();
        for (const QJsonValue& side : stream.value("side_data_list").toArray()) {
            if (side.toObject().contains("rotation"))
                facts.rotation = side.toObject().value("rotation").toInt();
        }
        if (facts.width <= 0 || facts.height <= 0)
            continue;
        double sar = 1;
        const QStringList ratio = stream.value("sample_aspect_ratio").toString().split(':');
        if (ratio.size() == 2 && ratio[0].toInt() > 0 && ratio[1].toInt() > 0)
            sar = ratio[0].toDouble() / ratio[1].toDouble();
        facts.displayAspect = facts.width * sar / facts.height;
        if (qAbs(facts.rotation) % 180 == 90)
            facts.displayAspect = 1 / facts.displayAspect;
    }
    return facts;
}

QString MediaFacts::codecsOf(const QString& type) const {
    QStringList of;
    for (int i = 0; i < types.size(); ++i) {
        if (types[i] == type)
            of << codecs[i];
    }
    return of.join(' ');
}

QString MediaFacts::languagesOf(const QString& type) const {
    QStringList of;
    for (int i = 0; i < types.size(); ++i) {
        if (types[i] == type)
            of << languages[i];
    }
    return of.join(' ');
}
