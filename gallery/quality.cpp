/*
 * Turns a picture's pixels into one whole number and uses such numbers to pick entries. Pixels are
 * read only while counting: the counting trims the frame, builds a mask of lit pixels, then halves
 * that mask again and again. The scoring works on the counts alone, so the two steps can be run
 * apart. The choice of entries looks at no pixels: it relies on the quality already stored in each
 * entry.
 */
#include "gallery/quality.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fracshow {

namespace {

// A colour's bin: 2 bits a channel, so that the 16 colours of the palette
// fall in bins of their own.
std::uint8_t bin_of(Rgb c) { return static_cast<std::uint8_t>((c.r >> 6) << 4 | (c.g >> 6) << 2 | (c.b >> 6)); }

// Lit blocks beside (4 ways) an unlit one, of a w x h mask.
std::uint64_t edge_blocks(const std::vector<std::uint8_t>& mask, int w, int h)
{
    std::uint64_t edges = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            // A block at the mask's border has no neighbour beyond it, so the border alone makes
            // no edge and a fully lit mask counts 0. The || gives 0 or 1, so a block with several
            // unlit neighbours still counts once.
            if (mask[i])
                edges += (x > 0 && !mask[i - 1]) || (x + 1 < w && !mask[i + 1]) ||
                         (y > 0 && !mask[i - static_cast<std::size_t>(w)]) ||
                         (y + 1 < h && !mask[i + static_cast<std::size_t>(w)]);
        }
    return edges;
}

} // namespace

QualityCounts quality_counts(const PicturePixels& pixels, int width, int height)
{
    QualityCounts q;
    if (width <= 0 || height <= 0)
        return q;
    const std::size_t stride = static_cast<std::size_t>(width);
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x); };
    const auto lit = [&](std::size_t i) {
        if (pixels.kind == PixelKind::indices)
            return pixels.data[i] != 0;
        const std::uint8_t* p = pixels.data + 3 * i;
        return (p[0] | p[1] | p[2]) != 0;
    };
    // The frame: full rows and columns at the edges.
    const auto full_row = [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            if (!lit(at(x, y)))
                return false;
        return true;
    };
    const auto full_column = [&](int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (!lit(at(x, y)))
                return false;
        return true;
    };
    // Half-open ranges: x0 and y0 are inside, x1 and y1 just past the end.
    int x0 = 0, x1 = width, y0 = 0, y1 = height;
    // Each pass takes at most one line off each side and judges it only within what earlier steps
    // left, so the corners of a nested frame don't count twice. A 10 x 10 picture with a lit
    // border one pixel wide and a dark inside becomes 1..9 both ways, 8 x 8.
    for (int k = 0; k < 4; ++k) {
        if (y0 < y1 && full_row(y0, x0, x1))
            ++y0;
        if (y0 < y1 && full_row(y1 - 1, x0, x1))
            --y1;
        if (x0 < x1 && full_column(x0, y0, y1))
            ++x0;
        if (x0 < x1 && full_column(x1 - 1, y0, y1))
            --x1;
    }
    int w = x1 - x0, h = y1 - y0;
    // A wholly lit 8 x 8 picture is peeled to nothing here; its counts stay zero, and so its
    // quality is 0.
    if (w <= 0 || h <= 0)
        return q;
    std::uint8_t bins[16];
    for (std::size_t i = 0; i < 16; ++i)
        bins[i] = bin_of(pixels.colours[i]);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::size_t m = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++m) {
            const std::size_t i = at(x, y);
            if (!lit(i))
                continue;
            mask[m] = 1;
            // Each lit pixel adds one here and one to a single colour bin, so the bins sum to lit;
            // quality_of relies on that.
            ++q.lit;
            if (pixels.kind == PixelKind::indices)
                ++q.colours[bins[pixels.data[i] & 15]];
            else
                ++q.colours[bin_of(Rgb{pixels.data[3 * i], pixels.data[3 * i + 1], pixels.data[3 * i + 2]})];
        }
    q.pixels = mask.size();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)])
                continue;
            // Lone pixels must be counted before the scales, which replace the mask and shrink w
            // and h.
            bool company = false;
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1) && !company; ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1) && !company; ++nx)
                    company = (nx != x || ny != y) &&
                              mask[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx)];
            q.alone += !company;
        }
    for (int s = 0; s < QualityCounts::scales; ++s) {
        // Each scale is built from the one before. Sizes round up, so an odd last row or column
        // gets a block of its own: a width of 5 goes 3, 2, 1.
        if (s > 0) {
            // Blocks twice the size: lit when any of the four is.
            const int cw = (w + 1) / 2, ch = (h + 1) / 2;
            std::vector<std::uint8_t> coarse(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    coarse[static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(x / 2)] |=
                        mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            mask = std::move(coarse);
            w = cw;
            h = ch;
        }
        q.blocks[s] = mask.size();
        q.edges[s] = edge_blocks(mask, w, h);
    }
    return q;
}

