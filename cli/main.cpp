// reelwright-cli: converts files and folders with a Reelwright profile, without a window.
#include "cli/clioptions.h"
#include "cli/clirun.h"
#include "cli/signalwatch.h"
#include "core/text/tasktext.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

// Brings the run to what the last of SIGTSTP and SIGCONT asked for: held, with this program stopped
// as the shell expects after Ctrl-Z, or going. A signal that comes while the program is stopped is
// followed when fg or bg continues it, so no order of signals leaves the encoders held in a program
// that runs, or going in one that is stopped.
void FollowHold(CliRun& run) {
    while (!SignalWatch::interrupted()) {
        if (!SignalWatch::holdWanted()) {
            run.resume();
            return;
        }
        if (!run.pause())
            return; // the run has ended; the program is about to
        std::fflush(stdout);
        SignalWatch::stopSelf();
    }
}

int UsageError(const QString& text) {
    std::fprintf(stderr, "reelwright-cli: %s\n", qPrintable(text.trimmed()));
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reelwright-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RW_VERSION));
    SignalWatch watch;

    CliOptions options;
    QString text;
    switch (ParseCliOptions(QCoreApplication::arguments(),
                            EnsureBackslash(QCoreApplication::applicationDirPath()), &options, &text)) {
    case CliParse::Done:
        std::fputs(qPrintable(text), stdout);
        return kExitComplete;
    case CliParse::UsageError:
        return UsageError(text);
    case CliParse::Run:
        break;
    }

    QVector<BatchTask> tasks = GatherTasks(options);
    if (SignalWatch::interrupted())
        return kExitInterrupted;
    if (tasks.isEmpty())
        return UsageError(
            QStringLiteral("no videos to convert in %1").arg(options.inputs.join(QStringLiteral(", "))));

    const CliReport::Mode mode = options.json              ? CliReport::Mode::Json
                                 : options.quiet           ? CliReport::Mode::Quiet
                                 : ::isatty(STDOUT_FILENO) ? CliReport::Mode::Terminal
                                                           : CliReport::Mode::Lines;
    CliRun run(options, mode);
    QObject::connect(&watch, &SignalWatch::signalled, &run, &CliRun::interrupt);
    QObject::connect(&watch, &SignalWatch::holdChanged, &run, [&run] { FollowHold(run); });
    QObject::connect(&run, &CliRun::done, &app, [](int status) { QCoreApplication::exit(status); });
    run.start(std::move(tasks));
    return QCoreApplication::exec();
}
