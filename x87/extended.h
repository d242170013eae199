// The shows' extended precision: `extended`.
//
// On x86-64 it is long double, the x87's 80-bit format, and nothing here is
// compiled into the shows.  Where long double is IEEE quad in software (the
// web build, arm64), every long double sum or product is a library call that
// takes 128 bits apart and puts them together again.  There `extended` is
// x87::Extended: the x87's own format, a 64-bit mantissa with its explicit
// leading bit and a sign-and-exponent word, whose operations inline.  The
// operations the shows do all the time (sums, differences and products of
// normal values with a normal result, comparisons, conversions from float,
// double and integers, truncation) are worked out here on the two words;
// every other case (zeros, infinities, NaNs, denormals, overflow, exponents
// far apart, quotients) goes to the x87 routines of x87/x87_quad.h.
// Either way each result is the x87's, bit for bit.
#pragma once

#include <cfloat>
#include <concepts>
#include <cstdint>
#include <cstring>

#include "x87/x87_quad.h"

namespace fracshow::x87 {

class Extended {
public:
    using u64 = std::uint64_t;
    using u32 = std::uint32_t;

    constexpr Extended() = default;

    template <std::integral T>
    [[gnu::always_inline]] constexpr Extended(T v)
    {
        if (v == 0)
            return;
        const bool negative = v < 0;
        const u64 magnitude = negative ? 0 - static_cast<u64>(v) : static_cast<u64>(v);
        const int z = __builtin_clzll(magnitude);
        m_ = magnitude << z;
        se_ = (negative ? sign_bit : 0) | static_cast<u32>(bias + 63 - z);
    }

    [[gnu::always_inline]] constexpr Extended(float v)
    {
        const auto bits = __builtin_bit_cast(u32, v);
        const u32 field = (bits >> 23) & 0xFF;
        if (field - 1 < 0xFE) { // normal: the common case, done on the float's own bits
            m_ = (static_cast<u64>(bits) << 40) | top; // the fraction below the leading bit
            se_ = ((bits >> 16) & sign_bit) | (field - 127 + bias);
        } else {
            *this = Extended(static_cast<double>(v)); // exact: a denormal float is a normal double
        }
    }

    [[gnu::always_inline]] constexpr Extended(double v)
    {
        const auto bits = __builtin_bit_cast(u64, v);
        const u32 field = static_cast<u32>(bits >> 52) & 0x7FF;
        if (field - 1 < 0x7FE) {
            m_ = top | (bits << 11);
            se_ = (static_cast<u32>(bits >> 48) & sign_bit) | (field - 1023 + bias);
        } else {
            of_unusual_double(v);
            *this = Extended(slow_result.m, slow_result.se);
        }
    }

    // A long double is first rounded to the x87's precision, as storing it
    // in the x87's format would.
    Extended(long double v);

    // Conversions out round to nearest, ties to even (floating types) or
    // truncate toward zero (integers), as the x87's stores do.  An integer
    // conversion is defined for values that fit, as for long double.
    operator long double() const;
    operator double() const { return __builtin_bit_cast(double, rounded<52, 11>()); }
    operator float() const { return __builtin_bit_cast(float, static_cast<u32>(rounded<23, 8>())); }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    operator T() const
    {
        return static_cast<T>(truncated());
    }

    // The value truncated toward zero, for values below 2^63 in magnitude.
    [[gnu::always_inline]] std::int64_t truncated() const
    {
        const u32 field = se_ & max_field;
        if (field < bias)
            return 0;
        if (field > bias + 62)
            return truncated_slow();
        const u64 magnitude = m_ >> (bias + 63 - field);
        return (se_ & sign_bit) != 0 ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    }

    // The pixel rule: true, with the truncated value in out, exactly when
    // -1 < v < max + 1 (NaN never).  max is 0 or more.
    [[gnu::always_inline]] bool truncates_within(int max, int& out) const
    {
        const u32 field = se_ & max_field;
        if (field < bias) { // |v| < 1: -1 < v < 1, truncated to 0
            out = 0;
            return true;
        }
        if ((se_ & sign_bit) != 0 || field > bias + 30) // v <= -1, or v >= 2^31 (infinities and NaN too)
            return false;
        const u64 t = m_ >> (bias + 63 - field);
        out = static_cast<int>(t);
        return t <= static_cast<u64>(max);
    }

