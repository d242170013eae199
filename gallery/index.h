// A gallery's index: what is made of the picture files in its folder, and
// only of them, so that the pages of a gallery stopped halfway list what is
// there, and shards rendered apart and brought into one folder make one
// gallery.
//
//   thumbs/NAME.png  each picture scaled down into 160 x 120 by averaging
//                    its colours (an RGB PNG file);
//   gallery.tsv      a line for every picture: show, seed, size, density,
//                    bytes, lit (its pixels that are not black: of a
//                    16-colour file those not colour 0, the background),
//                    ink (lit over all its pixels), supersampling and
//                    quality (gallery/quality.h, what --best ranks by);
//   index.html ...   the contact sheet, pages of at most 500 pictures in page
//                    sets: all of them, each show's, and all of them by ink.
//
// Everything but the pages is a function of the picture's file alone, and
// the pages of the set of pictures: the same files give the same index, byte
// for byte, whoever rendered them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "files/image_format.h"
#include "platform/palette.h"

namespace fracshow {

// One picture of a gallery.
struct GalleryEntry {
    Picture picture;
    int width = 0, height = 0;
    int density = 1;           // the --density its command gives, else 1
    int supersample = 1;       // the --supersample its command gives, else 1: an RGB file when more
    std::size_t bytes = 0;     // of its file
    std::uint64_t lit = 0;     // pixels other than colour 0
    std::uint32_t quality = 0; // picture_quality (gallery/quality.h): what --best ranks by
    bool kept = true;          // false: removed by --best (the manifest keeps its line)
    double ink() const;        // lit over all pixels
};

// The thumbnail of a picture of width x height: as large as fits in
// 160 x 120 in the picture's proportions (rounded down, at least 1 pixel a
// side), never larger than the picture.
struct ThumbSize {
    int width, height;
};
ThumbSize thumbnail_size(int width, int height);

// A picture's pixels, row by row: colour indices, one byte each, showing
// colours (a 16-colour file), or red, green and blue, three bytes each (a
// supersampled one).
struct PicturePixels {
    const std::uint8_t* data = nullptr;
    PixelKind kind = PixelKind::indices;
    std::array<Rgb, 16> colours{}; // what each index shows
};

// The picture scaled down to thumb by averaging its colours (average_rgb,
// files/image_format.h).  Of a 640 x 480 picture each thumbnail pixel is
// the mean of a 4 x 4 block.  Three bytes a pixel, row by row.
std::vector<std::uint8_t> thumbnail(const PicturePixels& pixels, int width, int height, ThumbSize thumb);

// The pixels of n that are not black: indices other than colour 0, the
// background, or RGB pixels other than 0, 0, 0 (a supersampled pixel whose
// block is not all background).
std::uint64_t lit_pixels(const PicturePixels& pixels, std::size_t n);

// DIR/thumbs/NAME.png.
std::string thumbnail_path(const std::string& dir, const Picture& p);
// The thumbnail file of e made of its picture's pixels: an RGB PNG whose
// text names the picture and describes the file it was made from, "of
// 640x480, 16037 bytes, 46951 lit, quality 131072" ("of 640x480
// supersampled 4, ..." for a supersampled one), so that an index learns a
// picture's ink and quality from its thumbnail's text alone.  Empty, with the reason, on failure.
std::vector<std::uint8_t> thumbnail_file(const GalleryEntry& e, const PicturePixels& pixels, std::string& why);

// Pictures on one page at most.
inline constexpr std::size_t gallery_page_size = 500;

struct GalleryPage {
    std::string file; // in the gallery's folder: index.html, all-2.html, SHOW.html, SHOW-2.html, ink.html, ...
    std::string html;
};

// The contact sheet of the kept entries, given in catalogue order: the page
// sets all (its first page index.html), one for each show that has
// pictures, and ink (most ink first).  Every page links to the first page of
// each set, and to the first, previous, next and last pages of its own set
// and a few around it.
std::vector<GalleryPage> gallery_pages(const std::vector<GalleryEntry>& entries);

// Whether name is a file that gallery_pages may write: a rerun removes
// those it no longer writes, when they are its own (written_by_gallery).
bool is_gallery_page(const std::string& name);
// Whether bytes are a page gallery_pages wrote: in its head the mark every
// page carries (a generator meta of the gallery's), or the start that the
// pages written before the mark have.
bool written_by_gallery(const std::vector<std::uint8_t>& bytes);

// gallery.tsv: a header line, then a line for every entry, tab-separated:
// name show seed size (WxH) density bytes lit ink (to four places) kept
// (yes, or no for a picture removed by --best) supersample quality (over
// 1,000,000, to six places: exact).
std::string gallery_manifest(const std::vector<GalleryEntry>& entries);
// The entries of a manifest; lines that do not parse are left out.  A line
// without the last columns (of a manifest written before they were there)
// has supersample 1 and quality 0.
std::vector<GalleryEntry> parse_gallery_manifest(const std::string& text);

// How an index is made.
struct IndexRequest {
    std::string dir;
    // The pictures to index; those whose files are not complete (see
    // gallery.h) are left out.  Any order; each once.
    std::vector<Picture> pictures;
    int width = 0, height = 0; // the size their files must have; 0: any
    std::int32_t density = 1;  // with a size: the density their files must have
    int supersample = 1;       // with a size: the supersampling their files must have
    std::size_t best = 0;      // keep the files of this many, the best (best_entries, gallery/quality.h); 0: all
    int jobs = 1;              // threads that read the files and write the thumbnails
    // A stop signal (system/stop_signals.h) ends the reading within a
    // picture, and the index is left as it was: --index-only, whose whole
    // work this is.
    bool stoppable = false;
};

// Writes the thumbnails, the manifest and the pages of the pictures of
// request whose files are complete, in that order, and removes pages of an
// earlier index that are no longer written.  A picture whose thumbnail
// describes its file (the same size and bytes) is not read again: a
// gallery's workers write the thumbnails as they render.  The manifest also
// keeps the lines of pictures removed earlier by --best that have no file
// now.  A page or manifest that would not change is not written again.
// False, with the reason, when a file cannot be written or removed.
bool write_gallery_index(const IndexRequest& request, std::string& why);

// The pictures named by the files DIR/NAME.png, NAME a picture's name as
// picture_name spells it.
std::vector<Picture> pictures_in_folder(const std::string& dir);

} // namespace fracshow
