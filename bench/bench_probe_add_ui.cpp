// Adding many files to the real main window (offscreen), which probes them in the background:
//   - a folder of N files through "Add Directory": time to the first row (goal < 200 ms), time
//     until every row is probed, against a loop running the encoder's probe (" -i path", cut out
//     of its report) on files one after another, per file (goal: ratio <= 0.05), and the longest
//     gap between ticks of a 1 ms timer from the press until all are probed (goal < 50 ms);
//   - start-up to the shown window without files (goal < 0.5 s);
//   - the memory of the whole program (window + prober) with 10,000 rows (goal < 200 MB);
//   - a conversion alone against the same conversion while the prober reads the N files of a folder
//     added meanwhile (wall-time ratio; goal: not noticeably slower).
// The files are hard links to a few clips made with the real encoder, so that making them is cheap
// and every probe reads a real video.
//
//   bench_probe_add_ui [files] [encoder-probe files] [memory rows]   (default 500 50 10000)

#include "core/probing/probe.h"
#include "core/probing/probeclient.h"
#include "gui/mainwindow/mainform.h"
#include "benchsupport.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Resident memory of a process in MB, from /proc.
double ResidentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The pids of this process's children that are the prober.
QList<qint64> ProberPids() {
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == getpid() && text.contains("(reelwright-prob"))
            pids << pid;
    }
    return pids;
}

// Hard links dir/f<i>.<ext> to the clips in turn.
QStringList LinkFiles(const QString& dir, const QStringList& clips, int count) {
    QDir().mkpath(dir);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString& clip = clips[i % clips.size()];
        const QString file =
            dir + QStringLiteral("/f%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QFileInfo(clip).suffix());
        if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(file).constData()) != 0)
            return {};
        files << file;
    }
    return files;
}