    // The value with its mantissa cut to a double's 53 bits, in d, and
    // whether that is a normal double (zeros are not).  Without a branch, so
    // that the compiler can take a loop's constants out of the loop.
    [[gnu::always_inline]] bool cut_to_double(double& d) const
    {
        const u32 field = se_ & max_field;
        d = __builtin_bit_cast(double, (static_cast<u64>(se_ & sign_bit) << 48) |
                                           (static_cast<u64>(field - (bias - 1023)) << 52) | ((m_ << 1) >> 12));
        return field - (bias - 1022) <= 1023 + 1022;
    }

    // |v| < 2^k (NaN not).
    [[gnu::always_inline]] bool below_power_of_two(int k) const
    {
        return (se_ & max_field) < static_cast<u32>(static_cast<int>(bias) + k);
    }

    [[gnu::always_inline]] friend Extended operator+(Extended a, Extended b) { return add(a, b); }
    [[gnu::always_inline]] friend Extended operator-(Extended a, Extended b) { return add(a, -b); }
    [[gnu::always_inline]] friend Extended operator*(Extended a, Extended b) { return mul(a, b); }
    friend Extended operator/(Extended a, Extended b) { return div(a, b); }
    [[gnu::always_inline]] constexpr Extended operator-() const { return Extended(m_, se_ ^ sign_bit); }

    [[gnu::always_inline]] friend bool operator<(Extended a, Extended b) { return ordered(a, b) && less(a, b); }
    [[gnu::always_inline]] friend bool operator>(Extended a, Extended b) { return ordered(a, b) && less(b, a); }
    [[gnu::always_inline]] friend bool operator<=(Extended a, Extended b) { return ordered(a, b) && !less(b, a); }
    [[gnu::always_inline]] friend bool operator>=(Extended a, Extended b) { return ordered(a, b) && !less(a, b); }
    [[gnu::always_inline]] friend bool operator==(Extended a, Extended b)
    {
        return ordered(a, b) && ((a.m_ == b.m_ && a.se_ == b.se_) || (a.m_ | b.m_) == 0);
    }

    // An operand of another arithmetic type is converted first, as with long double.
#define FRACSHOW_EXTENDED_MIXED(op)                                                                                    \
    template <class T>                                                                                                 \
        requires std::integral<T> || std::floating_point<T>                                                            \
    [[gnu::always_inline]] friend auto operator op(Extended a, T b) { return a op Extended(b); }                       \
    template <class T>                                                                                                 \
        requires std::integral<T> || std::floating_point<T>                                                            \
    [[gnu::always_inline]] friend auto operator op(T a, Extended b) { return Extended(a) op b; }
    FRACSHOW_EXTENDED_MIXED(+)
    FRACSHOW_EXTENDED_MIXED(-)
    FRACSHOW_EXTENDED_MIXED(*)
    FRACSHOW_EXTENDED_MIXED(/)
    FRACSHOW_EXTENDED_MIXED(<)
    FRACSHOW_EXTENDED_MIXED(>)
    FRACSHOW_EXTENDED_MIXED(<=)
    FRACSHOW_EXTENDED_MIXED(>=)
    FRACSHOW_EXTENDED_MIXED(==)
#undef FRACSHOW_EXTENDED_MIXED

    // The same value as the bits of a quad.
    [[gnu::always_inline]] constexpr Quad quad() const
    {
        return {m_ << 49, (static_cast<u64>(se_) << 48) | ((m_ >> 15) & detail::frac_hi_mask)};
    }
    // A quad that holds an x87 value (as the x87 routines' results do).
    [[gnu::always_inline]] static constexpr Extended of_quad(Quad q)
    {
        const auto se = static_cast<u32>(q.hi >> 48);
        const u64 lead = (se & max_field) != 0 ? top : 0;
        return Extended(lead | ((q.hi & detail::frac_hi_mask) << 15) | (q.lo >> 49), se);
    }

    // The x87's own fields: the mantissa with its leading bit, and the sign
    // (bit 15) with the biased exponent.
    constexpr u64 mantissa() const { return m_; }
    constexpr u32 sign_exponent() const { return se_; }

private:
    friend class Coefficient;

    static constexpr u64 top = u64{1} << 63;
    static constexpr u32 sign_bit = 0x8000;
    static constexpr u32 max_field = 0x7FFF;
    static constexpr u32 bias = 16383;

