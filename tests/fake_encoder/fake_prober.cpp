// A stand-in for reelwright-probe, for tests: it speaks the prober's line protocol and answers by
// what the path holds, so a test can make it fail, crash or hang on the file it chooses:
//   "crash"  abort() when that file comes up
//   "hang"   never answer (the client's time limit has to end it)
//   "bad"    empty length and size, error "Invalid data found when processing input"
//   "slow"   answer after 300 ms
//   "pid"    length: this process's id (so a test can kill it)
// Any other path: length "00:00:10.00", size " 320x240", one video and one audio stream. With
// RW_FAKE_PROBER_LOG set, every path asked about is appended to that file, one hex line each.
// A check ("c <hex>") of a file that exists answers with the length RW_FAKE_CHECK_LENGTH (default
// "10:00:00.00", longer than any test's task) and the streams RW_FAKE_CHECK_STREAMS (default one
// video and one audio stream); of a missing file, with the system's reason. A check of a file that
// is not a temporary output (its name holds no ".partial-": a source whose media the engine
// measures) answers with the length RW_FAKE_SOURCE_LENGTH instead (default "10:00:00.00").
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

QByteArray Field(const QByteArray& bytes) {
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

} // namespace

int main() {
    const QByteArray logPath = qgetenv("RW_FAKE_PROBER_LOG");
    std::string line;
    while (std::getline(std::cin, line)) {
        QByteArray hex = QByteArray::fromStdString(line);
        const bool check = hex.startsWith("c ");
        if (check)
            hex.remove(0, 2);
        const QByteArray path = QByteArray::fromHex(hex);
        if (!logPath.isEmpty()) {
            QFile log(QString::fromLocal8Bit(logPath));
            if (log.open(QIODevice::Append))
                log.write(hex + '\n');
        }
        QByteArray length = "00:00:10.00", size = " 320x240", error, streams = "v:-:h264: a:-:aac:eng";
        if (path.contains("crash"))
            std::abort();
        if (path.contains("hang"))
            for (;;)
                pause();
        if (path.contains("slow"))
            QThread::msleep(300);
        if (path.contains("bad")) {
            length.clear();
            size.clear();
            streams.clear();
            error = "Invalid data found when processing input";
        }
        if (path.contains("pid"))
            length = QByteArray::number(getpid());
        if (check) {
            const char* lengthVariable =
                path.contains(".partial-") ? "RW_FAKE_CHECK_LENGTH" : "RW_FAKE_SOURCE_LENGTH";
            length = qEnvironmentVariableIsSet(lengthVariable) ? qgetenv(lengthVariable)
                                                               : QByteArray("10:00:00.00");
            streams = qEnvironmentVariableIsSet("RW_FAKE_CHECK_STREAMS") ? qgetenv("RW_FAKE_CHECK_STREAMS")
                                                                         : QByteArray("v:-:h264: a:-:aac:");
            size.clear();
            if (!QFileInfo::exists(QString::fromLocal8Bit(path))) {
                length.clear();
                streams.clear();
                error = "No such file or directory";
            }
        }
        const QByteArray reply = "R " + Field(path) + ' ' + Field(length) + ' ' + Field(size) + ' ' +
                                 Field(error) + ' ' + Field(streams) + '\n';
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
        std::fflush(stdout);
    }
    return 0;
}
