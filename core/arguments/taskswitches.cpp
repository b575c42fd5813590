#include "core/arguments/taskswitches.h"

#include "core/arguments/autocrop.h"
#include "core/encoder/encoderprocess.h"
#include "core/probing/streamfacts.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// The layouts Opus's surround mapping takes, largest first (the encoder's names: "5.1" has its
// surround speakers at the back).
const QString kOpusLayouts = QStringLiteral("aformat=channel_layouts=7.1|6.1|5.1|5.0|quad|3.0|stereo|mono");
// SVT-AV1 refuses a picture narrower or lower than 64 pixels: such a one gets a black border.
const QString kSvtSmallest = QStringLiteral("pad=max(iw\\,64):max(ih\\,64):(ow-iw)/2:(oh-ih)/2");
// Each pixel as wide as it is high; the height stays, so interlaced lines keep their places.
const QString kSquarePixels = QStringLiteral("scale=iw*sar:ih,setsar=1");

// Encoders that keep the source's depth when the profile names no pixel format.
bool KeepsDepth(const QString& codec) {
    static const QStringList deep{"libx264",    "libx265",  "libvpx-vp9", "libsvtav1",
                                  "libaom-av1", "librav1e", "ffv1",       "prores_ks"};
    return deep.contains(codec);
}

// The profile's arguments with the edits a task makes; written back as a switch text only when
// something changed, so a profile that needs nothing keeps its text as it is.
class Args {
public:
    explicit Args(const QString& switches) : args_(EncoderProcess::splitSwitches(switches)) {}

    qsizetype last(const QStringList& names) const { return LastOptionAt(args_, names); }
    QString value(const QStringList& names) const {
        const qsizetype at = last(names);
        return at < 0 ? QString() : args_[at];
    }
    bool has(const QString& name) const { return args_.contains(name); }

    void add(const QStringList& more) {
        args_ += more;
        changed_ = true;
    }
    // Puts filters before (front) or after the chain of the last of the options, or adds the option.
    void joinFilter(const QStringList& names, const QString& filters, bool front) {
        const qsizetype at = last(names);
        if (at < 0)
            args_ << names.first() << filters;
        else
            args_[at] = front ? filters + u',' + args_[at] : args_[at] + u',' + filters;
        changed_ = true;
    }
    void removeOption(const QString& name) {
        for (qsizetype i = 0; i + 1 < args_.size();) {
            if (args_[i] == name) {
                args_.remove(i, 2);
                changed_ = true;
            } else {
                ++i;
            }
        }
    }
    // Adds ":"-joined items to the value of an option that takes such a list.
    void joinList(const QString& name, const QString& items) {
        const qsizetype at = last({name});
        if (at < 0)
            args_ << name << items;
        else
            args_[at] += u':' + items;
        changed_ = true;
    }

    QString text(const QString& original) const {
        return changed_ ? EncoderProcess::switchText(args_) : original;
    }

private:
    QStringList args_;
    bool changed_ = false;
};

const QStringList kVideoCodec{"-c:v", "-vcodec", "-codec:v"};
const QStringList kAudioCodec{"-c:a", "-acodec", "-codec:a"};
const QStringList kVideoFilter{"-vf", "-filter:v"};
const QStringList kAudioFilter{"-af", "-filter:a"};

// The picture the encoder converts: the first moving one it can decode.
const StreamFact* Picture(const QVector<StreamFact>& facts) {
    for (const StreamFact& f : facts) {
        if (f.type == u'v' && f.kind == u'-')
            return &f;
    }
    return nullptr;
}

// "G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min)" of the prober's ten numbers.
QString MasterDisplay(const QString& numbers) {
    const QStringList n = numbers.split(u'/');
    if (n.size() != 10)
        return {};
    return QStringLiteral("G(%1,%2)B(%3,%4)R(%5,%6)WP(%7,%8)L(%9,%10)")
        .arg(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8])
        .arg(n[9]);
}

