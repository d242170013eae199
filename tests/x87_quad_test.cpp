// The web build's extended arithmetic (x87/x87_quad.h and the
// shows' type, x87/extended.h) against this machine's x87: every sum,
// difference, product and quotient of operands in the x87 format, every
// comparison and every conversion must give the x87's result, bit for bit.  Operands are
// drawn from a fixed seed: full 64-bit mantissas, values that came from
// float and double, exponent gaps around the rounding and cancellation cases,
// ties, overflow and gradual underflow, zeros, infinities and NaNs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/fpu.h"
#include "shows/pixel.h"
#include "tests/rules.h"
#include "x87/extended.h"
#include "x87/x87_quad.h"

namespace fracshow {
namespace {

static_assert(LDBL_MANT_DIG == 64, "these tests compare with the x87's 80-bit format");

using x87::Quad;

// The x87 value as the quad with the same value (both formats have a 15-bit
// exponent with the same bias; the quad's fraction is 49 bits longer).
Quad quad_of(long double v)
{
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &v, 10);
    std::uint64_t m = 0;
    std::memcpy(&m, b, 8);
    const std::uint64_t se = static_cast<std::uint64_t>(b[8] | (b[9] << 8));
    Quad q;
    const std::uint64_t fraction = m & ~(std::uint64_t{1} << 63); // the explicit integer bit goes
    q.hi = (se << 48) | (fraction >> 15);
    q.lo = fraction << 49;
    return q;
}

long double from_parts(bool sign, int exponent, std::uint64_t mantissa)
{
    long double v = std::ldexp(static_cast<long double>(mantissa), exponent - 63);
    return sign ? -v : v;
}

struct Operands {
    std::mt19937_64 gen{20261222};

    std::uint64_t mantissa() { return gen() | (std::uint64_t{1} << 63); }
    int small_exponent() { return static_cast<int>(gen() % 81) - 40; }
    bool sign() { return (gen() & 1) != 0; }

