#include "cli/clirun.h"

#include "cli/signalwatch.h"
#include "core/files/userfiles.h"
#include "core/probing/sourcecheck.h"
#include "core/tasks/inputwalk.h"
#include "core/tasks/outputvalidation.h"
#include "core/tasks/taskcommand.h"
#include "core/text/tasktext.h"
#include "desktopbus/desktopbus.h"
#include "desktopbus/sleepinhibitor.h"

#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace {

void PrintError(const QString& text) {
    const QByteArray bytes = (QStringLiteral("reelwright-cli: ") + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Why the encoder beside the program cannot run, or empty when it can.
QString EncoderProblem(const QString& encoderPath) {
    const QFileInfo encoder(encoderPath);
    if (encoder.isFile() && encoder.isExecutable())
        return {};
    return QStringLiteral("the encoder %1 cannot be started: %2. Install ffmpeg (sudo apt install ffmpeg) "
                          "and try again.")
        .arg(encoderPath,
             encoder.isSymLink()
                 ? QStringLiteral("it leads to %1, which is not there").arg(encoder.symLinkTarget())
             : encoder.exists() ? QStringLiteral("it is not a program")
                                : QStringLiteral("it is not there"));
}

// The command line as a person or a script gets it: the encoder beside the program is a link (or a
// chain of them) to the real program, which is named instead, so that the line runs as it stands
// wherever it is pasted.
QString ShownCommand(const QString& line, const QString& encoderPath) {
    const QString program = CommandText(encoderPath, {});
    const QString real = QFileInfo(encoderPath).canonicalFilePath();
    if (real.isEmpty() || !line.startsWith(program + u' '))
        return line;
    return CommandText(real, {}) + line.mid(program.size());
}

} // namespace

QVector<BatchTask> GatherTasks(const CliOptions& options) {
    QVector<BatchTask> tasks;
    QSet<QString> seen;
    const auto add = [&](const QString& path, const QString& subfolder) {
        if (SignalWatch::interrupted() || seen.contains(path))
            return;
        seen.insert(path);
        if (ClassifySource(path) != SourceKind::File) {
            // A pipe, socket or device named like a video is never opened; it is named, not skipped.
            PrintError(QStringLiteral("left out, not a regular file: %1").arg(path));
            return;
        }
        BatchTask task;
        static_cast<Task&>(task) = AddedTask(path, subfolder, options.profile.profileExt);
        task.crop = options.crop;
        task.row = int(tasks.size());
        tasks.append(task);
    };
    const QStringList patterns = InputMask().split(u';', Qt::SkipEmptyParts);
    for (const QString& input : options.inputs) {
        if (QFileInfo(input).isDir())
            WalkInputFolder(input, options.recursive, add, [&patterns](const QString& folder) {
                // A name that is not valid UTF-8 cannot be handed to the encoder; it is named.
                for (const QString& name : UnrepresentableNames(folder, patterns))
                    PrintError(
                        QStringLiteral("left out, its name is not valid UTF-8 and cannot be represented: %1")
                            .arg(EnsureBackslash(folder) + name));
            });
        else
            add(input, QString());
    }
    return tasks;
}

BatchSettings RunSettings(const CliOptions& options) {
    BatchSettings settings;
    settings.encoderPath = options.encoderPath;
    settings.proberPath = options.appDir + QStringLiteral("reelwright-probe");
    settings.stateDir = UserFiles::StateDir(options.appDir);
    settings.outputDir = options.outputDir;
    settings.switches = options.profile.switches;
    settings.profileExt = options.profile.profileExt;
    const bool rename = options.renameChosen;
    settings.renameChosen = [rename] { return rename; };
    settings.simultaneousTasks = SimultaneousTasksFor(options.jobs, options.profile.switches);
    return settings;
}

CliRun::CliRun(const CliOptions& options, CliReport::Mode mode, QObject* parent)
    : QObject(parent), options_(options), mode_(mode) {
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, [this] {
        // Held time is no encoding time: the clock and the estimate stand still.
        if (!paused_)
            timing_.tick(totalPercent_);
        report_->clock(timing_.elapsed(), timing_.hasEstimate() ? timing_.remaining() : -1);
    });
    connect(&session_, &RunSession::tasksProbed, this, &CliRun::onProbed);
    connect(&session_, &RunSession::taskPlanned, this, [this](int, const QString& commandLine, const QString&) {
        const QByteArray bytes = (ShownCommand(commandLine, options_.encoderPath) + u'\n').toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    });
    connect(&session_, &RunSession::taskRefused, this, [this](int task, const QString& reason) {
        PrintError(QStringLiteral("%1: would not be converted: %2").arg(inputs_.at(task), reason));
    });
    connect(&session_, &RunSession::planFinished, this, [this] {
        std::fflush(stdout);
        finishEarly(interrupted_ ? kExitInterrupted : kExitComplete);
    });
    connect(&session_, &RunSession::taskStarted, this, [this](int task, const QString&, const QString& line) {
        report_->taskStarted(task, inputs_.at(task), ShownCommand(line, options_.encoderPath));
    });
    connect(&session_, &RunSession::taskProgress, this,
            [this](int task, int percent) { report_->taskProgress(task, percent); });
    connect(&session_, &RunSession::progressChanged, this, [this](int, int total) {
        totalPercent_ = total;
        report_->totalProgress(total);
    });
    connect(&session_, &RunSession::taskFinished, this,
            [this](int task, TaskStatus status, const QString& detail, const QString& output) {
                if (status == TaskStatus::Failed)
                    ++failed_;
                reported_[task] = true;
                report_->taskFinished(task, inputs_.at(task), status, detail, output);
            });
    connect(&session_, &RunSession::startFailed, this, [this](int, const QString&) {
        startFailure_ = EncoderProblem(options_.encoderPath);
        if (startFailure_.isEmpty())
            startFailure_ = QStringLiteral("the encoder %1 could not be started").arg(options_.encoderPath);
        PrintError(startFailure_);
    });
    connect(&session_, &RunSession::finished, this, &CliRun::onFinished);
    connect(&session_, &RunSession::warning, this, [](const QString& text) { PrintError(text); });
}

