#pragma once
// One window per user and saved list: the first start opens the window and serves a local socket in
// the user's runtime folder; a later start hands its command line to that window and ends. A lock
// beside the socket says which process serves it, so a socket left by a killed window is replaced
// and two starts at the same moment do not both serve.

#include "core/tasks/startrequest.h"

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Serving,      // this process opens the window and takes the requests of later starts
        Alone,        // this process opens the window, but no socket could be served (see problem())
        HandedOver,   // the open window took the request; this process ends
        NotAnswering, // a window holds the lock but took no request in time (see holderPid())
    };

    // How long a start waits for the open window to take its request: long enough for a window that
    // is still starting, or busy for a moment, to answer.
    static constexpr int kAnswerMs = 10000;
    // Connections read at the same time; later ones are closed at once (their start tries again).
    static constexpr int kMaxClients = 64;
    // What all connections together may hold unread: room for one request of the largest size and
    // more. Past it the connection holding most is closed, so the memory the requests take is bounded
    // whatever the number of clients.
    static constexpr qint64 kMaxBuffered = 2 * kStartRequestMaxBytes;

    // stateDir: the folder of the saved list (ends in "/"); one window serves each such folder.
    explicit SingleInstance(const QString& stateDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket and the lock for stateDir; empty when the user has no runtime folder.
    static QString SocketPath(const QString& stateDir);
    static QString LockPath(const QString& stateDir);

    // Hands the request to the open window, or, when there is none, becomes the one that serves.
    Role claim(const StartRequest& request);
    qint64 holderPid() const { return holderPid_; }
    QString problem() const { return problem_; } // why nothing is served (Alone)
    // Set when the socket is not in the usual folder, and why: for the window to say.
    QString notice() const { return notice_; }
    // The message for NotAnswering.
    QString notAnsweringMessage(const StartRequest& request) const;

    // Requests of later starts go to handler, those that came before it was set first. Each one has
    // been answered already, so the start that sent it has ended.
    void serve(std::function<void(const StartRequest&)> handler);

private:
    enum class HandOver { Taken, NoWindow, NoAnswer };
    HandOver handOver(const StartRequest& request, int timeoutMs);
    bool listen();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    QString socketPath_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QQueue<StartRequest> waiting_;
    std::function<void(const StartRequest&)> handler_;
    qint64 holderPid_ = 0;
    QString problem_;
    QString notice_;
    QList<QLocalSocket*> clients_; // the connections not yet answered or closed
};