// Runs the encoder on args at the encoders' lower priority and returns the wall time in seconds.
double Convert(const QStringList& args, const std::function<void()>& whileRunning = {}) {
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encoder.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        [[maybe_unused]] const int niceness = ::nice(10); // left at the default if refused
    });
    QElapsedTimer clock;
    clock.start();
    encoder.start(QStringLiteral(RW_FFMPEG), args);
    encoder.waitForStarted();
    if (whileRunning)
        whileRunning();
    while (encoder.state() != QProcess::NotRunning)
        QTest::qWait(5);
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int anchorCount = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    const int memoryRows = argc > 3 ? std::max(1, atoi(argv[3])) : 10000;

    TestProgramDir program;
    const QString clipsDir = program.path() + QStringLiteral("clips");
    QDir().mkpath(clipsDir);
    const QStringList clips{MakeClip(clipsDir, QStringLiteral("a.mp4"), 4),
                            MakeClip(clipsDir, QStringLiteral("b.avi"), 3),
                            MakeClip(clipsDir, QStringLiteral("c.mpg"), 2)};
    if (clips.contains(QString())) {
        std::fprintf(stderr, "could not make the clips\n");
        return 1;
    }

    // ---- start-up to the shown window, no files ----
    std::vector<double> startups;
    for (int round = 0; round < 5; ++round) {
        FakeDesktop desktop;
        QElapsedTimer clock;
        clock.start();
        TMainForm form(program.path(), {}, &desktop);
        form.CreateDialogs();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        startups.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("start-up to the shown window (no files): median %.0f ms of 5 (goal < 500 ms)\n",
                Median(startups));

    // ---- adding a folder ----
    const QStringList files = LinkFiles(program.path() + QStringLiteral("many"), clips, fileCount);
    if (files.isEmpty())
        return 1;
    {
        FakeDesktop desktop;
        TMainForm form(program.path(), {}, &desktop);
        form.CreateDialogs();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        // A prober already running, as it is once the first file was added.
        form.probeClient()->probe(clips.first());
        while (form.probeClient()->pendingCount() > 0)
            QTest::qWait(5);

        QElapsedTimer clock;
        qint64 firstRowNs = -1;
        QObject::connect(form.taskModel(), &QAbstractItemModel::rowsInserted, [&] {
            if (firstRowNs < 0)
                firstRowNs = clock.nsecsElapsed();
        });
        std::vector<double> gaps;
        qint64 last = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gaps.push_back((now - last) / 1e6);
            last = now;
        });
        desktop.folderAnswers.enqueue(program.path() + QStringLiteral("many"));
        clock.start();
        tick.start();
        // The press arrives through the event loop, as a click would.
        QTimer::singleShot(0, &form, [&] {
            last = clock.nsecsElapsed();
            form.tbtnAddDirClick();
        });
        QTest::qWait(1);
        while (form.probeClient()->pendingCount() > 0 || form.taskModel()->rowCount() < fileCount)
            QTest::qWait(1);
        const double allMs = clock.nsecsElapsed() / 1e6;
        tick.stop();
        int filled = 0;
        for (int r = 0; r < form.taskModel()->rowCount(); ++r)
            filled += !form.taskModel()->subItem(r, 0).isEmpty();

        // The anchor: the encoder's probe on files one after another.
        QElapsedTimer anchorClock;
        anchorClock.start();
        for (int i = 0; i < anchorCount; ++i)
            ProbeFile(program.encoderPath(), files[i]);
        const double anchorPerFileMs = anchorClock.nsecsElapsed() / 1e6 / anchorCount;
        const double perFileMs = allMs / fileCount;

        std::sort(gaps.begin(), gaps.end());
        std::printf("adding %d files: first row after %.1f ms (goal < 200 ms); all probed after %.0f ms "
                    "(%d rows with a length)\n",
                    fileCount, firstRowNs / 1e6, allMs, filled);
        std::printf("  %.2f ms a file, against %.1f ms a file for the encoder's probe (%d files one after "
                    "another): ratio %.4f (goal <= 0.05)\n",
                    perFileMs, anchorPerFileMs, anchorCount, perFileMs / anchorPerFileMs);
        std::printf("  event loop while adding: median gap %.2f ms, 99th percentile %.2f ms, longest %.1f ms "
                    "(goal < 50 ms)\n",
                    gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
        form.hide();
    }

    // ---- memory with many rows ----
    {
        const QStringList more = LinkFiles(program.path() + QStringLiteral("more"), clips, memoryRows);
        FakeDesktop desktop;
        TMainForm form(program.path(), {}, &desktop);
        form.CreateDialogs();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        const double before = ResidentMb(getpid());
        QElapsedTimer clock;
        clock.start();
        desktop.folderAnswers.enqueue(program.path() + QStringLiteral("more"));
        form.tbtnAddDirClick();
        const double addMs = clock.nsecsElapsed() / 1e6;
        double proberMb = 0;
        while (form.probeClient()->pendingCount() > 0) {
            QTest::qWait(20);
            double now = 0;
            for (qint64 pid : ProberPids())
                now += ResidentMb(pid);
            proberMb = std::max(proberMb, now);
        }
        const double probedMs = clock.nsecsElapsed() / 1e6;
        QTest::qWait(200);
        const double after = ResidentMb(getpid());
        std::printf("%d rows: window %.0f MB (%.0f MB before adding) + prober at most %.0f MB = %.0f MB "
                    "(goal < 200 MB); added in %.0f ms, all probed after %.1f s\n",
                    form.taskModel()->rowCount(), after, before, proberMb, after + proberMb, addMs,
                    probedMs / 1000);
        form.hide();
    }

    // ---- a conversion with and without probing beside it ----
    {
        const QString source = MakeClip(clipsDir, QStringLiteral("long.mp4"), 40, {"-s", "640x360"});
        const QStringList args{"-v",       "error", "-y",      "-i",
                               source,     "-c:v",  "libx264", "-preset",
                               "veryfast", "-c:a",  "aac",     program.path() + QStringLiteral("out.mp4")};
        std::vector<double> alone, beside;
        for (int round = 0; round < 3; ++round) {
            alone.push_back(Convert(args));
            ProbeClient client(program.path() + QStringLiteral("reelwright-probe"));
            int probed = 0;
            QElapsedTimer probeClock;
            double probeSeconds = 0;
            QObject::connect(&client, &ProbeClient::probed, [&] { ++probed; });
            QObject::connect(&client, &ProbeClient::idle,
                             [&] { probeSeconds = probeClock.nsecsElapsed() / 1e9; });
            // The files of a folder added while the conversion runs.
            beside.push_back(Convert(args, [&] {
                probeClock.start();
                for (const QString& file : files)
                    client.probe(file);
            }));
            std::printf(
                "  round %d: conversion alone %.2f s, with %d files probed meanwhile %.2f s (the probes "
                "took %.2f s)\n",
                round + 1, alone.back(), probed, beside.back(), probeSeconds);
        }
        std::printf("conversion with probing beside it: median ratio %.3f\n", Median(beside) / Median(alone));
    }
    return 0;
}
