// Work spread over worker processes.  Each worker is a fork of the caller,
// with its own copy of every global (the installed platform, the generator,
// the poll countdowns), so items that depend on nothing but their index give
// the same results whatever the number of workers.
//
// Once catch_stop_signals (system/stop_signals.h) has been called, Ctrl-C,
// SIGTERM or SIGHUP stops the work within one item: no worker starts an item
// after it, and the one under way is finished.  The first item that fails
// stops the others the same way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace fracshow {

struct WorkOutcome {
    std::size_t done = 0; // items finished
    bool failed = false;  // an item failed, for the reason in why
    std::string why;
};

// The number of processors.
int available_cores();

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

// Runs work.item(i) for every i in 0..count-1 in jobs worker processes.
WorkOutcome run_workers(std::size_t count, int jobs, const Work& work);

} // namespace fracshow
