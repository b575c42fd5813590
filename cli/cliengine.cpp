/*
 * Runs the command line's conversions and the dry-run helpers. CliPlannedTargets and CliProbeTasks
 * serve the dry run: the first names every target through one OutputNaming, the second probes each
 * distinct source once and blocks in a local event loop until the prober reports idle. CliEngine
 * is the asynchronous path. start turns the tasks into BatchTasks indexed by position, probes all
 * sources at once, and starts BatchRun only after the last answer has filled every record.
 * BatchRun's signals are forwarded with the task index, and the converting flag decides whether
 * abort goes to the batch or ends the probing itself.
 */
#include "cli/cliengine.h"

#include "app/batchrun.h"
#include "app/outputnaming.h"
#include "app/probeclient.h"
#include "app/taskcommand.h"
#include "app/tasktext.h"

#include <QEventLoop>
#include <QHash>
#include <QSet>

namespace {

// The choice is copied into the lambda as a bool because BatchSettings takes a callable, so later
// changes to settings do not reach a running batch.
BatchSettings ToBatchSettings(const CliRunSettings& settings) {
    BatchSettings batch;
    batch.encoderPath = settings.encoderPath;
    batch.outputDir = settings.outputDir;
    batch.switches = settings.switches;
    batch.profileExt = settings.profileExt;
    const bool rename = settings.renameChosen;
    batch.renameChosen = [rename] { return rename; };
    batch.simultaneousTasks = settings.jobs;
    batch.stateDir = settings.stateDir;
    return batch;
}

} // namespace

QStringList CliPlannedTargets(const CliRunSettings& settings, const QVector<CliTask>& tasks) {
    OutputNaming naming;
    QStringList inputs;
    for (const CliTask& task : tasks)
        inputs << task.rec.InputFile;
    // The namer is reset with every input before any target is asked for. Targets are then asked
    // in task order, with row set to the task's index.
    naming.reset(inputs);
    QStringList targets;
    for (int i = 0; i < tasks.size(); ++i) {
        OutputNaming::Task t;
        // A task's folder is the output folder plus its sanitised subfolder. For example "out/"
        // with subfolder "a/b/" gives the folder for "out/a/b/".
        t.outputDir = EnsureBackslash(settings.outputDir) + SafeSubfolder(tasks.at(i).subfolder);
        t.newFileName = tasks.at(i).rec.NewFileName;
        t.profileExt = settings.profileExt;
        t.inputFile = tasks.at(i).rec.InputFile;
        t.row = i;
        t.renameChosen = settings.renameChosen;
        targets << naming.targetFor(t);
    }
    return targets;
}

// A source shared by several tasks is probed once, and all its tasks take the same answer.
void CliProbeTasks(const CliRunSettings& settings, QVector<CliTask>& tasks) {
    ProbeClient prober(settings.proberPath);
    QHash<QString, ProbeResult> results;
    QEventLoop loop;
    QObject::connect(&prober, &ProbeClient::probed, &loop,
                     [&](const QString& path, const ProbeResult& result) { results.insert(path, result); });
    QObject::connect(&prober, &ProbeClient::idle, &loop, &QEventLoop::quit);
    QSet<QString> asked;
    for (const CliTask& task : tasks) {
        if (!asked.contains(task.rec.InputFile)) {
            asked.insert(task.rec.InputFile);
            prober.probe(task.rec.InputFile);
        }
    }
    // exec is skipped when nothing was asked, for example when there are no tasks.
    if (!asked.isEmpty())
        loop.exec();
    for (CliTask& task : tasks) {
        // QHash::value returns a default ProbeResult for a path that never answered, so that
        // task's record is built from empty length and size texts.
        const ProbeResult result = results.value(task.rec.InputFile);
        // The record is rebuilt from scratch, so only the input file carries over from the old
        // record.
        task.rec = NewTaskRecord(task.rec.InputFile, result.LengthText, result.SizeText, settings.profileExt);
        task.streams = result.StreamsText;
    }
}

