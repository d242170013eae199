/*
 * Turns an image of colour indices into the bytes of a PCX file, all appended to one growing
 * vector. The fixed header goes first, then each row is split into bit planes in a scratch buffer
 * that the rows share, and each plane row passes through the run-length coder straight into the
 * output.
 */
#include "files/pcx_encode.h"

namespace fracshow {

namespace {

// Component intensity by its strong and weak bits (index 2 * strong + weak).
constexpr std::uint8_t egacolor[4] = {0x00, 0x40, 0xC0, 0xFF};
constexpr int planes = 4;

// Appends the low 16 bits of v, low byte first: 320 becomes 0x40, 0x01.
void word(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

} // namespace

void pcx_encode_row(const std::uint8_t* b, int length, std::vector<std::uint8_t>& out)
{
    for (int i = 0; i < length; ++i) {
        const std::uint8_t data = b[i];
        // A byte with both top bits set would read as a count, so it needs a count byte even when
        // it stands alone.
        if (data >= 0xC0 || (i < length - 1 && b[i + 1] == data)) {
            std::uint8_t count = 1;
            // The count has six bits, hence the limit of 63: 64 zero bytes give 0xFF 0x00, then a
            // lone 0x00.
            while (i < length - 1 && b[i + 1] == data && count < 63) {
                ++count;
                ++i;
            }
            out.push_back(static_cast<std::uint8_t>(0xC0 | count));
        }
        out.push_back(data);
    }
}

std::vector<std::uint8_t> encode_pcx(const Image& image, std::string& why)
{
    if (image.kind != PixelKind::indices) {
        why = "a PCX file holds colour indices only";
        return {};
    }
    const int w = image.width, h = image.height;
    const int line_length = (w + 7) / 8;
    std::vector<std::uint8_t> out;
    out.reserve(128 + static_cast<std::size_t>(h) * planes * line_length);
    out.insert(out.end(), {10, 5, 1, 1}); // manufacturer, version, run-length encoding, bits a pixel
    word(out, 0); // window left, top, right, bottom
    word(out, 0);
    word(out, w - 1);
    word(out, h - 1);
    word(out, w); // resolution
    word(out, h);
    for (const std::uint8_t color : image.palette) {
        // Bits 5..0 of a palette value: r g b R G B, lower case the weak share.
        const auto bit = [color](int n) { return (color >> n) & 1; };
        // For example, 20 (binary 010100) has strong red and weak green, giving 0xC0, 0x40, 0x00.
        out.push_back(egacolor[2 * bit(2) + bit(5)]);
        out.push_back(egacolor[2 * bit(1) + bit(4)]);
        out.push_back(egacolor[2 * bit(0) + bit(3)]);
    }
    out.push_back(0); // reserved
    out.push_back(planes);
    word(out, line_length);
    word(out, 1); // colour, not grey
    // 70 bytes are written so far; these zeros fill the header to 128.
    out.resize(out.size() + 58, 0);

    std::vector<std::uint8_t> plane(static_cast<std::size_t>(planes) * line_length);
    for (int y = 0; y < h; ++y) {
        // Bits are only ever set below, so without this the previous row's pixels would remain.
        std::fill(plane.begin(), plane.end(), std::uint8_t{0});
        const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            for (int p = 0; p < planes; ++p)
                if ((row[x] >> p) & 1)
                    plane[static_cast<std::size_t>(p * line_length + x / 8)] |= bit;
        }
        for (int p = 0; p < planes; ++p)
            pcx_encode_row(&plane[static_cast<std::size_t>(p * line_length)], line_length, out);
    }
    return out;
}

} // namespace fracshow
