#include "app/autotasks.h"

#include "app/batchrun.h"
#include "app/encoderprocess.h"

#include <QStringList>

#include <cmath>

namespace {

QString LastValue(const QStringList& args, const QStringList& names) {
    for (qsizetype i = args.size() - 2; i >= 0; --i) {
        if (names.contains(args[i]))
            return args[i + 1];
    }
    return {};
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

} // namespace

double CoresOneTaskUses(const QString& switches) {
    const QStringList args = EncoderProcess::splitSwitches(switches);
    bool ok = false;
    const int threads = LastValue(args, {"-threads"}).toInt(&ok);
    if (ok && threads > 0)
        return threads;
    const QString video = LastValue(args, {"-c:v", "-vcodec", "-codec:v"});
    if (!video.isEmpty() && !args.contains(QLatin1String("-vn")))
        return EncoderCores(video, args);
    return 1; // the sound encoders work on one thread
}

int AutoSimultaneousTasks(int cores, const QString& switches) {
    const int tasks = int(std::ceil(qMax(cores, 1) / CoresOneTaskUses(switches) - 1e-9));
    return qBound(1, tasks, BatchRun::kMaxSimultaneousTasks);
}
