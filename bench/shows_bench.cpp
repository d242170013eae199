// How fast the shows run headless, and what the platform costs them.
//
// Each show runs unpaced, one call after another, once for each of a fixed
// list of seeds, in three configurations of the same show code:
//
//   virtual_clock   the deterministic headless mode (--headless --clock
//                   SEED:RATE with a huge RATE, no key): the clock is frozen
//                   at the seed, so the time slice never ends and every call
//                   spends its whole budget.
//   real_clock      headless with the real clock, which the platform reads
//                   from the OS every few hundred calls.  To draw the same map
//                   sets, the bench makes the clock's first answer of each call
//                   (the show's randomize) the seed; every later answer comes
//                   from the OS.  No seed leaves remainder 2 modulo 5, so the
//                   time slice cannot end a call that lasts milliseconds.
//   plain_counters  the baseline: the same show sources compiled a second
//                   time (bench/plain/) against a platform reduced to
//                   nothing: the clock and the keyboard are plain counters,
//                   the screen a bare array written directly.
//   software_type   the same plain copy with the shows computing in the
//                   software extended type (the web build's and arm64's),
//                   where the compiler can build it for this machine.
//
// items_per_second counts show iterations (as the platform counts them,
// divergence restarts included); time_per_iteration is its inverse.  The
// platform's cost per iteration is a configuration's time_per_iteration minus
// that of plain_counters.  Every configuration must run the same iterations
// and leave the same picture; a benchmark that does not is reported as an
// error, not as a figure.
//
// The poll benchmarks time a single kbhit() or time() on the hot path, and,
// for scale, a plain counter incremented in memory.
//
// Each show against the bare arithmetic it cannot do without: limit_bench.cpp.
//
// Where the pixel coordinates are converted to integers with the x87 control
// word switched (builds without SSE3), some processors stall for hundreds of
// cycles on that sequence, depending on where the code lands (seen on Zen 2):
// a figure can then change several-fold between two builds of the same
// source, plain_counters included.  Compare configurations within one build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless.h"
#include "bench/plain/plain_shows.h"
#include "platform/clock.h"
#include "platform/fpu.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shows/report.h"
#include "shows/table.h"

namespace {

using fracshow::Platform;
using fracshow::PlatformConfig;
using fracshow_bench::headless;

// Seeds 1, 6, 11, ...: none leaves remainder 2 modulo 5.
constexpr int seed_count = 16;
std::int32_t seed(int i) { return 1 + 5 * i; }

struct Show {
    const char* name;
    char (*real)(char);
    char (*plain)(char);
    char (*software)(char); // null where there is no such copy
};

// The first configuration of a show to finish sets what the others must match:
// the iterations of one pass over the seeds and the picture of its last call.
struct Work {
    std::int64_t iterations = 0;
    std::vector<std::uint8_t> screen;
};

void report(benchmark::State& state, const char* show, std::int64_t pass_iterations, const std::uint8_t* screen)
{
    static std::map<std::string, Work> expected;
    const Work done{pass_iterations, std::vector<std::uint8_t>(screen, screen + 640 * 480)};
    const auto [it, first] = expected.emplace(show, done);
    if (!first && (it->second.iterations != done.iterations || it->second.screen != done.screen)) {
        state.SkipWithError("not the same work as the other configurations");
        return;
    }
    const auto total = static_cast<double>(pass_iterations) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["time_per_iteration"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["iterations_per_call"] = static_cast<double>(pass_iterations) / seed_count;
}

void virtual_clock(benchmark::State& state, const Show& show)
{
    std::vector<std::unique_ptr<Platform>> platforms;
    for (int i = 0; i < seed_count; ++i)
        platforms.push_back(headless(true, seed(i)));
    fracshow::ShowTally tally;
    std::int64_t pass = 0;
    for (auto _ : state) {
        pass = 0;
        for (auto& p : platforms) {
            p->install();
            show.real(0);
            pass += tally.take().iterations;
        }
    }
    report(state, show.name, pass, platforms.back()->screen().data());
}

void real_clock(benchmark::State& state, const Show& show)
{
    auto p = headless(false, 0);
    fracshow::ShowTally tally;
    std::int64_t pass = 0;
    for (auto _ : state) {
        pass = 0;
        for (int i = 0; i < seed_count; ++i) {
            p->install();
            fracshow::detail::clock_poll.now = seed(i); // the next answer; the one after it comes from the OS
            fracshow::detail::clock_poll.countdown = 2;
            show.real(0);
            pass += tally.take().iterations;
        }
    }
    report(state, show.name, pass, p->screen().data());
}

// A copy of the shows on the plain platform: one pass over the seeds.
void copy_run(benchmark::State& state, const char* name, const fracshow_bench::PlainCopy& copy, char (*show)(char))
{
    fracshow::_control87(0x3F, 0x3F);
    std::int64_t pass = 0;
    for (auto _ : state) {
        pass = 0;
        for (int i = 0; i < seed_count; ++i) {
            copy.set_clock(seed(i));
            show(0);
            pass += copy.take_iterations();
        }
    }
    report(state, name, pass, copy.screen());
}

void plain_counters(benchmark::State& state, const Show& show) { copy_run(state, show.name, fracshow_bench::x87_copy, show.plain); }

#if FRACSHOW_SOFTWARE_SHOWS
// The plain copy computing in the software extended type: the arithmetic of
// the web build and arm64, on this machine.  Its time_per_iteration against
// plain_counters' is the software type's cost in the whole show.
void software_type(benchmark::State& state, const Show& show)
{
    copy_run(state, show.name, fracshow_bench::software_copy, show.software);
}
#endif

std::int64_t plain_counter = 0;

void poll_plain_counter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(++plain_counter);
}

void poll_kbhit(benchmark::State& state)
{
    auto p = headless(true, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(fracshow::kbhit());
}

void poll_time(benchmark::State& state, bool virtual_clock)
{
    auto p = headless(virtual_clock, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(fracshow::time(nullptr));
}

const bool registered = [] {
    for (std::size_t i = 0; i < fracshow::show_table.size(); ++i) {
#if FRACSHOW_SOFTWARE_SHOWS
        const Show s{fracshow::show_table[i].name, fracshow::show_table[i].run, fracshow_plain::plain::show(i),
                     fracshow_software::plain::show(i)};
#else
        const Show s{fracshow::show_table[i].name, fracshow::show_table[i].run, fracshow_plain::plain::show(i), nullptr};
#endif
        const std::string name = s.name;
        benchmark::RegisterBenchmark((name + "/virtual_clock").c_str(), virtual_clock, s)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/real_clock").c_str(), real_clock, s)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/plain_counters").c_str(), plain_counters, s)->Unit(benchmark::kMillisecond);
#if FRACSHOW_SOFTWARE_SHOWS
        benchmark::RegisterBenchmark((name + "/software_type").c_str(), software_type, s)->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::RegisterBenchmark("poll/plain_counter", poll_plain_counter);
    benchmark::RegisterBenchmark("poll/kbhit", poll_kbhit);
    benchmark::RegisterBenchmark("poll/time/virtual_clock", poll_time, true);
    benchmark::RegisterBenchmark("poll/time/real_clock", poll_time, false);
    return true;
}();

} // namespace
