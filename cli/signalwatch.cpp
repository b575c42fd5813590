#include "cli/signalwatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGCONT};

int g_fds[2] = {-1, -1};
pid_t g_mainThread = 0;
volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_holdWanted = 0;
// Counts SIGCONT, so that stopSelf can tell when the one that continued it has been recorded.
volatile std::sig_atomic_t g_continued = 0;

void OnSignal(int signal, siginfo_t*, void* context) {
    const int saved = errno;
    if (signal == SIGINT || signal == SIGTERM)
        g_interrupted = 1;
    else if (signal == SIGTSTP)
        g_holdWanted = 1;
    else if (signal == SIGCONT) {
        g_holdWanted = 0;
        g_continued = g_continued + 1;
    }
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    const char byte = signal == SIGTSTP || signal == SIGCONT ? 'h' : 'i';
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    // A thread of a library took the signal: from now on it leaves these signals to the main thread
    // (the mask is restored from the context when the handler returns), so two of them are never
    // handled at once on two threads, out of their order.
    if (::gettid() != g_mainThread) {
        auto* uc = static_cast<ucontext_t*>(context);
        for (int s : kSignals)
            sigaddset(&uc->uc_sigmask, s);
    }
    errno = saved;
}

} // namespace

SignalWatch::SignalWatch(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    g_mainThread = ::gettid();
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[64];
        ssize_t n;
        bool interrupt = false;
        bool hold = false;
        while ((n = ::read(g_fds[1], buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                (buffer[i] == 'h' ? hold : interrupt) = true;
        }
        if (interrupt)
            emit signalled();
        if (hold)
            emit holdChanged();
    });
    struct sigaction action = {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: the flags are set in the order the signals came.
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

SignalWatch::~SignalWatch() {
    for (int signal : kSignals)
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

bool SignalWatch::holdWanted() {
    return g_holdWanted != 0;
}

void SignalWatch::stopSelf() {
    const std::sig_atomic_t before = g_continued;
    // SIGSTOP cannot be caught: the process stops here, in the shell's eyes just as after Ctrl-Z.
    ::kill(::getpid(), SIGSTOP);
    // Only SIGCONT continues a stopped process. Its handler has nearly always run by now; should
    // another thread have taken it, its record follows within moments.
    for (int i = 0; i < 2000 && g_continued == before; ++i) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}
