/*
 * Converts between a picture's name, its show and seed, and its index in the catalogue.
 * parse_picture splits a name and looks its show up, parse_picture_list applies it to the parts
 * between commas, and picture_name goes the other way. random_pictures shuffles catalogue indices
 * and turns them into pictures through catalogue_picture.
 */
#include "core/pictures.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "platform/screen.h"
#include "shows/density.h"

namespace fracshow {

namespace {

// splitmix64: a fixed, well-mixed sequence for drawing the random gallery.
std::uint64_t next_random(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

std::string picture_name(const char* show, std::uint16_t seed)
{
    // Five digits and the terminator take 6 bytes, since a 16-bit seed is at most 65535.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(seed));
    return std::string(show) + "-" + digits;
}

std::string picture_name(const Picture& p) { return picture_name(show_table[static_cast<std::size_t>(p.show)].name, p.seed); }

Picture sample_picture(const ShowInfo& show)
{
    // show must refer to the table's own row: its index is the distance from the table's start,
    // which has no meaning for a copy of the row.
    return Picture{static_cast<int>(&show - show_table.data()), show.sample};
}

Picture catalogue_picture(std::size_t index)
{
    // Index 65541 gives show 1 and seed 5. The index must be below catalogue_size, or show lies
    // past the table.
    return Picture{static_cast<int>(index / 65536), static_cast<std::uint16_t>(index % 65536)};
}

std::optional<Picture> parse_picture(const std::string& name, std::string& why)
{
    // The last dash ends the show's name, so that name may hold dashes itself.
    const auto dash = name.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == name.size()) {
        why = "'" + name + "' is not a picture name such as " + picture_name(sample_picture(show_table[0]));
        return std::nullopt;
    }
    const std::string show = name.substr(0, dash), digits = name.substr(dash + 1);
    const ShowInfo* s = find_show(show);
    if (s == nullptr) {
        why = "'" + name + "': no show is called '" + show + "' (" + show_names(", ") + ")";
        return std::nullopt;
    }
    Picture p;
    p.show = static_cast<int>(s - show_table.data());
    // At most five digits, checked before they are summed: a name read
    // from a folder or a manifest may be of any length.
    std::int32_t seed = 0;
    // Five digits reach at most 99999, which fits the sum and is then refused by the range test.
    // Leading zeros are optional: 7 and 00007 give the same seed.
    const bool digits_only = digits.size() <= 5 && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (digits_only)
        for (char c : digits)
            seed = seed * 10 + (c - '0');
    if (!digits_only || seed > 65535) {
        why = "'" + name + "': the seed must be a whole number from 0 to 65535";
        return std::nullopt;
    }
    p.seed = static_cast<std::uint16_t>(seed);
    return p;
}

bool parse_picture_list(const std::string& list, std::vector<Picture>& out, std::string& why)
{
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        const auto p = parse_picture(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start), why);
        if (!p)
            return false;
        // Pictures parsed before a bad name stay in out when the call fails. An empty part, as
        // after a trailing comma, counts as a bad name.
        out.push_back(*p);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

std::vector<Picture> random_pictures(std::size_t n)
{
    // The first n places of a Fisher-Yates shuffle of the catalogue.
    std::vector<std::uint32_t> order(catalogue_size);
    std::iota(order.begin(), order.end(), 0u);
    std::uint64_t state = 0x66726163; // fixed: the same n always gives the same pictures
    std::vector<Picture> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n && i < catalogue_size; ++i) {
        // j runs from i to the last place, so an index already taken cannot come up again. The
        // draws do not depend on n, so a larger n begins with the pictures of a smaller one.
        const std::size_t j = i + next_random(state) % (catalogue_size - i);
        std::swap(order[i], order[j]);
        out.push_back(catalogue_picture(order[i]));
    }
    return out;
}

std::int32_t picture_density(std::int32_t density, int width, int height, int supersample)
{
    // Density 2 at supersample 3 gives 2 * 3 * 3 = 18.
    return (density > 0 ? density : auto_density(width, height)) * supersample * supersample;
}

} // namespace fracshow
