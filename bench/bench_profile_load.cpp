// Loading a profile of 10,000 parameters into the three grids and building its switches, against
// reading the same file's bytes. Goal: load and switches together well under a second (every key
// look-up used to join and search the whole text, so this size never finished).
//
//   bench_profile_load [rounds] [parameters]     (defaults 7 and 10000; medians are printed)

#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Builds a profile of n parameters: a [Main] list naming each one, then one section per parameter
// with Sort cycling through 1, 2 and 3. Every fourth parameter (i % 4 == 0) is a free value
// "<i>k". The others offer three choices with Index=1, and the final check expects the middle one,
// "m<i>". For example, parameter 5 gets Sort 3 and the choices l5, m5 and h5.
QByteArray profileText(int n) {
    QByteArray text = "[Main]\r\nType=mkv\r\nPara=" + QByteArray::number(n) + "\r\n";
    for (int i = 0; i < n; ++i)
        text += QByteArray::number(i) + "=Parameter " + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        text += "\r\n[Parameter " + k + "]\r\nSort=" + QByteArray::number(i % 3 + 1);
        if (i % 4 == 0)
            text += "\r\nList=0\r\nCaption=" + k + "\r\nValue=" + k + "k";
        else
            text += "\r\nCaption=Low,Medium,High,\r\nValue=l" + k + ",m" + k + ",h" + k + ",\r\nIndex=1";
        text += "\r\ncmd=-p" + k + "\r\n";
    }
    return text;
}

// Processor time of this process in ms: on a shared machine the wall clock also counts waiting for a core.
double cpuMs() {
    timespec ts{};
    // CLOCK_PROCESS_CPUTIME_ID counts the processor time of all of this process's threads.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The vector is taken by copy, so sorting leaves the caller's order alone. For an even count this
// returns the upper middle value: with 4 values it gives index 2.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Missing or non-numeric arguments give atoi's 0, which is raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int params = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.cvp"));
    const QByteArray text = profileText(params);
    {
        // The enclosing block closes the file before the rounds read it back.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }
    std::printf("profile: %d parameters, %lld bytes\n", params, qlonglong(text.size()));

    std::vector<double> readMs, loadMs, switchMs, cpuLoadMs, cpuSwitchMs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll().size() != text.size())
            return 1;
        readMs.push_back(t.nsecsElapsed() / 1e6);

        ValueListModel video, audio, advanced;
        double cpu = cpuMs();
        t.restart();
        if (!LoadProfile(path, {&video, &audio, &advanced}, nullptr))
            return 1;
        loadMs.push_back(t.nsecsElapsed() / 1e6);
        cpuLoadMs.push_back(cpuMs() - cpu);
        // The three grids together must hold exactly one row per parameter.
        if (video.rowCount() + audio.rowCount() + advanced.rowCount() != params)
            return 1;

        cpu = cpuMs();
        t.restart();
        const QString switches = BuildSwitches(path, {&video, &audio, &advanced});
        switchMs.push_back(t.nsecsElapsed() / 1e6);
        cpuSwitchMs.push_back(cpuMs() - cpu);
        // The switches must end with the last parameter and its chosen value. For params = 10000,
        // 9999 % 4 = 3, so the expected end is " -p9999 m9999". For params = 1, parameter 0 is a
        // free value, so " -p0 0k" is expected.
        if (!switches.endsWith(QStringLiteral(" -p%1 ").arg(params - 1) +
                               ((params - 1) % 4 == 0 ? QStringLiteral("%1k").arg(params - 1)
                                                      : QStringLiteral("m%1").arg(params - 1))))
            return 1;
        std::printf(
            "round %d: read %.2f ms, load %.1f ms (processor %.1f), switches %.1f ms (processor %.1f)\n",
            r + 1, readMs.back(), loadMs.back(), cpuLoadMs.back(), switchMs.back(), cpuSwitchMs.back());
    }
    const double read = median(readMs), load = median(loadMs), sw = median(switchMs);
    const double cpuLoad = median(cpuLoadMs), cpuSwitch = median(cpuSwitchMs);
    std::printf(
        "median: read %.2f ms; load %.1f ms, switches %.1f ms, together %.1f ms (goal < 1000 ms), %.0f times "
        "the read; processor time load %.1f ms, switches %.1f ms, together %.1f ms\n",
        read, load, sw, load + sw, (load + sw) / std::max(read, 0.001), cpuLoad, cpuSwitch,
        cpuLoad + cpuSwitch);
    return 0;
}
