#include "cli/clirun.h"

#include "app/inputwalk.h"
#include "app/sourcecheck.h"
#include "app/streamfacts.h"
#include "app/taskcommand.h"
#include "app/tasktext.h"
#include "cli/signalwatch.h"
#include "settings/userfiles.h"

#include <QFileInfo>
#include <QSet>

#include <cstdio>

QVector<CliTask> GatherTasks(const CliOptions& options) {
    QVector<CliTask> tasks;
    QSet<QString> seen;
    const auto add = [&](const QString& path, const QString& subfolder) {
        if (SignalWatch::interrupted() || seen.contains(path))
            return;
        seen.insert(path);
        if (ClassifySource(path) != SourceKind::File) {
            // A pipe, socket or device named like a video is never opened; it is named, not skipped.
            const QByteArray line =
                QStringLiteral("reelwright-cli: left out, not a regular file: %1\n").arg(path).toLocal8Bit();
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            return;
        }
        tasks.append({NewTaskRecord(path, QString(), QString(), options.profile.profileExt), subfolder, {}});
    };
    for (const QString& input : options.inputs) {
        if (QFileInfo(input).isDir())
            WalkInputFolder(input, options.recursive, add);
        else
            add(input, QString());
    }
    return tasks;
}

namespace {

CliRunSettings RunSettings(const CliOptions& options) {
    CliRunSettings settings;
    settings.encoderPath = options.encoderPath;
    settings.proberPath = options.appDir + QStringLiteral("reelwright-probe");
    settings.stateDir = UserFiles::StateDir(options.appDir);
    settings.outputDir = options.outputDir;
    settings.switches = options.profile.switches;
    settings.profileExt = options.profile.profileExt;
    settings.renameChosen = options.renameChosen;
    settings.jobs = options.jobs;
    return settings;
}

} // namespace

void PrintDryRun(const CliOptions& options, QVector<CliTask> tasks) {
    const CliRunSettings settings = RunSettings(options);
    // The tracks of each source decide some switches (a subtitle left out, a language rewritten).
    CliProbeTasks(settings, tasks);
    const QStringList targets = CliPlannedTargets(settings, tasks);
    for (int i = 0; i < tasks.size(); ++i) {
        const QString switches = TaskSwitches(settings.switches, settings.profileExt, tasks.at(i).streams);
        const QString line = u'"' + options.encoderPath + u'"' +
                             TaskCommandText(tasks.at(i).rec, switches, targets.at(i)) + u'\n';
        const QByteArray bytes = line.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    std::fflush(stdout);
}

CliRun::CliRun(const CliOptions& options, CliReport::Mode mode, QObject* parent)
    : QObject(parent), options_(options), mode_(mode) {
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, [this] {
        timing_.tick(totalPercent_);
        report_->clock(timing_.elapsed(), timing_.remaining());
    });
    connect(&engine_, &CliEngine::taskStarted, this, [this](int task, const QString& commandLine) {
        report_->taskStarted(task, inputs_.at(task), commandLine);
    });
    connect(&engine_, &CliEngine::progressChanged, this, [this](int task, int current, int total) {
        totalPercent_ = total;
        report_->progress(task, current, total);
    });
    connect(&engine_, &CliEngine::taskFinished, this,
            [this](int task, const QString& status, const QString& tail) {
                if (status == kStatusFailed)
                    ++failed_;
                report_->taskFinished(task, inputs_.at(task), status, tail);
            });
    connect(&engine_, &CliEngine::finished, this, &CliRun::onFinished);
}

void CliRun::start(QVector<CliTask> tasks) {
    inputs_.clear();
    inputs_.reserve(tasks.size());
    for (const CliTask& task : tasks)
        inputs_ << task.rec.InputFile;
    report_ = std::make_unique<CliReport>(mode_, int(tasks.size()));
    timing_.reset();
    clock_.start();
    running_ = true;
    engine_.start(RunSettings(options_), tasks);
}

void CliRun::interrupt() {
    if (interrupted_)
        return;
    interrupted_ = true;
    if (running_)
        engine_.abort(); // finished follows before this returns
}

void CliRun::onFinished(bool) {
    if (!running_)
        return;
    running_ = false;
    clock_.stop();
    const int status = interrupted_ ? kExitInterrupted : failed_ > 0 ? kExitFailed : kExitComplete;
    report_->runFinished(status, interrupted_);
    emit done(status);
}
