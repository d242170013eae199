// Long double where it is IEEE quad (WebAssembly, arm64): the four quad
// routines that the compiler calls for long double sums, differences,
// products and quotients, replaced by the x87's arithmetic (x87/x87_quad.h).
// These definitions come before the runtime library's, so every long double
// operation of the program uses them.  The shows themselves compute in
// x87/extended.h's type, which calls the same arithmetic only for its rare
// cases.
// Only bits are moved here: long double arithmetic in this file would call
// these functions themselves.
#include "x87/x87_quad.h"

namespace {

using fracshow::x87::Quad;

Quad bits(long double v) { return __builtin_bit_cast(Quad, v); }
long double value(Quad q) { return __builtin_bit_cast(long double, q); }

static_assert(sizeof(long double) == sizeof(Quad), "long double is IEEE quad here");

} // namespace

extern "C" {
long double __addtf3(long double a, long double b) { return value(fracshow::x87::add(bits(a), bits(b))); }
long double __subtf3(long double a, long double b) { return value(fracshow::x87::sub(bits(a), bits(b))); }
long double __multf3(long double a, long double b) { return value(fracshow::x87::mul(bits(a), bits(b))); }
long double __divtf3(long double a, long double b) { return value(fracshow::x87::div(bits(a), bits(b))); }
}
