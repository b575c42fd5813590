#pragma once
// Probing files in the background: a queue of paths handed to the prober program (reelwright-probe)
// that runs beside the program, with the results delivered by path. The event loop never waits on
// it: a file that takes longer than the time limit (a pipe, a stalled mount, a huge broken file)
// costs the prober its life and that path its fields; a prober that ends before it answers is
// restarted and the path it was on asked again once (the prober may have died of something else:
// killed from outside, or between two requests), so only a file that ends two probers in a row gets
// empty fields; the other paths still get their results. No prober outlives its client or the
// program.

#include "core/probing/probe.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <optional>

class QProcess;

// ---- the line protocol (see probe/reelwright_probe.cpp) ----

// One request: the path's bytes in lower-case hex and "\n"; "c " before them asks for the check of a
// finished output (read through to its end) instead of a probe.
QByteArray EncodeProbeRequest(const QByteArray& nativePath, bool check = false);

// One reply line (without its "\n"): "R <path> <length> <size> <error> <streams>", each field hex
// or "-".
struct ProbeReply {
    QByteArray path; // the native bytes of the path it answers
    QString length;
    QString size;
    QString error;
    QString streams;
};
// The reply, or nothing when the line is not one.
std::optional<ProbeReply> ParseProbeReply(QByteArrayView line);

// ---- the client ----

class ProbeClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeLimitMs = 10000;
    static constexpr int kDefaultInFlight = 4;

    explicit ProbeClient(const QString& proberPath, QObject* parent = nullptr);
    ~ProbeClient() override; // ends the prober

    QString proberPath() const { return proberPath_; }
    // Longest time one file may take, counted from when the prober starts on it.
    void setTimeLimit(int ms) { timeLimitMs_ = ms; }
    int timeLimit() const { return timeLimitMs_; }
    // How many requests the prober is handed ahead of its answers.
    void setMaxInFlight(int n) { maxInFlight_ = qMax(1, n); }
    // A checking client asks for checks of finished outputs instead of probes: the length it reports is
    // what the packets cover, and only streams with packets are listed.
    void setChecking(bool on) { checking_ = on; }

    // Queues path; probed() follows for it, never before this returns. A path queued twice is probed
    // twice.
    void probe(const QString& path);
    // True while a result for path is still to come.
    bool isPending(const QString& path) const { return pending_.contains(path); }
    int pendingCount() const { return int(queue_.size() + inFlight_.size()); }
    // How many prober processes were started so far (restarts included).
    int startCount() const { return startCount_; }
    // True while a prober runs as far as the client knows: false from when it has seen the last one
    // end until it starts the next.
    bool hasProber() const { return process_ != nullptr; }

signals:
    // The result for path: empty fields and a reason in error when it could not be probed.
    void probed(const QString& path, const ProbeResult& result, const QString& error);
    // Nothing is queued or in flight any more.
    void idle();

private:
    // One request: a path queued twice is two of them.
    struct Request {
        QString path;
        bool retried = false; // a prober already ended while it was on this one
    };

    void pump();
    void startProber();
    void retire(QProcess* process); // kills a prober without waiting for it
    void readReplies();
    void onProberEnded();
    void onTimeLimit();
    void failHead(const QString& error); // the file being probed gets empty fields
    void deliver(const QString& path, const ProbeResult& result, const QString& error);
    void requeueInFlight();
    void armTimer();

    QString proberPath_;
    int timeLimitMs_ = kDefaultTimeLimitMs;
    int maxInFlight_ = kDefaultInFlight;
    QProcess* process_ = nullptr;
    QByteArray readBuffer_;
    QQueue<Request> queue_;    // waiting to be sent
    QQueue<Request> inFlight_; // sent to the current prober, oldest (being probed) first
    QHash<QString, int> pending_;
    QTimer timer_; // the time limit of the file at the head of inFlight_
    int startCount_ = 0;
    bool checking_ = false;
};
