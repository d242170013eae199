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
    ImageText text;        // from the text chunks before the image data (Title, Software, Comment, Description)
    std::size_t bytes = 0; // the file's size
};

// The header and text of the PNG file at path when it is a regular file
// (not a link) that starts as a PNG file and ends with its IEND chunk, as a
// file written whole does; nothing for anything else (a missing, empty,
// truncated or damaged file, a link, a folder).  Reads the chunks before the
// image data and the last 12 bytes, nothing between.
std::optional<PngInfo> read_png_info(const std::string& path);

// A palette PNG file of at most 16 colours read whole, as the program
// writes its pictures: every pixel a colour index, row by row, top first.
struct PngPicture {
    PngInfo info;
    std::vector<std::uint8_t> pixels;  // info.width * info.height indices
    std::array<Rgb, 16> colours{};     // what each index shows; black past the palette's end
};

// The picture in the file at path, under the same conditions as
// read_png_info; nothing, too, for a file of another kind (RGB, grey, more
// than 16 colours) or whose image data is damaged.
std::optional<PngPicture> read_png_picture(const std::string& path);

} // namespace fracshow