bool IsExt(const QString& profileExt, const QStringList& exts) {
    return exts.contains(profileExt.toLower());
}

void FitPicture(Args& args, const QString& profileExt, const QVector<StreamFact>& facts) {
    const QString codec = args.value(kVideoCodec);
    if (codec.isEmpty() || args.has(QStringLiteral("-vn")))
        return;
    QStringList front, tags;
    const StreamFact* picture = Picture(facts);
    if (picture && picture->isHdr()) {
        const QString format = args.value({"-pix_fmt"});
        const int bits = !format.isEmpty() ? PixelFormatBits(format) : KeepsDepth(codec) ? picture->bits : 8;
        if (bits >= 10) {
            // The tags travel with the picture; x265 needs the levels said, the frames' are not read.
            QStringList levels;
            if (const QString md = MasterDisplay(picture->mastering); !md.isEmpty())
                levels << "master-display=" + md;
            if (!picture->light.isEmpty())
                levels << "max-cll=" + QString(picture->light).replace(u'/', u',');
            if (codec == u"libx265" && !levels.isEmpty())
                args.joinList(QStringLiteral("-x265-params"), levels.join(u':'));
        } else {
            front << ToneMapFilter(picture->transfer, picture->primaries, picture->matrix);
            tags = {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"};
        }
    }
    if (profileExt.compare(QLatin1String(".gif"), Qt::CaseInsensitive) == 0)
        front << kSquarePixels;
    if (!front.isEmpty())
        args.joinFilter(kVideoFilter, front.join(u','), true);
    if (codec == u"libsvtav1")
        args.joinFilter(kVideoFilter, kSvtSmallest, false);
    if (!tags.isEmpty())
        args.add(tags);
}

// A phone films at the rate the light allows; these containers store each frame's own time, so the
// frames go out as they came instead of being doubled up to a constant rate. A rate the profile sets
// is kept.
QString FrameTiming(const Args& args, const QString& profileExt, const QVector<StreamFact>& facts) {
    if (args.value(kVideoCodec).isEmpty() || args.has(QStringLiteral("-vn")) || !Picture(facts) ||
        !IsExt(profileExt, {".mp4", ".mkv", ".mov", ".webm"}) || args.last({"-r"}) >= 0 ||
        args.last({"-fps_mode", "-vsync"}) >= 0)
        return {};
    return QStringLiteral(" -fps_mode vfr");
}

// "128k" as 128000, "1.5M" as 1500000; 0 when the text is no bit rate.
qint64 BitRate(const QString& text) {
    static const QRegularExpression rate(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)([kKM]?)$"));
    const QRegularExpressionMatch m = rate.match(text);
    if (!m.hasMatch())
        return 0;
    const double unit = m.captured(2) == u"M" ? 1e6 : m.captured(2).isEmpty() ? 1 : 1e3;
    return qint64(m.captured(1).toDouble() * unit);
}

// The bit rate for sound of this many channels, given the profile's figure for two. The smallest
// rates keep 5.1 from sounding worse than stereo at the same choice.
qint64 SurroundRate(const QString& codec, qint64 stereoRate, int channels) {
    qint64 rate = stereoRate * channels / 2;
    if (codec == u"aac")
        rate = std::max(rate, qint64(320000) * channels / 6);
    else if (codec == u"libopus")
        rate = std::max(rate, qint64(256000) * channels / 6);
    return rate / 1000 * 1000;
}

// The channels the encoder makes of a source track of this many: Opus's layouts reach eight.
int OutputChannels(const QString& codec, int channels) {
    return codec == u"libopus" ? std::min(channels, 8) : channels;
}

void FitSound(Args& args, const QString& switches, const QVector<StreamFact>& facts) {
    const QString codec = args.value(kAudioCodec);
    if (codec.isEmpty() || args.has(QStringLiteral("-an")))
        return;
    const QString channels = args.value({"-ac"});
    const bool downMixed = channels == u"1" || channels == u"2";
    if (codec == u"libopus" && !downMixed)
        args.joinFilter(kAudioFilter, kOpusLayouts, false);

    // A bit rate chosen in the profile is one for stereo; surround sound gets one by its channels.
    static const QStringList kSurroundCodecs{"aac", "libopus", "libvorbis"};
    const qint64 stereoRate = BitRate(args.value({"-b:a", "-ab"}));
    if (downMixed || stereoRate <= 0 || !kSurroundCodecs.contains(codec))
        return;
    const int forced = channels.toInt();
    QVector<int> tracks; // the channels of each sound the encoder decodes, in the file's order
    for (const StreamFact& f : facts) {
        if (f.type == u'a' && f.kind != u'u')
            tracks << (forced > 2 ? forced : OutputChannels(codec, f.channels));
    }
    const QStringList profileArgs = EncoderProcess::splitSwitches(switches);
    bool mapsAll = false;
    for (qsizetype i = 0; i + 1 < profileArgs.size(); ++i)
        mapsAll = mapsAll || (profileArgs[i] == u"-map" && profileArgs[i + 1] == u"0:a?");
    if (mapsAll) {
        // every track goes out, each at the rate of its own channels
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (tracks[i] > 2)
                args.add({QStringLiteral("-b:a:%1").arg(i),
                          QString::number(SurroundRate(codec, stereoRate, tracks[i]))});
        }
    } else if (!tracks.isEmpty()) {
        // the encoder picks one track, most often the one of most channels
        const int most = *std::max_element(tracks.begin(), tracks.end());
        if (most > 2)
            args.add({QStringLiteral("-b:a"), QString::number(SurroundRate(codec, stereoRate, most))});
    }
}

} // namespace