CliRun::~CliRun() = default;

void CliRun::start(QVector<BatchTask> tasks) {
    inputs_.clear();
    for (const BatchTask& task : tasks)
        inputs_ << task.rec.InputFile;
    taskCount_ = int(tasks.size());
    reported_ = QVector<bool>(taskCount_, false);
    report_ = std::make_unique<CliReport>(mode_, taskCount_);
    running_ = true;
    if (!options_.dryRun) {
        if (const QString problem = EncoderProblem(options_.encoderPath); !problem.isEmpty()) {
            // Said once; every task is still accounted for.
            startFailure_ = problem;
            PrintError(problem);
            QMetaObject::invokeMethod(this, &CliRun::onFinished, Qt::QueuedConnection);
            return;
        }
    }
    session_.probe(RunSettings(options_), tasks);
}

void CliRun::onProbed(QVector<BatchTask> tasks) {
    if (interrupted_) {
        finishEarly(kExitInterrupted);
        return;
    }
    for (BatchTask& task : tasks) {
        // Said as soon as it is known; the conversion then fails with the encoder's own words.
        if (task.status() == TaskStatus::Failed && !task.statusTip.isEmpty())
            PrintError(QStringLiteral("%1: %2").arg(task.rec.InputFile, task.statusTip));
        // A source whose length could not be read fails when it is converted, which says why.
        if (!(task.rec.LengthSec > 0))
            continue;
        if (const QString problem = ApplyClipRange(task.rec, options_.clipStart, options_.clipEnd);
            !problem.isEmpty()) {
            PrintError(QStringLiteral("%1: %2").arg(task.rec.InputFile, problem));
            finishEarly(kExitUsage);
            return;
        }
    }
    if (options_.dryRun) {
        session_.plan(RunSettings(options_), tasks);
        return;
    }
    timing_.reset();
    clock_.start();
    converting_ = true;
    // A night's batch must not be cut short by the computer going to sleep; without the services
    // (over ssh, in a container) or with a bus that does not answer, nothing happens and nothing waits.
    inhibitor_ = std::make_unique<SleepInhibitor>(DesktopBus::system(), DesktopBus::session(),
                                                  QStringLiteral("Converting videos"));
    inhibitor_->setWanted(true);
    session_.start(RunSettings(options_), tasks);
    // Held while the sources were probed: the encoders wait too.
    if (paused_)
        session_.pause();
}

void CliRun::finishEarly(int status) {
    if (!running_)
        return;
    running_ = false;
    emit done(status);
}

void CliRun::interrupt() {
    if (interrupted_)
        return;
    interrupted_ = true;
    if (!running_)
        return;
    if (converting_)
        session_.abort(); // finished follows before this returns
    else
        session_.stop();
}

bool CliRun::pause() {
    if (!running_)
        return false;
    if (paused_)
        return true;
    paused_ = true;
    session_.pause();
    if (inhibitor_)
        inhibitor_->setWanted(false);
    report_->paused(true);
    return true;
}

void CliRun::resume() {
    if (!paused_)
        return;
    paused_ = false;
    session_.resume();
    if (inhibitor_)
        inhibitor_->setWanted(true);
    report_->paused(false);
}

void CliRun::onFinished() {
    if (!running_)
        return;
    running_ = false;
    clock_.stop();
    if (inhibitor_)
        inhibitor_->setWanted(false);
    // Tasks the run never reached because the encoder could not be started are failures too.
    if (!startFailure_.isEmpty()) {
        for (int task = 0; task < taskCount_; ++task) {
            if (reported_[task])
                continue;
            ++failed_;
            // The reason was said once, in full; each task only points at it.
            report_->taskFinished(task, inputs_.at(task), TaskStatus::Failed,
                                  QStringLiteral("Not converted: the encoder cannot be started."), QString());
        }
    }
    const int status = interrupted_ ? kExitInterrupted : failed_ > 0 ? kExitFailed : kExitComplete;
    report_->runFinished(status, interrupted_);
    emit done(status);
}
