// The shows as the tests follow them, read from the show table: a show by
// its name, and where the generator stands after a run's first draws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "shows/table.h"

namespace fracshow {

// The table's show called name; a test that names a show the table lacks
// fails with the exception.
inline const ShowInfo& show_called(std::string_view name)
{
    const ShowInfo* s = find_show(name);
    if (s == nullptr)
        throw std::invalid_argument("the show table has no show called " + std::string(name));
    return *s;
}

// The generator after show, entered at seed, has drawn its map set and then
// the draws of its first iterations (every iteration draws once, to choose
// its map).
inline std::uint32_t generator_after(const ShowInfo& show, std::uint16_t seed, std::int64_t iterations)
{
    srand(seed);
    show.draw_maps();
    for (std::int64_t i = 0; i < iterations; ++i)
        rand();
    return save_generator();
}

} // namespace fracshow
