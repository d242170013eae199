// Extended-precision arithmetic of the x87 on IEEE quad values.
//
// The shows compute in the type extended (x87/extended.h).  On x86-64 that
// is long double, the x87's 80-bit format: every sum, difference, product
// and quotient is rounded to a 64-bit mantissa.  Where long double is IEEE
// quad (113 bits) in software, as in WebAssembly and on arm64, extended is a
// type of its own in the x87's format, which hands its rare cases to the
// routines here; and any other long double arithmetic (the quad library's
// four routines for sums, differences, products and quotients) is replaced
// (x87/x87_quad.cpp) by these, which round every result to a 64-bit
// mantissa, to nearest, ties to even, as the x87 does, with the same 15-bit
// exponent range and the x87's gradual underflow.  A quad value then always
// holds an x87 value exactly, and its conversions to float, double and
// integers (done by the quad routines) give the x87's results, so the
// pictures are the native ones by construction, and faster to compute than
// full quad precision.
//
// An operand with more than 64 significant bits (which only a constant
// written beyond the x87's precision could give) is first rounded to 64, as
// the x87 would have stored it.  Constant expressions that the compiler
// works out itself are worked out in quad precision, which for the shows'
// constants (small whole numbers and halves) gives the same values.
#pragma once

#include <cstdint>
#include <utility>

