#include "system/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace fracshow {

namespace {

volatile std::sig_atomic_t requested = 0;
int pipe_fds[2] = {-1, -1};

extern "C" void on_stop_signal(int signal)
{
    const int saved = errno;
    requested = signal;
    if (pipe_fds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(pipe_fds[1], &byte, 1); // a full pipe is already readable
    }
    errno = saved;
}

} // namespace

void catch_stop_signals()
{
    if (pipe_fds[0] < 0 && ::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        pipe_fds[0] = pipe_fds[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

bool stop_requested() { return requested != 0; }

int stop_signal_fd() { return pipe_fds[0]; }

void end_by_stop_signal()
{
    const int signal = requested;
    if (signal == 0)
        return;
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void end_as_terminated()
{
    if (requested == SIGTERM)
        end_by_stop_signal();
}

} // namespace fracshow
