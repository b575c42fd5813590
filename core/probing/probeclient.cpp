#include "core/probing/probeclient.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool IsLowerHex(QByteArrayView field) {
    if (field.isEmpty() || field.size() % 2 != 0)
        return false;
    for (const char c : field) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A reply field: "-" for empty, else lower-case hex.
std::optional<QByteArray> Field(QByteArrayView field) {
    if (field == "-")
        return QByteArray();
    if (!IsLowerHex(field))
        return std::nullopt;
    return QByteArray::fromHex(field.toByteArray());
}

} // namespace

QByteArray EncodeProbeRequest(const QByteArray& nativePath, bool check) {
    return (check ? QByteArray("c ") : QByteArray()) + nativePath.toHex() + '\n';
}

std::optional<ProbeReply> ParseProbeReply(QByteArrayView line) {
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        qsizetype from = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ' ') {
                out.append(line.sliced(from, i - from));
                from = i + 1;
            }
        }
        return out;
    }();
    if (parts.size() != 6 || parts[0] != "R")
        return std::nullopt;
    std::optional<QByteArray> fields[5];
    for (int i = 0; i < 5; ++i) {
        fields[i] = Field(parts[i + 1]);
        if (!fields[i])
            return std::nullopt;
    }
    return ProbeReply{*fields[0], QString::fromUtf8(*fields[1]), QString::fromUtf8(*fields[2]),
                      QString::fromUtf8(*fields[3]), QString::fromUtf8(*fields[4])};
}

ProbeClient::ProbeClient(const QString& proberPath, QObject* parent)
    : QObject(parent), proberPath_(proberPath) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ProbeClient::onTimeLimit);
}

ProbeClient::~ProbeClient() {
    timer_.stop();
    // Every prober still around (the current one and any being retired) ends with the client.
    const QList<QProcess*> processes = findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly);
    for (QProcess* process : processes) {
        process->disconnect(this);
        process->kill();
    }
    for (QProcess* process : processes) {
        process->waitForFinished(2000);
        delete process;
    }
}

void ProbeClient::probe(const QString& path) {
    ++pending_[path];
    queue_.enqueue({path});
    // Sent from the event loop, so that results never arrive inside this call.
    QMetaObject::invokeMethod(this, &ProbeClient::pump, Qt::QueuedConnection);
}

void ProbeClient::pump() {
    while (!queue_.isEmpty() && inFlight_.size() < maxInFlight_) {
        const QString path = queue_.head().path;
        const QByteArray native = QFile::encodeName(path);
        // A NUL byte cannot be part of a file name; the prober is not asked about it.
        if (native.isEmpty() || native.contains('\0')) {
            queue_.dequeue();
            deliver(path, {}, QStringLiteral("not a file name"));
            continue;
        }
        if (!process_)
            startProber();
        if (!process_) {
            // The prober cannot be started: every waiting path gets empty fields.
            while (!queue_.isEmpty())
                deliver(queue_.dequeue().path, {}, QStringLiteral("the prober cannot be started"));
            return;
        }
        inFlight_.enqueue(queue_.dequeue());
        process_->write(EncodeProbeRequest(native, checking_));
        if (inFlight_.size() == 1)
            armTimer();
    }
}

void ProbeClient::startProber() {
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The same lower priority as the encoders: reading files must not slow a conversion down.
        [[maybe_unused]] const int niceness = ::nice(10); // left at the default if refused
    });
    connect(process, &QProcess::readyReadStandardOutput, this, &ProbeClient::readReplies);
    connect(process, &QProcess::finished, this, &ProbeClient::onProberEnded);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A failed start ends no process, so finished() does not come; and no later start would do
        // better, so every waiting path gets empty fields now.
        if (error != QProcess::FailedToStart || process != process_)
            return;
        timer_.stop();
        process_ = nullptr;
        retire(process);
        requeueInFlight();
        while (!queue_.isEmpty())
            deliver(queue_.dequeue().path, {}, QStringLiteral("the prober cannot be started"));
    });
    ++startCount_;
    readBuffer_.clear();
    process->start(proberPath_, {});
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    process_ = process;
}

void ProbeClient::retire(QProcess* process) {
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void ProbeClient::readReplies() {
    if (!process_)
        return;
    readBuffer_ += process_->readAllStandardOutput();
    qsizetype end;
    while ((end = readBuffer_.indexOf('\n')) >= 0) {
        const QByteArray line = readBuffer_.left(end);
        readBuffer_.remove(0, end + 1);
        const std::optional<ProbeReply> reply = ParseProbeReply(line);
        if (inFlight_.isEmpty() || !reply || reply->path != QFile::encodeName(inFlight_.head().path)) {
            // Not an answer to what was asked: this prober cannot be trusted with the rest.
            timer_.stop();
            QProcess* old = process_;
            process_ = nullptr;
            retire(old);
            if (!inFlight_.isEmpty())
                failHead(QStringLiteral("the prober gave an answer that does not fit"));
            requeueInFlight();
            pump();
            return;
        }
        const QString path = inFlight_.dequeue().path;
        armTimer();
        deliver(path, {reply->length, reply->size, reply->streams}, reply->error);
        if (!process_)
            return; // a receiver's call ended this prober
    }
    pump();
}

void ProbeClient::onProberEnded() {
    timer_.stop();
    if (process_) {
        // Answers it wrote before it ended still count.
        readReplies();
        if (QProcess* old = process_) {
            process_ = nullptr;
            retire(old);
        }
    }
    // The file it was working on may be what ended it, or the prober died of something else (killed
    // from outside, perhaps before that file was even sent): it is asked again once, of a new prober.
    // Ending a second one is the file's doing. The others are asked again in any case.
    if (!inFlight_.isEmpty()) {
        if (inFlight_.head().retried)
            failHead(QStringLiteral("the prober ended while reading this file"));
        else
            inFlight_.head().retried = true;
    }
    requeueInFlight();
    if (!queue_.isEmpty())
        QMetaObject::invokeMethod(this, &ProbeClient::pump, Qt::QueuedConnection);
}

void ProbeClient::onTimeLimit() {
    if (inFlight_.isEmpty())
        return;
    if (QProcess* old = process_) {
        process_ = nullptr;
        retire(old);
    }
    failHead(QStringLiteral("reading this file took too long"));
    requeueInFlight();
    pump();
}

void ProbeClient::failHead(const QString& error) {
    deliver(inFlight_.dequeue().path, {}, error);
}

void ProbeClient::requeueInFlight() {
    while (!inFlight_.isEmpty())
        queue_.prepend(inFlight_.takeLast());
}

void ProbeClient::armTimer() {
    if (inFlight_.isEmpty())
        timer_.stop();
    else
        timer_.start(timeLimitMs_);
}

void ProbeClient::deliver(const QString& path, const ProbeResult& result, const QString& error) {
    auto it = pending_.find(path);
    if (it != pending_.end() && --it.value() <= 0)
        pending_.erase(it);
    emit probed(path, result, error);
    if (queue_.isEmpty() && inFlight_.isEmpty())
        emit idle();
}
