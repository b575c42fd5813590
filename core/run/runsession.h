#pragma once
// A run from the tasks a front end hands over to the events it shows: the session waits for the
// probe results of tasks whose length is not known yet and for the automatic crop of tasks that have
// one (core/arguments/autocrop.h), names the outputs, builds each encoder's
// argument list, runs the engine and passes its events on. A dry run plans the same names and
// argument lists without converting. The window and reelwright-cli both drive their runs through
// this one unit; neither names an output, builds an argument or waits for a probe itself.

#include "core/probing/probe.h"
#include "core/run/batchrun.h"

#include <QObject>
#include <QVector>
#include <memory>

class ProbeClient;

// The number of tasks a run converts at once for a "Simultaneous tasks" setting: the number itself, or
// for the automatic setting (0) as many as keep this machine's processors busy with these switches.
int SimultaneousTasksFor(int setting, const QString& switches);

class RunSession : public QObject {
    Q_OBJECT
public:
    // prober: the client that probes added files (the window's), whose answers the session waits for;
    // null: the session starts a prober of its own (BatchSettings::proberPath) when it needs one.
    explicit RunSession(ProbeClient* prober = nullptr, QObject* parent = nullptr);
    ~RunSession() override;

    // Converts tasks in their order. A task whose probe has not answered yet is waited for (and asked
    // about, when nobody asked); the engine starts once every task is known, and runStarted() says so:
    // inside start() when no task waits, else from the event loop. Every other event comes from the
    // event loop. Ignored while a run lasts.
    void start(const BatchSettings& settings, const QVector<BatchTask>& tasks);
    // The run as it would go, converting nothing: once the probes have answered, taskPlanned for every
    // task in its order, then planFinished().
    void plan(const BatchSettings& settings, const QVector<BatchTask>& tasks);
    // Only waits for the probes: tasksProbed then hands the tasks back with what the probes found, for
    // a front end that checks them before it starts or plans the run.
    void probe(const BatchSettings& settings, const QVector<BatchTask>& tasks);
    // Tasks that join the run that lasts: each joins once its probe has answered; the totals grow by
    // them. Ignored when no run lasts or it is stopping.
    void add(const QVector<BatchTask>& tasks);
    void stop();
    void abort();
    void pause();
    void resume();

    bool isActive() const;  // from start() until finished()
    bool isWaiting() const; // active, and the engine waits for probes before it starts
    bool isPaused() const;
    const BatchRun& engine() const;

signals:
    void runStarted();
    void taskPlanned(int row, const QString& commandLine, const QString& target);
    // A task the run would refuse before starting its encoder (MissingTrackReason), in a dry run.
    void taskRefused(int row, const QString& reason);
    void planFinished();
    void tasksProbed(const QVector<BatchTask>& tasks);
    // A task whose crop is "Auto" was measured (a run or a dry run measures before it converts or plans
    // the task): found is the rectangle ("W:H:X:Y") or "None". The task converts with it; a front end
    // keeps it with the task.
    void cropFound(int row, const QString& found);
    // The engine's events, as BatchRun describes them.
    void taskStarted(int row, const QString& fileName, const QString& commandLine);
    void currentTaskChanged(int row, const QString& fileName);
    void taskProgress(int row, int percent);
    void progressChanged(int currentPercent, int totalPercent);
    void taskFinished(int row, TaskStatus status, const QString& detail, const QString& output);
    void startFailed(int row, const QString& message);
    void pausedChanged(bool paused);
    void warning(const QString& text);
    // Also after a Stop while the session still waited for probes (then with no task run).
    void finished(BatchRun::End end, int failedCount, int taskCount);

private:
    // mode: Impl::Mode. atOnce: the engine may start inside the call when no task waits.
    void begin(int mode, const BatchSettings& settings, const QVector<BatchTask>& tasks, bool atOnce);
    // Ends a session whose engine has not started: planFinished or finished(Stopped), from the
    // event loop when queued, else at once.
    void endBeforeEngine(bool queued);

    struct Impl;
    std::unique_ptr<Impl> d;
};
