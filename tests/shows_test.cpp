// The three shows: the map sets they draw, and how a call behaves under a
// virtual clock and scripted keys.
//
// Clock arithmetic used throughout: a show called directly after install()
// reads the clock once on entry (call 0, which also gives the seed: the low
// 16 bits of START) and once in each iteration it completes up to its clock
// test, so iteration q reads call q and sees the second START + q / RATE.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shows/conventions.h"
#include "shows/leafauto.h"
#include "shows/ofrac.h"
#include "shows/report.h"
#include "shows/zap_auto.h"
#include "tests/headless.h"
#include "tests/show_table.h"

namespace fracshow {
namespace {

constexpr std::int64_t frozen = 1'000'000'000'000; // a clock that never reaches its next second
constexpr int W = Screen::default_width, H = Screen::default_height;
using Pixels = std::vector<std::uint8_t>;

// A headless platform with a virtual clock and, optionally, a key after N polls.
struct Rig {
    explicit Rig(std::int64_t start, std::int64_t rate = frozen, std::optional<std::int64_t> key_after = {})
        : p(headless_config(start, rate, key_after))
    {
        p.install();
        int d = 0, m = 2;
        initgraph(&d, &m, "");
    }
    Pixels pixels() { return Pixels(p.screen().data(), p.screen().data() + W * H); }
    // Something that no show draws, to see whether a call touched the screen.
    Pixels fill_pattern()
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                p.screen().set(x, y, (x * 7 + y * 3) % 16);
        return pixels();
    }
    Platform p;
    ShowTally tally;
};

// The screen right after the framing: cleared, blue outer and red inner border.
Pixels border_only()
{
    Pixels s(W * H, 0);
    auto box = [&](int l, int t, int r, int b, std::uint8_t c) {
        for (int x = l; x <= r; ++x)
            s[t * W + x] = s[b * W + x] = c;
        for (int y = t; y <= b; ++y)
            s[y * W + l] = s[y * W + r] = c;
    };
    box(0, 0, W - 1, H - 1, 1);
    box(3, 3, W - 4, H - 4, 4);
    return s;
}

int differing(const Pixels& a, const Pixels& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// ---------------------------------------------------------------------------
// Map sets

// The stream of raw values a seed gives, read in order, so that each draw of a
// map set can be matched with the value it must have come from.
struct Stream {
    explicit Stream(std::uint16_t s)
    {
        srand(s);
        for (auto& v : raw)
            v = rand();
    }
    int next() { return raw.at(pos++); }
    int random(int n) { return next() * n / 32768; }
    // The generator after the draws read so far.
    std::uint32_t state_after(std::uint16_t s) const
    {
        srand(s);
        for (std::size_t i = 0; i < pos; ++i)
            rand();
        return detail::rng_state;
    }
    std::array<int, 512> raw{};
    std::size_t pos = 0;
};

template <class Maps>
auto& coefficient(Maps& m, char which, int k)
{
    switch (which) {
    case 'a': return m.a[k];
    case 'b': return m.b[k];
    case 'c': return m.c[k];
    case 'd': return m.d[k];
    case 'e': return m.e[k];
    default: return m.f[k];
    }
}

struct MainRow {
    char coef;
    int map;
    double base, scale; // value = base + scale * u
    double lo, hi;      // its range
};

// The twelve main coefficients in the order they are drawn.
const MainRow ofrac_main[12] = {
    {'a', 1, 0.3, -0.6, -0.30123, 0.3},   {'b', 1, 0.7, -0.3, 0.39939, 0.7},   {'c', 1, -0.9, 0.7, -0.9, -0.19857},
    {'d', 1, 0.7, -0.99, -0.29203, 0.7},  {'e', 1, 5, -13, -8.02664, 5},       {'f', 1, 10, -8, 1.98361, 10},
    {'a', 2, 0.7, -0.5, 0.19898, 0.7},    {'b', 2, 0.8, -0.3, 0.49939, 0.8},   {'c', 2, 0.7, -0.4, 0.29918, 0.7},
    {'d', 2, -0.5, 0.2, -0.5, -0.29959},  {'e', 2, 6, -3, 2.99385, 6},         {'f', 2, 15, -30, -15.06147, 15},
};
const MainRow leaf_main[12] = {
    {'a', 1, -0.7, -0.25, -0.9505, -0.7}, {'b', 1, 0.25, -0.2, 0.0496, 0.25},  {'c', 1, -0.25, -0.2, -0.4504, -0.25},
    {'d', 1, 0.7, 0.25, 0.7, 0.9505},     {'e', 1, 140, -20, 119.96, 140},      {'f', 1, 25, -15, 9.97, 25},
    {'a', 2, 0.5, -0.2, 0.2996, 0.5},     {'b', 2, 0.2, 0.2, 0.2, 0.4004},      {'c', 2, -0.05, -0.05, -0.1001, -0.05},
    {'d', 2, 0.8, -0.25, 0.5495, 0.8},    {'e', 2, -5, 3, -5, -1.9939},         {'f', 2, 75, -20, 54.96, 75},
};

// What differs between the two affine shows' map sets.
struct AffineRules {
    const char* name;
    int chain_draw;          // j = random(chain_draw) + 3
    const MainRow* main;
    int w1_lo, w1_hi, w2_lo, w2_hi; // ranges of the two weights
    double ef_base, ef_scale, ef_lo; // e[k], f[k] of the chain maps
    bool (*cd_flipped)(int mu, int j, int k);  // c[k] and d[k] alone change sign
    bool (*ab_flipped)(int mu, int j, int k);  // a[k], b[k], c[k] and d[k] change sign
};

const AffineRules ofrac_rules = {
    "ofrac", 13, ofrac_main, 1, 84, 20, 91, 15, -6, 8.98771,
    [](int mu, int j, int k) { return mu == 0 && k <= j / 2; },
    [](int mu, int, int) { return mu == 2; },
};
const AffineRules leaf_rules = {
    "leafauto", 10, leaf_main, 37, 89, 17, 44, 6, -2, 3.9959,
    [](int mu, int, int) { return mu == 0; },
    [](int mu, int j, int k) { return mu == 1 && k > j / 2 + 2; },
};

// Checks a drawn map set against the raw stream of its seed: every draw in
// its place, the colours, the chain length, the sign choices, and the
// generator left exactly after the last draw.  Returns the number of times
// the second colour had to be drawn again.
template <std::size_t N>
int check_draws(const AffineRules& rules, AffineMaps<N>& m, std::uint16_t s, std::uint32_t after)
{
    Stream st(s);
    const int rr = st.random(6) + 9;
    int r, retries = -1;
    do {
        r = st.random(6) + 9;
        ++retries;
    } while (r == rr);
    EXPECT_EQ(m.rr, rr);
    EXPECT_EQ(m.r, r);
    const int j = st.random(rules.chain_draw) + 3;
    EXPECT_EQ(m.j, j);
    int main_raw[12];
    for (int& v : main_raw)
        v = st.next();
    const int su = st.random(2);
    EXPECT_EQ(m.su, su);
    for (int i = 0; i < 12; ++i) {
        const MainRow& row = rules.main[i];
        double v = row.base + row.scale * main_raw[i] / 32700.0;
        if (su == 0 && row.coef != 'f')
            v = -v;
        EXPECT_FLOAT_EQ(coefficient(m, row.coef, row.map), static_cast<float>(v))
            << rules.name << " seed " << s << ": " << row.coef << "[" << row.map << "]";
    }
    const int mu = st.random(4);
    EXPECT_EQ(m.mu, mu);
    for (int k = 3; k <= j; ++k) {
        const double ab = rules.ab_flipped(mu, j, k) ? -1 : 1, cd = rules.cd_flipped(mu, j, k) ? -1 : 1;
        const double a = 0.7 - 0.3 * st.next() / 32700.0, b = 0.7 - 0.3 * st.next() / 32700.0;
        const double c = 0.3 * st.next() / 32700.0 - 0.7, d = 0.7 - 0.3 * st.next() / 32700.0;
        EXPECT_FLOAT_EQ(m.a[k], static_cast<float>(ab * a)) << rules.name << " seed " << s << " a[" << k << "]";
        EXPECT_FLOAT_EQ(m.b[k], static_cast<float>(ab * b)) << rules.name << " seed " << s << " b[" << k << "]";
        EXPECT_FLOAT_EQ(m.c[k], static_cast<float>(ab * cd * c)) << rules.name << " seed " << s << " c[" << k << "]";
        EXPECT_FLOAT_EQ(m.d[k], static_cast<float>(ab * cd * d)) << rules.name << " seed " << s << " d[" << k << "]";
    }
    for (int k = 3; k <= j; ++k) {
        EXPECT_FLOAT_EQ(m.e[k], static_cast<float>(rules.ef_base + rules.ef_scale * st.next() / 32700.0));
        EXPECT_FLOAT_EQ(m.f[k], static_cast<float>(rules.ef_base + rules.ef_scale * st.next() / 32700.0));
    }
    EXPECT_EQ(after, st.state_after(s)) << rules.name << " seed " << s << ": draws consumed";
    return retries;
}

template <std::size_t N>
void check_ranges(const AffineRules& rules, const AffineMaps<N>& m, std::set<std::pair<int, int>>& seen)
{
    auto tol = [](double lo, double hi) { return 1e-4 * std::max({1.0, std::fabs(lo), std::fabs(hi)}); }; // ranges are rounded
    const double su_sign = m.su == 0 ? -1 : 1;
    for (int i = 0; i < 12; ++i) {
        const MainRow& row = rules.main[i];
        const double v = coefficient(m, row.coef, row.map) * (row.coef == 'f' ? 1 : su_sign);
        EXPECT_GE(v, row.lo - tol(row.lo, row.hi)) << rules.name << " " << row.coef << "[" << row.map << "]";
        EXPECT_LE(v, row.hi + tol(row.lo, row.hi)) << rules.name << " " << row.coef << "[" << row.map << "]";
    }
    EXPECT_TRUE(m.rr >= 9 && m.rr <= 14 && m.r >= 9 && m.r <= 14 && m.r != m.rr);
    EXPECT_TRUE(m.su == 0 || m.su == 1);
    ASSERT_TRUE(m.mu >= 0 && m.mu <= 3);
    ASSERT_TRUE(m.j >= 3 && m.j <= rules.chain_draw + 2);
    seen.insert({m.mu, m.j});
    for (int k = 3; k <= m.j; ++k) {
        const bool ab = rules.ab_flipped(m.mu, m.j, k), cd = rules.cd_flipped(m.mu, m.j, k) != ab;
        const double signs[4] = {ab ? -1.0 : 1.0, ab ? -1.0 : 1.0, cd ? 1.0 : -1.0, cd ? -1.0 : 1.0};
        const float v[4] = {m.a[k], m.b[k], m.c[k], m.d[k]};
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(v[i] * signs[i], 0.39939 - tol(0, 0)) << rules.name << " mu " << m.mu << " j " << m.j << " k " << k << " #" << i;
            EXPECT_LE(v[i] * signs[i], 0.7 + tol(0, 0)) << rules.name << " mu " << m.mu << " j " << m.j << " k " << k << " #" << i;
        }
        EXPECT_GE(m.e[k], rules.ef_lo - tol(0, 15));
        EXPECT_LE(m.e[k], rules.ef_base + tol(0, 15));
        EXPECT_GE(m.f[k], rules.ef_lo - tol(0, 15));
        EXPECT_LE(m.f[k], rules.ef_base + tol(0, 15));
    }
    // Weights: 100 times the determinant, truncated, its magnitude, at least 1.
    const double w1 = m.g[1], w2 = m.g[2] - m.g[1];
    EXPECT_EQ(w1, std::floor(w1));
    EXPECT_EQ(w2, std::floor(w2));
    EXPECT_GE(w1, rules.w1_lo);
    EXPECT_LE(w1, rules.w1_hi);
    EXPECT_GE(w2, rules.w2_lo);
    EXPECT_LE(w2, rules.w2_hi);
    for (int k = 1; k <= 2; ++k) {
        const double det100 = 100.0 * std::fabs(double(m.a[k]) * m.d[k] - double(m.b[k]) * m.c[k]);
        const double w = k == 1 ? w1 : w2;
        if (std::fabs(det100 - std::round(det100)) > 1e-4) { // away from a rounding tie
            EXPECT_EQ(w, std::max(1.0, std::floor(det100))) << rules.name << " weight of map " << k;
        }
    }
}

TEST(MapSets, AffineShowsDrawInOrder)
{
    int ofrac_retries = 0, leaf_retries = 0;
    for (std::uint16_t s = 0; s < 300; ++s) {
        OfracMaps om;
        srand(s);
        ofrac_maps(om);
        ofrac_retries += check_draws(ofrac_rules, om, s, detail::rng_state);
        LeafMaps lm;
        srand(s);
        leafauto_maps(lm);
        leaf_retries += check_draws(leaf_rules, lm, s, detail::rng_state);
        if (HasFailure())
            return;
    }
    // The seeds above include second colours drawn more than once.
    EXPECT_GT(ofrac_retries, 0);
    EXPECT_GT(leaf_retries, 0);
}

TEST(MapSets, AffineShowsKeepRangesSignsAndWeights)
{
    std::set<std::pair<int, int>> ofrac_seen, leaf_seen;
    bool ofrac_clamped = false;
    for (int s = 0; s < 65536; s += 5) {
        OfracMaps om;
        srand(static_cast<std::uint16_t>(s));
        ofrac_maps(om);
        check_ranges(ofrac_rules, om, ofrac_seen);
        ofrac_clamped |= om.g[1] == 1;
        LeafMaps lm;
        srand(static_cast<std::uint16_t>(s));
        leafauto_maps(lm);
        check_ranges(leaf_rules, lm, leaf_seen);
        if (HasFailure())
            return;
    }
    // Every sign pattern met every chain length, and the weight of map 1 was clamped.
    EXPECT_EQ(ofrac_seen.size(), 4u * 13u);
    EXPECT_EQ(leaf_seen.size(), 4u * 10u);
    EXPECT_TRUE(ofrac_clamped);
}

TEST(MapSets, ChainColours)
{
    const std::int16_t ofrac_table[13] = {14, 13, 12, 11, 10, 9, 14, 14, 14, 13, 12, 11, 10};
    const std::int16_t leaf_table[10] = {14, 13, 12, 11, 10, 9, 14, 11, 10, 5};
    for (int k = 3; k <= 15; ++k)
        EXPECT_EQ(ofrac_chain_colour[k], ofrac_table[k - 3]) << "ofrac chain map " << k;
    for (int k = 3; k <= 12; ++k)
        EXPECT_EQ(leafauto_chain_colour[k], leaf_table[k - 3]) << "leafauto chain map " << k;
}

TEST(MapSets, MainMapChoiceByWeight)
{
    // Map 1 owns the draws 0..g[1], so a clamped weight of 1 still gives it two.
    struct Row {
        int ii;
        float g1;
        int map;
    } rows[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 2}, {0, 37, 1}, {37, 37, 1}, {38, 37, 2}, {84, 84, 1}, {85, 84, 2}};
    for (const Row& row : rows)
        EXPECT_EQ(main_map(static_cast<std::int16_t>(row.ii), row.g1), row.map) << "ii " << row.ii << " g1 " << row.g1;
}