    constexpr Extended(u64 m, u32 se) : m_(m), se_(se) {}

    // A double that is not normal: zero, denormal (a normal x87 value),
    // infinite or NaN (the payload's top bits; quiet stays quiet).
    [[gnu::noinline, gnu::cold]] static void of_unusual_double(double v)
    {
        const auto bits = __builtin_bit_cast(u64, v);
        const u32 sign = static_cast<u32>(bits >> 48) & sign_bit;
        const u64 fraction = bits & ((u64{1} << 52) - 1);
        if ((bits & (u64{0x7FF} << 52)) != 0) {
            slow_result = {top | (fraction << 11), sign | max_field};
        } else if (fraction == 0) {
            slow_result = {0, sign};
        } else {
            const int z = __builtin_clzll(fraction);
            slow_result = {fraction << z, sign | static_cast<u32>(bias + 63 - 1074 - z)};
        }
    }

    [[gnu::always_inline]] static bool ordered(Extended a, Extended b) { return !a.is_nan() && !b.is_nan(); }
    [[gnu::always_inline]] bool is_nan() const { return (se_ & max_field) == max_field && (m_ << 1) != 0; }

    // a < b for values that are not NaN.  The exponent field and then the
    // mantissa order magnitudes, denormals, zeros and infinities included.
    [[gnu::always_inline]] static bool less(Extended a, Extended b)
    {
        const bool sa = (a.se_ & sign_bit) != 0, sb = (b.se_ & sign_bit) != 0;
        if (sa != sb)
            return sa && (a.m_ | b.m_) != 0; // -0 < +0 is false
        const u32 fa = a.se_ & max_field, fb = b.se_ & max_field;
        const bool smaller = fa < fb || (fa == fb && a.m_ < b.m_);
        const bool larger = fa > fb || (fa == fb && a.m_ > b.m_);
        return sa ? larger : smaller;
    }

    // The fast paths take operands whose exponents are far enough from the
    // ends of the range that the result's is a normal one, and a branch only
    // where the shows' values decide it the same way almost every time (such
    // operands, which one is larger, the signs); a carry, the normalising
    // shift of a product and the rounding are worked out without one, since
    // there a mispredicted branch would cost more than the arithmetic.  An
    // operation is then one exact 128-bit sum or product, one normalising
    // shift and one rounding addition.
    using u128 = unsigned __int128;

    // Rounds hi:lo, hi's leading bit set, to hi, to nearest, ties to even,
    // with the sign and exponent field se.  The callers check their operands'
    // exponents so that the result's field is a normal one.  False when the
    // rounding carries out of the mantissa (all ones rounded up): the general
    // path takes that.
    [[gnu::always_inline]] static bool round_to_extended(u32 se, u64 hi, u64 lo, Extended& out)
    {
        // Adding just under half a unit of the last place, one more when
        // the last place is odd, carries into hi exactly when the rest
        // rounds up: above half, or half with an odd last place.
        u64 rest;
        hi += static_cast<u64>(__builtin_add_overflow(lo, ~top + (hi & 1), &rest));
        if (hi == 0) [[unlikely]]
            return false;
        out = Extended(hi, se);
        return true;
    }

    // A product of two mantissas, its leading bit at 127 or 126, rounded:
    // shifted left by one place first when it is at 126, without a branch
    // (either is about as likely).  field is the exponent field of a leading
    // bit at 127.
    [[gnu::always_inline]] static bool round_product(u32 sign, u32 field, u64 hi, u64 lo, Extended& out)
    {
        const u64 shift = (hi >> 63) ^ 1;
        return round_to_extended(sign | (field - static_cast<u32>(shift)), (hi << shift) | ((lo >> 63) & shift),
                                 lo << shift, out);
    }

    // A difference, hi not 0, rounded: shifted left until hi's leading bit
    // is set, the exponent field in se (that of a leading bit at 127, 64 or
    // more) lowered as far.
    [[gnu::always_inline]] static bool round_difference(u32 se, u64 hi, u64 lo, Extended& out)
    {
        const int b = 63 ^ __builtin_clzll(hi), z = b ^ 63; // b: the leading bit's place
        hi = (hi << z) | ((lo >> 1) >> b); // z may be 0: lo >> 64 in two steps
        lo <<= z;
        return round_to_extended(se - static_cast<u32>(z), hi, lo, out);
    }

