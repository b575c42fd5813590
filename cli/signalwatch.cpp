#include "cli/signalwatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1};
volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int signal) {
    if (signal == SIGINT || signal == SIGTERM)
        g_interrupted = 1;
    const int saved = errno;
    const char byte = signal == SIGTSTP ? 's' : signal == SIGCONT ? 'c' : 'i';
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatch::SignalWatch(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        ssize_t n;
        while ((n = ::read(g_fds[1], buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == 's')
                    emit stopRequested();
                else if (buffer[i] == 'c')
                    emit continued();
                else
                    emit signalled();
            }
        }
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGTSTP, SIGCONT})
        ::sigaction(signal, &action, nullptr);
}

SignalWatch::~SignalWatch() {
    for (int signal : {SIGINT, SIGTERM, SIGTSTP, SIGCONT})
        ::signal(signal, SIG_DFL);
    delete notifier_;
    for (int& fd : g_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool SignalWatch::interrupted() {
    return g_interrupted != 0;
}

void SignalWatch::stopSelf() {
    // SIGSTOP cannot be caught: the process stops here, in the shell's eyes just as after Ctrl-Z.
    ::kill(::getpid(), SIGSTOP);
}
