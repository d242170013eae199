#include "system/workers.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "system/stop_signals.h"

namespace fracshow {

namespace {

// What the workers share with the caller, in memory mapped into all of them.
struct Shared {
    std::atomic<std::size_t> next{0}; // the next item to take
    std::atomic<std::size_t> done{0};
    std::atomic<int> stop{0};         // set by the caller on a signal
    std::atomic<int> failed{0};       // set by the first worker whose item failed
    char why[512] = {};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the counters are shared between processes");

void fail(Shared& shared, const std::string& why)
{
    if (shared.failed.exchange(1) == 0)
        std::strncpy(shared.why, why.c_str(), sizeof shared.why - 1);
}

[[noreturn]] void worker(Shared& shared, std::size_t count, const Work& work)
{
    std::string why;
    while (!stop_requested() && shared.stop.load() == 0 && shared.failed.load() == 0) {
        const std::size_t i = shared.next.fetch_add(1);
        if (i >= count)
            break;
        if (!work.item(i, why)) {
            fail(shared, why);
            break;
        }
        shared.done.fetch_add(1);
    }
    if (work.finish && !work.finish(why))
        fail(shared, why);
    ::_exit(0);
}

} // namespace

int available_cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

WorkOutcome run_workers(std::size_t count, int jobs, const Work& work)
{
    WorkOutcome outcome;
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        outcome.failed = true;
        outcome.why = std::string("cannot share memory with the workers: ") + std::strerror(errno);
        return outcome;
    }
    Shared& shared = *new (memory) Shared;
    std::fflush(nullptr); // nothing buffered is written twice by the workers

    std::vector<pid_t> workers;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), std::max<std::size_t>(count, 1));
    for (std::size_t w = 0; w < n && count > 0; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0)
            worker(shared, count, work);
        if (pid < 0) {
            outcome.failed = true;
            outcome.why = std::string("cannot start a worker: ") + std::strerror(errno);
            shared.stop = 1;
            break;
        }
        workers.push_back(pid);
    }

    bool crashed = false;
    while (!workers.empty()) {
        if (stop_requested())
            shared.stop = 1;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            workers.erase(std::remove(workers.begin(), workers.end(), pid), workers.end());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                crashed = true;
                shared.stop = 1;
            }
            continue;
        }
        if (pid < 0 && errno != EINTR)
            break;
        if (work.progress)
            work.progress(shared.done.load());
        ::usleep(100'000);
    }
    outcome.done = shared.done.load();
    if (work.progress)
        work.progress(outcome.done);
    if (shared.failed.load() != 0) {
        outcome.failed = true;
        outcome.why = shared.why;
    } else if (crashed && !outcome.failed) {
        outcome.failed = true;
        outcome.why = "a worker process died";
    }
    ::munmap(memory, sizeof(Shared));
    return outcome;
}

} // namespace fracshow
