// The canvas of a web page, the web build's only display.  The page
// (web/page.js) owns the canvas, its scaling and the key listener; this
// display converts the screen to RGBA and hands the page what changed, and
// turns the key presses the page queued into key codes.
//
// A page's events, and its drawing, happen only while the program is not
// running, so pacing's pause hands control back to the browser (an
// asynchronous call, through Asyncify) instead of sleeping the thread.  A key
// press ends the pause at once: the page wakes the program only to work, to
// present, or for a key.
//
// The display presents as the other displays do (present.h), into an RGBA
// copy of the whole screen (rgba_) that the page reads in place: a present
// converts the changed spans and asks the page to copy one box per tile row
// that changed into the canvas, so the canvas work follows the changes.
#include "display/displays.h"

#include <emscripten.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/key_codes.h"
#include "display/present.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

// clang-format off
EM_JS(int, page_canvas_ready, (), {
    return (typeof Module.fracshowCanvas === 'object' && Module.fracshowCanvas !== null) ? 1 : 0;
});

EM_JS(void, page_canvas_size, (int w, int h), { Module.fracshowCanvas.size(w, h); });

// The size of a screen the page shows pixel for pixel: the space the canvas
// may take, in CSS pixels, times the device's pixels to one of them.
EM_JS(void, page_canvas_native, (int* w, int* h), {
    const size = Module.fracshowCanvas.nativeSize();
    HEAP32[w >> 2] = size[0];
    HEAP32[h >> 2] = size[1];
});

EM_JS(void, page_canvas_fullscreen, (), { Module.fracshowCanvas.fullscreen(); });

EM_JS(void, page_canvas_title, (const char* title), { Module.fracshowCanvas.title(UTF8ToString(title)); });

EM_JS(void, page_canvas_put, (const std::uint8_t* rgba, int w, int h, int x, int y, int bw, int bh), {
    Module.fracshowCanvas.put(HEAPU8, rgba, w, h, x, y, bw, bh);
});

// The next queued key press: its KeyboardEvent.key in name (size bytes at
// most) and its modifiers in *mods (1 Ctrl, 2 Alt, 4 Shift); false when none
// is queued.
EM_JS(int, page_next_key, (char* name, int size, int* mods), {
    const press = Module.fracshowCanvas.keys.shift();
    if (press === undefined)
        return 0;
    stringToUTF8(press.key, name, size);
    HEAP32[mods >> 2] = (press.ctrl ? 1 : 0) | (press.alt ? 2 : 0) | (press.shift ? 4 : 0);
    return 1;
});

// Returns to the browser for ms milliseconds, or until a key is pressed
// (at once when one is queued already); then, while the page holds the
// program (its tab hidden), until the page lets it go on.
EM_ASYNC_JS(void, page_pause, (int ms), {
    const canvas = Module.fracshowCanvas;
    if (canvas.keys.length === 0) {
        await new Promise((resume) => {
            const timer = setTimeout(() => { canvas.wake = null; resume(); }, ms);
            canvas.wake = () => { clearTimeout(timer); canvas.wake = null; resume(); };
        });
    }
    while (canvas.hold)
        await canvas.hold();
});
// clang-format on

// KeyboardEvent.key names of the keys that give codes but no text.
struct NamedKey {
    const char* name;
    KeyName key;
};
constexpr NamedKey named_keys[] = {
    {"Enter", KeyName::enter}, {"Backspace", KeyName::backspace}, {"Tab", KeyName::tab},
    {"Escape", KeyName::escape}, {"ArrowUp", KeyName::up}, {"ArrowDown", KeyName::down},
    {"ArrowLeft", KeyName::left}, {"ArrowRight", KeyName::right}, {"Home", KeyName::home},
    {"End", KeyName::end}, {"PageUp", KeyName::page_up}, {"PageDown", KeyName::page_down},
    {"Insert", KeyName::insert}, {"Delete", KeyName::del}, {"F1", KeyName::f1}, {"F2", KeyName::f2},
    {"F3", KeyName::f3}, {"F4", KeyName::f4}, {"F5", KeyName::f5}, {"F6", KeyName::f6}, {"F7", KeyName::f7},
    {"F8", KeyName::f8}, {"F9", KeyName::f9}, {"F10", KeyName::f10}, {"F11", KeyName::f11},
    {"F12", KeyName::f12},
};

// The codes of one press: a named key, a character key with Ctrl or Alt, or
// the typed character (the browser has applied Shift and the layout to it).
void press_codes(const char* name, int mods, std::deque<int>& keys)
{
    PressedKey press;
    press.ctrl = (mods & 1) != 0;
    press.alt = (mods & 2) != 0;
    press.shift = (mods & 4) != 0;
    for (const NamedKey& k : named_keys)
        if (std::strcmp(name, k.name) == 0)
            press.key = k.key;
    const bool one_char = name[0] != '\0' && name[1] == '\0';
    if (one_char) {
        press.key = KeyName::character;
        press.ch = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    }
    if (!key_codes(press, keys) && one_char)
        text_codes(name, keys);
}

