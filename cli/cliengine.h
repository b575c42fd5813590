#pragma once
// reelwright-cli's only contact with the conversion engine and the prober. Everything that depends
// on how today's engine and prober are driven lives in cliengine.cpp, behind this interface:
//  - lengths come from the synchronous probe, one file at a time;
//  - the engine converts one task at a time; jobs is kept but not yet handed on;
//  - each task's output subfolder is carried in its output name and created just before the task
//    starts, by following the engine's task order.

#include "app/taskdata.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

// One source of the run and the folder below the output folder its output goes to ("" or "a/b/").
struct CliTask {
    ltvItemData rec;
    QString subfolder;
};

struct CliRunSettings {
    QString encoderPath;
    QString outputDir; // ends in "/"
    QString switches;
    QString profileExt;
    bool renameChosen = false;
    int jobs = 1;
};

// The length text of path as the probe reports it; empty when unknown.
QString CliProbeLength(const QString& encoderPath, const QString& path);

// The output folders and final targets of tasks, as a run would name them, without writing
// anything: for a dry run.
QStringList CliPlannedTargets(const CliRunSettings& settings, const QVector<CliTask>& tasks);

class CliEngine : public QObject {
    Q_OBJECT
public:
    explicit CliEngine(QObject* parent = nullptr);
    ~CliEngine() override;

    // Converts tasks; events refer to a task by its index in tasks. Returns at once.
    void start(const CliRunSettings& settings, const QVector<CliTask>& tasks);
    // Ends the run now: running encoders killed, their temporary files removed. taskFinished
    // ("Stop") and finished follow before it returns.
    void abort();

signals:
    void taskStarted(int task, const QString& commandLine);
    void progressChanged(int task, int currentPercent, int totalPercent);
    // status "Complete", "Failed" or "Stop"; consoleTail the encoder's last lines.
    void taskFinished(int task, const QString& status, const QString& consoleTail);
    void finished(bool stopped);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
