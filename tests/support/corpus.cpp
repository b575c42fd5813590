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

// Gives a WebVTT track of MKV the codec name other muxers write ("S_TEXT/WEBVTT"; the encoder writes
// the older "D_WEBVTT/SUBTITLES"), the string's element keeping its size with NULs, and their layout
// of its blocks: the encoder puts the cue's identifier and settings lines (both empty) before the
// text ("\n\nHello"), they the text alone ("Hello"). The two bytes that frees become an empty Void
// element after the block or, with nulEnded, NULs that end the text as some muxers end it.
bool NewerWebVtt(const QString& path, const QList<QByteArray>& cues, bool nulEnded) {
    if (!Patch(path, "D_WEBVTT/SUBTITLES", QByteArray("S_TEXT/WEBVTT").leftJustified(18, '\0')))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (const QByteArray& cue : cues) {
        // a Block element (ID 0xa1, a one-byte size) of track number, time and flags (4 bytes), then
        // the cue
        const qsizetype at = bytes.indexOf("\n\n" + cue);
        if (at < 6 || quint8(bytes[at - 6]) != 0xa1 || quint8(bytes[at - 5]) != 0x80 + 6 + cue.size())
            return false;
        if (!nulEnded)
            bytes[at - 5] = char(0x80 + 4 + cue.size());
        bytes.replace(at, 2 + cue.size(), cue + (nulEnded ? QByteArray(2, '\0') : QByteArray("\xec\x80")));
    }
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

// Sets the duration of the first track's media header to "unknown" (all ones), as some packagers
// of fragmented files leave it; the encoder's reader takes it for a length of 2^32 ticks.
bool UnknownTrackDuration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype mdhd = bytes.indexOf("mdhd");
    // version 0: version and flags, creation and modification times, time scale, then the duration
    if (mdhd < 0 || bytes.size() < mdhd + 24 || bytes[mdhd + 4] != 0)
        return false;
    bytes.replace(mdhd + 20, 4, QByteArray(4, '\xff'));
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// The CRC of an MPEG section (polynomial 0x04C11DB7, most significant bit first).
QByteArray SectionCrc(const QByteArray& section) {
    quint32 crc = 0xffffffff;
    for (const char byte : section) {
        crc ^= quint32(quint8(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04c11db7 : crc << 1;
    }
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(crc >> (24 - 8 * i));
    return out;
}

// Adds an SCTE-35 cue track (PID 0x102) to a transport stream the encoder made (its program map on
// PID 0x1000, the picture on 0x100 and carrying the clock), with one splice_null cue sent right after
// the first picture packet. A reader times a cue by the program clock, which runs behind the
// pictures' times, so the file seems to begin that much before its picture.
bool AddSpliceCue(const QString& path) {
    constexpr int kPacket = 188;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || bytes.size() % kPacket != 0)
        return false;
    const auto pidOf = [](const QByteArray& packet) { return ((quint8(packet[1]) & 0x1f) << 8) | quint8(packet[2]); };
    const auto stuffed = [](QByteArray packet) { return packet + QByteArray(kPacket - packet.size(), '\xff'); };

    // splice_info_section: protocol 0, not encrypted, no PTS adjustment, tier 0xfff, a splice_null
    // command of length 0, no descriptors
    QByteArray cue = QByteArray::fromHex("fc30000000000000000000fff0000000");
    const int cueLength = int(cue.size()) - 3 + 4;
    cue[1] = char(0x30 | (cueLength >> 8));
    cue[2] = char(cueLength & 0xff);
    cue += SectionCrc(cue);
    const QByteArray cuePacket = stuffed(QByteArray::fromHex("4741021000") + cue);

    QByteArray out;
    bool mapped = false, cued = false;
    for (qsizetype at = 0; at < bytes.size(); at += kPacket) {
        QByteArray packet = bytes.mid(at, kPacket);
        const int pid = pidOf(packet);
        const bool unitStart = quint8(packet[1]) & 0x40;
        if (pid == 0x1000 && unitStart && !(quint8(packet[3]) & 0x20)) {
            const int start = 5 + quint8(packet[4]);
            const int length = ((quint8(packet[start + 1]) & 0x0f) << 8) | quint8(packet[start + 2]);
            const QByteArray section = packet.mid(start, 3 + length);
            if (section.size() != 3 + length || length < 13)
                return false;
            const int infoLength = ((quint8(section[10]) & 0x0f) << 8) | quint8(section[11]);
            // the program registered as carrying cues ("CUEI"), and the cue track after the others
            const QByteArray info = section.mid(12, infoLength) + QByteArray::fromHex("0504") + "CUEI";
            const QByteArray tracks = section.mid(12 + infoLength, length - 9 - 4 - infoLength) +
                                      QByteArray::fromHex("86e102f000");
            QByteArray pmt = section.left(12);
            pmt[10] = char(0xf0 | (info.size() >> 8));
            pmt[11] = char(info.size() & 0xff);
            pmt += info + tracks;
            const int newLength = int(pmt.size()) - 3 + 4;
            pmt[1] = char((quint8(pmt[1]) & 0xf0) | (newLength >> 8));
            pmt[2] = char(newLength & 0xff);
            pmt += SectionCrc(pmt);
            packet = stuffed(packet.left(start) + pmt);
            if (packet.size() != kPacket)
                return false;
            mapped = true;
        }
        out += packet;
        if (pid == 0x100 && mapped && !cued) {
            out += cuePacket;
            cued = true;
        }
    }
    return cued && file.seek(0) && file.write(out) == out.size();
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
        double mediaSeconds = 0; // what its picture and sound last, when its header claims more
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
        // The header claims more than the media holds. A fragmented file whose track length is
        // left "unknown" (all ones: 39:46:05.6 at 30000 ticks a second) for 1.1 s of media;
        {"fragments, length unknown", "unknownlength.mp4",
         kPicture + kTone +
             Words("-t 1.1 -video_track_timescale 30000 -movflags frag_keyframe+empty_moov -c:a aac") + kH264,
         0, 0, UnknownTrackDuration, false, 1.1},
        // a file cut out of a longer one that kept its timestamps: the first at 10 s;
        {"starts at 10 s", "startsat10.mp4",
         kPicture + kTone + Words("-t 4 -output_ts_offset 10 -c:a aac") + kH264, 0, 0, {}, false, 4},
        // a short broadcast recording whose ad-insertion cue is timed by the program clock, which
        // runs 0.7 s behind the pictures.
        {"SCTE-35 cue", "splicecue.ts", kPicture + kTone + Words("-t 0.12 -c:a aac") + kH264, 0, 0,
         AddSpliceCue, false, 0.12},
        // WebVTT by MKV's newer name and in its layout beside AC-3 sound, as other muxers write
        // it; once with each cue's text ended by NULs
        {"WebVTT + AC-3", "webvttac3.mkv",
         kPicture + kTone + QStringList{"-i", vtt} +
             Words("-t 2 -map 0:v -map 1:a -map 2:s -c:a ac3 -c:s webvtt -metadata:s:s:0 language=eng") + kH264,
         0, 0, [](const QString& path) { return NewerWebVtt(path, {"Hello", "World"}, false); }},
        {"WebVTT + AC-3, NUL-ended cues", "webvttac3nul.mkv",
         kPicture + kTone + QStringList{"-i", vtt} +
             Words("-t 2 -map 0:v -map 1:a -map 2:s -c:a ac3 -c:s webvtt -metadata:s:s:0 language=eng") + kH264,
         0, 0, [](const QString& path) { return NewerWebVtt(path, {"Hello", "World"}, true); }},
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
        f.mediaSeconds = r.mediaSeconds > 0 ? r.mediaSeconds : f.seconds;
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
