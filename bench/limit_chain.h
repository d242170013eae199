// What the limit benchmarks share: the bare arithmetic of an affine show
// (limit_bench.cpp, against the show; extended_bench.cpp, the software
// extended type against the x87) and the walk over the show table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/random.h"
#include "shows/affine.h"
#include "shows/table.h"
#include "x87/extended.h"

namespace fracshow_bench {

// A framing, as the show computes it from its first points; the values do
// not change the cost of the arithmetic, but the compiler must not see them.
template <class T>
struct Frame {
    T zx = 97.25L, dx = 318.5L, zy = -41.75L, dy = 240.125L;
    Frame()
    {
        benchmark::DoNotOptimize(zx);
        benchmark::DoNotOptimize(dx);
        benchmark::DoNotOptimize(zy);
        benchmark::DoNotOptimize(dy);
    }
};

// The shows' map step (shows/affine.h's apply_map) in the type T.
template <class T, class Maps>
inline void step(const Maps& m, std::int16_t k, T x, T y, T& nx, T& ny)
{
    nx = m.a[k] * x + m.b[k] * y + m.e[k];
    ny = m.c[k] * x + m.d[k] * y + m.f[k];
}

// A map set's coefficients as shows computing in the software extended
// type hold them (shows/affine.h's coefficient): each float as its
// extended value.
template <std::size_t N>
struct SoftwareCoefficients {
    fracshow::x87::Coefficient a[N], b[N], c[N], d[N], e[N], f[N];
    explicit SoftwareCoefficients(const fracshow::AffineMaps<N>& m)
    {
        for (std::size_t i = 0; i < N; ++i) {
            a[i] = m.a[i];
            b[i] = m.b[i];
            c[i] = m.c[i];
            d[i] = m.d[i];
            e[i] = m.e[i];
            f[i] = m.f[i];
        }
    }
};

// affine_chain below, with the map set's coefficients m held as the shows
// computing in T hold them.
template <class T, class Coefficients, std::size_t N, class Sink>
void affine_chain_with(const Coefficients& m, const fracshow::AffineMaps<N>& maps, std::int32_t numits, Sink&& sink,
                       T& x, T& y)
{
    const Frame<T> f;
    T nx, ny, cx, cy;
    x = 0;
    y = 0;
    for (std::int32_t q = 1; q < numits; ++q) {
        const std::int16_t k = fracshow::main_map(fracshow::random(static_cast<std::int16_t>(maps.g[2])), maps.g[1]);
        step(m, k, x, y, nx, ny);
        x = nx;
        y = ny;
        sink(f.zx * nx + f.dx);
        sink(f.zy * ny + f.dy);
        for (std::int16_t c = 3; c <= maps.j; ++c) {
            step(m, c, nx, ny, cx, cy);
            nx = cx;
            ny = cy;
            sink(f.zx * nx + f.dx);
            sink(f.zy * ny + f.dy);
        }
    }
}

// The limit of an affine show in the type T: the main step chosen by weight,
// then every chain map of the set, each point framed, every value handed to
// sink; the orbit point, where it ends, in x and y.  The draws come from the
// generator as it stands.
template <class T, std::size_t N, class Sink>
void affine_chain(const fracshow::AffineMaps<N>& maps, std::int32_t numits, Sink&& sink, T& x, T& y)
{
    if constexpr (std::is_same_v<T, fracshow::x87::Extended>)
        affine_chain_with(SoftwareCoefficients<N>(maps), maps, numits, sink, x, y);
    else
        affine_chain_with(maps, maps, numits, sink, x, y);
}

template <class Maps>
constexpr bool is_affine = false;
template <std::size_t N>
constexpr bool is_affine<fracshow::AffineMaps<N>> = true;

// register_row(std::integral_constant<std::size_t, I>) for every row I of
// the show table; true, so that a file registers its rows as it initialises
// a constant.
template <class F>
bool for_each_show_row(F register_row)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (register_row(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(fracshow::show_rows)>>());
    return true;
}

} // namespace fracshow_bench