    // The product of two mantissas, with the target's widest multiplication.
    [[gnu::always_inline]] static void product(u64 a, u64 b, u64& hi, u64& lo)
    {
#if defined(__x86_64__) || defined(__aarch64__)
        const u128 p = static_cast<u128>(a) * b;
        hi = static_cast<u64>(p >> 64);
        lo = static_cast<u64>(p);
#else
        detail::product(a, b, hi, lo);
#endif
    }

    // An exponent field is in [low, high].
    template <u32 low, u32 high>
    [[gnu::always_inline]] static bool within(u32 field)
    {
        return field - low <= high - low;
    }

    // One branch on which operand has the larger exponent field, and a copy
    // of the rest for each case: nothing is selected or moved between the
    // operands (which the compiler did with a branch of its own besides).
    [[gnu::always_inline]] static Extended add(Extended a, Extended b)
    {
        const u32 fa = a.se_ & max_field, fb = b.se_ & max_field;
        if (fa >= fb)
            return add_ordered(a, b, a.m_, b.m_, a.se_, fa, fa - fb);
        return add_ordered(a, b, b.m_, a.m_, b.se_, fb, fb - fa);
    }

    // a + b, with x the operand of larger exponent field (mx, sex, fx) and
    // y the other (my), d fields below it.
    [[gnu::always_inline]] static Extended add_ordered(Extended a, Extended b, u64 mx, u64 my, u32 sex, u32 fx, u32 d)
    {
        // With x's field 64 or more and y's less than 64 below it, both are
        // normal, and so is the result: a sum carries one place up at most,
        // and a difference that does not cancel the whole of hi loses 63
        // places at most.
        if (within<64, max_field - 2>(fx) && d < 64) [[likely]] {
            // x at bits 64..127 and y at 64 - d.., exact in 128 bits: y's
            // bits below x's last place are yl.
            const u64 yh = my >> d, yl = (my << 1) << (d ^ 63); // d may be 0: my << 64 in two steps
            if ((a.se_ ^ b.se_) < sign_bit) { // the same sign (fields differ below it)
                // A sum carries at most one place out of the mantissa (c),
                // about as often as not, so without a branch: it is rounded
                // where it stands, at hi's bit c, and then shifted right c
                // places with the carry on top, x's field c higher (below
                // max_field: the sign bit above it stays).  With a carry,
                // hi's bit 0 is the half and the rounding adds one there
                // when anything else is set below the last place (yl) or
                // that place is odd: yl + all ones, plus the last place,
                // carries then; yl's bit 0 is clear, so the last place can
                // be or'ed in.  Without one, yl + just under a half, plus
                // the last place, carries into hi as round_to_extended's
                // does.  A hi of 0 (all ones rounded up, or a carry that left
                // nothing in hi) goes to the general path.
                u64 hi, rest;
                const u64 c = __builtin_add_overflow(mx, yh, &hi);
                const u64 carried = c << 63;
                hi += static_cast<u64>(__builtin_add_overflow(yl | ((hi >> c) & 1), ~top | carried, &rest));
                if (hi != 0) [[likely]]
                    return Extended((hi >> c) | carried, sex + static_cast<u32>(c));
            } else {
                // x - y, which is negative only when the fields are equal
                // (then yl is 0) and y's mantissa is the larger: then the
                // difference wraps past mx, and is negated, with the other
                // sign.  One that cancels the whole of hi (x and y at most
                // one place apart) goes to the general path.
                const u64 lo = 0 - yl, wrapped = mx - yh - static_cast<u64>(yl != 0);
                const bool negative = wrapped > mx;
                const u64 hi = negative ? yh - mx : wrapped;
                if (Extended out; hi != 0 && round_difference(sex ^ (negative ? sign_bit : 0), hi, lo, out))
                    return out;
            }
        }
        add_slow(a.m_, a.se_, b.m_, b.se_);
        return Extended(slow_result.m, slow_result.se);
    }

    // Exponent fields whose products are all normal.
    static constexpr u32 product_low = bias - 8000, product_high = bias + 8000;

