#include "system/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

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

// The scratch files, and the lock the end at once keeps while it removes
// them and ends the process.  Neither is ever destroyed, so that an end at
// once during the process's own exit still finds them.
std::mutex& scratch_lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<std::pair<int, std::string>>& scratch_files()
{
    static auto* files = new std::vector<std::pair<int, std::string>>;
    return *files;
}

int grace_ms = 0;

std::int64_t now_ms()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Waits for the first stop signal and then for the grace; a process that
// has shut down by then never gets here.
extern "C" void* end_when_overdue(void*)
{
    // The signals go to the program's own threads, whose waits they end.
    sigset_t stops{};
    sigemptyset(&stops);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stops, s);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    pollfd fd{pipe_fds[0], POLLIN, 0};
    while (::poll(&fd, 1, -1) <= 0)
        ;
    const std::int64_t due = now_ms() + grace_ms;
    for (std::int64_t left = grace_ms; left > 0; left = due - now_ms())
        ::poll(nullptr, 0, static_cast<int>(left));

    std::lock_guard lock(scratch_lock());
    char line[128];
    const int n = std::snprintf(line, sizeof line, "fracshow: not shut down %d ms after the signal; ended at once\n", grace_ms);
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, static_cast<std::size_t>(std::max(n, 0)));
    for (const auto& [dir, name] : scratch_files())
        ::unlinkat(dir, name.c_str(), 0);
    const int signal = requested != 0 ? requested : SIGTERM;
    std::signal(signal, SIG_DFL);
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    std::raise(signal);
    ::_exit(128 + signal); // not reached: the signal ends the process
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

void bound_shutdown(int grace)
{
    static bool started = false;
    if (started || pipe_fds[0] < 0)
        return;
    grace_ms = grace;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    started = ::pthread_create(&thread, &attr, end_when_overdue, nullptr) == 0; // where there are no threads, no bound
    pthread_attr_destroy(&attr);
}

void note_scratch_file(int dir, const std::string& name)
{
    std::lock_guard lock(scratch_lock());
    scratch_files().emplace_back(dir, name);
}

void forget_scratch_file(int dir, const std::string& name)
{
    std::lock_guard lock(scratch_lock());
    auto& files = scratch_files();
    const auto it = std::find(files.begin(), files.end(), std::make_pair(dir, name));
    if (it != files.end())
        files.erase(it);
}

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
