#pragma once
// Pieces the benchmarks share: an application that times every event delivery, the median, and
// tasks over numbered clips.

#include "core/run/batchrun.h"

#include <QDir>
#include <QString>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <vector>

// An application (QCoreApplication or QApplication) that keeps the longest single event delivery
// while `measuring`: the longest the loop was kept busy by our own work, whatever the scheduler did.
template <class App> class TimedApp : public App {
public:
    using App::App;
    bool notify(QObject* receiver, QEvent* event) override {
        const auto start = std::chrono::steady_clock::now();
        const bool result = App::notify(receiver, event);
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        if (measuring)
            longestNs = std::max<qint64>(longestNs, ns.count());
        return result;
    }
    bool measuring = false;
    qint64 longestNs = 0;
};

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Tasks over srcDir/clip0.mp4 ... clip<count-1>.mp4, each `seconds` long, named after their clip.
inline QVector<BatchTask> ClipTasks(const QString& srcDir, int count, double seconds) {
    QVector<BatchTask> tasks;
    for (int i = 0; i < count; ++i) {
        BatchTask t;
        t.row = i;
        t.rec.InputFile = QDir(srcDir).filePath(QStringLiteral("clip%1.mp4").arg(i));
        t.rec.NewFileName = QStringLiteral("clip%1").arg(i);
        t.rec.OutputExt = QStringLiteral(".mp4");
        t.rec.LengthSec = t.rec.ClipLengthSec = seconds;
        tasks << t;
    }
    return tasks;
}