class CanvasDisplay final : public Display {
public:
    CanvasDisplay()
    {
        // Canvas pixels are the bytes R, G, B, A in memory: little-endian words.
        presenter_.set_palette(*expand_palette([](Rgb c) { return c.r | (c.g << 8) | (c.b << 16) | 0xFF000000u; }));
    }

    bool open(int width, int height, std::string& why) override
    {
        if (page_canvas_ready() == 0) {
            why = "there is no page canvas to draw on";
            return false;
        }
        resize_screen(width, height);
        return true;
    }

    // The page's own resolution, asked again before every turn: a page
    // made larger (or full screen) has the next picture fill it.
    bool native_size(int& width, int& height, std::string& /*why*/) override
    {
        page_canvas_native(&width, &height);
        return true;
    }

    void resize_screen(int width, int height) override;

    // The canvas keeps the screen as the show left it, its last points too.
    void close() override
    {
        if (last_ != nullptr)
            draw(*last_);
        last_ = nullptr;
    }

    void pump(std::deque<int>& keys, bool& /*closed*/) override
    {
        char name[32];
        int mods = 0;
        while (page_next_key(name, sizeof name, &mods) != 0)
            press_codes(name, mods, keys);
    }

    void wait(int timeout_ms) override
    {
        page_pause(timeout_ms);
        paused_ = true;
    }

    // A key ends the pause early, and the poll that paused reports it.
    void sleep(std::int64_t ns) override
    {
        page_pause(static_cast<int>((ns + 999'999) / 1'000'000));
        paused_ = true;
    }

    void present(const Screen& screen) override;

    // The page gets its turn at the end of a slice: 8192 iterations of the
    // slowest show are about 10 ms of work.
    std::int64_t max_slice() const override { return 8192; }

    // The page's title, and its link to the running picture.
    void set_title(const std::string& title) override { page_canvas_title(title.c_str()); }

    // The viewer's f: the page's full screen, as its button gives it.
    void toggle_fullscreen() override { page_canvas_fullscreen(); }

    // Each frame of a changing canvas costs the page's renderer about half a
    // millisecond (the canvas copied for the compositor, its messages), and
    // there is a slice, with its wake-up, per frame.  At 20 a second, as in
    // the screensaver's window, the picture still grows smoothly, and a key
    // need not wait for the next slice: it ends the pause.
    double refresh_rate() const override { return 20; }

private:
    PixelImage image() { return PixelImage{reinterpret_cast<std::uint8_t*>(rgba_.data()), 4 * width_, width_, height_, 4}; }
    // Hands the page the boxes of rgba_ to copy into the canvas.
    void send(const std::vector<PixelRect>& boxes) const;
    // Hands the page what changed since the last present.
    void draw(const Screen& screen);

    int width_ = 0, height_ = 0;
    const Screen* last_ = nullptr; // the screen of the last present
    bool paused_ = false;          // the page had its turn since the last present
    Presenter presenter_;
    std::vector<std::uint32_t> rgba_;
};

void CanvasDisplay::resize_screen(int w, int h)
{
    width_ = w;
    height_ = h;
    presenter_.reset(w, h);
    rgba_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    page_canvas_size(w, h);
    send(presenter_.redraw(image()));
}

void CanvasDisplay::send(const std::vector<PixelRect>& boxes) const
{
    for (const PixelRect& r : boxes)
        page_canvas_put(reinterpret_cast<const std::uint8_t*>(rgba_.data()), width_, height_, r.x, r.y, r.w, r.h);
}

void CanvasDisplay::draw(const Screen& screen)
{
    last_ = &screen;
    send(presenter_.present(screen, image(), BoxShape::bands));
}

// The canvas shows what was put only once the page has its turn.  Paced,
// the pause after each slice gives it; unpaced (rate=max) nothing else
// would, and the page would neither draw nor hear a key until the show
// ended by itself, if ever.
void CanvasDisplay::present(const Screen& screen)
{
    draw(screen);
    if (!paused_)
        page_pause(0);
    paused_ = false;
}

} // namespace

// The page's canvas is the web build's window; it has no other display.
std::unique_ptr<Display> make_display(const DisplayConfig& config)
{
    return config.kind == DisplayKind::window ? std::make_unique<CanvasDisplay>() : nullptr;
}

// The page has no outputs of a compositor's: --layer says so, as a desktop
// without the layer shell does.
int run_on_every_output(const DisplayConfig& /*config*/, char** /*argv*/)
{
    std::fprintf(stderr, "fracshow: --layer draws on a Wayland desktop's outputs, which this build has not\n");
    return 2;
}

bool layer_output_named() { return false; }

} // namespace fracshow
