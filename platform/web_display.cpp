// The canvas of a web page.  The page (web/page.js) owns the canvas, its
// scaling and the key listener; this display converts the screen to RGBA and
// hands the page what changed, and takes the key codes the page queued.
//
// A page's events, and its drawing, happen only while the program is not
// running, so pacing's pause hands control back to the browser
// (emscripten_sleep, through Asyncify) instead of sleeping the thread.
//
// The display keeps its own copy of the colour indices it last sent (shown_)
// and an RGBA copy of the whole screen (rgba_) that the page reads in place.
// A present compares the screen with shown_ in bands of rows, converts the
// pixels that changed, and asks the page to copy one box per band that
// changed into the canvas, so the canvas work follows the changes.
#include "platform/backends.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/palette.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

// Rows compared and sent together; the page copies at most one box per band.
constexpr int band_rows = 32;
// The page's wait for a key looks at its queue this often.
constexpr int key_look_ms = 20;

// clang-format off
EM_JS(int, page_canvas_ready, (), {
    return (typeof Module.fracshowCanvas === 'object' && Module.fracshowCanvas !== null) ? 1 : 0;
});

EM_JS(void, page_canvas_size, (int w, int h), { Module.fracshowCanvas.size(w, h); });

EM_JS(void, page_canvas_put, (const std::uint8_t* rgba, int w, int h, int x, int y, int bw, int bh), {
    Module.fracshowCanvas.put(HEAPU8, rgba, w, h, x, y, bw, bh);
});

// The next queued key code, or -1; a close request comes as -2.
EM_JS(int, page_next_key, (), {
    const q = Module.fracshowCanvas.keys;
    return q.length > 0 ? q.shift() : -1;
});

EM_JS(int, page_has_key, (), { return Module.fracshowCanvas.keys.length > 0 ? 1 : 0; });
// clang-format on

class CanvasDisplay final : public Display {
public:
    bool open(int width, int height, std::string& why) override
    {
        if (page_canvas_ready() == 0) {
            why = "there is no page canvas to draw on";
            return false;
        }
        resize(width, height);
        return true;
    }

    void close() override {}

    void pump(std::deque<int>& keys, bool& closed) override
    {
        for (int c = page_next_key(); c != -1; c = page_next_key()) {
            if (c == -2)
                closed = true;
            else
                keys.push_back(c);
        }
    }

    void wait(int timeout_ms) override
    {
        for (int waited = 0; waited < timeout_ms && page_has_key() == 0; waited += key_look_ms)
            emscripten_sleep(static_cast<unsigned>(std::min(key_look_ms, timeout_ms - waited)));
    }

    void sleep(std::int64_t ns) override { emscripten_sleep(static_cast<unsigned>((ns + 999'999) / 1'000'000)); }

    void present(const Screen& screen) override;

    // Presents keep to 25 a second, below any display's rate.
    double refresh_rate() const override { return 60; }

private:
    void resize(int w, int h);

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> shown_;
    std::vector<std::uint32_t> rgba_;
    std::array<std::uint32_t, 16> pixel_{};
};

void CanvasDisplay::resize(int w, int h)
{
    width_ = w;
    height_ = h;
    shown_.assign(static_cast<std::size_t>(w) * h, 0);
    for (int i = 0; i < 16; ++i) {
        const Rgb c = index_rgb(i);
        // Canvas pixels are the bytes R, G, B, A in memory: little-endian words.
        pixel_[static_cast<std::size_t>(i)] = c.r | (c.g << 8) | (c.b << 16) | 0xFF000000u;
    }
    rgba_.assign(static_cast<std::size_t>(w) * h, pixel_[0]);
    page_canvas_size(w, h);
    page_canvas_put(reinterpret_cast<const std::uint8_t*>(rgba_.data()), w, h, 0, 0, w, h);
}

void CanvasDisplay::present(const Screen& screen)
{
    const int w = width_, h = height_;
    const std::uint8_t* src = screen.data();
    for (int top = 0; top < h; top += band_rows) {
        const int bottom = std::min(top + band_rows, h);
        int x0 = w, x1 = 0, y0 = bottom, y1 = top;
        for (int y = top; y < bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            if (std::memcmp(src + row, shown_.data() + row, static_cast<std::size_t>(w)) == 0)
                continue;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t v = src[row + x];
                if (v == shown_[row + x])
                    continue;
                shown_[row + x] = v;
                rgba_[row + x] = pixel_[v & 0x0F];
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
            }
            y0 = std::min(y0, y);
            y1 = y + 1;
        }
        if (x0 < x1)
            page_canvas_put(reinterpret_cast<const std::uint8_t*>(rgba_.data()), w, h, x0, y0, x1 - x0, y1 - y0);
    }
}

} // namespace

std::unique_ptr<Display> make_canvas_display(const DisplayConfig& /*config*/)
{
    return std::make_unique<CanvasDisplay>();
}

} // namespace fracshow
