#include "gui/mainwindow/singleinstance.h"

#include "core/files/userfiles.h"
#include "core/tasks/tasklistlock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Lines of the message that names the files a start could not hand over.
constexpr int kNamedFiles = 10;

// The name both the socket and its lock take in the runtime folder: one per saved list, so a portable
// copy and an installed program each have their own window. Short, for the socket path's length limit.
QString BaseName(const QString& stateDir) {
    QFileInfo info(stateDir);
    const QString canonical = info.canonicalFilePath();
    const QString folder = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256);
    return QStringLiteral("reelwright-") + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

SingleInstance::SingleInstance(const QString& stateDir, QObject* parent) : QObject(parent) {
    const QString folder = UserFiles::RuntimeDir(&problem_, &notice_);
    if (folder.isEmpty())
        return;
    socketPath_ = folder + BaseName(stateDir);
    lockPath_ = socketPath_ + QStringLiteral(".lock");
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Held for the window's whole life: only a dead holder makes it stale, never its age.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    // Closing the server removes the socket file, so it goes before the lock: a start that takes the
    // lock next may already have put its own socket there.
    delete server_;
    server_ = nullptr;
    lock_.reset();
}

QString SingleInstance::SocketPath(const QString& stateDir) {
    const QString folder = UserFiles::RuntimeDir();
    return folder.isEmpty() ? QString() : folder + BaseName(stateDir);
}

QString SingleInstance::LockPath(const QString& stateDir) {
    const QString socket = SocketPath(stateDir);
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
}

SingleInstance::Role SingleInstance::claim(const StartRequest& request) {
    if (!lock_)
        return Role::Alone;
    // QLockFile would wait on a pipe at the lock's name, and take a file that names no process for
    // the lock of a live one.
    if (!ClearForeignLock(lockPath_, &problem_))
        return Role::Alone;
    const QDeadlineTimer deadline(kAnswerMs);
    for (;;) {
        const HandOver result = handOver(request, qMax<int>(1, int(deadline.remainingTime())));
        if (result == HandOver::Taken)
            return Role::HandedOver;
        if (result == HandOver::NoWindow && lock_->tryLock(0)) {
            if (listen())
                return Role::Serving;
            lock_->unlock();
            return Role::Alone;
        }
        if (result == HandOver::NoWindow && lock_->error() != QLockFile::LockFailedError) {
            problem_ = QStringLiteral("Cannot make %1.").arg(QDir::toNativeSeparators(lockPath_));
            return Role::Alone;
        }
        // A window holds the lock: it is still starting and does not listen yet, it is ending, or it
        // hangs. Only the last one keeps this up until the deadline.
        if (result == HandOver::NoAnswer || deadline.hasExpired()) {
            QString host, app;
            lock_->getLockInfo(&holderPid_, &host, &app);
            return Role::NotAnswering;
        }
        QThread::msleep(50);
    }
}

SingleInstance::HandOver SingleInstance::handOver(const StartRequest& request, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return HandOver::NoWindow;
    socket.write(SerializeStartRequest(request));
    QByteArray reply;
    while (!reply.contains('\n')) {
        const int left = qMax<int>(0, int(deadline.remainingTime()));
        if (socket.bytesToWrite() > 0 ? !socket.waitForBytesWritten(left) : !socket.waitForReadyRead(left)) {
            // A window that closed the connection unanswered was ending; one that keeps it is not answering.
            return socket.state() == QLocalSocket::UnconnectedState && !deadline.hasExpired()
                       ? HandOver::NoWindow
                       : HandOver::NoAnswer;
        }
        reply += socket.readAll();
        if (reply.size() > 256)
            break;
    }
    return reply == StartRequestAccepted() ? HandOver::Taken : HandOver::NoAnswer;
}

bool SingleInstance::listen() {
    // Only the holder of the lock gets here, so a socket file still there is one that a window which
    // ended without closing it (killed, say) left behind.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        problem_ = QStringLiteral("Cannot serve %1: %2")
                       .arg(QDir::toNativeSeparators(socketPath_), server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (clients_.size() >= kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        clients_.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { clients_.removeOne(socket); });
        socket->setReadBufferSize(kStartRequestMaxBytes + 1);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A start that connects and says nothing does not keep its connection for ever.
        QTimer::singleShot(kAnswerMs, socket, [this, socket] { drop(socket); });
        onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket) {
    // One request a connection: one that was answered or dropped is not read again.
    if (!clients_.contains(socket))
        return;
    if (!socket->canReadLine()) {
        // At the cap without a line's end: a command line is never that long.
        if (socket->bytesAvailable() > kStartRequestMaxBytes) {
            drop(socket);
            return;
        }
        // Together the connections stay within their budget: the one holding most goes first.
        qint64 buffered = 0;
        for (QLocalSocket* client : std::as_const(clients_))
            buffered += client->bytesAvailable();
        while (buffered > kMaxBuffered) {
            QLocalSocket* largest =
                *std::max_element(clients_.cbegin(), clients_.cend(), [](QLocalSocket* x, QLocalSocket* y) {
                    return x->bytesAvailable() < y->bytesAvailable();
                });
            buffered -= largest->bytesAvailable();
            drop(largest);
        }
        return;
    }
    const std::optional<StartRequest> request =
        ParseStartRequest(socket->readLine(kStartRequestMaxBytes + 2));
    // The answer leaves at once, before the request is worked on: the start that sent it waits for
    // the answer, not for the files to be added.
    clients_.removeOne(socket);
    socket->write(request ? StartRequestAccepted() : QByteArrayLiteral("refused\n"));
    socket->flush();
    socket->disconnectFromServer();
    if (!request)
        return;
    waiting_.enqueue(*request);
    // Handled on the next turn of the event loop: a message the handler shows waits for the user, and
    // the start that sent the request should not.
    QTimer::singleShot(0, this, [this] {
        while (handler_ && !waiting_.isEmpty())
            handler_(waiting_.dequeue());
    });
}

void SingleInstance::drop(QLocalSocket* socket) {
    clients_.removeOne(socket);
    // Forgets what it held at once; the object goes on the next turn of the event loop.
    socket->abort();
    socket->readAll();
    socket->deleteLater();
}

void SingleInstance::serve(std::function<void(const StartRequest&)> handler) {
    handler_ = std::move(handler);
    while (handler_ && !waiting_.isEmpty())
        handler_(waiting_.dequeue());
}

QString SingleInstance::notAnsweringMessage(const StartRequest& request) const {
    QString text =
        QStringLiteral("Reelwright is already open (process %1), but it does not answer").arg(holderPid_);
    if (request.args.isEmpty()) {
        text += u'.';
    } else {
        QStringList named = request.args.mid(0, kNamedFiles);
        if (request.args.size() > kNamedFiles)
            named << QStringLiteral("(and %1 more)").arg(request.args.size() - kNamedFiles);
        text += QStringLiteral(", so these were not added:\n") + named.join(u'\n');
    }
    return text +
           QStringLiteral("\n\nClose that Reelwright (end it if it hangs) and start Reelwright again.");
}
