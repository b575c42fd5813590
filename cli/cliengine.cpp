#include "cli/cliengine.h"

#include "app/batchrun.h"
#include "app/outputnaming.h"
#include "app/probe.h"
#include "app/taskcommand.h"

#include <QDir>

namespace {

// Engine seam (subfolders): today's engine has one output folder per run, so a task's subfolder
// travels in front of its output name and the naming and rename rules see the whole target path
// below the output folder. An engine that takes a folder per task gets task.subfolder instead.
BatchTask ToBatchTask(const CliTask& task, int index) {
    BatchTask batch;
    batch.row = index;
    batch.rec = task.rec;
    batch.rec.NewFileName = task.subfolder + task.rec.NewFileName;
    return batch;
}

} // namespace

// Prober seam: one synchronous probe per file, before the run.
QString CliProbeLength(const QString& encoderPath, const QString& path) {
    return ProbeFile(encoderPath, path).LengthText;
}

QStringList CliPlannedTargets(const CliRunSettings& settings, const QVector<CliTask>& tasks) {
    OutputNaming naming;
    QStringList inputs;
    for (const CliTask& task : tasks)
        inputs << task.rec.InputFile;
    naming.reset(inputs);
    QStringList targets;
    for (int i = 0; i < tasks.size(); ++i) {
        const BatchTask batch = ToBatchTask(tasks.at(i), i);
        OutputNaming::Task t;
        t.outputDir = settings.outputDir;
        t.newFileName = batch.rec.NewFileName;
        t.profileExt = settings.profileExt;
        t.outputExt = batch.rec.OutputExt;
        t.inputFile = batch.rec.InputFile;
        t.row = i;
        t.renameChosen = settings.renameChosen;
        targets << naming.targetFor(t);
    }
    return targets;
}

struct CliEngine::Impl {
    BatchRun batch;
    QString outputDir;
    QStringList subfolders; // one per task

    // Engine seam (subfolders): the subfolder of a task is made when the task is about to start; the
    // next task is known because today's engine runs the tasks one after another in their order.
    void makeFolderOf(int task) {
        if (task >= 0 && task < subfolders.size() && !subfolders.at(task).isEmpty())
            QDir().mkpath(outputDir + subfolders.at(task));
    }
};

CliEngine::CliEngine(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    connect(
        &d->batch, &BatchRun::taskStarted, this,
        [this](int row, const QString&, const QString& commandLine) { emit taskStarted(row, commandLine); });
    connect(&d->batch, &BatchRun::progressChanged, this,
            [this](int current, int total) { emit progressChanged(d->batch.currentRow(), current, total); });
    connect(&d->batch, &BatchRun::taskFinished, this,
            [this](int row, const QString& status, const QString& tail) {
                // The engine starts the next task from the event loop after this: its folder is made now.
                d->makeFolderOf(row + 1);
                emit taskFinished(row, status, tail);
            });
    connect(&d->batch, &BatchRun::finished, this,
            [this](BatchRun::End end, int, int) { emit finished(end == BatchRun::End::Stopped); });
}

CliEngine::~CliEngine() = default;

void CliEngine::start(const CliRunSettings& settings, const QVector<CliTask>& tasks) {
    d->outputDir = settings.outputDir;
    d->subfolders.clear();
    BatchSettings batch;
    batch.encoderPath = settings.encoderPath;
    batch.outputDir = settings.outputDir;
    batch.switches = settings.switches;
    batch.profileExt = settings.profileExt;
    const bool rename = settings.renameChosen;
    batch.renameChosen = [rename] { return rename; };
    // Engine seam (jobs): settings.jobs goes into the engine's number of simultaneous tasks once it
    // has one; today's engine converts one task at a time.
    QVector<BatchTask> batchTasks;
    batchTasks.reserve(tasks.size());
    for (int i = 0; i < tasks.size(); ++i) {
        batchTasks.append(ToBatchTask(tasks.at(i), i));
        d->subfolders << tasks.at(i).subfolder;
    }
    d->makeFolderOf(0);
    d->batch.start(batch, batchTasks);
}

void CliEngine::abort() {
    d->batch.abort();
}
