#include "core/run/autotasks.h"

#include "core/arguments/taskswitches.h"
#include "core/encoder/encoderprocess.h"
#include "core/run/batchrun.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

QString LastValue(const QStringList& args, const QStringList& names) {
    const qsizetype at = LastOptionAt(args, names);
    return at < 0 ? QString() : args[at];
}

// Cores one encoder keeps busy on a picture of about 720 lines, as measured on the shipped profiles
// (decoding the source and the filters add a little on their own threads). The encoders that split
// each frame into slices or rows scale far beyond a desktop's cores; those that do not stay on one.
double EncoderCores(const QString& codec, const QStringList& args) {
    if (codec == u"libx264" || codec == u"libx265" || codec == u"libsvtav1")
        return 16;
    if (codec == u"libvpx-vp9") // rows in parallel only when asked; tiles alone give a few
        return LastValue(args, {"-row-mt"}) == u"1" ? 4 : 2;
    if (codec == u"libaom-av1" || codec == u"librav1e" || codec == u"libvpx")
        return 4;
    // slice threads: the encoder's part scales, but decoding and the rest of one task do not keep
    // pace with it
    if (codec == u"mpeg4" || codec == u"mpeg2video" || codec == u"mpeg1video" || codec == u"mjpeg" ||
        codec == u"libxvid")
        return 1.5;
    // one thread: gif (and its palette filters), libtheora, wmv1/wmv2, flv, h263
    return 1.2;
}

// The frame area a profile scales every picture to ("scale=320x240", "scale=640:360", "-s 320x240"),
// 0 when it keeps the source's size or says none.
qint64 FixedFrameArea(const QStringList& args) {
    static const QRegularExpression scale(QStringLiteral("(?:^|[,;\\]])scale=(\\d+)[x:](\\d+)(?:[:,;]|$)"));
    static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)$"));
    QRegularExpressionMatch m = scale.match(LastValue(args, {"-vf", "-filter:v"}));
    if (!m.hasMatch())
        m = size.match(LastValue(args, {"-s"}));
    return m.hasMatch() ? m.captured(1).toLongLong() * m.captured(2).toLongLong() : 0;
}

// A picture no larger than 640x480 costs the encoder less than decoding and scaling the source
// costs the rest of the task, and those do not spread over many cores (two 640x360 H.264 tasks at
// once took 0.71 of the time of one after the other on an idle 2-core machine).
constexpr qint64 kSmallFrame = 640 * 480;
constexpr double kSmallFrameCores = 1.5;

} // namespace

double CoresOneTaskUses(const QString& switches) {
    const QStringList args = EncoderProcess::splitSwitches(switches);
    bool ok = false;
    const int threads = LastValue(args, {"-threads"}).toInt(&ok);
    if (ok && threads > 0)
        return threads;
    const QString video = LastValue(args, {"-c:v", "-vcodec", "-codec:v"});
    if (!video.isEmpty() && !args.contains(QLatin1String("-vn"))) {
        const qint64 area = FixedFrameArea(args);
        const double encoder = EncoderCores(video, args);
        return area > 0 && area <= kSmallFrame ? qMin(encoder, kSmallFrameCores) : encoder;
    }
    return 1; // the sound encoders work on one thread
}

int AutoSimultaneousTasks(int cores, const QString& switches) {
    cores = qMax(cores, 1);
    const int tasks = int(std::ceil(cores / CoresOneTaskUses(switches) - 1e-9));
    // Even an encoder that fills the machine leaves cores idle while its task opens the source,
    // starts and flushes the encoder, writes the trailer and has its output checked; a second task
    // fills those gaps. On an idle 2-core machine, with one task keeping 91-96 % of it busy, two
    // tasks finished batches of 4 s 720p clips 4-13 % sooner (H.264, H.265, AV1) and of 10 s
    // clips 2 % sooner, and never later.
    const int atLeast = cores >= 2 ? 2 : 1;
    return qBound(1, qMax(tasks, atLeast), BatchRun::kMaxSimultaneousTasks);
}
