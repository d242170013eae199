// What the platform needs of a display: open, close, hand over window events,
// and show the screen.  A display only shows the screen's memory; it never
// draws into it.  The kinds of display are made by one factory.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace fracshow {

class Screen;

enum class DisplayKind {
    none,   // headless: the screen lives in memory only
    window, // a top-level window of our own
    foreign, // a window of someone else's, such as a screensaver daemon's: never created, mapped or moved
    layer,   // a Wayland layer-shell surface covering one output, above every window or below
};

// Where a layer-shell surface lies: above every window (a screensaver, which
// input ends) or below them (a live wallpaper, which input passes through).
enum class Layer { overlay, background };

// A point in the pixels of the root window, its top left (0, 0).
struct ScreenPoint {
    int x = 0, y = 0;
};

struct DisplayConfig {
    DisplayKind kind = DisplayKind::window;
    int scale = 0;          // whole scale factor; 0 picks the largest that fits the desktop
    bool fullscreen = false;
    bool show_fps = false;  // the frame rate and load in the window's corner
    // foreign: the window's id; without one, the window in XSCREENSAVER_WINDOW
    // (hex 0x... or decimal), else the root window.
    std::optional<std::uint64_t> window_id;
    Layer layer = Layer::overlay; // layer: which
    bool operator==(const DisplayConfig&) const = default;
};

class Display {
public:
    virtual ~Display() = default;
    // Opens a display for a screen of width x height pixels.  False, with
    // the reason in why, when it cannot be opened.
    virtual bool open(int width, int height, std::string& why) = 0;
    // The size, in pixels, of a screen at the display's own resolution (for
    // a window of our own, the desktop's or the space a window may take),
    // asked before open; for a window of someone else's, also after open,
    // as it is now.  False, with the reason in why, when there is no display
    // to ask.
    virtual bool native_size(int& width, int& height, std::string& why) = 0;
    // The screen now has width x height pixels; the next present shows it all.
    virtual void resize_screen(int width, int height) = 0;
    virtual void close() = 0;
    // Takes the waiting window events without blocking: key codes join keys
    // (an extended key as 0 and its second code), a close request, or the
    // window destroyed, sets closed.
    virtual void pump(std::deque<int>& keys, bool& closed) = 0;
    // Blocks until an event arrives or timeout_ms passes.
    virtual void wait(int timeout_ms) = 0;
    // Pacing's pause between slices of work: the thread sleeps.  A display
    // whose events come only while the program is not running (a web page)
    // hands control back to its host for that time instead.
    virtual void sleep(std::int64_t ns);
    // The most polls (iterations) a slice of paced work may hold: a display
    // whose host runs nothing else while the program works (a web page)
    // keeps its slices short; elsewhere a slice is one present interval's
    // polls, however many.
    virtual std::int64_t max_slice() const { return INT64_MAX; }
    // Shows the parts of the screen that changed since the last present.
    virtual void present(const Screen& screen) = 0;
    // The display's refresh rate, in frames per second, or fewer where a
    // present costs its server much: presents keep below it.
    virtual double refresh_rate() const = 0;
    // Names what is shown in a window's title.  A window of someone else's
    // carries it in its title property while the program draws in it, and
    // gets its own back at close; the root window keeps its own.
    virtual void set_title(const std::string& /*title*/) {}
    // Where a window of someone else's lies on the screen, its top left
    // corner, once open; nothing for a window of our own.
    virtual std::optional<ScreenPoint> position() const { return std::nullopt; }
    // A window of our own switches between full screen and the size it had
    // before; other displays stay as they are.
    virtual void toggle_fullscreen() {}
};

using DisplayFactory = std::unique_ptr<Display> (*)(const DisplayConfig& config);

} // namespace fracshow
