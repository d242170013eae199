/*
 * Holds the generator's shared state and seeds it from the clock.
 */
#include "platform/random.h"

#include "platform/clock.h"

namespace fracshow {

namespace detail {
std::uint32_t rng_state = 1;
std::uint16_t rng_seed = 1;
}

// Seconds 65536 apart give the same seed.
void randomize() { srand(static_cast<std::uint16_t>(time(nullptr) & 0xFFFF)); }

} // namespace fracshow