TEST(MapSets, ComplexExponentialDraws)
{
    int retossed = 0, white = 0;
    for (int s = 0; s < 65536; s += 3) {
        ComplexMaps m;
        srand(static_cast<std::uint16_t>(s));
        zap_auto_maps(m);
        const std::uint32_t after = detail::rng_state;
        // Colours: three different bright ones, and a fourth that is white on
        // heads and otherwise a bright one unlike the other three.
        EXPECT_TRUE(m.rr >= 9 && m.rr <= 14 && m.r >= 9 && m.r <= 14 && m.r1 >= 9 && m.r1 <= 14);
        EXPECT_TRUE(m.r != m.rr && m.r1 != m.r && m.r1 != m.rr);
        ASSERT_TRUE(m.r3 == 0 || m.r3 == 1);
        if (m.r3 == 0) {
            EXPECT_EQ(m.r2, 15);
            ++white;
        } else {
            EXPECT_TRUE(m.r2 >= 9 && m.r2 <= 14 && m.r2 != m.r && m.r2 != m.rr && m.r2 != m.r1) << "seed " << s;
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_LE(std::fabs(m.a[k].real()), 0.65);
            EXPECT_LE(std::fabs(m.a[k].imag()), 0.65);
            EXPECT_LE(std::fabs(m.b[k].real()), 6.5);
            EXPECT_LE(std::fabs(m.b[k].imag()), 6.5);
        }
        EXPECT_EQ(zap_auto_colour(m, 0), m.r);
        EXPECT_EQ(zap_auto_colour(m, 1), m.rr);
        EXPECT_EQ(zap_auto_colour(m, 2), m.r1);
        EXPECT_EQ(zap_auto_colour(m, 3), m.r2);
        if (s > 3000)
            continue;
        // The order of draws, against the raw stream of the seed.
        Stream st(static_cast<std::uint16_t>(s));
        const int rr = st.random(6) + 9;
        int r, r1, r2, r3;
        do
            r = st.random(6) + 9;
        while (r == rr);
        do
            r1 = st.random(6) + 9;
        while (r1 == r || r1 == rr);
        int tosses = 0;
        do {
            r3 = st.random(2);
            r2 = r3 == 0 ? 15 : st.random(6) + 9;
            ++tosses;
        } while (r2 != 15 && (r2 == r || r2 == rr || r2 == r1));
        retossed += tosses > 1;
        EXPECT_EQ(m.rr, rr);
        EXPECT_EQ(m.r, r);
        EXPECT_EQ(m.r1, r1);
        EXPECT_EQ(m.r3, r3);
        EXPECT_EQ(m.r2, r2);
        const long double k13 = 1.3; // the double constant, in extended arithmetic
        for (int k = 0; k < 4; ++k) { // the imaginary part first
            const double im = 0.65 - st.next() * k13 / 32767, re = 0.65 - st.next() * k13 / 32767;
            EXPECT_DOUBLE_EQ(m.a[k].imag(), im) << "seed " << s << " a[" << k << "]";
            EXPECT_DOUBLE_EQ(m.a[k].real(), re) << "seed " << s << " a[" << k << "]";
        }
        for (int k = 0; k < 4; ++k) {
            const double im = 6.5 - st.next() * 13.0L / 32767, re = 6.5 - st.next() * 13.0L / 32767;
            EXPECT_DOUBLE_EQ(m.b[k].imag(), im) << "seed " << s << " b[" << k << "]";
            EXPECT_DOUBLE_EQ(m.b[k].real(), re) << "seed " << s << " b[" << k << "]";
        }
        st.next(); // the map draw that is dropped
        EXPECT_EQ(after, st.state_after(static_cast<std::uint16_t>(s))) << "seed " << s << ": draws consumed";
        if (HasFailure())
            return;
    }
    EXPECT_GT(retossed, 0);
    EXPECT_GT(white, 0);
}

