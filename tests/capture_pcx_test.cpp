// The PCX writer and the capture prompt: the encoding, the file layout, the
// round trip through our own reader and through the common image tools, and
// what a failed save leaves behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/pcx.h"
#include "files/pcx_encode.h"
#include "capture/savecpcx.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "tests/headless.h"

namespace fracshow {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
// decode takes parameters with these same names, which hide these constants inside it. That is why
// its default arguments have to be written fracshow::W and fracshow::H.
constexpr int W = Screen::default_width, H = Screen::default_height;

// The colour map of the default palette, red, green, blue per index.
const Bytes default_colour_map = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0xC0, 0x00, 0x00, 0xC0, 0xC0, 0xC0, 0x00, 0x00, 0xC0,
    0x00, 0xC0, 0xC0, 0x40, 0x00, 0xC0, 0xC0, 0xC0, 0x40, 0x40, 0x40, 0x40, 0x40, 0xFF, 0x40, 0xFF,
    0x40, 0x40, 0xFF, 0xFF, 0xFF, 0x40, 0x40, 0xFF, 0x40, 0xFF, 0xFF, 0xFF, 0x40, 0xFF, 0xFF, 0xFF,
};


// A folder of its own for each object, removed with everything in it when the object goes out of
// scope, so tests can leave files behind and cannot see each other's.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "fracshow-capture-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's in place, so it needs a writable string,
        // and path can only be set after it succeeds.
        if (::mkdtemp(t.data()) == nullptr)
            throw std::runtime_error("mkdtemp");
        path = t;
    }
    ~TempDir() { fs::remove_all(path); }
    std::vector<std::string> names() const
    {
        // Lists direct children only: a folder counts as one name and its contents do not show.
        // The iterator gives no fixed order, so the names are sorted to let tests compare whole
        // lists.
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(path))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

Bytes read_bytes(const fs::path& p)
{
    // A file that cannot be opened gives an empty vector rather than an error; decode then turns
    // it down for being shorter than a header.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read straight afterwards. An existing file is replaced.
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read_text(const fs::path& p)
{
    const Bytes b = read_bytes(p);
    return std::string(b.begin(), b.end());
}

// Low byte first: 7F 02 gives 127 + 512 = 639. The caller must make sure that b[i + 1] exists.
int word_at(const Bytes& b, std::size_t i) { return b[i] | (b[i + 1] << 8); }

// Our own reader of the files we write: the colour index of every pixel, row
// by row, or nothing when the file breaks a rule (a size other than the
// screen's, a run crossing a plane row, data missing or left over).
std::optional<Bytes> decode(const Bytes& f, int W = fracshow::W, int H = fracshow::H)
{
    // The size test comes first because the fixed offsets read here and below all lie within the
    // 128 header bytes.
    if (f.size() < 128 || f[0] != 10 || f[2] != 1 || f[3] != 1 || f[65] != 4)
        return std::nullopt;
    // Offsets 8 and 10 hold the last column and row, both inclusive, hence the + 1: 639 stands for
    // a width of 640.
    const int w = word_at(f, 8) + 1, h = word_at(f, 10) + 1, line = word_at(f, 66);
    // A plane row takes one bit per pixel, rounded up to whole bytes: 80 for a width of 640, 81
    // for 641, 1 for a width of 1.
    if (w != W || h != H || line != (W - 1) / 8 + 1 || word_at(f, 12) != W || word_at(f, 14) != H)
        return std::nullopt;
    // Must start at zero, since each plane only ORs its own bit into the pixels.
    Bytes pixels(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
    std::size_t i = 128;
    Bytes plane(static_cast<std::size_t>(line));
    for (int y = 0; y < h; ++y)
        for (int p = 0; p < 4; ++p) {
            // Starting again at 0 for each plane row, with the bound on count below, is what
            // rejects a run that goes on into the next plane or row.
            int n = 0;
            while (n < line) {
                if (i >= f.size())
                    return std::nullopt;
                int count = 1;
                std::uint8_t v = f[i++];
                // A byte with both top bits set is a count in its low six bits, followed by the
                // value: D1 FF means 17 bytes FF. Smaller bytes stand for themselves, so a lone C5
                // can only be stored as C1 C5.
                if (v >= 0xC0) {
                    count = v & 0x3F;
                    // The value byte must exist and the run must fit in what is left of the row. A
                    // count of zero passes and stores nothing; the loop still ends because i moves
                    // on by two.
                    if (i >= f.size() || n + count > line)
                        return std::nullopt;
                    v = f[i++];
                }
                for (int k = 0; k < count; ++k)
                    plane[static_cast<std::size_t>(n++)] = v;
            }
            // The leftmost pixel is the top bit of its byte, and plane p supplies bit p of the
            // colour, so colour 5 has its bits in planes 0 and 2. Unused bits at the end of the
            // last byte are not looked at.
            for (int x = 0; x < w; ++x)
                if (plane[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8)))
                    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)] |=
                        static_cast<std::uint8_t>(1 << p);
        }
    // Data left after the last row is an error too, so a writer that emits too much does not pass.
    if (i != f.size())
        return std::nullopt;
    return pixels;
}

