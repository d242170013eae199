// What the platform needs of a display: open, close, hand over window events,
// and show the screen.  A display only shows the screen's memory; it never
// draws into it.  The kinds of display are made by one factory.
#pragma once

#include <cstdint>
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
    virtual void close() = 0;
    // Takes the waiting window events without blocking: key codes join keys
    // (an extended key as 0 and its second code), a close request sets closed.
    virtual void pump(std::deque<int>& keys, bool& closed) = 0;
    // Blocks until an event arrives or timeout_ms passes.
    virtual void wait(int timeout_ms) = 0;
    // Pacing's pause between slices of work: the thread sleeps.  A display
    // whose events come only while the program is not running (a web page)
    // hands control back to its host for that time instead.
    virtual void sleep(std::int64_t ns);
    // Shows the parts of the screen that changed since the last present.
    virtual void present(const Screen& screen) = 0;
    // The display's refresh rate, in frames per second.
    virtual double refresh_rate() const = 0;
};

// The display of the configured kind; none for DisplayKind::none.
std::unique_ptr<Display> make_display(const DisplayConfig& config);

} // namespace fracshow
