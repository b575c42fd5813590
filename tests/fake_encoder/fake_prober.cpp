// A stand-in for reelwright-probe, for tests: it speaks the prober's line protocol and answers by
// what the path holds, so a test can make it fail, crash or hang on the file it chooses:
//   "crash"  abort() when that file comes up
//   "hang"   never answer (the client's time limit has to end it)
//   "bad"    empty length and size, error "Invalid data found when processing input"
//   "slow"   answer after 300 ms
//   "pid"    length: this process's id (so a test can kill it)
// Any other path: length "00:00:10.00", size " 320x240", one video and one audio stream. With
// RW_FAKE_PROBER_LOG set, every path asked about is appended to that file, one hex line each.
#include <QByteArray>
#include <QFile>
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
        const QByteArray hex = QByteArray::fromStdString(line);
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
        const QByteArray reply = "R " + Field(path) + ' ' + Field(length) + ' ' + Field(size) + ' ' +
                                 Field(error) + ' ' + Field(streams) + '\n';
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
        std::fflush(stdout);
    }
    return 0;
}