// A copy, one byte per pixel row by row, so it keeps the picture as it was while later calls draw
// on the screen. The layout matches what decode returns.
Bytes screen_pixels(const Screen& s) { return Bytes(s.data(), s.data() + static_cast<std::size_t>(s.width()) * s.height()); }

// A picture with every colour at every bit position of a byte: solid rows
// (long runs of 00 and FF), then stripes of odd widths (lone bytes, bytes of
// 0xC0 and above), and a few single pixels at the corners.
void draw_test_picture(Screen& s)
{
    const int w = s.width(), h = s.height();
    // With 480 rows the first 96 are solid, in bands of 7 rows. Below them the stripes are 3
    // pixels wide and move by one colour every 5 rows; as 3 and 8 share no factor, their edges
    // fall on every bit position. Under 5 rows there is no solid part.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.set(x, y, y < h / 5 ? (y / 7) % 16 : (x / 3 + y / 5) % 16);
    // On tiny screens the corners coincide and the last call wins: a 1x1 screen ends up in colour
    // 12.
    s.set(0, 0, 15);
    s.set(w - 1, 0, 9);
    s.set(0, h - 1, 6);
    s.set(w - 1, h - 1, 12);
}

TEST(CapturePcxEncode, RunLengthTable)
{
    struct Case {
        const char* what;
        Bytes row, code;
    };
    const auto run = [](int n, std::uint8_t v) { return Bytes(static_cast<std::size_t>(n), v); };
    const auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A count has six bits, so a run is cut at 63: 80 bytes become 63 + 17, coded FF and D1 before
    // the value. Of 64 bytes 12, the one left over is below C0 and goes out bare, without a count.
    const Case cases[] = {
        {"a lone byte C5", {0x01, 0xC5, 0x02}, {0x01, 0xC1, 0xC5, 0x02}},
        {"lone C0 and BF", {0xC0, 0xBF}, {0xC1, 0xC0, 0xBF}},
        {"two bytes 12", {0x01, 0x12, 0x12, 0x02}, {0x01, 0xC2, 0x12, 0x02}},
        {"63 bytes 12", run(63, 0x12), {0xFF, 0x12}},
        {"64 bytes 12", run(64, 0x12), {0xFF, 0x12, 0x12}},
        {"65 bytes 12", run(65, 0x12), {0xFF, 0x12, 0xC2, 0x12}},
        {"126 bytes 12", run(126, 0x12), {0xFF, 0x12, 0xFF, 0x12}},
        {"a row of 80 bytes FF", run(80, 0xFF), {0xFF, 0xFF, 0xD1, 0xFF}},
        {"a run at the very end", cat({0x05}, run(3, 0x07)), {0x05, 0xC3, 0x07}},
        {"an empty row", {}, {}},
    };
    for (const Case& c : cases) {
        Bytes out = {0xEE}; // appended to, never replaced
        pcx_encode_row(c.row.data(), static_cast<int>(c.row.size()), out);
        EXPECT_EQ(out, cat({0xEE}, c.code)) << c.what;
    }
}

