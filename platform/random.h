// The generator the whole system draws from: a 32-bit linear congruential
// state, multiplier 22695477 (0x015A4E35), increment 1.  For a given seed it
// decides every picture, so its rule and the order of its draws are fixed.
//
//   rand()      bits 16..30 of the advanced state, 0..32767
//   random(n)   rand() * n / 32768 in 32-bit signed arithmetic, truncated;
//               exactly one rand() per call
//   srand(s)    state = s (upper 16 bits zero); the state is 1 before any seed
//   randomize() srand(low 16 bits of time(NULL)); one call of the clock
#pragma once

#include <cstdint>

namespace fracshow {

namespace detail {
extern std::uint32_t rng_state;
extern std::uint16_t rng_seed;
}

inline void srand(std::uint16_t seed)
{
    detail::rng_state = seed;
    detail::rng_seed = seed;
}

// The seed of the last srand.
inline std::uint16_t last_seed() { return detail::rng_seed; }

inline std::int16_t rand()
{
    detail::rng_state = detail::rng_state * 22695477u + 1u;
    return static_cast<std::int16_t>((detail::rng_state >> 16) & 0x7FFF);
}

inline std::int16_t random(std::int16_t n)
{
    const std::int32_t product = static_cast<std::int32_t>(rand()) * n;
    return static_cast<std::int16_t>(product / 32768);
}

void randomize();

// The generator's whole state, to take draws back: after
// restore_generator(save_generator()) taken before some draws, the next
// draws are those that followed the save.
inline std::uint32_t save_generator() { return detail::rng_state; }
inline void restore_generator(std::uint32_t state) { detail::rng_state = state; }

// Magnitude of a 16-bit value; like the 16-bit original, -32768 stays -32768.
inline std::int16_t abs(std::int16_t v) { return static_cast<std::int16_t>(v < 0 ? -v : v); }

} // namespace fracshow
