// The show table: every show, one row each, with all that the rest of the
// program asks of a show.  The rotation, picture names and the catalogue,
// --show, what the program writes for people (--help, the man page, the
// README, the screensaver daemon's settings), the benchmarks and the tests
// read it; the web build and the benchmarks' second copy of the shows take
// the shows' sources from shows/CMakeLists.txt, which the build holds to
// this table.  Adding a show: docs/ARCHITECTURE.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "shows/leafauto.h"
#include "shows/ofrac.h"
#include "shows/zap_auto.h"

namespace fracshow {

struct ShowInfo {
    // Its name on the command line and in picture names ("ofrac-56529"), and
    // the name of its function and of its source file.
    const char* name = nullptr;
    const char* label = nullptr;       // what it draws, for menus and prose: "Affine maps"
    const char* description = nullptr; // how it draws, in a sentence
    // The rotation's show numbers that run it, rising, 0 after the last.
    std::array<std::int16_t, 4> numbers{};
    // The show: draws one random fractal and returns its stop code, 27 a key
    // is waiting, 1 the time slice is over, 0 the iteration budget is spent.
    // The argument, the previous show's stop code, is ignored.
    char (*run)(char) = nullptr;
    std::int32_t numits = 0;  // the iteration budget of one run
    std::uint16_t sample = 0; // the seed of a picture the documentation names
    bool curved = false;      // its pictures are curved: the daemon's settings offer these shows together
    // Draws a map set from the generator as a run does before its first
    // iteration, and drops it: what the draws of a run begin with.
    void (*draw_maps)() = nullptr;
};

// A row of the table: the show, and the type of its map set and the
// function that draws one, for code that works on a map set itself (a
// benchmark's bare orbit).
template <class Maps, void (*Draw)(Maps&)>
struct ShowRow {
    using MapSet = Maps;
    static constexpr void (*draw)(Maps&) = Draw;
    static void draw_and_drop()
    {
        Maps m;
        Draw(m);
    }
    constexpr explicit ShowRow(ShowInfo i) : info(i) { info.draw_maps = draw_and_drop; }
    ShowInfo info;
};

// The rows, in the catalogue's order: picture k * 65536 + s is show k at seed s.
inline constexpr std::tuple show_rows{
    ShowRow<OfracMaps, ofrac_maps>({
        .name = "ofrac",
        .label = "Affine maps",
        .description = "Two weighted main maps and a chain of 1 to 13 maps that add transformed copies of their "
                       "attractor, each in a colour of its own.",
        .numbers = {1, 2, 4},
        .run = ofrac,
        .numits = ofrac_budget,
        .sample = 56529,
    }),
    ShowRow<LeafMaps, leafauto_maps>({
        .name = "leafauto",
        .label = "Leaves",
        .description = "Two weighted main maps from narrow ranges that give leaf-like shapes, and a chain of 1 to "
                       "10 maps adding coloured copies.",
        .numbers = {5},
        .run = leafauto,
        .numits = leafauto_budget,
        .sample = 17,
        .curved = true,
    }),
    ShowRow<ComplexMaps, zap_auto_maps>({
        .name = "zap_auto",
        .label = "Complex exponentials",
        .description = "Four maps z -> a z + exp(b) of the complex plane, chosen uniformly, each in a colour of "
                       "its own.",
        .numbers = {3},
        .run = zap_auto,
        .numits = zap_auto_budget,
        .sample = 1000,
        .curved = true,
    }),
};

inline constexpr auto show_table =
    std::apply([](const auto&... row) { return std::array<ShowInfo, sizeof...(row)>{row.info...}; }, show_rows);

// The rotation draws a show number from 1 to rotation_numbers.
inline constexpr int rotation_numbers = [] {
    int n = 0;
    for (const ShowInfo& s : show_table)
        for (const std::int16_t k : s.numbers)
            n += k != 0;
    return n;
}();

// numbered_rows[which] is the row of show_table that show number which
// runs, from 1 to rotation_numbers; numbered_rows[0] is -1, no show.  Rows
// rather than pointers, so that every build (the sanitizers' too) checks
// the table as it compiles.
inline constexpr auto numbered_rows = [] {
    std::array<int, rotation_numbers + 1> rows{};
    rows.fill(-1);
    for (std::size_t i = 0; i < show_table.size(); ++i)
        for (const std::int16_t k : show_table[i].numbers)
            if (k != 0)
                rows[static_cast<std::size_t>(k)] = static_cast<int>(i); // a number above rotation_numbers does not compile
    return rows;
}();

// A number given twice leaves another without a show.
static_assert(
    [] {
        for (std::size_t k = 1; k < numbered_rows.size(); ++k)
            if (numbered_rows[k] < 0)
                return false;
        return true;
    }(),
    "every show number from 1 to rotation_numbers runs one show");

// --show may leave only one show in the rotation, which must then draw it.
static_assert(
    [] {
        for (const ShowInfo& s : show_table)
            if (s.numbers[0] == 0)
                return false;
        return true;
    }(),
    "every show has a show number");

// The show that show number which, from 1 to rotation_numbers, runs.
constexpr const ShowInfo& numbered_show(int which)
{
    return show_table[static_cast<std::size_t>(numbered_rows[static_cast<std::size_t>(which)])];
}

// The show called name, or none.
constexpr const ShowInfo* find_show(std::string_view name)
{
    for (const ShowInfo& s : show_table)
        if (name == s.name)
            return &s;
    return nullptr;
}

// The shows' names in the table's order, ", " between them and last before
// the last one: "ofrac, leafauto or zap_auto".
inline std::string show_names(const char* last)
{
    std::string out;
    for (std::size_t i = 0; i < show_table.size(); ++i)
        out += (i == 0 ? "" : i + 1 == show_table.size() ? last : ", ") + std::string(show_table[i].name);
    return out;
}

} // namespace fracshow
