// Work spread over worker processes.  Each worker is a fork of the caller,
// with its own copy of every global (the installed platform, the generator,
// the poll countdowns), so items that depend on nothing but their index give
// the same results whatever the number of workers.
//
// Once catch_stop_signals (system/stop_signals.h) has been called, Ctrl-C,
// SIGTERM or SIGHUP stops the work within one item: no worker starts an item
// after it, and the one under way is finished.  The first item that fails
// stops the others the same way, and so does a worker that ends before its
// work: killed, or stopped by a signal sent to it alone.  The workers never
// outlive the caller: when it dies, they are killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fracshow {

struct WorkOutcome {
    std::size_t done = 0; // items finished
    bool failed = false;  // an item failed, for the reason in why
    // No item failed, and the caller was not stopped, but a worker ended
    // before its work (why says how), or the items were not all done: work
    // may be missing, even of the items counted done.
    bool lost = false;
    std::string why;
};

// The number of processors this process may run on.
int available_cores();

// The bytes of memory this process may still take before the system runs
// short: what the kernel counts as available, or, in a control group with a
// memory limit, what is left of the limit when that is less; nothing when
// neither can be read.
std::optional<std::int64_t> available_memory();

struct Work {
    // Does item index; false, with the reason in why, when it failed.
    std::function<bool(std::size_t index, std::string& why)> item;
    // Called in each worker after its last item, stopped or not: what the
    // worker still has to finish; false, with the reason, when it failed.
    std::function<bool(std::string& why)> finish;
    // Called in the calling process a few times a second and once at the
    // end with the number of items done.
    std::function<void(std::size_t done)> progress;
};

// Calls each(i) for every i in 0..count-1 on threads threads of this process
// (this one among them; no more than there are cores), for work that is
// cheap per item and shares the process's memory, such as looking at files;
// returns when all are done.
void on_threads(std::size_t count, int threads, const std::function<void(std::size_t)>& each);

// Runs work.item(i) for every i in 0..count-1 in jobs worker processes.
WorkOutcome run_workers(std::size_t count, int jobs, const Work& work);

} // namespace fracshow