struct CliEngine::Impl {
    BatchRun batch;
    std::unique_ptr<ProbeClient> prober;
    CliRunSettings settings;
    QVector<BatchTask> tasks;
    QHash<QString, QVector<int>> waiting; // source -> tasks whose length is still to come
    // This is set once the batch has started or the run was aborted while probing. It keeps a
    // second probe answer from starting the batch again and sends abort to the right place.
    bool converting = false;
};

CliEngine::CliEngine(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    connect(
        &d->batch, &BatchRun::taskStarted, this,
        [this](int row, const QString&, const QString& commandLine) { emit taskStarted(row, commandLine); });
    // BatchRun's progress carries no task, so the batch's current row is added as the task index.
    connect(&d->batch, &BatchRun::progressChanged, this,
            [this](int current, int total) { emit progressChanged(d->batch.currentRow(), current, total); });
    connect(&d->batch, &BatchRun::taskFinished, this, &CliEngine::taskFinished);
    // stopped is true only for the Stopped end. Completed and any other end both report false.
    connect(&d->batch, &BatchRun::finished, this,
            [this](BatchRun::End end, int, int) { emit finished(end == BatchRun::End::Stopped); });
}

CliEngine::~CliEngine() = default;

void CliEngine::start(const CliRunSettings& settings, const QVector<CliTask>& tasks) {
    d->settings = settings;
    d->tasks.clear();
    d->waiting.clear();
    d->tasks.reserve(tasks.size());
    for (int i = 0; i < tasks.size(); ++i) {
        BatchTask batch;
        // Row is the task's position, which is how the forwarded events name a task.
        batch.row = i;
        batch.rec = tasks.at(i).rec;
        batch.subfolder = tasks.at(i).subfolder;
        batch.streams = tasks.at(i).streams;
        d->tasks.append(batch);
        // Tasks sharing a source gather under one key. For example, tasks 0 and 2 on the same file
        // give waiting[file] = {0, 2}, and one answer fills both.
        d->waiting[batch.rec.InputFile].append(i);
    }
    // Nothing is converted with a length that is not known yet: every source is probed first, all
    // of them queued at once to the prober that stays running beside us.
    d->prober = std::make_unique<ProbeClient>(settings.proberPath);
    connect(d->prober.get(), &ProbeClient::probed, this,
            [this](const QString& path, const ProbeResult& result) {
                // take removes the source, so a repeated answer for it updates nothing. The map
                // empties exactly when the last source has answered.
                const QVector<int> waiting = d->waiting.take(path);
                for (int i : waiting) {
                    BatchTask& task = d->tasks[i];
                    task.rec = NewTaskRecord(task.rec.InputFile, result.LengthText, result.SizeText,
                                             d->settings.profileExt);
                    task.streams = result.StreamsText;
                }
                if (d->waiting.isEmpty() && !d->converting) {
                    d->converting = true;
                    // release drops ownership so the unique_ptr does not delete the prober while
                    // it is still inside its own emit. deleteLater frees it once control is back
                    // in the event loop.
                    d->prober.release()->deleteLater(); // it is emitting this very signal
                    d->batch.start(ToBatchSettings(d->settings), d->tasks);
                }
            });
    const QStringList sources = d->waiting.keys();
    // With no tasks there is nothing to probe, so the (empty) batch starts at once.
    if (sources.isEmpty()) {
        d->converting = true;
        d->batch.start(ToBatchSettings(d->settings), d->tasks);
        return;
    }
    for (const CliTask& task : tasks) {
        // The loop walks every task, duplicates included, so isPending keeps a shared source from
        // being asked twice.
        if (d->waiting.contains(task.rec.InputFile) && !d->prober->isPending(task.rec.InputFile))
            d->prober->probe(task.rec.InputFile);
    }
}

void CliEngine::abort() {
    // Once converting, the batch's own finished signal produces ours.
    if (d->converting) {
        d->batch.abort();
        return;
    }
    // Still probing: nothing was written yet.
    d->prober.reset();
    d->waiting.clear();
    d->converting = true;
    emit finished(true);
}
