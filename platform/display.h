// What the platform needs of a display: open, close, hand over window events,
// and show the screen.  A display only shows the screen's memory; it never
// draws into it.  The kinds of display are made by one factory.
#pragma once

#include <deque>
#include <memory>
#include <string>

namespace fracshow {

class Screen;

enum class DisplayKind {
    none,   // headless: the screen lives in memory only
    window, // a top-level window of our own
};

struct DisplayConfig {
    DisplayKind kind = DisplayKind::window;
    int scale = 0;          // whole scale factor; 0 picks the largest that fits the desktop
    bool fullscreen = false;
};

class Display {
public:
    virtual ~Display() = default;
    // Opens a display for a screen of width x height pixels.  False, with
    // the reason in why, when it cannot be opened.
    virtual bool open(int width, int height, std::string& why) = 0;
    // The size, in pixels, of a screen at the display's own resolution (for
    // a window of our own, the desktop's or the space a window may take),
    // asked before open.  False, with the reason in why, when there is no
    // display to ask.
    virtual bool native_size(int& width, int& height, std::string& why) = 0;
    virtual void close() = 0;
    // Takes the waiting window events without blocking: key codes join keys
    // (an extended key as 0 and its second code), a close request sets closed.
    virtual void pump(std::deque<int>& keys, bool& closed) = 0;
    // Blocks until an event arrives or timeout_ms passes.
    virtual void wait(int timeout_ms) = 0;
    // Shows the parts of the screen that changed since the last present.
    virtual void present(const Screen& screen) = 0;
    // The display's refresh rate, in frames per second.
    virtual double refresh_rate() const = 0;
};

// The display of the configured kind; none for DisplayKind::none.  It lives
// in the display library, the only one that links a windowing system; the
// program hands it to its platform.
std::unique_ptr<Display> make_display(const DisplayConfig& config);
using DisplayFactory = std::unique_ptr<Display> (*)(const DisplayConfig& config);

} // namespace fracshow