qsizetype LastOptionAt(const QStringList& args, const QStringList& names) {
    for (qsizetype i = args.size() - 2; i >= 0; --i) {
        if (names.contains(args[i]))
            return i + 1;
    }
    return -1;
}

QString ToneMapFilter(const QString& transfer, const QString& primaries, const QString& matrix) {
    // Light made linear (100 cd/m2 as 1.0), the colours moved into BT.709's gamut, the highlights
    // rolled off (hable keeps the mid-tones), then BT.709's curve and 8-bit 4:2:0.
    // Names the filter may not know are taken for what an HDR source nearly always is.
    const auto known = [](const QString& name, const QStringList& names) {
        return names.contains(name) ? name : names.first();
    };
    return QStringLiteral("zscale=tin=%1:pin=%2:min=%3:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                          "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p")
        .arg(known(transfer, {"smpte2084", "arib-std-b67"}),
             known(primaries, {"bt2020", "bt709", "smpte432", "smpte431"}),
             known(matrix, {"bt2020nc", "bt709", "bt470bg", "smpte170m"}));
}

int PixelFormatBits(const QString& pixelFormat) {
    // planar "yuv420p10le", grey "gray12le", semi-planar "p010le"; "nv12" names no depth
    static const QRegularExpression depth(QStringLiteral("(?:p|gray|^p0)(9|10|12|14|16)(?:le|be)?$"));
    const QRegularExpressionMatch m = depth.match(pixelFormat);
    return m.hasMatch() ? m.captured(1).toInt() : 8;
}

QString TaskSwitches(const QString& switches, const QString& profileExt, const QString& facts,
                     bool inputDecoders, const QString& cropChoice, const QString& cropFound) {
    Args args(switches);
    const QString rate = args.value({"-b:v"});
    if (!rate.isEmpty() && rate != u"0")
        args.removeOption(QStringLiteral("-crf"));
    const QVector<StreamFact> streams = ParseStreamFacts(facts);
    FitPicture(args, profileExt, streams);
    FitSound(args, switches, streams);
    // The crop goes ahead of every other filter, so that its rectangle is one of the source's picture.
    return WithCrop(args.text(switches) + StreamSwitches(switches, profileExt, facts, inputDecoders) +
                        FrameTiming(args, profileExt, streams),
                    cropChoice, cropFound);
}