TEST(CapturePcxFile, AllBlackScreenHeaderColourMapAndPlanes)
{
    TempDir dir;
    auto p = open_headless();
    std::string why;
    ASSERT_TRUE(write_pcx_file((dir.path / "black.pcx").string(), why)) << why;
    const Bytes f = read_bytes(dir.path / "black.pcx");
    // Each plane row of 80 zero bytes packs into four bytes, so the file has 128 + 480 * 4 * 4 =
    // 7808.
    ASSERT_EQ(f.size(), 7808u);

    struct Field {
        std::size_t offset;
        int size, value;
        const char* name;
    };
    const Field fields[] = {
        {0, 1, 10, "manufacturer"}, {1, 1, 5, "version"},   {2, 1, 1, "encoding"},   {3, 1, 1, "bits per pixel"},
        {4, 2, 0, "left"},          {6, 2, 0, "top"},       {8, 2, 639, "right"},    {10, 2, 479, "bottom"},
        {12, 2, 640, "hres"},       {14, 2, 480, "vres"},   {64, 1, 0, "reserved"},  {65, 1, 4, "planes"},
        {66, 2, 80, "bytes per plane row"},                 {68, 2, 1, "palette information"},
    };
    for (const Field& fd : fields)
        EXPECT_EQ(fd.size == 1 ? f[fd.offset] : word_at(f, fd.offset), fd.value) << fd.name;
    // Sixteen colours of three bytes each fill offsets 16 to 63.
    EXPECT_EQ(Bytes(f.begin() + 16, f.begin() + 64), default_colour_map);
    EXPECT_EQ(Bytes(f.begin() + 70, f.begin() + 128), Bytes(58, 0));
    // Steps over one packed plane row at a time. The size asserted above leaves a multiple of four
    // after the header, so the slices never pass the end.
    for (std::size_t i = 128; i < f.size(); i += 4)
        ASSERT_EQ(Bytes(f.begin() + static_cast<long>(i), f.begin() + static_cast<long>(i) + 4),
                  (Bytes{0xFF, 0x00, 0xD1, 0x00}))
            << "at " << i;
}

TEST(CapturePcxFile, RoundTripsThePictureAndLeavesTheDrawingStateAlone)
{
    TempDir dir;
    auto p = open_headless();
    Screen& s = p->screen();
    draw_test_picture(s);
    // Taken before the write, so it serves twice: the file must hold these pixels, and the screen
    // must still hold them afterwards.
    const Bytes before = screen_pixels(s);
    // A viewport elsewhere must not shift or crop what is written.
    setviewport(100, 100, 200, 200, 1);
    moveto(7, 9);
    setcolor(4);
    std::string why;
    ASSERT_TRUE(write_pcx_file((dir.path / "pic.pcx").string(), why)) << why;
    const auto decoded = decode(read_bytes(dir.path / "pic.pcx"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == before);
    EXPECT_TRUE(screen_pixels(s) == before);
    EXPECT_EQ(s.view().left, 100);
    EXPECT_EQ(s.view().bottom, 200);
    EXPECT_TRUE(s.view().clip);
    EXPECT_EQ(getx(), 7);
    EXPECT_EQ(gety(), 9);
    EXPECT_EQ(getcolor(), 4);
    // Also shows that the writer leaves no second file beside the picture.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pic.pcx"});
}

// Runs a command through the shell; its exit status, with its output.
int run(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buf[4096];
    std::size_t n;
    // Reads to the end before pclose, so a command with much output cannot block on a full pipe.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        output.append(buf, n);
    const int status = ::pclose(pipe);
    // A command ended by a signal gives -1, and the shell reports one it cannot find as 127, so
    // either fails a comparison with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The RGB bytes our colour map gives each pixel.
Bytes expected_rgb(const Bytes& pixels)
{
    // Colour v takes the three bytes from v * 3 on: colour 1 gives bytes 3 to 5, which are 00 00
    // C0. Values must be below 16, the size of the map.
    Bytes rgb;
    for (std::uint8_t v : pixels)
        for (int k = 0; k < 3; ++k)
            rgb.push_back(default_colour_map[static_cast<std::size_t>(v) * 3 + static_cast<std::size_t>(k)]);
    return rgb;
}

// The image tools are installed by scripts/install-deps test; a missing tool fails here.
TEST(CapturePcxFile, ImageToolsReadThePictureBack)
{
    TempDir dir;
    auto p = open_headless();
    draw_test_picture(p->screen());
    const Bytes pixels = screen_pixels(p->screen());
    const fs::path pcx = dir.path / "pic.pcx", raw = dir.path / "pic.raw";
    std::string why, out;
    ASSERT_TRUE(write_pcx_file(pcx.string(), why)) << why;
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), static_cast<long>(pixels.size()));

    // Pillow: colour indices and palette as written.
    const fs::path script = dir.path / "check.py";
    // The script gets the picture, the raw indices and the colour map in hex as arguments. A
    // failed assert makes Python exit with a non-zero status and print the message, which ends up
    // in out.
    write_text(script, R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
assert im.format == 'PCX' and im.mode == 'P' and im.size == (640, 480), (im.format, im.mode, im.size)
want = open(sys.argv[2], 'rb').read()
got = im.tobytes()
bad = [i for i in range(len(want)) if got[i] != want[i]]
assert not bad, '%d pixels differ, first at x=%d y=%d' % (len(bad), bad[0] % 640, bad[0] // 640)
pal = bytes(im.getpalette()[:48])
assert pal.hex() == sys.argv[3], pal.hex()
print('ok')
)");
    std::string map_hex;
    for (std::uint8_t b : default_colour_map) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", b);
        map_hex += h;
    }
    // Only an EXPECT, so the other two tools still get their turn. Their own runs are asserted,
    // since the comparisons after them need the files they write.
    EXPECT_EQ(run("/usr/bin/python3 " + script.string() + " " + pcx.string() + " " + raw.string() + " " + map_hex, out), 0)
        << "Pillow (Debian python3-pil; scripts/install-deps test): " << out;

    // netpbm and ImageMagick: the RGB of every pixel.
    const Bytes want = expected_rgb(pixels);
    const fs::path ppm = dir.path / "pic.ppm", rgb = dir.path / "pic.rgb";
    ASSERT_EQ(run("pcxtoppm " + pcx.string() + " > " + ppm.string(), out), 0)
        << "pcxtoppm (netpbm; scripts/install-deps test): " << out;
    const Bytes ppm_bytes = read_bytes(ppm);
    const std::string head = "P6\n640 480\n255\n";
    // Guards the iterator arithmetic below, which would run past the end of a shorter file.
    ASSERT_GE(ppm_bytes.size(), head.size());
    EXPECT_EQ(std::string(ppm_bytes.begin(), ppm_bytes.begin() + static_cast<long>(head.size())), head);
    EXPECT_TRUE(Bytes(ppm_bytes.begin() + static_cast<long>(head.size()), ppm_bytes.end()) == want)
        << "pcxtoppm gives other pixels";
    // The rgb: output has no header, just three bytes per pixel at this depth, so the whole file
    // can be compared directly.
    ASSERT_EQ(run("/usr/bin/convert " + pcx.string() + " -depth 8 rgb:" + rgb.string(), out), 0)
        << "ImageMagick (scripts/install-deps test): " << out;
    EXPECT_TRUE(read_bytes(rgb) == want) << "ImageMagick gives other pixels";
}

