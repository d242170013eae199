// What a PNG file says of itself before its image data: its size and its
// text chunks, read without decoding the image, for checking files already
// written (a gallery's rerun looks at every one of its files); and a
// picture's file read whole, for a gallery's thumbnails and manifest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/image_format.h"
#include "platform/palette.h"

namespace fracshow {

struct PngInfo {
    int width = 0, height = 0;
    // What its pixels are: colour indices (a palette of at most 16 colours,
    // at most 4 bits a pixel) or 8-bit RGB; nothing for any other kind.
    std::optional<PixelKind> kind;
    ImageText text;        // from the text chunks before the image data (Title, Software, Comment, Description)
    std::size_t bytes = 0; // the file's size
};

// The header and text of the PNG file at path when it is a regular file
// (not a link) that is a PNG file whole and undamaged, as the program writes
// them: every chunk's CRC right, the IEND chunk last and nothing after it,
// at most 8192 pixels a side, not interlaced, no text chunk over 16 KB;
// nothing for anything else (a missing, empty, truncated or damaged file, a
// link, a folder).  The file is untrusted: it is read once through, and
// nothing it claims is allocated before it is checked.
std::optional<PngInfo> read_png_info(const std::string& path);

// A picture's file read whole, as the program writes its pictures: a
// palette file of at most 16 colours, every pixel a colour index, or an
// 8-bit RGB file, every pixel three bytes; row by row, top first.
struct PngPicture {
    PngInfo info;                      // info.kind is set
    std::vector<std::uint8_t> pixels;  // info.width * info.height indices, or three times as many bytes
    std::array<Rgb, 16> colours{};     // for indices: what each shows; black past the palette's end
};

// The picture in the file at path, under the same conditions as
// read_png_info; nothing, too, for a file of another kind (grey, alpha,
// more than 16 colours, 16 bits a channel, interlaced) or whose image data
// is damaged.
std::optional<PngPicture> read_png_picture(const std::string& path);

} // namespace fracshow