namespace fracshow::x87 {

// The bits of an IEEE binary128 value.
struct Quad {
    std::uint64_t lo = 0, hi = 0;
};


namespace detail {

using u64 = std::uint64_t;

constexpr int bias = 16383;
constexpr int max_exp = 16383;  // the largest unbiased exponent of a finite value
constexpr int min_exp = -16382; // the smallest of a normal value
constexpr u64 top = u64{1} << 63;
constexpr u64 frac_hi_mask = (u64{1} << 48) - 1;

enum class Kind { zero, finite, inf, nan };

// A value m * 2^(e - 63): m has its top bit set (finite) or is 0 (zero).
struct Unpacked {
    Kind kind = Kind::zero;
    bool sign = false;
    int e = 0;
    u64 m = 0;
};

[[gnu::always_inline]] inline int leading_zeros(u64 v) { return v == 0 ? 64 : __builtin_clzll(v); }

[[gnu::always_inline]] inline Quad pack_special(bool sign, Kind kind)
{
    Quad q;
    q.hi = (sign ? top : 0) | (kind == Kind::zero ? 0 : u64{0x7FFF} << 48);
    if (kind == Kind::nan)
        q.hi |= u64{1} << 47; // the default quiet NaN
    return q;
}

// Rounds (hi + lo / 2^64) * 2^(e - 63), hi's top bit set, to the x87's
// precision and packs it.  The lowest bit of lo carries any bits below it.
[[gnu::always_inline]] inline Quad round_pack(bool sign, int e, u64 hi, u64 lo)
{
    if (e > max_exp)
        return pack_special(sign, Kind::inf);
    if (e < min_exp) {
        // Gradual underflow: the x87 keeps a denormal's bits at 2^(min_exp - 63).
        const int shift = min_exp - e;
        e = min_exp;
        if (shift >= 128) {
            lo = (hi | lo) != 0 ? 1 : 0;
            hi = 0;
        } else if (shift >= 64) {
            const u64 lost = (shift == 64 ? 0 : hi << (128 - shift)) | lo;
            lo = (shift == 64 ? hi : hi >> (shift - 64)) | (lost != 0 ? 1 : 0);
            hi = 0;
        } else if (shift > 0) {
            const u64 lost = lo << (64 - shift);
            lo = (lo >> shift) | (hi << (64 - shift)) | (lost != 0 ? 1 : 0);
            hi >>= shift;
        }
    }
    // To nearest, ties to even.
    if ((lo & top) != 0 && ((lo & ~top) != 0 || (hi & 1) != 0)) {
        if (++hi == 0) {
            hi = top;
            if (++e > max_exp)
                return pack_special(sign, Kind::inf);
        }
    }
    if (hi == 0)
        return pack_special(sign, Kind::zero);
    Quad q;
    const u64 s = sign ? top : 0;
    if ((hi & top) == 0) // a denormal: exponent field 0, the bits at 2^(min_exp - 112)
        q.hi = s | (hi >> 15);
    else
        q.hi = s | (static_cast<u64>(e + bias) << 48) | ((hi >> 15) & frac_hi_mask);
    q.lo = (hi & 0x7FFF) << 49;
    return q;
}

[[gnu::always_inline]] inline Unpacked unpack(Quad q)
{
    Unpacked u;
    u.sign = (q.hi & top) != 0;
    const int field = static_cast<int>((q.hi >> 48) & 0x7FFF);
    const u64 fhi = q.hi & frac_hi_mask;
    if (field == 0x7FFF) {
        u.kind = (fhi | q.lo) != 0 ? Kind::nan : Kind::inf;
        return u;
    }
    // The 113-bit mantissa as its top 64 bits and the 49 below them.
    u64 m, rest;
    int e;
    if (field == 0) {
        if ((fhi | q.lo) == 0)
            return u; // zero
        // A quad denormal: normalise its 112 fraction bits.
        const int z = fhi != 0 ? leading_zeros(fhi) - 16 : 48 + leading_zeros(q.lo);
        // fraction << (z + 1) puts its leading bit at bit 112.
        const int s = z + 1;
        u64 h = fhi, l = q.lo;
        if (s >= 64) {
            h = l << (s - 64);
            l = 0;
        } else {
            h = (h << s) | (l >> (64 - s));
            l <<= s;
        }
        m = (h << 15) | (l >> 49);
        rest = l << 15;
        e = min_exp - s;
    } else {
        m = top | (fhi << 15) | (q.lo >> 49);
        rest = q.lo << 15;
        e = field - bias;
    }
    u.kind = Kind::finite;
    u.e = e;
    u.m = m;
    if (rest != 0 && (rest & top) != 0 && ((rest & ~top) != 0 || (m & 1) != 0)) {
        if (++u.m == 0) {
            u.m = top;
            ++u.e;
        }
    }
    return u;
}

[[gnu::always_inline]] inline Quad pack(const Unpacked& u)
{
    return u.kind == Kind::finite ? round_pack(u.sign, u.e, u.m, 0) : pack_special(u.sign, u.kind);
}

// A NaN operand, made quiet, is the result: false when there is none.
[[gnu::always_inline]] inline bool nan_result(const Unpacked& a, const Unpacked& b, Quad qa, Quad qb, Quad& out)
{
    if (a.kind != Kind::nan && b.kind != Kind::nan)
        return false;
    out = a.kind == Kind::nan ? qa : qb;
    out.hi |= u64{1} << 47;
    return true;
}

// Shifts hi:lo (not 0) left until hi's top bit is set; returns the shift.
[[gnu::always_inline]] inline int normalize(u64& hi, u64& lo)
{
    const int z = hi != 0 ? leading_zeros(hi) : 64 + leading_zeros(lo);
    if (z >= 64) {
        hi = lo << (z - 64);
        lo = 0;
    } else if (z > 0) {
        hi = (hi << z) | (lo >> (64 - z));
        lo <<= z;
    }
    return z;
}

[[gnu::always_inline]] inline Quad add_unpacked(Unpacked a, Unpacked b, Quad qa, Quad qb)
{
    if (Quad n; nan_result(a, b, qa, qb, n))
        return n;
    if (a.kind == Kind::inf || b.kind == Kind::inf) {
        if (a.kind == Kind::inf && b.kind == Kind::inf && a.sign != b.sign)
            return pack_special(false, Kind::nan);
        return pack_special(a.kind == Kind::inf ? a.sign : b.sign, Kind::inf);
    }
    if (b.kind == Kind::zero) {
        if (a.kind == Kind::zero)
            return pack_special(a.sign && b.sign, Kind::zero);
        return pack(a);
    }
    if (a.kind == Kind::zero)
        return pack(b);
    if (a.e < b.e || (a.e == b.e && a.m < b.m)) {
        const Unpacked t = a;
        a = b;
        b = t;
    }
    // b's mantissa aligned to a's, in 128 bits, bits shifted out kept as a sticky bit.
    const int d = a.e - b.e;
    u64 bh, bl;
    if (d == 0) {
        bh = b.m;
        bl = 0;
    } else if (d < 64) {
        bh = b.m >> d;
        bl = b.m << (64 - d);
    } else if (d < 128) {
        bh = 0;
        bl = d == 64 ? b.m : b.m >> (d - 64);
        if (d > 64 && (b.m << (128 - d)) != 0)
            bl |= 1;
    } else {
        bh = 0;
        bl = 1;
    }
    int e = a.e;
    u64 hi, lo;
    if (a.sign == b.sign) {
        lo = bl;
        hi = a.m + bh;
        if (hi < a.m) { // carry out: one bit right
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | top;
            ++e;
        }
    } else {
        lo = 0 - bl;
        hi = a.m - bh - (bl != 0 ? 1 : 0);
        if ((hi | lo) == 0)
            return pack_special(false, Kind::zero);
        const int z = normalize(hi, lo);
        e -= z;
    }
    return round_pack(a.sign, e, hi, lo);
}

// The 128-bit product of two mantissas, from 32-bit halves.
[[gnu::always_inline]] inline void product(u64 a, u64 b, u64& hi, u64& lo)
{
    const u64 al = a & 0xFFFFFFFF, ah = a >> 32, bl = b & 0xFFFFFFFF, bh = b >> 32;
    const u64 ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
    const u64 mid = (ll >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
    lo = (ll & 0xFFFFFFFF) | (mid << 32);
    hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
}

} // namespace detail

// The x87's results of a + b, a - b, a * b and a / b.  The shows' common
// cases never come here where long double is quad: x87/extended.h works them
// out itself and hands over only the rest.
[[gnu::always_inline]] inline Quad add(Quad a, Quad b)
{
    using namespace detail;
    return add_unpacked(unpack(a), unpack(b), a, b);
}

[[gnu::always_inline]] inline Quad sub(Quad a, Quad b)
{
    using namespace detail;
    Quad nb = b;
    nb.hi ^= top;
    return add_unpacked(unpack(a), unpack(nb), a, nb);
}

[[gnu::always_inline]] inline Quad mul(Quad qa, Quad qb)
{
    using namespace detail;
    const Unpacked a = unpack(qa), b = unpack(qb);
    const bool sign = a.sign != b.sign;
    if (Quad n; nan_result(a, b, qa, qb, n))
        return n;
    if (a.kind == Kind::inf || b.kind == Kind::inf) {
        if (a.kind == Kind::zero || b.kind == Kind::zero)
            return pack_special(false, Kind::nan);
        return pack_special(sign, Kind::inf);
    }
    if (a.kind == Kind::zero || b.kind == Kind::zero)
        return pack_special(sign, Kind::zero);
    u64 hi, lo;
    product(a.m, b.m, hi, lo);
    int e = a.e + b.e + 1;
    if ((hi & top) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --e;
    }
    return round_pack(sign, e, hi, lo);
}

[[gnu::always_inline]] inline Quad div(Quad qa, Quad qb)
{
    using namespace detail;
    const Unpacked a = unpack(qa), b = unpack(qb);
    const bool sign = a.sign != b.sign;
    if (Quad n; nan_result(a, b, qa, qb, n))
        return n;
    if (a.kind == Kind::inf)
        return pack_special(b.kind == Kind::inf ? false : sign, b.kind == Kind::inf ? Kind::nan : Kind::inf);
    if (b.kind == Kind::inf)
        return pack_special(sign, Kind::zero);
    if (b.kind == Kind::zero)
        return pack_special(a.kind == Kind::zero ? false : sign, a.kind == Kind::zero ? Kind::nan : Kind::inf);
    if (a.kind == Kind::zero)
        return pack_special(sign, Kind::zero);
    // (a.m / b.m) * 2^64 as q, then 64 more quotient bits, then whether any remain.
    using u128 = unsigned __int128;
    const u128 n = static_cast<u128>(a.m) << 64;
    const u128 q = n / b.m;
    const u64 r = static_cast<u64>(n % b.m);
    const u128 n2 = static_cast<u128>(r) << 64;
    const u64 q2 = static_cast<u64>(n2 / b.m);
    const bool rest = n2 % b.m != 0;
    u64 hi, lo;
    int e;
    if ((q >> 64) != 0) {
        hi = static_cast<u64>(q >> 1);
        lo = (static_cast<u64>(q) << 63) | (q2 >> 1) | (q2 & 1) | (rest ? 1 : 0);
        e = a.e - b.e;
    } else {
        hi = static_cast<u64>(q);
        lo = q2 | (rest ? 1 : 0);
        e = a.e - b.e - 1;
    }
    return round_pack(sign, e, hi, lo);
}


} // namespace fracshow::x87
