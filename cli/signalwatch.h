#pragma once
// SIGINT and SIGTERM, SIGTSTP and SIGCONT turned into events of the event loop: the handler only
// records the signal and writes to a pipe, which a socket notifier reads. interrupted() can also be
// polled before the loop runs.
//
// Ctrl-Z and fg may come in any order and in quick succession, so the program does not act on each
// signal as it is read: it follows holdWanted(), which the last of SIGTSTP and SIGCONT set.

#include <QObject>

class QSocketNotifier;

class SignalWatch : public QObject {
    Q_OBJECT
public:
    explicit SignalWatch(QObject* parent = nullptr);
    ~SignalWatch() override;

    static bool interrupted(); // SIGINT or SIGTERM has arrived
    // True when the last of SIGTSTP and SIGCONT to arrive was SIGTSTP.
    static bool holdWanted();

    // Stops this process as SIGTSTP would have (the shell then shows it as stopped) and returns once
    // it has been continued and the SIGCONT that did it has been recorded, so that holdWanted() then
    // tells what came after it.
    static void stopSelf();

signals:
    void signalled();   // SIGINT or SIGTERM
    void holdChanged(); // SIGTSTP or SIGCONT arrived: holdWanted() may have changed

private:
    QSocketNotifier* notifier_ = nullptr;
};
