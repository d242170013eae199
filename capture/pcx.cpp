#include "capture/pcx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
    explicit Output(std::FILE* file) : file_(file) {}
    void byte(std::uint8_t b) { bytes_.push_back(b); }
    void word(int v)
    {
        byte(static_cast<std::uint8_t>(v & 0xFF));
        byte(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    // Sends what has been collected; false, with the reason, on a write error.
    bool flush(std::string& why)
    {
        if (!bytes_.empty() && std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
            why = std::string("write failed: ") + std::strerror(errno);
            return false;
        }
        bytes_.clear();
        return true;
    }

private:
    std::FILE* file_;
    std::vector<std::uint8_t> bytes_;
};

// The header, the colour map and the image data of the screen, read through
// the whole-screen viewport.
bool encode_screen(std::FILE* fsave, std::string& why)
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
    if (!out.flush(why))
        return false;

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
        if (!out.flush(why))
            return false;
    }
    return true;
}

// A new file beside path, with a name no other file has.
int create_beside(const std::string& path, std::string& temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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
    std::string temp;
    const int fd = create_beside(path, temp);
    if (fd < 0) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    std::FILE* fsave = ::fdopen(fd, "wb");
    if (fsave == nullptr) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }

    // The whole screen is read whatever viewport is set; the caller's
    // viewport and current position come back afterwards.
    Screen& s = *detail::active_screen;
    const Viewport view = s.view();
    const int cp_x = s.cp_x, cp_y = s.cp_y;
    s.set_view(Viewport{0, 0, s.width() - 1, s.height() - 1, view.clip});
    bool ok = encode_screen(fsave, why);
    s.set_view(view);
    s.cp_x = cp_x;
    s.cp_y = cp_y;

    const auto fail = [&](const char* what) {
        if (ok)
            why = std::string(what) + std::strerror(errno);
        ok = false;
    };
    if (std::fflush(fsave) != 0)
        fail("write failed: ");
    if (ok && ::fsync(::fileno(fsave)) != 0)
        fail("write failed: ");
    if (std::fclose(fsave) != 0)
        fail("write failed: ");
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        fail("cannot put the file in place: ");
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace fracshow
