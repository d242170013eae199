// Each show against its limit: the arithmetic it cannot do without.
//
// The limit of a show is its bare orbit: the same map set, the same draws
// choosing the maps, each map step and the framing arithmetic of every point
// (scale times coordinate plus offset) in the show's precisions, on the x87
// unit like the show, but with no tests, no conversion to pixels, no polls
// and no stores.  It is the yardstick: each benchmark runs one show call and
// the limit of the same map set side by side in every repetition, and
// reports both times per iteration and the show's as a multiple of the
// limit (times_limit).
//
// The affine shows are measured for every chain length j, each from a seed
// whose first map set has that j and runs its whole budget without
// restarting; the complex show over the seeds 1, 6, 11, ... of the other
// benchmarks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/headless.h"
#include "bench/limit_chain.h"
#include "platform/random.h"
#include "shows/affine.h"
#include "shows/report.h"
#include "shows/table.h"

namespace {

using fracshow::random;

// A computed value kept, in the register it was computed in: nothing is
// stored, and the compiler must still compute it.
inline void keep(long double v)
{
#if defined(__x86_64__)
    __asm__ volatile("" : : "f"(v));
#else
    benchmark::DoNotOptimize(v);
#endif
}

using fracshow_bench::Frame;

template <std::size_t N>
void affine_limit(const fracshow::AffineMaps<N>& m, std::int32_t numits)
{
    long double x, y;
    fracshow_bench::affine_chain(m, numits, [](long double v) { keep(v); }, x, y);
}

void complex_limit(const fracshow::ComplexMaps& m, std::int32_t numits)
{
    const Frame<long double> f;
    fracshow::complex shift[4];
    for (int i = 0; i < 4; ++i)
        shift[i] = std::exp(m.b[i]);
    fracshow::complex z(0, 0);
    for (std::int32_t q = 1; q < numits; ++q) {
        const std::int16_t k = random(4);
        z = m.a[k] * z + shift[k];
        keep(f.zx * z.real() + f.dx);
        keep(f.zy * z.imag() + f.dy);
    }
}

struct Case {
    std::int32_t seed;
    void (*limit)(std::int32_t seed); // draws the seed's first map set and runs its limit
    char (*show)(char);
    std::int32_t numits;
};

template <class Maps, void (*draw)(Maps&), void (*limit)(const Maps&, std::int32_t), std::int32_t numits>
void limit_of(std::int32_t seed)
{
    Maps m;
    fracshow::srand(static_cast<std::uint16_t>(seed));
    draw(m);
    limit(m, numits);
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void show_against_limit(benchmark::State& state, std::vector<Case> cases)
{
    std::vector<std::unique_ptr<fracshow::Platform>> platforms;
    for (const Case& c : cases)
        platforms.push_back(fracshow_bench::headless(true, c.seed));
    fracshow::ShowTally tally;
    double show_s = 0, limit_s = 0, iterations = 0;
    for (auto _ : state) {
        double round_s = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto t0 = Clock::now();
            cases[i].limit(cases[i].seed);
            const auto t1 = Clock::now();
            platforms[i]->install();
            cases[i].show(0);
            const auto t2 = Clock::now();
            const fracshow::ShowStats stats = tally.take();
            if (stats.runs != 1 || stats.iterations != cases[i].numits - 1) {
                state.SkipWithError("the show did not run its whole budget in one run");
                return;
            }
            limit_s += seconds(t1 - t0);
            show_s += seconds(t2 - t1);
            round_s += seconds(t2 - t1);
            iterations += static_cast<double>(stats.iterations);
        }
        state.SetIterationTime(round_s);
    }
    state.counters["show_ns"] = show_s * 1e9 / iterations;
    state.counters["limit_ns"] = limit_s * 1e9 / iterations;
    state.counters["times_limit"] = show_s / limit_s;
}

// The first seed whose first map set has chain length j and that runs its
// whole budget in one run.
template <class Maps, void (*draw)(Maps&)>
std::int32_t seed_with_chain(std::int16_t j, char (*show)(char), std::int32_t numits)
{
    for (std::int32_t s = 1; s < 65536; s += 5) {
        Maps m;
        fracshow::srand(static_cast<std::uint16_t>(s));
        draw(m);
        if (m.j != j)
            continue;
        auto p = fracshow_bench::headless(true, s);
        fracshow::ShowTally tally;
        show(0);
        const fracshow::ShowStats stats = tally.take();
        if (stats.runs == 1 && stats.iterations == numits - 1)
            return s;
    }
    return -1;
}

template <class Maps, void (*draw)(Maps&), std::int32_t numits>
void register_affine(const char* name, char (*show)(char))
{
    constexpr auto limit = limit_of<Maps, draw, affine_limit, numits>;
    // Every chain length the map set has room for; those that no seed draws
    // are left out.
    for (std::int16_t j = 3; j < static_cast<std::int16_t>(std::extent_v<decltype(Maps::a)>); ++j) {
        const std::int32_t s = seed_with_chain<Maps, draw>(j, show, numits);
        if (s < 0)
            continue;
        benchmark::RegisterBenchmark((std::string(name) + "/limit/j:" + std::to_string(j)).c_str(), show_against_limit,
                                     std::vector<Case>{{s, limit, show, numits}})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// The benchmarks of row I of the show table, for the kinds of map set that
// have a limit above; a show of another kind has none until it is written.
template <std::size_t I>
void register_row()
{
    constexpr const auto& row = std::get<I>(fracshow::show_rows);
    using Row = std::remove_cvref_t<decltype(row)>;
    using Maps = typename Row::MapSet;
    constexpr std::int32_t numits = row.info.numits;
    if constexpr (fracshow_bench::is_affine<Maps>) {
        register_affine<Maps, Row::draw, numits>(row.info.name, row.info.run);
    } else if constexpr (std::is_same_v<Maps, fracshow::ComplexMaps>) {
        std::vector<Case> cases;
        for (std::int32_t s = 1; s <= 76; s += 5)
            cases.push_back({s, limit_of<Maps, Row::draw, complex_limit, numits>, row.info.run, numits});
        benchmark::RegisterBenchmark((std::string(row.info.name) + "/limit").c_str(), show_against_limit, cases)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = fracshow_bench::for_each_show_row([](auto i) { register_row<i()>(); });

} // namespace