// ---------------------------------------------------------------------------
// Conventions shared by the shows

TEST(Conventions, FramingPutsTheBoundsOnTheFillFraction)
{
    // With fill 0.8 and no margin the bounds land in columns 63 and 575 and in
    // rows 47 and 431, whatever the bounds are; the screen is cleared and framed.
    Rig rig(0);
    rig.fill_pattern();
    struct Row {
        long double sx, lx, sy, ly;
    } rows[] = {{-1, 1, -2, 5}, {100, 100.5L, -0.001L, 0.001L}, {-7000, 3, 2, 9000}};
    for (const Row& row : rows) {
        double zx, zy, dx, dy;
        framing(639, 479, 0.8, 0, row.sx, row.lx, row.sy, row.ly, zx, zy, dx, dy);
        int c = -1;
        ASSERT_TRUE(pixel_coordinate(static_cast<long double>(zx) * row.sx + dx, 639, c));
        EXPECT_EQ(c, 63);
        ASSERT_TRUE(pixel_coordinate(static_cast<long double>(zx) * row.lx + dx, 639, c));
        EXPECT_EQ(c, 575);
        ASSERT_TRUE(pixel_coordinate(static_cast<long double>(zy) * row.sy + dy, 479, c));
        EXPECT_EQ(c, 47);
        ASSERT_TRUE(pixel_coordinate(static_cast<long double>(zy) * row.ly + dy, 479, c));
        EXPECT_EQ(c, 431);
    }
    EXPECT_EQ(rig.pixels(), border_only());
}

