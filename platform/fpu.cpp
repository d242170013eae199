#include "platform/fpu.h"

#include <cfenv>

namespace fracshow {

unsigned int _control87(unsigned int new_bits, unsigned int mask)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~mask) | (new_bits & mask));
    __asm__ volatile("fldcw %0" : : "m"(cw));
#if defined(__SSE__)
    // MXCSR holds the same six masks at bits 7..12, in the same order.
    unsigned int csr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    const unsigned int sse_mask = (mask & 0x3F) << 7;
    csr = (csr & ~sse_mask) | ((new_bits & 0x3F) << 7 & sse_mask);
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
#endif
    return cw;
#else
    // Elsewhere only the masked state matters: no exception traps.
    std::feclearexcept(FE_ALL_EXCEPT);
    return new_bits & mask;
#endif
}

} // namespace fracshow
