// Pictures by name.  A picture is fixed by its show and the 16-bit seed the
// show takes from the clock when it is entered: with its whole iteration
// budget the same show and seed draw the same picture on a screen of the
// same size, every time.  So there is a catalogue of 65536 pictures for
// each show of the table, each with a name: the show's, a dash and the five
// digits of the seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/image_format.h"
#include "shows/table.h"

namespace fracshow {

struct Picture {
    int show = 0;           // index into the show table
    std::uint16_t seed = 0;
    bool operator==(const Picture&) const = default;
};

inline constexpr std::size_t catalogue_size = show_table.size() * 65536;

std::string picture_name(const Picture& p);
std::string picture_name(const char* show, std::uint16_t seed);
// The catalogue in order: every seed of the table's first show, then of the next.
Picture catalogue_picture(std::size_t index);
// The picture of show, a row of show_table, that the documentation names.
Picture sample_picture(const ShowInfo& show);

// Parses a name, or a comma-separated list of names.  Nothing, with one
// line saying why, for a malformed name, an unknown show or a seed outside
// 0..65535.
std::optional<Picture> parse_picture(const std::string& name, std::string& why);
bool parse_picture_list(const std::string& list, std::vector<Picture>& out, std::string& why);

// n different pictures of the catalogue drawn at random, always the same
// ones for the same n, so that a gallery can be continued.
std::vector<Picture> random_pictures(std::size_t n);

inline constexpr int max_supersample = 8;

// The density a picture of width x height (the file's size) is drawn at:
// density, or for 0 the size's own (auto_density), times supersample^2,
// since the supersampled screen has supersample^2 times the pixels.
std::int32_t picture_density(std::int32_t density, int width, int height, int supersample);

} // namespace fracshow