// ---------------------------------------------------------------------------
// The warm-up and the first plotted points, against the rules of each show:
// which points seed and widen the bounds, the framing, the truncation to
// pixels, the colours, and that plotting starts with iteration 101.

struct Plot {
    int x, y, colour;
};

struct Warmup {
    std::vector<Plot> plots; // of iterations 101..last, in order
    // Points that lie outside the bounds and so would change the frame if they
    // were measured: of iteration 9, of iteration 10 but not its seed point,
    // and of iteration 100.
    bool outside9 = false, outside10 = false, outside100 = false;
};

void plot_into(std::vector<Plot>& out, long double px, long double py, int colour)
{
    // Truncated toward zero, drawn only when on the screen.
    if (!(px > -1 && px < W && py > -1 && py < H))
        return;
    out.push_back({static_cast<int>(px), static_cast<int>(py), colour});
}

// The affine shows.  ofrac seeds the bounds with iteration 10's orbit point;
// leafauto with the last chain image of iteration 10, and keeps its minima in
// single precision.
template <std::size_t N>
Warmup affine_warmup(std::uint16_t s, void (*draw)(AffineMaps<N>&), const std::int16_t* chain_colour, bool leaf,
                     int last)
{
    AffineMaps<N> m;
    srand(s);
    draw(m);
    auto lo = [&](long double v) { return leaf ? static_cast<long double>(static_cast<float>(v)) : v; };
    struct P {
        long double x, y;
        int colour;
    };
    long double x = 0, y = 0, sx = 0, lx = 0, sy = 0, ly = 0, zx = 0, zy = 0, dx = 0, dy = 0;
    std::vector<P> early9, early10;
    Warmup w;
    for (int q = 1; q <= last; ++q) {
        std::vector<P> pts;
        const int k = random(static_cast<std::int16_t>(m.g[2])) <= m.g[1] ? 1 : 2;
        const long double nx = m.a[k] * x + m.b[k] * y + m.e[k], ny = m.c[k] * x + m.d[k] * y + m.f[k];
        x = nx;
        y = ny;
        pts.push_back({nx, ny, k == 1 ? m.r : m.rr});
        for (int c = 3; c <= m.j; ++c) {
            const P p = pts.back();
            pts.push_back({m.a[c] * p.x + m.b[c] * p.y + m.e[c], m.c[c] * p.x + m.d[c] * p.y + m.f[c], chain_colour[c]});
        }
        if (q == 10) {
            const P& p = leaf ? pts.back() : pts.front();
            sx = lo(p.x), lx = p.x, sy = lo(p.y), ly = p.y;
        }
        if (q > 10 && q < 100)
            for (const P& p : pts) {
                if (p.x < sx) sx = lo(p.x);
                if (p.x > lx) lx = p.x;
                if (p.y < sy) sy = lo(p.y);
                if (p.y > ly) ly = p.y;
            }
        if (q == 9 || q == 10)
            for (std::size_t i = 0; i < pts.size(); ++i)
                if (q == 9 || i != (leaf ? pts.size() - 1 : 0))
                    (q == 9 ? early9 : early10).push_back(pts[i]);
        if (q == 100) {
            auto outside = [&](const std::vector<P>& v) {
                bool any = false;
                for (const P& p : v)
                    any |= p.x < sx || p.x > lx || p.y < sy || p.y > ly;
                return any;
            };
            w.outside9 = outside(early9);
            w.outside10 = outside(early10);
            w.outside100 = outside(pts);
            const long double fill = 0.85, margin = 0.1; // double constants
            zx = 639 * fill / ((lx - sx) + margin);
            zy = 479 * fill / ((ly - sy) + margin);
            dx = 639 * 0.5L - (lx + sx) * zx / 2;
            dy = 479 * 0.5L - (ly + sy) * zy / 2;
        }
        if (q > 100)
            for (const P& p : pts)
                plot_into(w.plots, zx * p.x + dx, zy * p.y + dy, p.colour);
    }
    return w;
}