    [[gnu::always_inline]] static Extended mul(Extended a, Extended b)
    {
        const u32 fa = a.se_ & max_field, fb = b.se_ & max_field;
        if (within<product_low, product_high>(fa) && within<product_low, product_high>(fb)) [[likely]] {
            u64 hi, lo;
            product(a.m_, b.m_, hi, lo);
            // The product's leading bit at 127 (or 126) stands for 2^(ea + eb + 1).
            if (Extended out; round_product((a.se_ ^ b.se_) & sign_bit, fa + fb - bias + 1, hi, lo, out))
                return out;
        }
        mul_slow(a.m_, a.se_, b.m_, b.se_);
        return Extended(slow_result.m, slow_result.se);
    }

    // The product of a float's mantissa, at the top of a with zeros below
    // it, and b's.
    [[gnu::always_inline]] static void single_product(u64 a, u64 b, u64& hi, u64& lo)
    {
#if defined(__x86_64__) || defined(__aarch64__)
        product(a, b, hi, lo);
#else
        // (24-bit mantissa) * (64-bit mantissa), from two 64-bit products,
        // shifted to the top of hi:lo as the wide product.
        const u64 ma = a >> 40;
        const u64 p1 = (b >> 32) * ma, p0 = (b & 0xFFFFFFFF) * ma;
        hi = (p1 << 8) + (p0 >> 24);
        lo = p0 << 40;
#endif
    }

    // a * b where a holds a float's value (a float operand, or a
    // Coefficient): a float has a 24-bit mantissa, so the product takes two
    // 64-bit multiplications instead of four where there is no wider one.
    // From a's fields and its scale, one more than a's exponent (unbiased) for a
    // normal float and far out of range for any other (zero, a denormal
    // float).  With b's exponent field added, that is the field of the
    // product's leading bit at 127, and a sum from 129 to max_field - 126
    // has both normal (b's field is then neither 0 nor max_field, for any
    // scale of a normal float, from -125 to 128) and their product's field
    // normal too.
    [[gnu::always_inline]] static Extended mul_single(Extended a, u32 scale, Extended b)
    {
        const u32 sum = scale + (b.se_ & max_field);
        if (within<129, max_field - 126>(sum)) [[likely]] {
            u64 hi, lo;
            single_product(a.m_, b.m_, hi, lo);
            if (Extended out; round_product((a.se_ ^ b.se_) & sign_bit, sum, hi, lo, out))
                return out;
        }
        mul_slow(a.m_, a.se_, b.m_, b.se_);
        return Extended(slow_result.m, slow_result.se);
    }

    // The general cases take the fields and leave their result in
    // slow_result.  A value passed whole to a call that is not inlined, or
    // returned whole from one, lives in memory; where a result can come from
    // either path, that would keep the fast path's result in memory too.
    struct Fields {
        u64 m;
        u32 se;
    };
    static inline thread_local Fields slow_result;
    [[gnu::noinline, gnu::cold]] static void add_slow(u64 am, u32 ase, u64 bm, u32 bse)
    {
        const Extended r = of_quad(x87::add(Extended(am, ase).quad(), Extended(bm, bse).quad()));
        slow_result = {r.m_, r.se_};
    }
    [[gnu::noinline, gnu::cold]] static void mul_slow(u64 am, u32 ase, u64 bm, u32 bse)
    {
        const Extended r = of_quad(x87::mul(Extended(am, ase).quad(), Extended(bm, bse).quad()));
        slow_result = {r.m_, r.se_};
    }
    [[gnu::noinline]] static Extended div(Extended a, Extended b) { return of_quad(x87::div(a.quad(), b.quad())); }
    [[gnu::noinline, gnu::cold]] std::int64_t truncated_slow() const { return static_cast<std::int64_t>(static_cast<long double>(*this)); }

