// The software extended type (x87/extended.h's x87::Extended, which the web
// build and arm64 compute in) beside the x87 itself, on the same CPU.
//
// Each row runs the limit chain of limit_bench.cpp (the main step chosen by
// weight, then every chain map of the set, each point framed by scale times
// coordinate plus offset) twice over in each repetition: once in long double
// on the x87 unit and once in x87::Extended built for this machine.  It
// reports both times per iteration and the software's as a multiple of the
// x87's (times_x87).  Before the timing, both run once more with every value
// folded into a hash: the two must agree bit for bit, or the row is an error.
//
// The map sets are those of the affine shows of the show table, for chain
// lengths 3, 9 and 15 where the map set has room for them, each from the
// first seed that draws that length.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bench/limit_chain.h"
#include "platform/random.h"
#include "shows/affine.h"
#include "shows/table.h"
#include "x87/extended.h"

namespace {

using fracshow::x87::Extended;

// Each value computed is kept where it was computed, and the compiler must
// compute it.
struct Keep {
    static void value(long double v)
    {
#if defined(__x86_64__)
        __asm__ volatile("" : : "f"(v));
#else
        benchmark::DoNotOptimize(v);
#endif
    }
    static void value(Extended v)
    {
        __asm__ volatile("" : : "r"(v.mantissa()), "r"(v.sign_exponent()));
    }
    void operator()(auto v) const { value(v); }
};

// Every value folded into a hash, for comparing the two types.
struct Hash {
    std::uint64_t h = 0;
    void operator()(Extended v) { h = (h ^ v.mantissa() ^ (std::uint64_t{v.sign_exponent()} << 48)) * 0x100000001B3; }
    void operator()(long double v) { (*this)(Extended(v)); }
};

template <class T, std::size_t N, class Sink>
void chain(const fracshow::AffineMaps<N>& m, std::int32_t numits, std::uint32_t seed, Sink& sink)
{
    fracshow::srand(static_cast<std::uint16_t>(seed));
    T x, y;
    fracshow_bench::affine_chain(m, numits, sink, x, y);
    sink(x);
    sink(y);
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::int32_t numits = 100'000;

template <class Maps, void (*draw)(Maps&)>
void software_against_x87(benchmark::State& state, std::int16_t j)
{
    Maps m;
    std::uint32_t seed = 1;
    for (; seed < 65536; ++seed) {
        fracshow::srand(static_cast<std::uint16_t>(seed));
        draw(m);
        if (m.j == j)
            break;
    }
    if (m.j != j) {
        state.SkipWithError("no seed draws this chain length");
        return;
    }
    Hash x87_hash, software_hash;
    chain<long double>(m, numits, seed, x87_hash);
    chain<Extended>(m, numits, seed, software_hash);
    if (x87_hash.h != software_hash.h) {
        state.SkipWithError("the software type's values are not the x87's");
        return;
    }
    Keep keep;
    double x87_s = 0, software_s = 0, iterations = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        chain<long double>(m, numits, seed, keep);
        const auto t1 = Clock::now();
        chain<Extended>(m, numits, seed, keep);
        const auto t2 = Clock::now();
        x87_s += seconds(t1 - t0);
        software_s += seconds(t2 - t1);
        iterations += numits - 1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["seed"] = seed;
    state.counters["x87_ns"] = x87_s * 1e9 / iterations;
    state.counters["software_ns"] = software_s * 1e9 / iterations;
    state.counters["times_x87"] = software_s / x87_s;
}

template <std::size_t I>
void register_row()
{
    constexpr const auto& row = std::get<I>(fracshow::show_rows);
    using Row = std::remove_cvref_t<decltype(row)>;
    using Maps = typename Row::MapSet;
    if constexpr (fracshow_bench::is_affine<Maps>) {
        for (const std::int16_t j : {3, 9, 15})
            if (j < static_cast<std::int16_t>(std::extent_v<decltype(Maps::a)>))
                benchmark::RegisterBenchmark(("extended/" + std::string(row.info.name) + "/j:" + std::to_string(j)).c_str(),
                                             software_against_x87<Maps, Row::draw>, j)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = fracshow_bench::for_each_show_row([](auto i) { register_row<i()>(); });

} // namespace
