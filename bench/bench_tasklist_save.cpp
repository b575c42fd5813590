// The saved task list with many rows: how long a save keeps the event loop busy against the whole
// save done in one go on the loop (the anchor), and how long reading the list back at start-up takes.
//
//   bench_tasklist_save [rows]     (default 10000)
//
// For three seconds a row changes every 20 ms while a 1 ms timer ticks; the saver writes a few
// times a second. Reported: the longest event delivery (our own work on the loop in one go) and the
// longest gap between ticks, against the time of a snapshot + JSON + atomic write done synchronously.
// Goal: the longest delivery stays under a tenth of the synchronous save and under 16 ms.

#include "core/tasks/tasklistfile.h"
#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    TimedApp<QCoreApplication> app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state/") + TaskListFileName());

    TaskListModel model;
    QVector<Task> tasks;
    for (int i = 0; i < rows; ++i) {
        Task t;
        t.rec.InputFile =
            QStringLiteral("/home/someone/Videos/Season %1/Episode %2 - a title.avi").arg(i / 20).arg(i);
        t.rec.LengthText = QStringLiteral("00:42:17.04");
        t.rec.SizeText = QStringLiteral(" 1920x1080 [SAR 1:1 DAR 16:9]");
        t.rec.StatusText = kStatusOK;
        t.rec.NewFileName = QStringLiteral("Episode %1 - a title").arg(i);
        t.rec.OutputExt = QStringLiteral(".mp4");
        t.rec.StartTimeText = t.rec.ClipStartText = QStringLiteral("00:00:00.0");
        t.rec.EndTimeText = t.rec.ClipLengthText = t.rec.ClipEndText = t.rec.LengthText;
        tasks << t;
    }
    AppendTasks(model, tasks);

    // The anchor: the whole save, synchronously.
    std::vector<double> syncMs, snapMs, jsonMs;
    qint64 bytes = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        const QVector<Task> snap = SnapshotTasks(model);
        snapMs.push_back(t.nsecsElapsed() / 1e6);
        const QByteArray json = SerializeTaskList(snap);
        jsonMs.push_back(t.nsecsElapsed() / 1e6 - snapMs.back());
        bytes = json.size();
        if (!WriteTaskListFile(path, json))
            return 1;
        syncMs.push_back(t.nsecsElapsed() / 1e6);
    }

    // Start-up: reading the file back into an empty model.
    std::vector<double> loadMs, parseMs;
    for (int i = 0; i < 5; ++i) {
        TaskListModel fresh;
        QElapsedTimer t;
        t.start();
        const TaskListLoad load = LoadTaskList(path);
        parseMs.push_back(t.nsecsElapsed() / 1e6);
        AppendTasks(fresh, load.tasks);
        loadMs.push_back(t.nsecsElapsed() / 1e6);
        if (fresh.rowCount() != rows)
            return 1;
    }

    TaskListSaver saver(&model, path);
    int writes = 0;
    QObject::connect(&saver, &TaskListSaver::written, [&writes] { ++writes; });
    QElapsedTimer clock;
    qint64 lastTick = -1, longestGapNs = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            longestGapNs = std::max(longestGapNs, now - lastTick);
        lastTick = now;
    });
    int change = 0;
    QTimer changer;
    changer.setInterval(20);
    QObject::connect(&changer, &QTimer::timeout, [&] {
        const int i = change++;
        model.setSubItem(i % rows, 2, i % 2 ? kStatusComplete : kStatusOK);
    });
    QTimer::singleShot(3000, &app, &QCoreApplication::quit);
    clock.start();
    app.measuring = true;
    tick.start();
    changer.start();
    app.exec();
    app.measuring = false;
    saver.flush();

    const double longest = app.longestNs / 1e6;
    const double anchor = Median(syncMs);
    std::printf("rows %d, file %.1f MB\n", rows, bytes / 1e6);
    std::printf("whole save on the loop (anchor): median %.1f ms (snapshot %.1f ms, JSON %.1f ms)\n", anchor,
                Median(snapMs), Median(jsonMs));
    std::printf("reading back at start-up: median %.1f ms (reading and parsing the file %.1f ms)\n",
                Median(loadMs), Median(parseMs));
    std::printf(
        "during 3 s of changes: %d writes, longest event delivery %.1f ms, longest tick gap %.1f ms\n",
        writes, longest, longestGapNs / 1e6);
    std::printf("ratio longest delivery / anchor: %.3f (goal <= 0.1 and under 16 ms)\n", longest / anchor);
    return 0;
}
