// How busy each shipped video profile keeps the machine's cores, and whether the automatic number of
// simultaneous tasks is as good as the best fixed one. Per profile, with its shown defaults, through
// BatchRun:
// - one task of a 720p clip: processor time of the encoder / (wall time x cores) (goal >= 0.85, or
//   the batch makes up for it), and the wall time;
// - a batch of clips with 1 .. cores simultaneous tasks and with AutoSimultaneousTasks: the batch
//   wall time of the automatic number against the best fixed one (goal <= 1.05).
// Rounds alternate the order of the runs; the medians are printed at the end. The machine is shared,
// so compare the ratios of one run, not times across runs.
//
//   bench_profile_cores [rounds] [clip seconds] [batch clips] [profile name part]
//                       (defaults 3, 10, 4, every profile with a picture)

#include "core/run/autotasks.h"
#include "core/run/batchrun.h"
#include "benchsupport.h"
#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

struct Profile {
    QString name;
    QString switches;
    QString ext;
};

QVector<Profile> VideoProfiles(const QString& part) {
    QVector<Profile> out;
    const QString dir = QStringLiteral(RW_PROFILES_DIR);
    for (const QString& file : ListFilesByExt(dir, QStringLiteral(".cvp"))) {
        ValueListModel video, audio, advanced;
        Profile p;
        p.name = QFileInfo(file).completeBaseName();
        const QString path = QDir(dir).filePath(file);
        if (!p.name.contains(part, Qt::CaseInsensitive) ||
            !LoadProfile(path, {&video, &audio, &advanced}, &p.ext))
            continue;
        if (video.findKey(QStringLiteral("Video Codec")) < 0)
            continue;
        p.switches = BuildSwitches(path, {&video, &audio, &advanced});
        out << p;
    }
    return out;
}

double ChildSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double wall = 0; // seconds
    double cpu = 0;  // processor seconds of the encoders
    bool ok = false;
};

Run Convert(const Profile& p, const QVector<BatchTask>& tasks, const QString& outDir, int simultaneous) {
    BatchSettings settings;
    settings.encoderPath = QStringLiteral(RW_FFMPEG);
    settings.proberPath = QStringLiteral(RW_PROBER); // every output is read back before it counts
    settings.outputDir = outDir;
    settings.switches = p.switches;
    settings.profileExt = p.ext;
    settings.renameChosen = [] { return false; };
    settings.simultaneousTasks = simultaneous;

    Run result;
    BatchRun run;
    QElapsedTimer clock;
    const double before = ChildSeconds();
    QObject::connect(&run, &BatchRun::finished, qApp, [&](BatchRun::End end, int failed, int) {
        result.wall = clock.elapsed() / 1000.0;
        result.ok = end == BatchRun::End::Completed && failed == 0;
        QCoreApplication::quit();
    });
    clock.start();
    run.start(settings, tasks);
    QCoreApplication::exec();
    result.cpu = ChildSeconds() - before;
    return result;
}

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const double seconds = argc > 2 ? std::max(1.0, atof(argv[2])) : 10;
    const int clips = argc > 3 ? std::max(1, atoi(argv[3])) : 4;
    const QString part = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const int cores = std::max(1, QThread::idealThreadCount());

    QTemporaryDir dir;
    const QString srcDir = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(srcDir);
    // A clip with detail and motion in every frame (a moving pattern under film grain), so that no
    // encoder idles on a still or flat picture. The batch converts copies of it.
    const QString first = QDir(srcDir).filePath(QStringLiteral("clip0.mp4"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral(RW_FFMPEG), {"-v",
                                             "error",
                                             "-y",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc2=size=1280x720:rate=30",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=440:sample_rate=48000",
                                             "-t",
                                             QString::number(seconds),
                                             "-vf",
                                             "noise=alls=12:allf=t",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "veryfast",
                                             "-crf",
                                             "18",
                                             "-pix_fmt",
                                             "yuv420p",
                                             "-c:a",
                                             "aac",
                                             first});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    for (int i = 1; i < clips; ++i)
        QFile::copy(first, QDir(srcDir).filePath(QStringLiteral("clip%1.mp4").arg(i)));
    const QVector<BatchTask> all = ClipTasks(srcDir, clips, seconds);
    const QVector<BatchTask> one = all.mid(0, 1);

    std::printf("%d cores, %d rounds, %g s clips at 1280x720, batches of %d; load average %.1f\n", cores,
                rounds, seconds, clips, LoadAverage());
    std::printf("%-24s %6s %7s %9s %s\n", "Profile", "busy", "1 task", "auto N",
                "batch wall: N=1..cores, auto/best");
    for (const Profile& p : VideoProfiles(part)) {
        const int autoN = AutoSimultaneousTasks(cores, p.switches);
        std::vector<double> busy, oneWall, ratio;
        QMap<int, std::vector<double>> walls;
        bool ok = true;
        for (int round = 1; round <= rounds; ++round) {
            QVector<int> order;
            for (int n = 1; n <= std::max(cores, autoN); ++n)
                order << n;
            if (round % 2 == 0)
                std::reverse(order.begin(), order.end());
            const QString outDir = dir.filePath(QStringLiteral("out-%1").arg(round));
            QDir().mkpath(outDir);
            const Run single = Convert(p, one, outDir, 1);
            ok = ok && single.ok;
            busy.push_back(single.cpu / (single.wall * cores));
            oneWall.push_back(single.wall);
            QMap<int, double> wall;
            for (int n : order) {
                const Run batch = Convert(p, all, outDir, n);
                ok = ok && batch.ok;
                wall[n] = batch.wall;
                walls[n].push_back(batch.wall);
            }
            double best = wall.first();
            for (double w : wall)
                best = std::min(best, w);
            ratio.push_back(wall.value(autoN) / best);
        }
        QString batchText;
        for (auto it = walls.cbegin(); it != walls.cend(); ++it)
            batchText += QStringLiteral("%1 s ").arg(Median(it.value()), 0, 'f', 1);
        std::printf("%-24s %5.0f%% %6.1fs %9d %s-> %.3f%s\n", qPrintable(p.name.left(24)), Median(busy) * 100,
                    Median(oneWall), autoN, qPrintable(batchText), Median(ratio),
                    ok ? "" : "  (a task FAILED)");
        std::fflush(stdout);
    }
    std::printf("load average at the end %.1f\n", LoadAverage());
    return 0;
}
