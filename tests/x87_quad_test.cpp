// The web build's long double arithmetic (platform/x87_quad.h) against this
// machine's x87: every sum, difference, product and quotient of operands in
// the x87 format must give the x87's result, bit for bit.  Operands are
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

#include "platform/x87_quad.h"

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

TEST(X87Quad, EveryOperationGivesTheX87Result)
{
    Operands ops;
    const long double specials[] = {0.0L, -0.0L, std::numeric_limits<long double>::infinity(),
                                    -std::numeric_limits<long double>::infinity(),
                                    std::numeric_limits<long double>::quiet_NaN(), 1.0L, -1.0L,
                                    std::numeric_limits<long double>::max(), std::numeric_limits<long double>::min(),
                                    std::numeric_limits<long double>::denorm_min()};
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

} // namespace
} // namespace fracshow
