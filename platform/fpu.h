// Floating-point control.  _control87(new, mask) replaces the bits of the
// control word selected by mask with those of new and returns the new word.
// The low six bits are the exception masks (invalid, denormal, zero divide,
// overflow, underflow, inexact); a set bit masks the exception, so that
// _control87(0x3F, 0x3F) lets overflow give infinities and invalid operations
// NaNs instead of traps.  On x86-64 the masks are set in the x87 control word
// and in MXCSR alike, since float and double arithmetic runs on SSE.
#pragma once

namespace fracshow {

unsigned int _control87(unsigned int new_bits, unsigned int mask);

} // namespace fracshow