Warmup ofrac_warmup(std::uint16_t s, int last) { return affine_warmup<25>(s, ofrac_maps, ofrac_chain_colour, false, last); }
Warmup leaf_warmup(std::uint16_t s, int last) { return affine_warmup<15>(s, leafauto_maps, leafauto_chain_colour, true, last); }

// The complex exponential show: doubles, fill 0.8, no margin.
Warmup zap_warmup(std::uint16_t s, int last)
{
    ComplexMaps m;
    srand(s);
    zap_auto_maps(m);
    std::complex<double> z = 0, z9 = 0;
    double sx = 0, lx = 0, sy = 0, ly = 0, zx = 0, zy = 0, dx = 0, dy = 0;
    Warmup w;
    for (int q = 1; q <= last; ++q) {
        const int k = random(4);
        z = m.a[k] * z + std::exp(m.b[k]);
        const double x = z.real(), y = z.imag();
        if (q == 9)
            z9 = z;
        if (q == 10)
            sx = lx = x, sy = ly = y;
        if (q > 10 && q < 100) {
            sx = std::min(sx, x), lx = std::max(lx, x);
            sy = std::min(sy, y), ly = std::max(ly, y);
        }
        if (q == 100) {
            w.outside9 = z9.real() < sx || z9.real() > lx || z9.imag() < sy || z9.imag() > ly;
            w.outside100 = x < sx || x > lx || y < sy || y > ly;
            const long double fill = 0.8; // a double constant
            zx = static_cast<double>(639 * fill / (static_cast<long double>(lx) - sx));
            zy = static_cast<double>(479 * fill / (static_cast<long double>(ly) - sy));
            dx = static_cast<double>(639 * 0.5L - (static_cast<long double>(lx) + sx) * zx / 2);
            dy = static_cast<double>(479 * 0.5L - (static_cast<long double>(ly) + sy) * zy / 2);
        }
        if (q > 100)
            plot_into(w.plots, static_cast<long double>(zx) * x + dx, static_cast<long double>(zy) * y + dy, zap_auto_colour(m, k));
    }
    return w;
}

