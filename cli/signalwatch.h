#pragma once
// SIGINT and SIGTERM turned into an event of the event loop: the handler only writes to a pipe,
// which a socket notifier reads. interrupted() can also be polled before the loop runs.

#include <QObject>

class QSocketNotifier;

class SignalWatch : public QObject {
    Q_OBJECT
public:
    explicit SignalWatch(QObject* parent = nullptr);
    ~SignalWatch() override;

    static bool interrupted(); // a signal has arrived

signals:
    void signalled();

private:
    QSocketNotifier* notifier_ = nullptr;
};