TEST(CapturePcxFile, AnyScreenSizeRoundTrips)
{
    // Widths that end inside a byte, heights that are no multiple of a band,
    // and screens so wide that a band of 32 rows would not fit in 64 KB.
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {7, 3}, {9, 33}, {641, 481}, {2049, 70}, {8192, 40}, {8192, 1}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TempDir dir;
        // The platform is built by hand here because the test needs a screen size of its own for
        // each round.
        PlatformConfig c;
        c.display.kind = DisplayKind::none;
        c.width = w;
        c.height = h;
        Platform p(c);
        p.install();
        int d = 0, m = 2;
        initgraph(&d, &m, "");
        // Makes sure the screen really took the configured size; otherwise the round trip would be
        // testing another one.
        ASSERT_EQ(getmaxx(), w - 1);
        ASSERT_EQ(getmaxy(), h - 1);
        draw_test_picture(p.screen());
        std::string why;
        ASSERT_TRUE(write_pcx_file((dir.path / "pic.pcx").string(), why)) << why;
        const auto decoded = decode(read_bytes(dir.path / "pic.pcx"), w, h);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == screen_pixels(p.screen()));
        closegraph();
    }
}

// The strip the prompt uses: the bottom 29 rows between columns 1 and 638.
bool in_strip(int x, int y) { return y >= H - 29 && x >= 1 && x <= W - 2; }

// Works on pictures of the default size only. An ASSERT here returns from this helper, not from
// the test, so a caller carries on after a mismatch, which is reported for the first wrong pixel
// only.
void expect_strip_cleared(const Bytes& now, const Bytes& before, const char* what)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * W + x);
            ASSERT_EQ(now[i], in_strip(x, y) ? 0 : before[i]) << what << " at " << x << "," << y;
        }
}

