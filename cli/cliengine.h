#pragma once
// reelwright-cli's only contact with the conversion engine and the prober: lengths come from the
// prober running beside the program, the engine converts with the chosen number of simultaneous
// tasks, and each task's output goes to its subfolder below the output folder.

#include "app/taskdata.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

// One source of the run and the folder below the output folder its output goes to ("" or "a/b/").
struct CliTask {
    ltvItemData rec;
    QString subfolder;
    QString streams; // the source's stream facts (see app/streamfacts.h), once probed
};

struct CliRunSettings {
    QString encoderPath;
    QString proberPath;
    QString outputDir; // ends in "/"
    QString switches;
    QString profileExt;
    QString stateDir; // the record of temporary outputs (leftovers of a run that never ended)
    bool renameChosen = false;
    int jobs = 1;
};

// The output folders and final targets of tasks, as a run would name them, without writing
// anything: for a dry run.
QStringList CliPlannedTargets(const CliRunSettings& settings, const QVector<CliTask>& tasks);

// Probes every task's source and waits for the answers (for a dry run, which shows what a run
// would do): each record is made again with the length found, and the stream facts are kept.
void CliProbeTasks(const CliRunSettings& settings, QVector<CliTask>& tasks);

class CliEngine : public QObject {
    Q_OBJECT
public:
    explicit CliEngine(QObject* parent = nullptr);
    ~CliEngine() override;

    // Probes every task's source, then converts the tasks; events refer to a task by its index in
    // tasks. Returns at once.
    void start(const CliRunSettings& settings, const QVector<CliTask>& tasks);
    // Ends the run now: probing given up, running encoders killed, their temporary files removed.
    // taskFinished ("Stop") and finished follow before it returns.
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
