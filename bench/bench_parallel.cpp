// Eight clips of 10 s at 640x360 converted through BatchRun with the shipped MP4 profile's switches,
// with two simultaneous tasks against one, in alternating rounds. Prints each round's wall times and
// their ratio (goal: <= 0.85), and, for every two-task round, the remaining time the window would
// show at the first one-second tick with the total at 25 % or more against the time the batch then
// really took (goal: within 20 %).
//
//   bench_parallel [rounds]     (default 3)

#include "core/run/batchrun.h"
#include "core/run/runtiming.h"
#include "benchsupport.h"
#include "support/clips.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kSwitches = QStringLiteral(" -c:v libx264 -c:a aac -b:a 128k"); // "MP4 - H.264 AAC"
constexpr int kClips = 8;
constexpr double kClipSeconds = 10;

struct Round {
    qint64 wallMs = 0;
    qint64 estimateAt25 = -1; // seconds the window would show as remaining
    double trueAt25 = -1;     // seconds the batch really took from that tick on
    int percentAt25 = 0;
};

Round Run(const QVector<BatchTask>& tasks, const QString& outDir, int simultaneous) {
    BatchSettings settings;
    settings.encoderPath = QStringLiteral(RW_FFMPEG);
    settings.proberPath = QStringLiteral(RW_PROBER); // every output is read back before it counts
    settings.outputDir = outDir;
    settings.switches = kSwitches;
    settings.profileExt = QStringLiteral(".mp4");
    settings.renameChosen = [] { return false; };
    settings.simultaneousTasks = simultaneous;

    Round round;
    BatchRun run;
    RunTiming timing;
    QElapsedTimer clock;
    qint64 at25 = -1;
    // The window's clock: one tick a second, reading the total bar.
    QTimer ticks;
    ticks.setInterval(1000);
    QObject::connect(&ticks, &QTimer::timeout, &run, [&] {
        timing.tick(run.totalPercent());
        if (at25 < 0 && run.totalPercent() >= 25) {
            at25 = clock.elapsed();
            round.estimateAt25 = timing.remaining();
            round.percentAt25 = run.totalPercent();
        }
    });
    QObject::connect(&run, &BatchRun::finished, qApp, [&](BatchRun::End end, int failed, int) {
        if (end != BatchRun::End::Completed || failed != 0)
            std::fprintf(stderr, "batch run failed\n");
        round.wallMs = clock.elapsed();
        if (at25 >= 0)
            round.trueAt25 = (round.wallMs - at25) / 1000.0;
        ticks.stop();
        QCoreApplication::quit();
    });
    clock.start();
    ticks.start();
    run.start(settings, tasks);
    QCoreApplication::exec();
    return round;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QTemporaryDir dir;
    const QString srcDir = dir.filePath(QStringLiteral("src"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(srcDir);
    QDir().mkpath(outDir);
    for (int i = 0; i < kClips; ++i) {
        if (MakeClip(srcDir, QStringLiteral("clip%1.mp4").arg(i), kClipSeconds,
                     {QStringLiteral("-s"), QStringLiteral("640x360")})
                .isEmpty()) {
            std::fprintf(stderr, "could not make the clips\n");
            return 1;
        }
    }
    const QVector<BatchTask> tasks = ClipTasks(srcDir, kClips, kClipSeconds);

    std::vector<double> ratios;
    std::vector<double> estimateErrors;
    for (int round = 1; round <= rounds; ++round) {
        // Alternate the order so that neither way always runs on a warmer machine.
        Round one;
        Round two;
        if (round % 2) {
            one = Run(tasks, outDir, 1);
            two = Run(tasks, outDir, 2);
        } else {
            two = Run(tasks, outDir, 2);
            one = Run(tasks, outDir, 1);
        }
        const double ratio = double(two.wallMs) / double(one.wallMs);
        ratios.push_back(ratio);
        std::printf("round %d: one task %lld ms, two tasks %lld ms, ratio %.3f", round, (long long)one.wallMs,
                    (long long)two.wallMs, ratio);
        if (two.trueAt25 > 0) {
            const double error = (double(two.estimateAt25) - two.trueAt25) / two.trueAt25;
            estimateErrors.push_back(error);
            std::printf(
                "; at %d %% of the two-task batch: remaining shown %lld s, true %.1f s, error %+.1f %%",
                two.percentAt25, (long long)two.estimateAt25, two.trueAt25, error * 100);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("median wall-time ratio two/one: %.3f (goal <= 0.85)\n", Median(ratios));
    if (!estimateErrors.empty()) {
        std::vector<double> magnitudes;
        for (double e : estimateErrors)
            magnitudes.push_back(std::abs(e));
        std::printf("median error of the remaining time at 25 %%: %.1f %% (goal within 20 %%)\n",
                    Median(magnitudes) * 100);
    }
    return 0;
}
