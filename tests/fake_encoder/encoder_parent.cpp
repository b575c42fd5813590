// A program that dies abruptly while its encoder runs, for the tests that no encoder outlives the
// program and that a later run cleans up after it:
//
//   encoder_parent <encoder>
//       starts the encoder through EncoderProcess and passes its records to standard output;
//   encoder_parent --batch <encoder> <stateDir> <outputDir> <input>
//       converts input into outputDir through BatchRun, which records its temporary output in
//       stateDir, and dies 300 ms after the encoder has started.
#include "core/encoder/encoderprocess.h"
#include "core/run/batchrun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

void DieAfterPid(const QString& text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
    if (text.startsWith(QLatin1String("pid ")))
        std::raise(SIGKILL); // no destructor, no clean-up: as a crash would end the program
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("--batch")) {
        BatchSettings settings;
        settings.encoderPath = args.at(2);
        settings.stateDir = args.at(3);
        settings.outputDir = args.at(4);
        settings.profileExt = QStringLiteral(".mp4");
        BatchTask task;
        task.rec.InputFile = args.at(5);
        task.rec.NewFileName = QFileInfo(args.at(5)).completeBaseName();
        task.rec.LengthSec = task.rec.ClipLengthSec = 10;
        BatchRun run;
        QObject::connect(&run, &BatchRun::taskStarted, &run,
                         [] { QTimer::singleShot(300, [] { std::raise(SIGKILL); }); });
        QObject::connect(&run, &BatchRun::finished, &app, [&app] { app.exit(1); });
        run.start(settings, {task});
        return app.exec();
    }
    if (argc < 2)
        return 2;
    EncoderProcess encoder(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&encoder, &EncoderProcess::record, &DieAfterPid);
    QObject::connect(&encoder, &EncoderProcess::finished, &app, [&app] { app.exit(1); });
    encoder.start({});
    return app.exec();
}