// ---------------------------------------------------------------------------
// Behaviour of a call, for every show

struct ShowCase {
    const ShowInfo& show;
    std::int32_t max_iterations;  // the budget less one
    bool plots_before_key;        // the iteration's points are drawn before the key test
    char key_and_slice;           // the stop code when both fire in one iteration
    Warmup (*warmup)(std::uint16_t, int);
    std::set<int> colours;        // every colour it can plot
};

const ShowCase show_cases[] = {
    {show_called("ofrac"), 99999, true, 1, ofrac_warmup, {9, 10, 11, 12, 13, 14}},
    {show_called("leafauto"), 199999, false, 27, leaf_warmup, {5, 9, 10, 11, 12, 13, 14}},
    {show_called("zap_auto"), 199999, false, 27, zap_warmup, {9, 10, 11, 12, 13, 14, 15}},
};

TEST(ShowCases, EveryShowOfTheTableHasItsCase)
{
    for (const ShowInfo& s : show_table)
        EXPECT_EQ(std::count_if(std::begin(show_cases), std::end(show_cases), [&](const ShowCase& c) { return &c.show == &s; }), 1)
            << s.name;
}

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.show.name; }

class ShowCall : public ::testing::TestWithParam<ShowCase> {
protected:
    struct Outcome {
        int code;
        ShowStats stats;
    };
    Outcome call(Rig& rig)
    {
        const char bd = GetParam().show.run(0);
        return {bd, rig.tally.take()};
    }
    // Framed, with nothing on the screen but the border and points of the show.
    void expect_framed(const Pixels& s)
    {
        const Pixels border = border_only();
        EXPECT_EQ(s[0], 1);
        EXPECT_EQ(s[3 * W + 3], 4);
        EXPECT_EQ(s[(H - 1) * W + W - 1], 1);
        EXPECT_EQ(s[(H - 4) * W + W - 4], 4);
        int foreign = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            foreign += s[i] != border[i] && !GetParam().colours.count(s[i]);
        EXPECT_EQ(foreign, 0) << "pixels that are neither border, background nor a point";
    }
};