    // The bits of the binary floating type with `fraction` stored fraction
    // bits and `exponent` exponent bits nearest to this value, ties to even.
    template <int fraction, int exponent>
    u64 rounded() const
    {
        constexpr int type_bias = (1 << (exponent - 1)) - 1;
        constexpr u64 type_inf = ((u64{1} << exponent) - 1) << fraction;
        const u64 sign = static_cast<u64>((se_ & sign_bit) != 0) << (fraction + exponent);
        const u32 field = se_ & max_field;
        if (field == max_field) // infinity, or a quiet NaN with the payload's top bits
            return sign | type_inf | ((m_ << 1) >> (64 - fraction)) | (is_nan() ? u64{1} << (fraction - 1) : 0);
        if (m_ == 0)
            return sign;
        // m * 2^(e - 63), m normalised; a denormal's field stands for 1.
        const int z = __builtin_clzll(m_);
        const u64 m = m_ << z;
        const int e = static_cast<int>(field == 0 ? 1 : field) - static_cast<int>(bias) - z;
        if (e > type_bias)
            return sign | type_inf;
        // The bits below the type's last place: 63 - fraction of them for a
        // normal result, more for a denormal one.
        int shift = 63 - fraction;
        if (e < 1 - type_bias)
            shift += 1 - type_bias - e;
        if (shift > 64)
            return sign; // below half the smallest denormal
        u64 kept = shift == 64 ? 0 : m >> shift;
        const u64 below = shift == 64 ? m : m << (64 - shift); // the dropped bits, at the top
        if ((below & top) != 0 && ((below << 1) != 0 || (kept & 1) != 0))
            ++kept; // a carry out of the fraction moves into the exponent
        if (e < 1 - type_bias)
            return sign | kept; // a denormal, or the smallest normal after rounding up
        const u64 bits = (static_cast<u64>(e + type_bias - 1) << fraction) + kept;
        return sign | (bits >= type_inf ? type_inf : bits);
    }

    u64 m_ = 0;
    u32 se_ = 0;
};

#if LDBL_MANT_DIG == 64
// The x87's own long double: the same fields, moved.
inline Extended::Extended(long double v)
{
    unsigned char b[sizeof(long double)];
    std::memcpy(b, &v, sizeof b);
    std::memcpy(&m_, b, 8);
    se_ = static_cast<u32>(b[8] | (b[9] << 8));
}

inline Extended::operator long double() const
{
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &m_, 8);
    b[8] = static_cast<unsigned char>(se_);
    b[9] = static_cast<unsigned char>(se_ >> 8);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}
#else
inline Extended::Extended(long double v) { *this = of_quad(detail::pack(detail::unpack(__builtin_bit_cast(Quad, v)))); }

inline Extended::operator long double() const { return __builtin_bit_cast(long double, quad()); }
#endif

// A single-precision value held as the extended value it stands for: a
// product or sum with it then starts from the two words, not from a float
// taken apart at every use, and a product's exponent checks take one
// comparison.  It converts to and from float as a float does (a value
// assigned is rounded to single precision), so a table of them stands where
// the x87 build keeps floats.
class Coefficient {
public:
    constexpr Coefficient() = default;
    template <class T>
        requires std::integral<T> || std::floating_point<T> || std::same_as<T, Extended>
    [[gnu::always_inline]] Coefficient(T v) : Coefficient(Extended(static_cast<float>(v)))
    {
    }

    [[gnu::always_inline]] operator float() const { return static_cast<float>(value()); }
    [[gnu::always_inline]] Coefficient operator-() const { return Coefficient(-value()); }

    [[gnu::always_inline]] friend Extended operator*(Coefficient a, Extended b) { return a.times(b); }
    [[gnu::always_inline]] friend Extended operator*(Extended a, Coefficient b) { return b.times(a); }
    [[gnu::always_inline]] friend Extended operator+(Extended a, Coefficient b) { return a + b.value(); }
    [[gnu::always_inline]] friend Extended operator+(Coefficient a, Extended b) { return a.value() + b; }

private:
    using u32 = Extended::u32;
    static constexpr u32 unscaled = 0x40000000; // no exponent field added to it is in range

    // v holds a float's value: its scale is one more than its exponent when
    // it is a normal float's.
    [[gnu::always_inline]] explicit Coefficient(Extended v) : m_(v.m_), se_(v.se_)
    {
        const u32 field = v.se_ & Extended::max_field;
        scale_ = Extended::within<Extended::bias - 126, Extended::bias + 127>(field) ? field - Extended::bias + 1
                                                                                      : unscaled;
    }
    [[gnu::always_inline]] Extended value() const { return Extended(m_, se_); }
    [[gnu::always_inline]] Extended times(Extended b) const { return Extended::mul_single(value(), scale_, b); }

    Extended::u64 m_ = 0;
    u32 se_ = 0;
    u32 scale_ = unscaled;
};

// A float operand is taken as a coefficient: its product has the short
// mantissa's fast path.  The product is commutative, on the x87 too.
[[gnu::always_inline]] inline Extended operator*(float a, Extended b) { return Coefficient(a) * b; }
[[gnu::always_inline]] inline Extended operator*(Extended a, float b) { return Coefficient(b) * a; }

