// Baseline keyboard: a plain counter, and never a key.
// Stands in for platform/keyboard.h; see platform/clock.h beside it.
#pragma once

#include <cstdint>

namespace fracshow {

namespace plain {
extern std::int64_t key_calls;
} // namespace plain

inline int kbhit()
{
    ++plain::key_calls;
    return 0;
}

} // namespace fracshow
