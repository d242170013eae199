// What --best ranks a gallery's pictures by: how much a person would want
// to look at one, told by its pixels alone.
//
// A picture is worth looking at for its detail and its colours, not for
// its ink: the chaos game fills a blob as easily as it draws a fern.  Its
// quality is the product of
//   detail    the share of the picture where lit meets unlit, at four
//             scales (blocks of 1, 2, 4 and 8 pixels a side, a block lit
//             when any of its pixels is), their geometric mean: the grain
//             of a speckled cloud fills the coarse blocks and counts for
//             little there, filaments stay filaments however far away
//             they are looked at, and a nearly empty picture has little
//             edge at any scale;
//   fineness  the square root of the share of its lit pixels that are on an
//             edge: low for a saturated blob, whatever its outline;
//   colours   the square root of how many colours its lit pixels use, and
//             how evenly (the inverse Simpson index of its colours, 2 bits
//             a channel), four or more counting as four, over four;
//   solidity  the fourth power of the share of its lit pixels that have a
//             lit neighbour (8 ways): dust, single pixels strewn over the
//             dark, is the chaos game's noise, not its drawing.
// The frame a picture is drawn in is left out.
//
// The quality is a whole number made of whole counts with +, -, *, / and
// square roots, which round alike on every machine, so that it is the same
// whoever computes it: a function of the file's pixels alone.
//
// --best keeps the pictures of each show in the order of their quality,
// and across the shows by how far down its own show's order each is, so
// that every show has its share, in proportion to its pictures there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gallery/index.h"

namespace fracshow {

// What the quality of a picture is made of, inside its frame: every full
// row and column at its edges (up to 4 a side).
struct QualityCounts {
    static constexpr int scales = 4;   // blocks of 1, 2, 4 and 8 pixels a side
    std::uint64_t pixels = 0, lit = 0; // inside the frame
    std::uint64_t blocks[scales]{};    // blocks inside the frame, at each scale
    std::uint64_t edges[scales]{};     // lit blocks beside (4 ways) an unlit one
    std::uint64_t alone = 0;           // lit pixels none of whose 8 neighbours is lit
    std::uint64_t colours[64]{};       // lit pixels by colour, 2 bits a channel
};
QualityCounts quality_counts(const PicturePixels& pixels, int width, int height);

// The quality, 0 to 1,000,000, of a picture of these counts; 0 when none of
// its pixels is lit.
std::uint32_t quality_of(const QualityCounts& counts);
std::uint32_t picture_quality(const PicturePixels& pixels, int width, int height);

// What a thumbnail's description says of e's quality, after its lit
// pixels: ", quality Q".
std::string quality_description(const GalleryEntry& e);

// Which of entries --best keeps, best of them (all when there are no more),
// a flag each: within a show the highest quality first (ties: the first in
// entries); across the shows the smallest rank over the show's entries
// first (ties: the higher quality, then the first in entries), so that
// asked for as many as there are shows, it keeps each show's best.
std::vector<bool> best_entries(const std::vector<GalleryEntry>& entries, std::size_t best);

} // namespace fracshow