// x * x + y * y > bound as the x87 computes it.  A point well inside is
// known to be so from its exponents alone: with |x| and |y| below 2^k, where
// 2^(2k + 1) <= bound, the sum is at most 2^(2k + 1) however it rounds.
[[gnu::always_inline]] inline bool sum_of_squares_above(Extended x, Extended y, float bound)
{
    // A normal bound is at least 2^(field - 127): k is half of one less.
    const int field = static_cast<int>((__builtin_bit_cast(std::uint32_t, bound) >> 23) & 0xFF);
    const int k = (field - 128) >> 1;
    if (field != 0 && x.below_power_of_two(k) && y.below_power_of_two(k))
        return false;
    return x * x + y * y > bound;
}

// The pixel rule (Extended::truncates_within) for scale * v + offset as the
// x87 computes it: the product rounded to its precision, then the sum.  Only
// the truncated value is wanted, and nearly always the two roundings are
// far too small to change it, so it is first worked out in double
// precision with a bound on its error: when every value within the bound
// truncates to the same pixel, or lies off the screen, that decides.  Only
// within about 2^-49 of a pixel's edge (relative to the values), or outside
// a double's range, does the x87's arithmetic decide.
//
// The bound: the three operands cut to 53 bits are each within 2^-52 of
// their value, relatively; the double product and sum round within 2^-53
// each, the x87's within 2^-64.  So a, the double sum, is within
// 2^-50 * (0.63 |p| + 0.25 |o| + 0.13 |a|) of the x87's value, which is
// under 2^-50 * (0.88 |p| + 0.38 |a|) since |o| <= |p| + |a| (to a part in
// 2^53); and results below a double's normal range add absolute errors
// under 2^-1074 each.  e is over twice that, and a - e and a + e round by a
// sixteenth of e at most.
// The decision in double precision, from the operands as doubles: 1 with
// the pixel in out, 0 for a point off the screen, -1 when the bound leaves
// it open (near a pixel's edge, or a value past a double's range).
[[gnu::always_inline]] inline int framed_pixel_in_doubles(double s, double x, double o, int max, int& out)
{
    const double p = s * x, a = p + o;
    const double e = 0x1p-49 * (__builtin_fabs(p) + __builtin_fabs(a)) + 0x1p-1000;
    const double low = a - e, high = a + e, limit = max + 1.0;
    if (low > -1.0 && high < limit) { // inf - inf: NaN, and neither holds
        // Every value from low to high truncates to t: high is below
        // t + 1 (for low below 0 too, where t is 0).
        const int t = static_cast<int>(low);
        if (high < t + 1.0) {
            out = t;
            return 1;
        }
    } else if (high <= -1.0 || low >= limit) {
        return 0;
    }
    return -1;
}

[[gnu::always_inline]] inline bool framed_truncates_within(Extended scale, Extended v, Extended offset, int max, int& out)
{
    double s, x, o;
    if (scale.cut_to_double(s) && v.cut_to_double(x) && offset.cut_to_double(o)) [[likely]]
        if (const int decided = framed_pixel_in_doubles(s, x, o, max, out); decided >= 0)
            return decided != 0;
    return (scale * v + offset).truncates_within(max, out);
}

// The same for operands that are doubles (a show framing double-precision
// points): nothing to cut, so the bound holds with room to spare, zeros and
// denormals included, and infinities and NaN leave it open.
[[gnu::always_inline]] inline bool framed_truncates_within(double scale, double v, double offset, int max, int& out)
{
    if (const int decided = framed_pixel_in_doubles(scale, v, offset, max, out); decided >= 0) [[likely]]
        return decided != 0;
    return (Extended(scale) * Extended(v) + Extended(offset)).truncates_within(max, out);
}

} // namespace fracshow::x87

namespace fracshow {
#if LDBL_MANT_DIG == 64
using extended = long double;
#else
using extended = x87::Extended;
#endif
} // namespace fracshow

// For the shows' helpers that take and give extended values (a map step,
// a point's plotting): inlined where extended is the software type.  A
// compiler that calls them passes every operand through memory, and their
// inlined operations are too long for its own estimate to inline them.  With
// the x87, the compiler's choice stands.
#if LDBL_MANT_DIG == 64
#define FRACSHOW_EXTENDED_INLINE
#else
#define FRACSHOW_EXTENDED_INLINE [[gnu::always_inline]]
#endif
