#pragma once
// SIGINT and SIGTERM, SIGTSTP and SIGCONT turned into events of the event loop: the handler only
// writes to a pipe, which a socket notifier reads. interrupted() can also be polled before the loop
// runs.

#include <QObject>

class QSocketNotifier;

class SignalWatch : public QObject {
    Q_OBJECT
public:
    explicit SignalWatch(QObject* parent = nullptr);
    ~SignalWatch() override;

    static bool interrupted(); // SIGINT or SIGTERM has arrived

    // Stops this process as SIGTSTP would have (the shell then shows it as stopped); it goes on
    // at SIGCONT, which continued() then reports.
    static void stopSelf();

signals:
    void signalled();     // SIGINT or SIGTERM
    void stopRequested(); // SIGTSTP (Ctrl-Z)
    void continued();     // SIGCONT (fg, bg)

private:
    QSocketNotifier* notifier_ = nullptr;
};
