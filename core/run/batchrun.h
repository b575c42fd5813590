#pragma once
// The batch conversion engine: converts tasks in list order with up to N encoders at a time, driven
// by the encoders' signals (no loops that wait), and reports status and progress as events. One
// task at a time is simply N = 1. It never touches a widget; a front end turns its events into
// controls, row texts or terminal output.

#include "core/output/outputnaming.h"
#include "core/settings/preferences.h"
#include "core/tasks/task.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// A task of a run: the task itself and its row in the list, which names it in every event (and
// decides the "_N" of renamed outputs).
struct BatchTask : Task {
    int row = 0;
};

struct BatchSettings {
    QString encoderPath;
    QString proberPath;                 // the prober, which checks every finished output
    QString outputDir;                  // the output folder text as the user holds it
    QString switches;                   // the profile's switch text (leading blank per switch)
    QString profileExt;                 // "." + the profile's Type; every output name of the run takes it
    std::function<bool()> renameChosen; // read when a task needs it: true = do not overwrite
    int simultaneousTasks = 1;          // encoders running at once, 1..8 (values outside are clamped)
    // The user's state folder (UserFiles::StateDir), ending in "/": where the record of temporary
    // outputs is kept, so that those of a run that never ended are removed when a later run uses
    // the same output folder. Empty: nothing is recorded and nothing is removed.
    QString stateDir;
};

// The switches of one task: the profile's, fitted to what its source is (core/arguments/taskswitches.h), with the
// task's crop (core/arguments/autocrop.h).
QString SwitchesOf(const BatchSettings& settings, const Task& task);
// The encoder's whole argument list for a task of a run, with output as its last argument: the task's
// switches, and before its input those that concern how it is read (InputSwitches).
QStringList ArgumentsOf(const BatchSettings& settings, const Task& task, const QString& output);

// What the output naming is asked for a task of a run: its folder (the output folder and the task's
// subfolder), its name, the run's extension, its source and row. A run and a dry run ask alike.
OutputNaming::Task NamingRequest(const BatchSettings& settings, const BatchTask& task, bool renameChosen);

// The line of an encoder's console text that says why it failed: the last record that reads like
// an error (not progress, not a stream listing, not the closing "Conversion failed!"), else the last
// plain record. Empty when there is none.
QString FailureReason(const QStringList& records);

// What an encoder's failure means, in a sentence for someone who never typed an encoder command:
// the first of the known causes found in records (the console text), or empty when none is known.
// A failed task shows it above the encoder's lines that tell why (never its banner or statistics).
QString PlainFailureReason(const QStringList& records);

// The first sentence of a task whose source broke off or is damaged, given where in the source the
// encoder got to: "The source file is damaged or ends early (at 00:00:04)." (whole seconds).
QString DamagedSourceSentence(double seconds);

class BatchRun : public QObject {
    Q_OBJECT
public:
    enum class End { Completed, Stopped, StartFailed };
    Q_ENUM(End)

    static constexpr int kMaxSimultaneousTasks = ::kMaxSimultaneousTasks; // the settings' limit

    // A task that ended "Failed", for the end message and the command line's report.
    struct Failure {
        int row = 0;
        QString inputFile;
        QString reason; // FailureReason of its console text, or what ended the encoder
    };

    explicit BatchRun(QObject* parent = nullptr);
    ~BatchRun() override;

    // Starts a run over tasks in their order. Leftover temporaries of earlier runs in the output
    // folder are removed first (see BatchSettings::stateDir). The first encoders start from the
    // event loop, and no signal is emitted from inside start(). Ignored while a run lasts.
    void start(const BatchSettings& settings, const QVector<BatchTask>& tasks);
    // Tasks that join the running run at its end: the totals grow by them. Ignored when no run lasts
    // or the run is stopping.
    void append(const QVector<BatchTask>& tasks);
    // Ends the run early: every running encoder is terminated and no further one is started. Each
    // running task ends with taskFinished(row, Stopped), then finished(Stopped) follows, all from the
    // event loop.
    void stop();
    // Ends the run at once, for a window that closes: the encoders are killed, their temporary files
    // removed, and taskFinished(row, Stopped) for each and finished(Stopped) are emitted before this
    // returns.
    void abort();
    // Holds every running encoder where it is and starts no further task; resume() lets them go on.
    // pausedChanged follows each change.
    void pause();
    void resume();
    bool isPaused() const;
    // While held, a run with no task left to start waits for appended ones instead of ending.
    void hold(bool on);
    bool isRunning() const;
    int currentRow() const;           // row of the running task that started first, -1 when none
    QVector<int> runningRows() const; // rows of the running tasks, in the order they started
    // The process ids of the running encoders (0 for one that is not running any more).
    QVector<qint64> encoderProcessIds() const;

    double totalSeconds() const;
    int currentPercent() const;
    int totalPercent() const;
    int taskCount() const;
    // The tasks that failed so far in this run (or the last one), in the order they ended.
    QVector<Failure> failures() const;
    // Where the earlier file that row's output replaced went in the trash; empty when it replaced none.
    QString trashedEarlier(int row) const;

signals:
    // commandLine is the encoder's program and arguments with the final target in place of the
    // temporary output, as CommandText writes them (what a dry run shows).
    void taskStarted(int row, const QString& fileName, const QString& commandLine);
    // The task the current bar follows changed: the running task that started first is now row
    // (fileName is the file-name part of its input). Not emitted when no task runs.
    void currentTaskChanged(int row, const QString& fileName);
    // One running task's own percentage (0..100) changed.
    void taskProgress(int row, int percent);
    // currentPercent is the position of the task that started first; totalPercent counts the
    // seconds of finished tasks and the current positions of all running ones.
    void progressChanged(int currentPercent, int totalPercent);
    // status is Complete, Failed or Stopped. detail: for a failure, why (a sentence when the cause is
    // known) followed by the encoder's last lines; else the encoder's last lines. output: the file a
    // complete task wrote (its final name), empty otherwise.
    void taskFinished(int row, TaskStatus status, const QString& detail, const QString& output);
    // "Error on CreateProcess()": the encoder of row could not be started. Emitted once a run; the
    // run then ends with finished(StartFailed) once the other running tasks have stopped.
    void startFailed(int row, const QString& message);
    void pausedChanged(bool paused);
    // A file of ours could not be used (the record of temporary outputs); said once a run.
    void warning(const QString& text);
    void finished(BatchRun::End end, int failedCount, int taskCount);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