TEST_P(ShowCall, KeyAtEntryReturnsInIterationOneAndLeavesTheScreen)
{
    Rig rig(4321, 1, 0);
    const Pixels before = rig.fill_pattern();
    const Outcome o = call(rig);
    EXPECT_EQ(o.code, 27);
    EXPECT_EQ(o.stats.runs, 1);
    EXPECT_EQ(o.stats.iterations, 1);
    EXPECT_EQ(rig.pixels(), before);
    // The map set was drawn from the clock's first second, then one iteration's draw.
    EXPECT_EQ(save_generator(), generator_after(GetParam().show, 4321, 1));
}

TEST_P(ShowCall, FramingComesAtTheEndOfIterationHundred)
{
    // A key in iteration 100 comes before the framing: the screen is as it was.
    // A key in iteration 101 finds the frame; the leaf and complex shows test
    // the key before plotting, so only the border is there.
    {
        Rig rig(4321, frozen, 99);
        const Pixels before = rig.fill_pattern();
        const Outcome o = call(rig);
        EXPECT_EQ(o.code, 27);
        EXPECT_EQ(o.stats.iterations, 100);
        EXPECT_EQ(rig.pixels(), before);
    }
    {
        Rig rig(4321, frozen, 100);
        rig.fill_pattern();
        const Outcome o = call(rig);
        EXPECT_EQ(o.code, 27);
        EXPECT_EQ(o.stats.iterations, 101);
        const Pixels s = rig.pixels();
        expect_framed(s);
        if (!GetParam().plots_before_key)
            EXPECT_EQ(s, border_only());
        else
            EXPECT_LE(differing(s, border_only()), 14) << "at most j - 1 points of iteration 101";
    }
}

TEST_P(ShowCall, FirstPlotsFollowTheWarmUp)
{
    // Points of iterations 101 and 102, ended either by a key or by the time
    // slice in iteration 102 (START = 2 mod 5, 34 readings a second: the
    // slice arms at once and ends with reading 102).
    const ShowCase& c = GetParam();
    bool o9 = false, o10 = false, o100 = false;
    for (std::int64_t start : {12, 57, 82, 97, 167, 317, 537, 40017}) {
        const Warmup w = c.warmup(static_cast<std::uint16_t>(start), 102);
        o9 |= w.outside9;
        o10 |= w.outside10;
        o100 |= w.outside100;
        Pixels expected = border_only();
        for (const Plot& p : w.plots)
            expected[p.y * W + p.x] = static_cast<std::uint8_t>(p.colour);
        ASSERT_FALSE(w.plots.empty());

        struct End {
            const char* how;
            std::int64_t rate;
            std::optional<std::int64_t> key_after;
            int code, iterations;
        } ends[] = {{"key", frozen, c.plots_before_key ? 101 : 102, 27, c.plots_before_key ? 102 : 103},
                    {"time slice", 34, {}, 1, 102}};
        for (const End& e : ends) {
            Rig rig(start, e.rate, e.key_after);
            rig.fill_pattern();
            const Outcome o = call(rig);
            EXPECT_EQ(o.code, e.code) << e.how << ", START " << start;
            EXPECT_EQ(o.stats.iterations, e.iterations) << e.how << ", START " << start;
            EXPECT_EQ(differing(rig.pixels(), expected), 0) << e.how << ", START " << start;
        }
    }
    // Some of these map sets would frame differently if iteration 9, more of
    // iteration 10, or iteration 100 were measured.
    EXPECT_TRUE(o9);
    EXPECT_TRUE(o10 || &c.show == &show_called("zap_auto"));
    EXPECT_TRUE(o100);
}

TEST_P(ShowCall, PointsStayUntilTheNextFraming)
{
    // The framing happens once per run: every point on the screen after
    // iteration 150 is still set after iteration 400.
    auto screen_after = [&](std::int64_t key_after) {
        Rig rig(24680, frozen, key_after);
        call(rig);
        return rig.pixels();
    };
    const Pixels early = screen_after(150), late = screen_after(400), border = border_only();
    int points = 0, lost = 0;
    for (std::size_t i = 0; i < early.size(); ++i)
        if (early[i] != border[i]) {
            ++points;
            lost += late[i] == border[i];
        }
    EXPECT_GT(points, 20);
    EXPECT_EQ(lost, 0);
    expect_framed(late);
}

struct SliceRow {
    int residue;       // START modulo 5
    std::int64_t rate; // clock readings per second
    int iterations;    // the iteration in which the slice ends
};

