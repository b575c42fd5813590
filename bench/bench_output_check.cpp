// What reading every output back costs: short clips (5 and 20 s, 480p and 720p, with moving grain so
// that the encoder has the work and the bitrate of real footage, about 2 Mbit/s at 720p) encoded with
// the switches of the shipped "MP4 - H.264 AAC" profile, each output then checked by the prober as the
// engine asks for it. Both run as the engine runs them (EncoderProcess and a checking ProbeClient,
// at nice 10), one after the other. Prints, per clip and round, the encode time, the check by a
// prober started for it (a run of one task) and by one already running (every later task of a run),
// and their ratios to the encode; then the medians over rounds.
//
//   bench_output_check [rounds]     (default 3)

#include "core/encoder/encoderprocess.h"
#include "core/probing/probeclient.h"
#include "core/tasks/taskcommand.h"
#include "benchsupport.h"
#include "core/profiles/profilechoice.h"
#include "support/clips.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Clip {
    double seconds;
    const char* size;
    QString path;
};

// Runs the encoder on args to its end; milliseconds, or -1 when it failed.
double Encode(const QStringList& args) {
    EncoderProcess process(QStringLiteral(RW_FFMPEG));
    double ms = -1;
    QElapsedTimer clock;
    QObject::connect(&process, &EncoderProcess::finished, qApp,
                     [&](EncoderProcess::Outcome outcome, int code) {
                         if (outcome == EncoderProcess::Outcome::Exited && code == 0)
                             ms = double(clock.nsecsElapsed()) / 1e6;
                         QCoreApplication::quit();
                     });
    clock.start();
    process.start(args);
    QCoreApplication::exec();
    return ms;
}

// Checks path with client; milliseconds, or -1 when the prober found anything wrong.
double Check(ProbeClient& client, const QString& path) {
    double ms = -1;
    QElapsedTimer clock;
    const auto connection =
        QObject::connect(&client, &ProbeClient::probed, qApp,
                         [&](const QString&, const ProbeResult& result, const QString& error) {
                             if (error.isEmpty() && !result.LengthText.isEmpty())
                                 ms = double(clock.nsecsElapsed()) / 1e6;
                             else
                                 std::fprintf(stderr, "check failed: %s\n", qPrintable(error));
                             QCoreApplication::quit();
                         });
    clock.start();
    client.probe(path);
    QCoreApplication::exec();
    QObject::disconnect(connection);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    ProfileChoice profile;
    QString error;
    if (!ChooseProfileSwitches(QStringLiteral(RW_PROFILES_DIR "/MP4 - H.264 AAC.cvp"), {}, &profile,
                               &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("switches:%s\n", qPrintable(profile.switches));

    QTemporaryDir dir;
    std::vector<Clip> clips = {
        {5, "854x480", {}}, {5, "1280x720", {}}, {20, "854x480", {}}, {20, "1280x720", {}}};
    for (Clip& clip : clips) {
        clip.path = MakeClip(dir.path(), QStringLiteral("clip-%1s-%2.mp4").arg(clip.seconds).arg(clip.size),
                             clip.seconds,
                             {QStringLiteral("-s"), QString::fromLatin1(clip.size), QStringLiteral("-vf"),
                              QStringLiteral("noise=alls=12:allf=t+u")});
        if (clip.path.isEmpty()) {
            std::fprintf(stderr, "could not make the clips\n");
            return 1;
        }
    }

    ProbeClient running(QStringLiteral(RW_PROBER));
    running.setChecking(true);
    running.setMaxInFlight(1);
    if (Check(running, clips.front().path) < 0) // started before it is measured
        return 1;
    std::map<size_t, std::vector<double>> coldRatios, warmRatios;
    std::vector<double> allCold, allWarm;
    for (int round = 1; round <= rounds; ++round) {
        for (size_t i = 0; i < clips.size(); ++i) {
            const Clip& clip = clips[i];
            ltvItemData rec;
            rec.InputFile = clip.path;
            rec.LengthSec = rec.ClipLengthSec = clip.seconds;
            const QString output = dir.filePath(QStringLiteral("out") + profile.profileExt);
            QFile::remove(output);
            const double encodeMs = Encode(TaskArguments(rec, profile.switches, output));
            ProbeClient fresh(QStringLiteral(RW_PROBER));
            fresh.setChecking(true);
            const double coldMs = Check(fresh, output);
            const double warmMs = Check(running, output);
            if (encodeMs < 0 || coldMs < 0 || warmMs < 0) {
                std::fprintf(stderr, "round %d, %s: the encode or its check failed\n", round,
                             qPrintable(QFileInfo(clip.path).fileName()));
                return 1;
            }
            coldRatios[i].push_back(coldMs / encodeMs);
            warmRatios[i].push_back(warmMs / encodeMs);
            allCold.push_back(coldMs / encodeMs);
            allWarm.push_back(warmMs / encodeMs);
            std::printf(
                "round %d, %2.0f s %-8s (%5.1f MB): encode %7.0f ms, check %5.1f ms with a new prober "
                "(ratio %.4f), %5.1f ms with a running one (ratio %.4f)\n",
                round, clip.seconds, clip.size, double(QFileInfo(output).size()) / 1e6, encodeMs, coldMs,
                coldMs / encodeMs, warmMs, warmMs / encodeMs);
            std::fflush(stdout);
        }
    }
    for (size_t i = 0; i < clips.size(); ++i)
        std::printf("median %2.0f s %-8s: check/encode %.4f with a new prober, %.4f with a running one\n",
                    clips[i].seconds, clips[i].size, Median(coldRatios[i]), Median(warmRatios[i]));
    std::printf(
        "median of every clip and round: check/encode %.4f with a new prober, %.4f with a running one\n",
        Median(allCold), Median(allWarm));
    return 0;
}
