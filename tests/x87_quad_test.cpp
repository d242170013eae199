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
        const auto n = static_cast<std::int32_t>(ops.gen());
        check(same(static_cast<long double>(n), Extended(n)) && same(va * n, ea * n), "with an integer", a, b);
    }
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

} // namespace
} // namespace fracshow
