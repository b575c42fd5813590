#pragma once
// One run of reelwright-cli: the tasks gathered from the inputs, the dry run, and the conversion
// with its report, its clock and the exit status.

#include "app/runtiming.h"
#include "cli/cliengine.h"
#include "cli/clioptions.h"
#include "cli/clireport.h"

#include <QObject>
#include <QTimer>

constexpr int kExitComplete = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// The tasks of the inputs in their order: files as given, folders walked (with their subfolders
// when options.recursive); a path met twice counts once, and one that is not a regular file is named
// on standard error and left out. Lengths are not known yet (the run probes them). Stops early, with
// what it has, once a signal has arrived.
QVector<CliTask> GatherTasks(const CliOptions& options);

// Prints the encoder command line of every task, converting nothing (the sources are probed).
void PrintDryRun(const CliOptions& options, QVector<CliTask> tasks);

class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(const CliOptions& options, CliReport::Mode mode, QObject* parent = nullptr);

    // Starts converting; when the run has ended, done(exit status) follows from the event loop. The
    // tasks are handed on to the engine, which then holds the only copy of them.
    void start(QVector<CliTask> tasks);
    // Ctrl-C or SIGTERM: the encoders go, their temporary files with them.
    void interrupt();

signals:
    void done(int exitStatus);

private:
    void onFinished(bool stopped);

    CliOptions options_;
    CliReport::Mode mode_;
    std::unique_ptr<CliReport> report_;
    CliEngine engine_;
    QStringList inputs_; // the source of each task, for the report
    RunTiming timing_;
    QTimer clock_;
    int totalPercent_ = 0;
    int failed_ = 0;
    bool interrupted_ = false;
    bool running_ = false;
};
