// The platform behind the classic operations: one screen, an optional
// display, the keyboard, the clock, pacing, and the statistics of the shows.
// Exactly one platform is installed at a time; the classic free functions
// (graphics.h, keyboard.h, clock.h) forward to it.  Tests and the benchmark
// make their own headless platform and install it.
//
// The platform puts together its parts (platform/): the clock that
// time() reads, the countdown of kbhit's polls and the keys that wait, the
// pacer and the grid of presents, which keep time by a monotonic clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/monotonic.h"
#include "platform/pacing.h"
#include "platform/show_clock.h"
#include "platform/screen.h"

namespace fracshow {

struct PlatformConfig {
    DisplayConfig display;                // DisplayKind::none is headless
    int width = Screen::default_width;    // the screen's size
    int height = Screen::default_height;
    bool native_size = false;             // the display's own size instead (see Display::native_size)
    std::optional<VirtualClock> clock;   // the real clock when absent
    // kbhit: no key for N calls, then a key on every call until getch reads
    // it; after a read the next key waits N calls again.
    std::optional<std::int64_t> key_after;
    std::string keys;                    // scripted key codes that getch returns, in order
    double rate = 20000;                 // paced kbhit calls (iterations) per second in a window; 0 unpaced

    bool headless() const { return display.kind == DisplayKind::none; }
};

// How far the real clock runs ahead, in seconds, for a module drawing in a
// window of someone else's at position (x, y) on the screen: a screensaver
// daemon starts one module per monitor, all in the same second, and each
// show seeds itself from the clock's second.  A whole number of 5-second
// time slices, so that every slice still ends at a multiple of 5, and one
// that differs by the window's place: 5 * ((x + 40499 * y) mod 2^16).  The
// seed (the second mod 2^16) then differs for windows side by side or one
// above another, since 5, 1 and 40499 are odd; 40499, near 2^16 over the
// golden ratio, keeps apart the windows of the common layouts of monitors
// of the common sizes, as a test checks.  (0, 0), the first monitor's and
// the root window's place, keeps the clock as it is.
std::int64_t window_clock_offset(ScreenPoint at);

class Platform {
public:
    // Displays come from make; without one only a headless platform can open
    // its screen.  Pacing and presenting keep time by monotonic, and pacing
    // pauses by its sleep; without one, by the OS's steady clock and the
    // display's sleep (the thread's, or a web page's pause).
    explicit Platform(PlatformConfig config, DisplayFactory make = nullptr, MonotonicClock* monotonic = nullptr);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Makes this platform the one behind the classic operations.
    void install();
    static Platform* installed();

    Screen& screen() { return screen_; }
    const PlatformConfig& config() const { return config_; }

    // initgraph and closegraph: false, with the reason, when the window cannot be opened.
    bool open_screen(std::string& why);
    void close_screen();
    // Why the last open_screen failed.
    const std::string& open_failure() const { return open_failure_; }
    // With the display's own size: the screen takes the display's size as
    // it is now, when that changed (someone else's window was resized).
    // Called between shows, since a show reads the size when it is entered.
    void follow_native_size();
    // In a window: keeps showing the screen until a key or a close request;
    // a key that came before it does not end it.
    void hold();
    // In a window: keeps showing the screen for ms milliseconds, or until a
    // key, which it reads, or a close request.
    void show_for(int ms);
    // In a window: the shows are paced at the configured rate times factor
    // from now on (a show at density K draws K times the iterations in the
    // same time), and presented sqrt(factor) times less often, at least 5
    // times a second or as often as before if that was less.  Called
    // between shows.
    void set_pace_factor(std::int32_t factor);
    // Calls report with the number of kbhit calls so far (one an iteration
    // in the shows) about every every calls, until cleared with a null
    // report: a long picture's progress.
    void report_polls(std::function<void(std::int64_t calls)> report, std::int64_t every);
    // Called by the report: the next one comes after calls more kbhit calls
    // (or sooner, at the end of a countdown for another reason), and those
    // after it every that many too.  Reports exactly at the counts a
    // recording's frames fall on.
    void next_poll_report(std::int64_t calls) { polls_.next_report_in(calls); }
    // The window's title; nothing without a window.
    void set_title(const std::string& title);
    // From now on every reading of the clock answers second: the shows are
    // entered with the seed second & 0xFFFF and no time slice ends them.
    void freeze_clock(std::int32_t second);
    // The clock runs again as it did before the first freeze_clock: the
    // real clock, or the virtual one from the second it had reached (its
    // count of readings within that second begun afresh).
    void thaw_clock();
    // Under the real clock (not frozen): the clock runs seconds further
    // ahead of the OS's from the next reading on.  False, nothing changed,
    // under a virtual or frozen clock.
    bool skip_real_seconds(std::int64_t seconds);

    // In a window: keeps showing the screen for ms milliseconds, or until a
    // key, which stays waiting, or a close request.  True when a key waits,
    // with ms set to the time that was left; false when the time ran out or
    // the window closed.  Without a display no key comes between polls and
    // no time passes: false at once.
    bool wait_for_key(int& ms);
    // A key can still come: the window is open, or keys are waiting or
    // scripted.  Once false, getch answers Enter at once for ever.
    bool key_can_come() const;
    // The window switches between full screen and its size before.
    void toggle_fullscreen();
    // The next n polls of kbhit answer no key at once, without events,
    // pacing or presents, and count for polls() but not for --key-after's
    // countdown.  A show entered afresh then goes unseen through exactly
    // the polls it made before, to where it stopped.
    void skip_polls(std::int64_t n);
    // The kbhit calls answered since install, skipped ones too.
    std::int64_t polls() const { return polls_.polls(); }

    // Slow paths of the hot polls.
    int kbhit_slow();
    std::int32_t time_slow();
    int getch();
    // The window was asked to close (by its close button or SIGTERM), or
    // request_close was called.
    bool closed() const { return closed_; }
    // Asks for the end as a close does: from the next slow poll on (the
    // next report of report_polls, for one) a key waits, and the show under
    // way ends.  Headless, where nothing else closes, it is how a long
    // picture is given up.
    void request_close() { closed_ = true; }

    std::int64_t kbhit_calls() const { return polls_.calls(); }

private:
    void service_display(bool force_present);
    // Shows the screen until a key, a close request or end_ns (monotonic).
    void show_until(std::int64_t end_ns);
    // The countdown of kbhit's polls, at the pacing's slice in a window.
    void arm_key_poll();
    // arm_key_poll in the middle of a countdown.
    void rearm_key_poll();
    std::int64_t slice() const;
    // The monotonic clock, and pacing's pause.
    std::int64_t now_ns() const;
    void sleep(std::int64_t ns);

    PlatformConfig config_;
    DisplayFactory make_display_;
    MonotonicClock* monotonic_; // the steady clock when null
    Screen screen_;
    std::unique_ptr<Display> display_;

    ShowClock clock_;
    PollCountdown polls_;
    KeyQueue keys_;
    Pacer pacer_;
    PresentGrid presents_;
    bool closed_ = false; // the window was asked to close

    std::string open_failure_;
};

} // namespace fracshow