TEST_P(ShowCall, TimeSliceArmsOnRemainderTwoAndEndsOnZero)
{
    const SliceRow rows[] = {
        {2, 10, 30},   // starts armed, ends at the start of the third second after
        {3, 10, 70},   // ends at the start of the seventh second after
        {0, 10, 50},   // a multiple of 5 at the start does not end it: first remainder 2
        {1, 10, 40},
        {4, 10, 60},
        {1, 1, 4},     // one reading a second: iteration 1 sees remainder 2, iteration 4 remainder 0
        {4, 1, 6},
        {3, 100, 700}, // ends while drawing
    };
    for (const SliceRow& row : rows) {
        Rig rig(1'000'000 + row.residue, row.rate);
        const Pixels before = rig.fill_pattern();
        const Outcome o = call(rig);
        EXPECT_EQ(o.code, 1) << "residue " << row.residue << " rate " << row.rate;
        EXPECT_EQ(o.stats.runs, 1);
        EXPECT_EQ(o.stats.iterations, row.iterations) << "residue " << row.residue << " rate " << row.rate;
        if (row.iterations < 100)
            EXPECT_EQ(rig.pixels(), before) << "a run that ends before its framing leaves the screen";
        else
            expect_framed(rig.pixels());
    }
}

TEST_P(ShowCall, KeyAndTimeSliceInOneIteration)
{
    // The slice ends in iteration 30 (START = 2 mod 5, 10 readings a second);
    // a key that is first seen there loses to the slice in the affine map
    // show and wins in the two others.  One iteration earlier the key wins.
    struct Row {
        std::int64_t key_after;
        int code, iterations;
    } rows[] = {{29, GetParam().key_and_slice, 30}, {28, 27, 29}};
    for (const Row& row : rows) {
        Rig rig(1'000'002, 10, row.key_after);
        const Outcome o = call(rig);
        EXPECT_EQ(o.code, row.code) << "key after " << row.key_after;
        EXPECT_EQ(o.stats.iterations, row.iterations) << "key after " << row.key_after;
    }
}

TEST_P(ShowCall, BudgetEndsTheCallWithZero)
{
    Rig rig(1'000'002); // armed at once, but the clock never moves on
    const Outcome o = call(rig);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.stats.runs, 1);
    EXPECT_EQ(o.stats.iterations, GetParam().max_iterations);
    expect_framed(rig.pixels());
}

INSTANTIATE_TEST_SUITE_P(Shows, ShowCall, ::testing::ValuesIn(show_cases),
                         [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.show.name); });

// ---------------------------------------------------------------------------
// Divergence.  Of all 65536 seeds, the first run of the affine map show runs
// away only for seed 56529, in iteration 48773 (the leaf and complex shows never
// do: their maps contract).  Its second run, drawn from where the first one
// left the generator, stays bounded.

constexpr std::uint16_t divergent_seed = 56529;
constexpr int divergent_iteration = 48773;

TEST(Divergence, RestartsWithAFreshMapSet)
{
    Rig rig(divergent_seed);
    EXPECT_EQ(ofrac(0), 0);
    const ShowStats s = rig.tally.take();
    EXPECT_EQ(s.runs, 2);
    EXPECT_EQ(s.iterations, divergent_iteration + 99999)
        << "seed " << divergent_seed << " no longer diverges in iteration " << divergent_iteration
        << ": find the divergent seed again (frozen clock, every START below 65536, two runs)";
}

TEST(Divergence, RestartDisarmsTheTimeSlice)
{
    // START = 2 mod 5 with 17000 readings a second: the first run is armed at
    // once and diverges in the second of remainder 4.  Still armed, the second
    // run would end with reading 51000 (remainder 0); unarmed, it needs
    // remainder 2 again and ends with reading 8 * 17000.
    Rig rig(divergent_seed + 3 * 65536, 17000);
    EXPECT_EQ(ofrac(0), 1);
    const ShowStats s = rig.tally.take();
    EXPECT_EQ(s.runs, 2);
    EXPECT_EQ(s.iterations, 8 * 17000);
}

TEST(Divergence, LosesToTheTimeSliceAndBeatsTheKey)
{
    {
        // One reading before the show moves its iteration q to reading q + 1;
        // START = 4 mod 5 with 8129 readings a second ends the slice with
        // reading 6 * 8129 = 48774, in the iteration that diverges: no restart.
        Rig rig(divergent_seed, 8129);
        time(nullptr);
        EXPECT_EQ(ofrac(0), 1);
        const ShowStats s = rig.tally.take();
        EXPECT_EQ(s.runs, 1);
        EXPECT_EQ(s.iterations, divergent_iteration);
    }
    {
        // A key first seen in the diverging iteration waits for the next run,
        // which sees it in its first iteration, before its own framing: the
        // diverged run's picture stays.
        Rig rig(divergent_seed, frozen, divergent_iteration - 1);
        EXPECT_EQ(ofrac(0), 27);
        const ShowStats s = rig.tally.take();
        EXPECT_EQ(s.runs, 2);
        EXPECT_EQ(s.iterations, divergent_iteration + 1);
        EXPECT_EQ(rig.p.screen().at(0, 0), 1);
        EXPECT_EQ(rig.p.screen().at(3, 3), 4);
        EXPECT_GT(differing(rig.pixels(), border_only()), 1000);
    }
}

} // namespace
} // namespace fracshow