    long double any()
    {
        switch (gen() % 10) {
        case 0: return static_cast<float>(from_parts(sign(), small_exponent(), mantissa()));
        case 1: return static_cast<double>(from_parts(sign(), small_exponent(), mantissa()));
        case 2: return from_parts(sign(), 16383 - static_cast<int>(gen() % 200), mantissa()); // near overflow
        case 3: return from_parts(sign(), -16300 - static_cast<int>(gen() % 180), mantissa()); // gradual underflow
        case 4: return from_parts(sign(), small_exponent(), mantissa() & ~std::uint64_t{0xFFFF}); // short mantissas
        default: return from_parts(sign(), small_exponent(), mantissa());
        }
    }
    // A second operand close in exponent to the first: rounding, ties and cancellation.
    long double near(long double a)
    {
        int e = 0;
        std::frexp(a, &e);
        const int gap = static_cast<int>(gen() % 140) - 70;
        std::uint64_t m = mantissa();
        if (gen() % 4 == 0) // the mantissa of a itself, or one ulp off: exact cancellation
            m = static_cast<std::uint64_t>(std::ldexp(std::fabs(std::frexp(a, &e)), 64)) + gen() % 3 - 1;
        return from_parts(sign(), e - 1 + (gen() % 3 == 0 ? gap : gap / 16), m | (std::uint64_t{1} << 63));
    }
};

bool same(long double expected, Quad got)
{
    const Quad want = quad_of(expected);
    if (std::isnan(expected)) // any NaN stands for a NaN
        return ((got.hi >> 48) & 0x7FFF) == 0x7FFF && ((got.hi & 0xFFFFFFFFFFFF) | got.lo) != 0;
    return want.hi == got.hi && want.lo == got.lo;
}

// Zeros, infinities, NaN, the ends of the range, and values just past the
// double and float ranges.
const long double specials[] = {0.0L, -0.0L, std::numeric_limits<long double>::infinity(),
                                -std::numeric_limits<long double>::infinity(),
                                std::numeric_limits<long double>::quiet_NaN(), 1.0L, -1.0L,
                                std::numeric_limits<long double>::max(), std::numeric_limits<long double>::min(),
                                std::numeric_limits<long double>::denorm_min(),
                                static_cast<long double>(std::numeric_limits<double>::max()) * 1.5L,
                                static_cast<long double>(std::numeric_limits<double>::denorm_min()) / 3,
                                static_cast<long double>(std::numeric_limits<float>::denorm_min()) * 2.5L};

TEST(X87Quad, EveryOperationGivesTheX87Result)
{
    Operands ops;
    int failures = 0;
    for (int i = 0; i < 2'000'000 && failures < 10; ++i) {
        long double a = ops.any();
        long double b = i % 2 == 0 ? ops.near(a) : ops.any();
        if (i % 97 == 0)
            a = specials[ops.gen() % std::size(specials)];
        if (i % 89 == 0)
            b = specials[ops.gen() % std::size(specials)];
        const volatile long double va = a, vb = b; // computed at run time, on the x87
        const struct {
            const char* name;
            long double expected;
            Quad got;
        } cases[] = {
            {"+", va + vb, x87::add(quad_of(a), quad_of(b))},
            {"-", va - vb, x87::sub(quad_of(a), quad_of(b))},
            {"*", va * vb, x87::mul(quad_of(a), quad_of(b))},
            {"/", va / vb, x87::div(quad_of(a), quad_of(b))},
        };
        for (const auto& c : cases) {
            if (!same(c.expected, c.got)) {
                ++failures;
                ADD_FAILURE() << std::hexfloat << a << ' ' << c.name << ' ' << b << " = " << c.expected
                              << " on the x87; got the quad " << std::hex << c.got.hi << ' ' << c.got.lo;
            }
        }
    }
}

TEST(X87Quad, AnOperandBeyondTheX87sPrecisionIsFirstRoundedTo64Bits)
{
    // 1 + 2^-64 + 2^-100 as a quad rounds up to 1 + 2^-63 before it is used,
    // and 1 + 2^-64 exactly (a tie) rounds to even, down to 1.
    const Quad one = quad_of(1.0L);
    Quad above = one, tie = one;
    above.lo |= (std::uint64_t{1} << 48) | (std::uint64_t{1} << 12); // bits 2^-64 and 2^-100
    tie.lo |= std::uint64_t{1} << 48;
    const Quad zero = quad_of(0.0L);
    const Quad up = x87::add(above, zero), even = x87::add(tie, zero);
    EXPECT_TRUE(same(1.0L + 0x1p-63L, up));
    EXPECT_TRUE(same(1.0L, even));
}

using x87::Extended;

// The x87 value's own fields, for comparing an Extended with it.
bool same(long double expected, Extended got)
{
    if (std::isnan(expected))
        return (got.sign_exponent() & 0x7FFF) == 0x7FFF && (got.mantissa() << 1) != 0;
    const Extended want(expected);
    return want.mantissa() == got.mantissa() && want.sign_exponent() == got.sign_exponent();
}

template <class T>
bool same_bits(T a, T b)
{
    return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

// A float held as the shows hold their coefficients (x87::Coefficient) gives
// the x87's products and sums with a, both ways round, and converts back to
// the same float.
bool same_with_coefficient(long double a, float f)
{
    const volatile long double va = a;
    const volatile float vf = f;
    const Extended ea(a);
    const x87::Coefficient c(f);
    return same(vf * va, c * ea) && same(va * vf, ea * c) && same(va + vf, ea + c) && same(vf + va, c + ea) &&
           same_bits(static_cast<float>(c), f);
}


// Every operation, comparison and conversion of the shows' type, on the same
// operands as the quad routines and then some: values just past the float
// and double ranges, where conversions overflow or become denormal.
TEST(X87Extended, EveryOperationComparisonAndConversionGivesTheX87Result)
{
    Operands ops;
    int failures = 0;
    const auto check = [&](bool ok, const char* what, long double a, long double b) {
        if (!ok && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << what << " of " << a << " and " << b;
    };
    for (int i = 0; i < 2'000'000 && failures < 10; ++i) {
        long double a = ops.any();
        long double b = i % 2 == 0 ? ops.near(a) : ops.any();
        if (i % 7 == 0) // beyond the float and double ranges, both ways
            a = from_parts(ops.sign(), (ops.gen() % 2 == 0 ? 1 : -1) * (120 + static_cast<int>(ops.gen() % 960)),
                           ops.mantissa());
        if (i % 97 == 0)
            a = specials[ops.gen() % std::size(specials)];
        if (i % 89 == 0)
            b = specials[ops.gen() % std::size(specials)];
        const volatile long double va = a, vb = b;
        const Extended ea(a), eb(b);
        check(same(va + vb, ea + eb), "+", a, b);
        check(same(va - vb, ea - eb), "-", a, b);
        check(same(va * vb, ea * eb), "*", a, b);
        check(same(va / vb, ea / eb), "/", a, b);
        check((va < vb) == (ea < eb) && (va > vb) == (ea > eb) && (va <= vb) == (ea <= eb) &&
                  (va >= vb) == (ea >= eb) && (va == vb) == (ea == eb),
              "comparisons", a, b);
        check(same_bits(static_cast<double>(va), static_cast<double>(ea)), "to double", a, b);
        check(same_bits(static_cast<float>(va), static_cast<float>(ea)), "to float", a, b);
        const double d = static_cast<double>(a);
        const float f = static_cast<float>(a);
        check(same(static_cast<long double>(d), Extended(d)) && same(static_cast<long double>(f), Extended(f)),
              "from double and float", a, b);
        const long double back = static_cast<long double>(ea);
        check(std::memcmp(&back, &a, 10) == 0, "to long double and back", a, b);
        if (std::fabs(a) < 0x1p62L)
            check(static_cast<std::int64_t>(va) == ea.truncated(), "truncation", a, b);
        // The shows' operands come from float coefficients and whole numbers too.
        const float fb = static_cast<float>(b);
        check(same(va * fb, ea * fb) && same(fb * va, fb * ea) && same(va + fb, ea + fb), "with a float", a, b);
        check(same_with_coefficient(a, fb), "with a coefficient", a, b);
        const auto n = static_cast<std::int32_t>(ops.gen());
        check(same(static_cast<long double>(n), Extended(n)) && same(va * n, ea * n), "with an integer", a, b);
    }
}

// The x87 as the shows set it: every exception masked (_control87(0x3F,
// 0x3F)), rounding to nearest and a 64-bit mantissa, as the system leaves
// them.  The comparisons below are with this state.
void set_as_the_shows_do()
{
    const unsigned int cw = _control87(0x3F, 0x3F);
    ASSERT_EQ(cw & 0xC00, 0x000u) << "rounding control: to nearest";
    ASSERT_EQ(cw & 0x300, 0x300u) << "precision control: 64-bit mantissa";
}

// Mantissas that make the rare cases: the smallest and largest, one place
// off either, alternating bits, and a short one.
const std::uint64_t edge_mantissas[] = {
    std::uint64_t{1} << 63,       (std::uint64_t{1} << 63) + 1, (std::uint64_t{1} << 63) + 2, (std::uint64_t{1} << 63) + 3,
    ~std::uint64_t{0},            ~std::uint64_t{0} - 1,        ~std::uint64_t{0} - 2,        0xC000000000000000,
    0xAAAAAAAAAAAAAAAA,           0xD555555555555555,           0x8000000080000000,           0xFFFFFF0000000000,
    0x8000000000000800,           0xFFFFFFFFFFFFF800};

// Every pair of edge mantissas, both signs, at every exponent gap from
// equal to 66 places: sums that carry out of the mantissa and round up to
// the next power of two, differences that cancel one bit, many or all,
// halfway cases rounded to even, and the same pairs as products; then
// floats of every kind of 24-bit mantissa times the same values, and values
// at the ends of the exponent range, whose sums and products overflow or
// become denormal, or only just do not.
TEST(X87Extended, EdgeOperandsGiveTheX87Result)
{
    set_as_the_shows_do();
    int failures = 0;
    const auto check = [&](long double a, long double b) {
        const volatile long double va = a, vb = b;
        const Extended ea(a), eb(b);
        const struct {
            const char* what;
            long double expected;
            Extended got;
        } cases[] = {{"+", va + vb, ea + eb}, {"-", va - vb, ea - eb}, {"*", va * vb, ea * eb}};
        for (const auto& c : cases)
            if (!same(c.expected, c.got) && ++failures <= 10)
                ADD_FAILURE() << std::hexfloat << a << ' ' << c.what << ' ' << b << " = " << c.expected
                              << " on the x87; got " << static_cast<long double>(c.got);
        if (const float f = static_cast<float>(b); static_cast<long double>(f) == b) {
            const volatile float vf = f;
            if ((!same(va * vf, ea * f) || !same(va + vf, ea + f) || !same(vf * va, f * ea) ||
                 !same_with_coefficient(a, f)) &&
                ++failures <= 10)
                ADD_FAILURE() << std::hexfloat << a << " with the float " << f;
        }
    };
    for (const std::uint64_t ma : edge_mantissas)
        for (const std::uint64_t mb : edge_mantissas)
            for (int gap = 0; gap <= 66; ++gap)
                for (int signs = 0; signs < 4; ++signs) {
                    const long double a = from_parts((signs & 1) != 0, 0, ma), b = from_parts((signs & 2) != 0, -gap, mb);
                    check(a, b);
                    check(b, a);
                }
    // Floats: mantissas of one bit, all 24, every other one, and those
    // whose products with an odd mantissa fall halfway (1.5, 1.25 ...).
    const float floats[] = {1.0f, 1.5f, 1.25f, 1.75f, 0x1.fffffep0f, 0x1.000002p0f, 0x1.555556p0f, 0x1.800002p0f};
    for (const std::uint64_t m : edge_mantissas)
        for (const float f : floats)
            for (int e = -3; e <= 3; ++e) {
                check(from_parts(false, e, m), std::ldexp(f, e));
                check(from_parts(true, 0, m), -std::ldexp(f, -e));
            }
    // The ends of the exponent range: the largest and smallest normal
    // exponents with products and sums across each boundary.
    Operands ops;
    const int ends[] = {16383, 16382, 16320, -16382, -16381, -16320, -16383, -16390, -16445};
    for (int i = 0; i < 40'000; ++i) {
        const int ea = ends[ops.gen() % std::size(ends)];
        const std::uint64_t ma = i % 3 == 0 ? edge_mantissas[ops.gen() % std::size(edge_mantissas)] : ops.mantissa();
        const std::uint64_t mb = i % 5 == 0 ? edge_mantissas[ops.gen() % std::size(edge_mantissas)] : ops.mantissa();
        // A product near either end, or a sum of neighbours.
        const int eb = i % 2 == 0 ? (ea > 0 ? 1 : -1) * static_cast<int>(ops.gen() % 4) : ea - static_cast<int>(ops.gen() % 3);
        check(from_parts(ops.sign(), ea, ma), from_parts(ops.sign(), eb, mb));
    }
}

// Every exponent field, each with operands that put the result everywhere
// its own fast path might end: sums at every gap up to 66 places either way
// (carries, cancellations, the smallest normal exponents), products whose
// exponent lands at either end of the range, just inside, just outside or
// deep in gradual underflow, and products and sums with floats of every
// exponent.
TEST(X87Extended, EveryExponentFieldGivesTheX87Result)
{
    set_as_the_shows_do();
    Operands ops;
    int failures = 0;
    const auto check = [&](bool ok, const char* what, long double a, long double b) {
        if (!ok && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << what << " of " << a << " and " << b;
    };
    for (int field = 1; field < 0x7FFF && failures < 10; ++field) {
        const int ea = field - 16383;
        const std::uint64_t ma = field % 3 == 0 ? edge_mantissas[ops.gen() % std::size(edge_mantissas)] : ops.mantissa();
        const long double a = from_parts(ops.sign(), ea, ma);
        const volatile long double va = a;
        const Extended xa(a);
        for (int gap = -66; gap <= 66; ++gap) {
            if (ea - gap < -16445 || ea - gap > 16383)
                continue;
            const long double b = from_parts(ops.sign(), ea - gap, gap % 4 == 0 ? ma ^ (ops.gen() & 0xFF) : ops.mantissa());
            const volatile long double vb = b;
            const Extended xb(b);
            check(same(va + vb, xa + xb) && same(va - vb, xa - xb), "sum", a, b);
        }
        // Product exponents at the largest finite one, the smallest normal
        // one and past it into the denormals, two places either way.
        for (const int target : {16383, -16382, -16382 - 64, 0})
            for (int off = -2; off <= 2; ++off) {
                const int eb = target + off - ea;
                if (eb < -16445 || eb > 16383)
                    continue;
                const long double b = from_parts(ops.sign(), eb, ops.mantissa());
                const volatile long double vb = b;
                check(same(va * vb, xa * Extended(b)), "product", a, b);
            }
        // Floats: one of any exponent, and those whose products land at the
        // ends of the range.
        const auto with_float = [&](int exponent) {
            const float f = std::ldexp(static_cast<float>(ops.gen() % 0x800000 + 0x800000) / 0x800000, exponent);
            const volatile float vf = ops.sign() ? -f : f;
            check(same(va * vf, xa * static_cast<float>(vf)) && same(va + vf, xa + static_cast<float>(vf)), "with a float", a, vf);
            check(same_with_coefficient(a, vf), "with a coefficient", a, vf);
        };
        with_float(static_cast<int>(ops.gen() % 254) - 126);
        for (const int target : {16383, -16382, -16382 - 64})
            for (int off = -2; off <= 2; ++off)
                if (const int fe = target + off - ea; fe >= -126 && fe <= 127)
                    with_float(fe);
    }
}

// A coefficient is a float held otherwise: what is assigned to it is
// rounded to single precision (to infinity, to a denormal, to zero), its
// negation is the float's, and products with coefficients no float takes
// the fast path with (zeros, denormals, infinities, NaN) are the x87's,
// times values at both ends of the exponent range.
TEST(X87Extended, ACoefficientIsAFloat)
{
    set_as_the_shows_do();
    Operands ops;
    int failures = 0;
    for (int i = 0; i < 200'000 && failures < 10; ++i) {
        long double v =
            i % 2 == 0 ? ops.any() : from_parts(ops.sign(), static_cast<int>(ops.gen() % 320) - 160, ops.mantissa());
        if (i % 37 == 0)
            v = specials[ops.gen() % std::size(specials)];
        const x87::Coefficient c = Extended(v), d = static_cast<double>(v);
        const float f = static_cast<float>(v);
        const bool ok = same_bits(static_cast<float>(c), f) &&
                        same_bits(static_cast<float>(d), static_cast<float>(static_cast<double>(v))) &&
                        same_bits(static_cast<float>(-c), -f);
        if (!ok && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << v << " as a coefficient";
    }
    const float unusual[] = {0.0f, -0.0f, 0x1p-149f, -0x1.fffffcp-127f, 0x1p-126f, 0x1.fffffep127f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    const int ends[] = {16383, 16382, 16255, 16256, 0, -16382, -16381, -16255, -16256, -16383, -16445};
    for (const float f : unusual)
        for (const int e : ends)
            for (const std::uint64_t m : edge_mantissas)
                if (!same_with_coefficient(from_parts(ops.sign(), e, m), f) && ++failures <= 10)
                    ADD_FAILURE() << std::hexfloat << from_parts(false, e, m) << " with the coefficient " << f;
    for (const long double v : specials)
        for (const float f : unusual)
            if (!same_with_coefficient(v, f) && ++failures <= 10)
                ADD_FAILURE() << std::hexfloat << v << " with the coefficient " << f;
}

TEST(X87Extended, ThePixelRuleOnTheBitsIsTheRuleAsWritten)
{
    Operands ops;
    int failures = 0;
    const auto check = [&failures](long double v, int max) {
        int want = -1, got = -1;
        const bool drawn = pixel_coordinate_as_written(v, max, want);
        if (failures < 10 && (Extended(v).truncates_within(max, got) != drawn || (drawn && got != want))) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << v << " with max " << max;
        }
    };
    const int maxes[] = {0, 1, 479, 639, 8191};
    for (const int max : maxes)
        for (const long double v : rules::pixel_edges(max))
            check(v, max);
    for (int i = 0; i < 200'000; ++i) {
        const long double v = i % 101 == 0 ? specials[ops.gen() % std::size(specials)]
                                           : from_parts(ops.sign(), static_cast<int>(ops.gen() % 14) - 2, ops.mantissa());
        for (const int max : maxes)
            check(v, max);
    }
}

// The divergence test, its shortcut by exponents included, against the
// x87: coordinates on both sides of every bound's square root, at and next
// to powers of two.
TEST(X87Extended, TheSumOfSquaresTestIsTheX87s)
{
    set_as_the_shows_do();
    Operands ops;
    int failures = 0;
    for (const float bound : {0.0f, 0x1p-140f, 0.75f, 1.0f, 2.0f, 3.0f, 1e10f, 0x1p33f, 0x1p34f, 1e30f})
        for (int i = 0; i < 40'000; ++i) {
            const int root = bound == 0 ? -70 : std::ilogb(bound) / 2;
            const auto coordinate = [&] {
                const int e = root + static_cast<int>(ops.gen() % 7) - 3;
                return i % 5 == 0 ? (ops.sign() ? -1 : 1) * std::ldexp(1.0L, e) : from_parts(ops.sign(), e, ops.mantissa());
            };
            const long double x = coordinate(), y = i % 3 == 0 ? 0.0L : coordinate();
            const volatile long double vx = x, vy = y;
            if (x87::sum_of_squares_above(Extended(x), Extended(y), bound) != (vx * vx + vy * vy > bound) && ++failures <= 10)
                ADD_FAILURE() << std::hexfloat << x << ", " << y << " against " << bound;
        }
}

// A framed coordinate's pixel, decided in double precision where that is
// safe, against the pixel of the x87's value: random frames and points, and
// above all points whose framed value lies within a few places of its last
// digit from a pixel's edge (-1, every whole number, max + 1), where the
// two roundings decide; then values beyond a double's range, zeros, huge
// products and the pixel edges themselves.
TEST(X87Extended, AFramedPixelIsThePixelOfTheX87sValue)
{
    set_as_the_shows_do();
    Operands ops;
    int failures = 0, near_edges = 0;
    const auto check = [&](long double scale, long double v, long double offset, int max) {
        const volatile long double vs = scale, vv = v, vo = offset;
        const long double value = vs * vv + vo; // the product rounded, then the sum, on the x87
        int want = -1, got = -1;
        const bool drawn = pixel_coordinate_as_written(value, max, want);
        bool framed = x87::framed_truncates_within(Extended(scale), Extended(v), Extended(offset), max, got);
        // Operands that are doubles (a show's double-precision points), as doubles too.
        const auto d_scale = static_cast<double>(scale), d_v = static_cast<double>(v), d_offset = static_cast<double>(offset);
        if (d_scale == scale && d_v == v && d_offset == offset && framed == drawn && (!drawn || got == want)) {
            got = -1;
            framed = x87::framed_truncates_within(d_scale, d_v, d_offset, max, got);
        }
        if (failures < 10 && (framed != drawn || (drawn && got != want))) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << scale << " * " << v << " + " << offset << " = " << value << " with max "
                          << max << ": " << (framed ? "drawn at " + std::to_string(got) : "not drawn");
        }
        if (std::fabs(value - std::nearbyint(value)) < std::ldexp(std::fabs(value) + 1, -55))
            ++near_edges;
    };
    const int maxes[] = {0, 479, 639, 8191};
    for (int i = 0; i < 300'000; ++i) {
        const int max = maxes[ops.gen() % std::size(maxes)];
        // A frame as the shows make one: a scale from below 1 to thousands,
        // either sign, an offset near the screen's middle or far off.
        // Mantissas whose last 11 bits are ones lose the most when cut to a
        // double's 53.
        const auto mantissa = [&] { return ops.mantissa() | (i % 4 == 0 ? 0x7FF : 0); };
        // Every third frame and point are doubles.
        const bool doubles = i % 3 == 0;
        const auto cut = [&](long double x) { return doubles ? static_cast<long double>(static_cast<double>(x)) : x; };
        const long double scale = cut(from_parts(ops.sign(), static_cast<int>(ops.gen() % 24) - 6, mantissa()));
        const long double offset = cut(from_parts(ops.sign(), static_cast<int>(ops.gen() % 16), mantissa()));
        long double v = cut(from_parts(ops.sign(), static_cast<int>(ops.gen() % 20) - 10, mantissa()));
        if (i % 2 == 0) {
            // A point whose framed value is an edge, or a few places off it.
            const int edge = static_cast<int>(ops.gen() % (max + 3)) - 1;
            v = (edge - offset) / scale;
            if (doubles) {
                double d = static_cast<double>(v);
                for (int nudge = static_cast<int>(ops.gen() % 9) - 4; nudge != 0; nudge += nudge > 0 ? -1 : 1)
                    d = std::nextafter(d, nudge > 0 ? HUGE_VAL : -HUGE_VAL);
                v = d;
            } else {
                if (i % 4 == 0) {
                    const Extended x(v);
                    v = from_parts(std::signbit(v), static_cast<int>(x.sign_exponent() & 0x7FFF) - 16383,
                                   x.mantissa() | 0x7FF);
                }
                for (int nudge = static_cast<int>(ops.gen() % 9) - 4; nudge != 0; nudge += nudge > 0 ? -1 : 1)
                    v = std::nextafter(v, nudge > 0 ? std::numeric_limits<long double>::infinity()
                                                    : -std::numeric_limits<long double>::infinity());
            }
        }
        check(scale, v, offset, max);
    }
    EXPECT_GT(near_edges, 10'000) << "too few points within reach of the roundings";
    // Outside a double's range, zeros, and products past it.
    const long double odd[] = {0.0L, -0.0L, 0x1p-1030L, 0x1p1030L, 0x1p-1022L, 0x1p1023L, 0x1p600L, -0x1p600L, 0x1p-600L, 1.0L, 0.5L};
    for (const long double a : odd)
        for (const long double b : odd)
            for (const long double c : {0.0L, 0.5L, -0.75L, 300.25L, 0x1p-1030L, 0x1p1030L}) {
                check(a, b, c, 639);
                check(b, a, c, 639);
            }
    for (const int max : maxes)
        for (const long double v : rules::pixel_edges(max)) {
            check(1.0L, v, 0.0L, max);
            check(0.5L, v, 0.25L, max);
            check(3.0L, v, -2.0L, max);
        }
}

} // namespace
} // namespace fracshow
