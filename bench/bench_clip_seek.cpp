// A 10-second clip from the end of a 10-minute source against the same clip from its start, each
// converted through BatchRun with the shipped MP4 profile's video and audio switches. With the clip
// start placed before the input the encoder seeks instead of decoding everything before the start,
// so a clip costs the same wherever it lies. Prints each round's wall times and their ratio (end /
// start) and the median (goal: <= 1.2).
//
//   bench_clip_seek [rounds]     (default 5)

#include "core/run/batchrun.h"
#include "core/text/tasktext.h"
#include "benchsupport.h"
#include "support/clips.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double kSourceSeconds = 600;
constexpr double kClipSeconds = 10;

// The wall time of one clip of the source from start on.
qint64 ConvertClip(const QString& source, const QString& outDir, double start) {
    BatchSettings settings;
    settings.encoderPath = QStringLiteral(RW_FFMPEG);
    settings.proberPath = QStringLiteral(RW_PROBER);
    settings.outputDir = outDir;
    settings.switches = QStringLiteral(" -c:v libx264 -c:a aac -b:a 128k"); // "MP4 - H.264 AAC"
    settings.profileExt = QStringLiteral(".mp4");
    settings.renameChosen = [] { return false; };
    BatchTask task;
    task.rec.InputFile = source;
    task.rec.NewFileName = QStringLiteral("clip");
    task.rec.LengthSec = kSourceSeconds;
    task.rec.StartSec = 0;
    task.rec.ClipStartSec = start;
    task.rec.ClipStartText = SecondsToTime(start);
    task.rec.ClipLengthSec = kClipSeconds;

    BatchRun run;
    bool complete = false;
    QObject::connect(&run, &BatchRun::taskFinished, &run,
                     [&](int, TaskStatus status, const QString&, const QString&) {
                         complete = status == TaskStatus::Complete;
                     });
    QElapsedTimer clock;
    clock.start();
    run.start(settings, {task});
    while (run.isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return complete ? clock.elapsed() : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString source = dir.filePath("long.mp4");
    std::printf("Making a %.0f-second 640x360 source...\n", kSourceSeconds);
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(QStringLiteral(RW_FFMPEG),
               {"-v", "error", "-f", "lavfi", "-i",
                QStringLiteral("testsrc2=s=640x360:r=25:d=%1").arg(kSourceSeconds), "-f", "lavfi", "-i",
                QStringLiteral("sine=d=%1").arg(kSourceSeconds), "-c:v", "libx264", "-preset", "ultrafast",
                "-c:a", "aac", source});
    if (!make.waitForFinished(-1) || make.exitCode() != 0) {
        std::fprintf(stderr, "the source could not be made\n");
        return 1;
    }
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        // Alternate the order, so that a warm cache or a busy neighbour does not favour one side.
        const bool endFirst = round % 2 == 0;
        qint64 atStart = -1, atEnd = -1;
        for (int i = 0; i < 2; ++i) {
            const bool end = (i == 0) == endFirst;
            QTemporaryDir out;
            (end ? atEnd : atStart) =
                ConvertClip(source, out.path(), end ? kSourceSeconds - kClipSeconds : 0);
        }
        if (atStart <= 0 || atEnd <= 0) {
            std::fprintf(stderr, "round %d: a clip failed\n", round);
            return 1;
        }
        ratios.push_back(double(atEnd) / double(atStart));
        std::printf("round %d: clip at the start %lld ms, at the end %lld ms, ratio %.3f\n", round,
                    static_cast<long long>(atStart), static_cast<long long>(atEnd), ratios.back());
    }
    std::printf("median ratio (end / start): %.3f (goal <= 1.2)\n", Median(ratios));
    return 0;
}