TEST(CaptureSavecpcx, TypedNameSavesTheScreenWithTheStripCleared)
{
    TempDir dir;
    // The save has to replace this file: its text would not decode as a picture.
    write_text(dir.path / "shot.pcx", "an older file");
    // The name is typed with a slip corrected by backspace; Z is left over.
    auto p = open_headless((dir.path / "shox").string() + "\bt\rZ");
    Screen& s = p->screen();
    draw_test_picture(s);
    const Bytes before = screen_pixels(s);
    setcolor(6);
    savecpcx();

    ASSERT_EQ(dir.names(), std::vector<std::string>{"shot.pcx"});
    const auto decoded = decode(read_bytes(dir.path / "shot.pcx"));
    ASSERT_TRUE(decoded.has_value());
    // The file must already show the strip cleared, so the prompt and the typed name are gone from
    // the screen before the pixels are written.
    expect_strip_cleared(*decoded, before, "file");
    expect_strip_cleared(screen_pixels(s), before, "screen");
    EXPECT_EQ(s.view().left, 0);
    EXPECT_EQ(s.view().top, 0);
    EXPECT_EQ(s.view().right, W - 1);
    EXPECT_EQ(s.view().bottom, H - 1);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(getcolor(), 15); // a backspace was typed
    EXPECT_EQ(getch(), 'Z');
}

TEST(CaptureSavecpcx, ALongNameWithoutADotGetsItsExtension)
{
    TempDir dir;
    // Joining with an empty name adds the trailing separator, so the n's that follow become a file
    // name inside the folder.
    std::string name = (dir.path / "").string();
    // The folder's path has to be shorter than 80 characters, because the subtraction is unsigned
    // and would wrap.
    name += std::string(80 - name.size(), 'n'); // 80 characters in all: input ends without Enter
    auto p = open_headless(name + "Z");
    savecpcx();
    EXPECT_EQ(dir.names(), std::vector<std::string>{fs::path(name).filename().string() + ".pcx"});
    EXPECT_EQ(getch(), 'Z');
}

// Lowers the file size limit for one scope: writing past it fails with
// EFBIG, for root too.  SIGXFSZ, which would end the process, is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The signal is ignored before the limit drops, so no write can meet the new limit with
        // the old handler in force.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the old limits and lowers only the soft one, so the destructor may raise it
        // again without privileges.
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Undone in the reverse order: the limit is back before the signal can act again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(CaptureSavecpcx, FailuresLeaveNoFileKeepTheOldOneAndSayWhy)
{
    struct Case {
        const char* what;
        const char* typed;  // under the folder
        const char* reason; // in the message
        bool limit_size;
    };
    // The last case needs a picture that packs to more than the 2000 bytes allowed below; the
    // stripes of the test picture see to that.
    const Case cases[] = {
        {"the folder is a regular file", "plain/shot", "Not a directory", false},
        {"the folder does not exist", "missing/shot", "No such file or directory", false},
        {"the name is taken by a folder", "taken", "cannot put the file in place", false},
        {"the disk fills up", "keep", "write failed: File too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_text(dir.path / "plain", "a plain file");
        write_text(dir.path / "keep.pcx", "an older picture");
        fs::create_directory(dir.path / "taken.pcx");
        write_text(dir.path / "taken.pcx" / "inside", "kept");
        // Taken before the save, so an equal list afterwards rules out both a new picture and a
        // leftover partial file.
        const auto listing = dir.names();

        // After Enter one key acknowledges the message; Z is left over.
        auto p = open_headless((dir.path / c.typed).string() + "\rxZ");
        Screen& s = p->screen();
        draw_test_picture(s);
        const Bytes before = screen_pixels(s);
        setcolor(7);
        testing::internal::CaptureStderr();
        {
            // The limit covers the whole process, so it is set only around the save and only for
            // the case that wants it. It is lifted at the end of this block, before the messages
            // are collected and the files checked.
            std::optional<FileSizeLimit> limit;
            if (c.limit_size)
                limit.emplace(2000);
            savecpcx();
        }
        const std::string err = testing::internal::GetCapturedStderr();

        // The message names the file with its extension added, not just what was typed.
        EXPECT_NE(err.find("cannot save " + (dir.path / c.typed).string() + ".pcx"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(dir.names(), listing);
        EXPECT_EQ(read_text(dir.path / "plain"), "a plain file");
        EXPECT_EQ(read_text(dir.path / "keep.pcx"), "an older picture");
        EXPECT_EQ(read_text(dir.path / "taken.pcx" / "inside"), "kept");
        // The message must be gone from the strip as well, once its key has been read.
        expect_strip_cleared(screen_pixels(s), before, "screen");
        EXPECT_EQ(getcolor(), 7);
        EXPECT_EQ(s.view().right, W - 1);
        EXPECT_EQ(getch(), 'Z') << "the message waits for exactly one key";
    }
}

} // namespace
} // namespace fracshow
