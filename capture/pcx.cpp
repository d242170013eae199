#include "capture/pcx.h"

#include <algorithm>
#include <memory>
#include <new>

#include "files/file_service.h"
#include "platform/graphics.h"

namespace fracshow {

namespace {

// Component intensity by its strong and weak bits (index 2 * strong + weak).
constexpr std::uint8_t egacolor[4] = {0x00, 0x40, 0xC0, 0xFF};
// The screen is read in bands of at most this many rows, through one buffer;
// on a wide screen a band has fewer, so that it fits what getimage can copy
// (imagesize below 0xFFFF bytes).  One row of the widest screen always fits.
constexpr int band_rows = 32;

class Output {
public:
    explicit Output(SafeFile& file) : file_(file) {}
    void byte(std::uint8_t b) { bytes_.push_back(b); }
    void word(int v)
    {
        byte(static_cast<std::uint8_t>(v & 0xFF));
        byte(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    // Sends what has been collected; false after a write error, whose
    // reason the file's commit gives.
    bool flush()
    {
        const bool ok = file_.write(bytes_.data(), bytes_.size());
        bytes_.clear();
        return ok;
    }

private:
    SafeFile& file_;
    std::vector<std::uint8_t> bytes_;
};

// The header, the colour map and the image data of the screen, read through
// the whole-screen viewport.  False, with the reason, when the screen cannot
// be encoded; a write error stops it early and is reported by the file.
bool encode_screen(SafeFile& fsave, std::string& why)
{
    int xmin = 0, ymin = 0;
    const int xmax = getmaxx(), ymax = getmaxy();
    palettetype pal;
    getpalette(&pal);
    const int colorpal = 1;
    const std::uint8_t pixbits = 1, nplanes = 4;
    const int hres = getmaxx() + 1, vres = getmaxy() + 1;
    const int line_length = ((xmax - xmin) * pixbits) / 8 + 1;

    // The band buffer comes before any byte is written: without it nothing goes through the file.
    int depth = ymax - ymin + 1;
    int rows = std::min(depth, band_rows);
    while (rows > 1 && imagesize(xmin, 1, xmax, rows) >= 0xFFFF)
        --rows;
    const unsigned size = imagesize(xmin, 1, xmax, rows);
    if (size >= 0xFFFF) {
        why = "the screen is too wide for its bands";
        return false;
    }
    const std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[size]);
    if (!buf) {
        why = "out of memory";
        return false;
    }

    Output out(fsave);
    out.byte(10); // manufacturer
    out.byte(5);  // version
    out.byte(1);  // run-length encoding
    out.byte(pixbits);
    out.word(0); // window left, top, right, bottom
    out.word(0);
    out.word(xmax - xmin);
    out.word(ymax - ymin);
    out.word(hres);
    out.word(vres);
    for (int i = 0; i < 16; ++i) {
        // Bits 5..0 of a palette value: r g b R G B, lower case the weak share.
        const int color = pal.colors[i];
        const auto bit = [color](int n) { return (color >> n) & 1; };
        const std::uint8_t red = egacolor[2 * bit(2) + bit(5)];
        const std::uint8_t green = egacolor[2 * bit(1) + bit(4)];
        const std::uint8_t blue = egacolor[2 * bit(0) + bit(3)];
        out.byte(red);
        out.byte(green);
        out.byte(blue);
    }
    out.byte(0); // reserved
    out.byte(nplanes);
    out.word(line_length);
    out.word(colorpal);
    for (int i = 0; i < 58; ++i)
        out.byte(0);
    if (!out.flush())
        return true; // the file's commit reports the write error

    while ((depth = ymax - ymin + 1) > 0) {
        const int ysize = std::min(depth, rows);
        getimage(xmin, ymin, xmax, ymin + ysize - 1, buf.get());
        ymin += ysize;
        // After the 4-byte head each row holds its planes in the order 3, 2,
        // 1, 0; the file wants 0, 1, 2, 3, so each row is walked backwards.
        for (int row = 0; row < ysize; ++row) {
            const std::size_t row_start = 4 + static_cast<std::size_t>(row) * nplanes * line_length;
            for (int plane = 0; plane < nplanes; ++plane) {
                const std::size_t bp = row_start + static_cast<std::size_t>(nplanes - 1 - plane) * line_length;
                pcx_encode_row(buf.get() + bp, line_length, out.bytes());
            }
        }
        if (!out.flush())
            return true;
    }
    return true;
}

} // namespace

void pcx_encode_row(const std::uint8_t* b, int length, std::vector<std::uint8_t>& out)
{
    for (int i = 0; i < length; ++i) {
        const std::uint8_t data = b[i];
        if (data >= 0xC0 || (i < length - 1 && b[i + 1] == data)) {
            std::uint8_t count = 1;
            while (i < length - 1 && b[i + 1] == data && count < 63) {
                ++count;
                ++i;
            }
            out.push_back(static_cast<std::uint8_t>(0xC0 | count));
        }
        out.push_back(data);
    }
}

bool write_pcx_file(const std::string& path, std::string& why)
{
    SafeFile fsave;
    if (!fsave.open(path, why))
        return false;

    // The whole screen is read whatever viewport is set; the caller's
    // viewport and current position come back afterwards.
    Screen& s = *detail::active_screen;
    const Viewport view = s.view();
    const int cp_x = s.cp_x, cp_y = s.cp_y;
    s.set_view(Viewport{0, 0, s.width() - 1, s.height() - 1, view.clip});
    const bool ok = encode_screen(fsave, why);
    s.set_view(view);
    s.cp_x = cp_x;
    s.cp_y = cp_y;
    return ok && fsave.commit(why);
}

} // namespace fracshow