std::uint32_t quality_of(const QualityCounts& q)
{
    // Guards the divisions below: one lit pixel also makes every block count and the sum of
    // squares positive.
    if (q.lit == 0)
        return 0;
    // Detail: the geometric mean of the edge shares at the four scales.
    double detail = 1;
    // A scale without edges makes the product, and the quality, 0; so it is when the coarsest mask
    // is a single block.
    for (int s = 0; s < QualityCounts::scales; ++s)
        detail *= static_cast<double>(q.edges[s]) / static_cast<double>(q.blocks[s]);
    // The fourth root: shares 0.1, 0.2, 0.4 and 0.2 multiply to 0.0016, giving 0.04, then 0.2.
    detail = std::sqrt(std::sqrt(detail));
    // Fineness: the share of the lit pixels that are on an edge.
    const double lit = static_cast<double>(q.lit);
    const double fineness = static_cast<double>(q.edges[0]) / lit;
    // Colours: the inverse Simpson index, 1 for one colour, n for n used
    // evenly; four and more count alike.
    double squares = 0;
    for (const std::uint64_t c : q.colours)
        squares += static_cast<double>(c) * static_cast<double>(c);
    // With 200 pixels in one bin and 100 in another, 90000 / 50000 = 1.8 colours, which gives
    // 0.45.
    const double colours = std::min(lit * lit / squares, 4.0) / 4;
    // With 10 of 100 lit pixels alone, solid is 0.9 and solidity 0.6561.
    const double solid = 1 - static_cast<double>(q.alone) / lit, solidity = solid * solid * solid * solid;
    const double quality = detail * std::sqrt(fineness * colours) * solidity;
    // Adding 0.5 makes the cast round to nearest instead of down.
    return static_cast<std::uint32_t>(std::clamp(quality, 0.0, 1.0) * 1e6 + 0.5);
}

std::uint32_t picture_quality(const PicturePixels& pixels, int width, int height)
{
    return quality_of(quality_counts(pixels, width, height));
}

std::string quality_description(const GalleryEntry& e) { return ", quality " + std::to_string(e.quality); }

std::vector<bool> best_entries(const std::vector<GalleryEntry>& entries, std::size_t best)
{
    std::vector<bool> kept(entries.size(), true);
    if (best >= entries.size())
        return kept;
    // Each show's entries, the highest quality first.
    std::map<int, std::vector<std::size_t>> shows;
    for (std::size_t i = 0; i < entries.size(); ++i)
        shows[static_cast<int>(entries[i].picture.show)].push_back(i);
    // rank counts from 0 within a show, of is that show's number of entries, and entry indexes
    // entries.
    struct Place {
        std::size_t rank, of, entry;
    };
    std::vector<Place> places;
    for (auto& [show, list] : shows) {
        // The indices went in ascending, so a stable sort leaves equal qualities in the order of
        // entries.
        std::stable_sort(list.begin(), list.end(),
                         [&](std::size_t a, std::size_t b) { return entries[a].quality > entries[b].quality; });
        for (std::size_t r = 0; r < list.size(); ++r)
            places.push_back(Place{r, list.size(), list[r]});
    }
    // Across the shows: the smaller rank / of first, compared exactly;
    // then the higher quality, then the first entry.
    std::sort(places.begin(), places.end(), [&](const Place& a, const Place& b) {
        // Cross-multiplied to avoid rounding, in 128 bits so that the products can't overflow.
        // Rank 1 of 4 against rank 2 of 10 compares 10 with 8, so the second goes first. Rank 0
        // gives 0 in any show, which puts every show's best ahead of the rest.
        const unsigned __int128 left = static_cast<unsigned __int128>(a.rank) * b.of,
                                right = static_cast<unsigned __int128>(b.rank) * a.of;
        if (left != right)
            return left < right;
        if (entries[a.entry].quality != entries[b.entry].quality)
            return entries[a.entry].quality > entries[b.entry].quality;
        // No two places share an entry, so this makes the order total and the result of the
        // unstable sort unique.
        return a.entry < b.entry;
    });
    for (std::size_t k = best; k < places.size(); ++k)
        kept[places[k].entry] = false;
    return kept;
}

} // namespace fracshow
