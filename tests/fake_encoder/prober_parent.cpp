// A program that dies abruptly while its prober runs, for the test that no prober outlives the
// program: it asks the prober given as its argument about a file whose name holds "pid" (the fake
// prober answers with its process id), prints "pid <id>" and kills itself.
#include "core/probing/probeclient.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ProbeClient client(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&client, &ProbeClient::probed, [](const QString&, const ProbeResult& result) {
        std::printf("pid %s\n", qPrintable(result.LengthText));
        std::fflush(stdout);
        std::raise(SIGKILL); // no destructor, no clean-up: as a crash would end the program
    });
    client.probe(QStringLiteral("/nowhere/pid.avi"));
    return app.exec();
}
