#pragma once
// One run of reelwright-cli: the tasks gathered from the inputs, the dry run, and the conversion
// with its report, its clock and the exit status. The run itself is a RunSession's, as in the window.

#include "cli/clioptions.h"
#include "cli/clireport.h"
#include "core/run/batchrun.h"
#include "core/run/runsession.h"
#include "core/run/runtiming.h"

#include <QObject>
#include <QTimer>

constexpr int kExitComplete = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// The tasks of the inputs in their order: files as given, folders walked (with their subfolders
// when options.recursive); a path met twice counts once, and one that is not a regular file or whose
// name cannot be represented is named on standard error and left out. Lengths are not known yet (the
// run probes them). Stops early, with what it has, once a signal has arrived.
QVector<BatchTask> GatherTasks(const CliOptions& options);

// What a run of these options is set up with (everything but the tasks).
BatchSettings RunSettings(const CliOptions& options);

class SleepInhibitor;

class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(const CliOptions& options, CliReport::Mode mode, QObject* parent = nullptr);
    ~CliRun() override;

    // Probes the tasks, applies the clip range, then converts them (or, for a dry run, prints the
    // command lines the run would use); done(exit status) follows from the event loop.
    void start(QVector<BatchTask> tasks);
    // Ctrl-C or SIGTERM: the encoders go, their temporary files with them.
    void interrupt();
    // Ctrl-Z (SIGTSTP): the encoders are held, the clock stops and the hold is reported; resume()
    // (SIGCONT) lets them go on. Both may be called any number of times in any order. pause() returns
    // whether the run is held, so that the program may now stop itself as a shell expects (false once
    // the run has ended).
    bool pause();
    void resume();

signals:
    void done(int exitStatus);

private:
    void onProbed(QVector<BatchTask> tasks);
    void finishEarly(int status);
    void onFinished();

    CliOptions options_;
    CliReport::Mode mode_;
    std::unique_ptr<CliReport> report_;
    RunSession session_;
    QStringList inputs_; // the source of each task, for the report
    RunTiming timing_;
    QTimer clock_;
    int totalPercent_ = 0;
    int failed_ = 0;
    int taskCount_ = 0;
    QVector<bool> reported_; // a task whose end was reported
    bool interrupted_ = false;
    bool running_ = false;
    bool converting_ = false;
    bool paused_ = false;
    QString startFailure_; // why the encoder could not be started
    // Keeps the computer awake while encoders run (not while held); made when converting begins.
    std::unique_ptr<SleepInhibitor> inhibitor_;
};
