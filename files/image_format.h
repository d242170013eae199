// Image files: the formats the program writes, chosen by the file's
// extension, and the one way an image becomes a file.
//
// A format encodes an image description to the bytes of a file; writing
// goes through the file service (files/file_service.h), so that a file
// appears whole or not at all.  A new format is one encoder and one row of
// the table in image_format.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace fracshow {

class Screen;

// What a picture says of itself: its name, the program that drew it, and
// the command that draws it again; an image made from a picture (a
// thumbnail) may describe where it comes from.  A format that carries text
// writes the fields that are not empty (PNG: Title, Software, Comment and
// Description text chunks); the others leave it out.
struct ImageText {
    std::string name, program, command;
    std::string description = {}; // what a gallery notes of the picture a thumbnail shows
};

// What one pixel is: a colour index 0..15 in one byte, shown in the colour
// of the image's palette, or red, green and blue in three bytes.
enum class PixelKind { indices, rgb };

// An image to encode; the pixels are the caller's, row by row, top first,
// without padding.
struct Image {
    int width = 0, height = 0;
    PixelKind kind = PixelKind::indices;
    const std::uint8_t* pixels = nullptr;
    // For indices: the 6-bit colour value that each index shows (bits 5..0
    // r g b R G B, as in platform/palette.h).  Each format renders it its
    // own way: a PNG as the VGA's levels, a PCX as its colour map's.
    std::array<std::uint8_t, 16> palette = default_palette;
    ImageText text;
};

struct ImageFormat {
    const char* extension; // with its dot, matched exactly: ".png"
    const char* name;      // for people: "PNG"
    // The file's bytes; empty, with the reason in why, when the image cannot
    // be encoded (a pixel kind the format does not hold, no memory).
    std::vector<std::uint8_t> (*encode)(const Image& image, std::string& why);
};

// Every format, in the order the messages name them.
std::span<const ImageFormat> image_formats();
// The format of a file name, by its extension (the case as written); null
// for an extension no format has.
const ImageFormat* image_format_of(const std::string& path);
// The reason given for a file name that no format has: "the file name must
// end in .png or .pcx".
std::string unknown_image_format();

// The screen as an image of colour indices in the default palette.
Image screen_image(const Screen& screen, ImageText text = {});

// Colour indices of width x height scaled down to out_width x out_height by
// averaging, into out (three bytes a pixel, row by row): the pixel (x, y)
// falls in the pixel (x * out_width / width, y * out_height / height), whose
// red, green and blue are the means of the colours that fall in it, rounded
// half up, floor((sum + n / 2) / n) for its n pixels; a pixel nothing falls
// in is black.  The input is read once, in order.
void average_rgb(const std::uint8_t* pixels, int width, int height, const std::array<Rgb, 16>& colours,
                 int out_width, int out_height, std::uint8_t* out);
// The same of RGB pixels (three bytes a pixel, row by row): a supersampled
// picture's thumbnail.
void average_rgb(const std::uint8_t* rgb, int width, int height, int out_width, int out_height, std::uint8_t* out);

// The screen shrunk factor times each way, into pixels: each factor x factor
// block becomes one RGB pixel of the blocks' mean colour in the default
// palette (average_rgb).  The screen's sides are multiples of factor.  With
// factor 1 it is screen_image, pixels unused.
Image supersampled_image(const Screen& screen, int factor, std::vector<std::uint8_t>& pixels, ImageText text = {});

// Encodes the image in the format that path's extension names and writes it
// through the file service.  False, with the reason in why, when no format
// has that extension, the image cannot be encoded or the file not written;
// no file under path is then made or changed.
bool write_image(const std::string& path, const Image& image, std::string& why);
// The same in the given format, whatever the extension.
bool write_image(const ImageFormat& format, const std::string& path, const Image& image, std::string& why);

} // namespace fracshow
