#include "system/workers.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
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
    // Stopped by a signal of its own, not by the caller: the worker ends by
    // that signal once its files are in place, so that the caller can tell
    // it from a worker that ran out of items.
    if (shared.stop.load() == 0)
        end_by_stop_signal();
    ::_exit(0);
}

// Asks for this worker to be killed when its parent dies, of whatever it
// died (a SIGKILL leaves the parent no time to stop its workers), what the
// worker had under way left as a temporary file that the next run removes.
// False when the parent died before the request was made: it is no longer
// the parent.  (The web build starts no processes.)
bool dies_with(pid_t parent)
{
#ifdef __linux__
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
#endif
    return ::getppid() == parent;
}

// "a worker was ended by signal 9 (Killed)"
std::string how_it_ended(int status)
{
    if (WIFSIGNALED(status))
        return "a worker was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "a worker ended with status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

int available_cores()
{
    // The processors this process may run on (taskset, cgroup cpusets), not
    // all the machine has: more workers than those only take turns.
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// The number after key in the file's lines "key value", times unit.
std::optional<std::int64_t> number_in(const char* path, const char* key, std::int64_t unit)
{
    std::FILE* f = std::fopen(path, "re");
    if (f == nullptr)
        return std::nullopt;
    std::optional<std::int64_t> out;
    char line[256];
    const std::size_t n = std::strlen(key);
    while (!out && std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, key, n) == 0) {
            char* end = nullptr;
            const long long v = std::strtoll(line + n, &end, 10);
            if (end != line + n && v >= 0)
                out = static_cast<std::int64_t>(v) * unit;
        }
    std::fclose(f);
    return out;
}

// The first line of a file as a number of bytes; nothing for "max".
std::optional<std::int64_t> bytes_in(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr)
        return std::nullopt;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    char* end = nullptr;
    const long long v = read ? std::strtoll(line, &end, 10) : 0;
    if (!read || end == line || v < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

} // namespace

std::optional<std::int64_t> available_memory()
{
    std::optional<std::int64_t> free = number_in("/proc/meminfo", "MemAvailable:", 1024);
    // The limits of the process's control groups, as a container or a
    // service manager sets them: /proc/self/cgroup names the group of each
    // hierarchy, "0::/PATH" the unified one (its limit in memory.max), a
    // line naming the memory controller the older one.  Every group up the
    // path holds the process within its own limit.
    // What a group uses counts the files it has read in: those not used of
    // late (inactive_file in memory.stat) are given back when memory runs
    // short, and are left.
    struct Hierarchy {
        std::string root, limit, used, reclaimable;
    };
    const auto left_in = [&](const Hierarchy& h, std::string group) {
        for (; group.size() > 1 && group.front() == '/'; group.resize(group.rfind('/'))) {
            const std::string at = h.root + group + "/";
            const std::optional<std::int64_t> limit = bytes_in(at + h.limit), used = bytes_in(at + h.used);
            if (limit && used) {
                const std::int64_t cache = number_in((at + "memory.stat").c_str(), h.reclaimable.c_str(), 1).value_or(0);
                const std::int64_t left = std::max<std::int64_t>(0, *limit - std::max<std::int64_t>(0, *used - cache));
                free = free ? std::min(*free, left) : left;
            }
        }
    };
    std::FILE* f = std::fopen("/proc/self/cgroup", "re");
    if (f == nullptr)
        return free;
    char line[4096];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string entry = line;
        while (!entry.empty() && entry.back() == '\n')
            entry.pop_back();
        const auto first = entry.find(':'), second = entry.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = "," + entry.substr(first + 1, second - first - 1) + ",";
        const std::string group = entry.substr(second + 1);
        if (entry.compare(0, 3, "0::") == 0)
            left_in(Hierarchy{"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file "}, group);
        else if (controllers.find(",memory,") != std::string::npos)
            left_in(Hierarchy{"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                              "total_inactive_file "},
                    group);
    }
    std::fclose(f);
    return free;
}

void on_threads(std::size_t count, int threads, const std::function<void(std::size_t)>& each)
{
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            each(i);
    };
    std::vector<std::thread> helpers;
    const int most = std::clamp(threads, 1, available_cores());
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(most), std::max<std::size_t>(count, 1));
    for (std::size_t t = 1; t < n; ++t)
        helpers.emplace_back(take);
    take();
    for (std::thread& t : helpers)
        t.join();
}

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
    const pid_t parent = ::getpid();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), std::max<std::size_t>(count, 1));
    for (std::size_t w = 0; w < n && count > 0; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!dies_with(parent))
                ::_exit(1);
            worker(shared, count, work);
        }
        if (pid < 0) {
            outcome.failed = true;
            outcome.why = std::string("cannot start a worker: ") + std::strerror(errno);
            shared.stop = 1;
            break;
        }
        workers.push_back(pid);
    }

    std::string lost; // how the first worker that ended before its work ended
    while (!workers.empty()) {
        if (stop_requested())
            shared.stop = 1;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            workers.erase(std::remove(workers.begin(), workers.end(), pid), workers.end());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                if (lost.empty())
                    lost = how_it_ended(status);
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
    } else if (!outcome.failed && !stop_requested() && (!lost.empty() || outcome.done < count)) {
        outcome.lost = true;
        outcome.why = lost.empty() ? "the workers ended before their work" : lost;
    }
    ::munmap(memory, sizeof(Shared));
    return outcome;
}

} // namespace fracshow
