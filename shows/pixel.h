// Converting a pixel position to a screen coordinate.  A position truncated
// toward zero must land in 0..max.  Values outside, infinities and NaNs are
// never drawn (and never wrap around), so -0.7 gives 0, max + 0.9 gives max,
// and max + 1 is not drawn.  In other words: drawn exactly when
// -1 < v < max + 1, at the truncated value.
//
// The shows convert two positions for every point they plot, so on x86-64
// the rule is computed by one 64-bit truncation and one unsigned comparison,
// and in the software extended type (the web build, arm64) by looking at the
// exponent and shifting the mantissa; everywhere else by the rule as
// written.  All give the same answers for every value.
#pragma once

#include <cfloat>
#include <cstdint>

#include "x87/extended.h"

namespace fracshow {

// The rule as written: two comparisons, then the truncation of a value that
// is known to fit.
inline bool pixel_coordinate_as_written(long double v, int max, int& out)
{
    if (!(v > -1.0L && v < static_cast<long double>(max) + 1.0L))
        return false;
    out = static_cast<int>(v);
    return true;
}

#if defined(__x86_64__) && defined(__SSE3__) && LDBL_MANT_DIG == 64
// fisttp truncates toward zero to a 64-bit integer whatever the rounding
// mode.  Every v with -1 < v < max + 1 truncates to 0..max; every other
// finite v below 2^63 in magnitude truncates below 0 or above max, and NaN,
// the infinities and every value of magnitude 2^63 or more give the integer
// indefinite value -2^63 (the invalid operation is masked: the shows run with
// every exception masked, and the flag it sets is never read).  As an
// unsigned number every one of these lies above max, so one comparison
// decides.  It leaves the x87 stack two registers freer than the two
// comparisons would, and a C++ cast could not do it: converting an
// out-of-range value is undefined.
inline bool pixel_coordinate_truncating(long double v, int max, int& out)
{
    std::int64_t t;
    __asm__("fisttpll %0" : "=m"(t) : "t"(v) : "st");
    out = static_cast<int>(t);
    return static_cast<std::uint64_t>(t) <= static_cast<std::uint64_t>(max);
}

inline bool pixel_coordinate(long double v, int max, int& out) { return pixel_coordinate_truncating(v, max, out); }
#elif LDBL_MANT_DIG != 64
inline bool pixel_coordinate(extended v, int max, int& out) { return v.truncates_within(max, out); }
#else
inline bool pixel_coordinate(long double v, int max, int& out) { return pixel_coordinate_as_written(v, max, out); }
#endif

// A framed coordinate: scale * v + offset, the product and then the sum in
// extended precision, as the shows frame every point they plot.  Only its
// pixel is ever wanted.  With the x87 it is the value itself.  In the
// software extended type it is kept as its three operands, and its pixel
// is decided in double precision within a proven bound where that is safe
// (x87::framed_truncates_within: the same pixel for every value, about a
// tenth off the show's time in WebAssembly and natively); on arm64, timed
// only under qemu, whose double arithmetic is slow, by the exact product
// and sum, which cost less there.
#if LDBL_MANT_DIG != 64
template <class T>
struct FramedOf {
    T scale, v, offset;
};
using Framed = FramedOf<extended>;
template <class Scale, class V, class Offset>
inline Framed framed(Scale scale, V v, Offset offset)
{
    return {scale, v, offset};
}
// A point in double precision framed by doubles keeps them: its pixel is
// decided from them as they are, with no conversion to extended and back.
inline FramedOf<double> framed(double scale, double v, double offset) { return {scale, v, offset}; }
template <class T>
[[gnu::always_inline]] inline bool pixel_coordinate(const FramedOf<T>& f, int max, int& out)
{
#if defined(__aarch64__)
    return (static_cast<extended>(f.scale) * static_cast<extended>(f.v) + static_cast<extended>(f.offset))
        .truncates_within(max, out);
#else
    return x87::framed_truncates_within(f.scale, f.v, f.offset, max, out);
#endif
}
#else
using Framed = extended;
template <class Scale, class V, class Offset>
[[gnu::always_inline]] inline extended framed(Scale scale, V v, Offset offset)
{
    return static_cast<extended>(scale) * v + offset;
}
#endif

// One coordinate's framing, scale and offset, for a run of points framed
// alike: frame(v) is framed(scale, v, offset).  With the x87 it refers to
// the show's own values.  In the software type it holds copies of them:
// the show's own have been handed to its framing by reference, so the
// compiler must read them again at every point, while copies it knows to
// stay the same, and it cuts them to double precision once for all the
// points (in WebAssembly, where V8 takes nothing out of a loop, about a
// tenth of the shows' time).
class PixelFrame {
#if LDBL_MANT_DIG != 64
    using Held = extended;
#else
    using Held = const extended&;
#endif

public:
    PixelFrame(Held scale, Held offset) : scale_(scale), offset_(offset) {}
    [[gnu::always_inline]] Framed operator()(extended v) const { return framed(scale_, v, offset_); }

private:
    Held scale_, offset_;
};

} // namespace fracshow
