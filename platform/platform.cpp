#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "system/stop_signals.h"

namespace fracshow {

namespace detail {
ClockPoll clock_poll;
KeyPoll key_poll;
Screen fallback_screen;
Screen* active_screen = &fallback_screen;

int kbhit_slow()
{
    Platform* p = Platform::installed();
    if (p == nullptr) {
        key_poll = KeyPoll{};
        return 0;
    }
    return p->kbhit_slow();
}

std::int32_t time_slow()
{
    Platform* p = Platform::installed();
    if (p == nullptr)
        return static_cast<std::int32_t>(::time(nullptr));
    return p->time_slow();
}
} // namespace detail

int getch()
{
    Platform* p = Platform::installed();
    return p != nullptr ? p->getch() : 13;
}

bool keyboard_closed()
{
    Platform* p = Platform::installed();
    return p != nullptr && p->closed();
}

namespace {

Platform* current = nullptr;

constexpr std::int64_t never = INT64_MAX / 4;
// Under the real clock the OS is asked every this many calls of time.
constexpr std::int64_t real_clock_calls = 256;
// A window without pacing looks at its events every this many kbhit calls:
// a few hundred times a second at the shows' unpaced speed of millions of
// iterations per second.
constexpr std::int64_t unpaced_slice = 8192;
// Presents keep below the display's refresh rate.  Each one converts and
// sends every changed pixel and costs the X server a request per changed
// box; at 20000 iterations per second 25 frames show the picture growing
// smoothly, and 60 would cost the program and the server nearly twice as
// much for no visible gain.
//
// Paced work is done in slices, with a sleep after each, one slice per
// present: a wake-up (the sleep, the event pump) costs more CPU than the 800
// iterations of a slice, and a wake-up between presents would show nothing.
// At 25 a second a key is seen within 1/25 s.
constexpr double max_presents_per_second = 25;
// A show at density K changes K times the pixels between presents, and at a
// monitor's own size a present compares, converts and sends pixels all over
// a screen K times as large: the program and the server pay for the whole
// picture at every present.  The presents then come sqrt(K) times less often
// (1920 x 1080 at its density 7: 9.4 a second, where 25 cost the program and
// the X server about half as much again), and each puts up sqrt(K) times the
// points: the picture still fills in smoothly.  Never fewer than this many a
// second: a key is still seen within 1/5 s.
constexpr double min_dense_presents_per_second = 5;
// Behind the schedule by more than this, pacing starts afresh instead of racing to catch up.
constexpr std::int64_t max_lag_ns = 250'000'000;
// Waiting for a key, the process sleeps in the display until an event comes,
// or this long at most.
constexpr int key_wait_ms = 500;

std::int64_t monotonic_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::int64_t window_clock_offset(ScreenPoint at)
{
    const auto place = (static_cast<std::uint32_t>(at.x) + 40499u * static_cast<std::uint32_t>(at.y)) & 0xFFFFu;
    return 5 * static_cast<std::int64_t>(place);
}

void Display::sleep(std::int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

Platform::Platform(PlatformConfig config, DisplayFactory make)
    : config_(std::move(config)), make_display_(make), screen_(config_.width, config_.height)
{
}

Platform::~Platform()
{
    if (display_)
        display_->close();
    if (current == this) {
        current = nullptr;
        detail::active_screen = &detail::fallback_screen;
        detail::key_poll = detail::KeyPoll{};
        detail::clock_poll = detail::ClockPoll{};
    }
}

Platform* Platform::installed() { return current; }

void Platform::install()
{
    current = this;
    detail::active_screen = &screen_;
    key_calls_ = 0;
    key_set_ = 0;
    arm_key_poll();
    if (config_.clock) {
        clock_next_ = config_.clock->start;
        detail::clock_poll.now = static_cast<std::int32_t>(clock_next_);
        detail::clock_poll.countdown = config_.clock->rate;
    } else {
        detail::clock_poll.countdown = 0;
    }
}

bool Platform::open_screen(std::string& why)
{
    screen_.reset(config_.width, config_.height);
    if (config_.headless())
        return true;
    display_ = make_display_ != nullptr ? make_display_(config_.display) : nullptr;
    bool ok = display_ != nullptr;
    if (!ok)
        why = "this build has no display";
    if (ok && config_.native_size) {
        int width = 0, height = 0;
        ok = display_->native_size(width, height, why);
        if (ok)
            screen_.reset(std::clamp(width, 1, Screen::max_shown_side), std::clamp(height, 1, Screen::max_shown_side));
    }
    if (!ok || !display_->open(screen_.width(), screen_.height(), why)) {
        open_failure_ = why;
        display_.reset();
        return false;
    }
    // In someone else's window no key comes; the owner stops us by a signal.
    // Its X server may stop answering (stopped, or its machine gone), and
    // the owner, a screensaver daemon, kills what does not end soon after
    // its SIGTERM: the shutdown gets 1.5 seconds.  Under the real clock, the
    // window's place sets the clock ahead from the next reading on: the seed
    // of the first show is the first to differ.
    if (config_.display.kind == DisplayKind::foreign) {
        catch_stop_signals();
        bound_shutdown(1500);
        if (const std::optional<ScreenPoint> at = display_->position(); at && !config_.clock) {
            clock_offset_ = window_clock_offset(*at);
            detail::clock_poll.countdown = 0;
        }
    }
    presents_per_second_ = std::clamp(display_->refresh_rate(), 1.0, max_presents_per_second);
    set_present_interval();
    restart_pacing();
    last_present_ns_ = 0;
    arm_key_poll();
    return true;
}

void Platform::follow_native_size()
{
    if (!display_ || !config_.native_size)
        return;
    int width = 0, height = 0;
    std::string why;
    if (!display_->native_size(width, height, why))
        return;
    width = std::clamp(width, 1, Screen::max_shown_side);
    height = std::clamp(height, 1, Screen::max_shown_side);
    if (width == screen_.width() && height == screen_.height())
        return;
    screen_.reset(width, height);
    display_->resize_screen(width, height);
}

void Platform::close_screen()
{
    if (display_) {
        display_->close();
        display_.reset();
    }
}

std::int64_t Platform::kbhit_calls() const { return key_calls_ + (key_set_ - detail::key_poll.countdown); }

std::int64_t Platform::polls() const { return polls_before_ + kbhit_calls(); }

void Platform::skip_polls(std::int64_t n)
{
    if (n <= 0)
        return;
    // A countdown of n + 1 calls, whose last is a real poll again
    // (kbhit_slow): what the countdown under way answered stays counted.
    key_calls_ = kbhit_calls();
    skipping_ = true;
    key_set_ = n + 1;
    detail::key_poll.countdown = n + 1;
    detail::key_poll.waiting = 0;
}

void Platform::arm_key_poll()
{
    std::int64_t next = never;
    if (display_) {
        // One slice per present interval, however many polls the pace puts in it.
        const double slice = rate() * static_cast<double>(present_interval_ns_) / 1e9;
        next = rate() > 0 ? std::clamp<std::int64_t>(static_cast<std::int64_t>(slice), 1, display_->max_slice())
                         : unpaced_slice;
    }
    if (config_.key_after && key_calls_ <= *config_.key_after)
        next = std::min(next, *config_.key_after + 1 - key_calls_);
    if (poll_report_)
        next = std::min(next, poll_report_every_);
    key_set_ = next;
    detail::key_poll.countdown = next;
}

int Platform::kbhit_slow()
{
    // The countdown ran out: key_set_ calls were made, this one the last.
    if (skipping_) {
        // Only the last was a real poll; --key-after's count leaves the
        // skipped ones out, and pacing starts afresh after them.
        skipping_ = false;
        polls_before_ += key_set_ - 1;
        key_set_ = 1;
        restart_pacing();
    }
    key_calls_ += key_set_;
    if (display_) {
        // The first picture goes up at once, before the first pacing sleep:
        // a new window shows what the first slice drew without waiting for
        // the slice's time to pass.
        if (last_present_ns_ == 0)
            service_display(true);
        if (rate() > 0) {
            paced_calls_ += key_set_;
            pace();
        }
        service_display(false);
    }
    if (poll_report_)
        poll_report_(key_calls_);
    int waiting = (!keys_.empty() || closed_) ? 1 : 0;
    if (config_.key_after && key_calls_ > *config_.key_after)
        waiting = 1;
    detail::key_poll.waiting = waiting;
    arm_key_poll();
    return waiting;
}

std::int32_t Platform::time_slow()
{
    if (config_.clock) {
        // This call is the last of second clock_next_; the next ones answer the second after it.
        const auto answer = static_cast<std::int32_t>(clock_next_);
        ++clock_next_;
        detail::clock_poll.now = static_cast<std::int32_t>(clock_next_);
        detail::clock_poll.countdown = config_.clock->rate;
        return answer;
    }
    const auto now = static_cast<std::int32_t>(static_cast<std::int64_t>(::time(nullptr)) + clock_offset_);
    detail::clock_poll.now = now;
    detail::clock_poll.countdown = real_clock_calls;
    return now;
}

void Platform::pace()
{
    // The paced_calls_ calls made so far are due by pace_start_ns_ + paced_calls_ / rate.
    const std::int64_t now = monotonic_ns();
    const auto due = pace_start_ns_ + static_cast<std::int64_t>(static_cast<double>(paced_calls_) * 1e9 / rate());
    if (now < due) {
        display_->sleep(due - now);
    } else if (now - due > max_lag_ns) {
        pace_start_ns_ = now;
        paced_calls_ = 0;
    }
}

void Platform::service_display(bool force_present)
{
    display_->pump(keys_, closed_);
    if (stop_requested())
        closed_ = true;
    // Presents keep to a grid of present_interval_ns_, last_present_ns_ the
    // slot of the last one.  Slices end on the pacing schedule, not on the
    // grid, so a slice a little early for the next slot still takes it;
    // after an idle gap the grid starts again from now.
    const std::int64_t now = monotonic_ns();
    const std::int64_t early = present_interval_ns_ / 8;
    if (!force_present && now - last_present_ns_ < present_interval_ns_ - early)
        return;
    display_->present(screen_);
    last_present_ns_ += present_interval_ns_;
    if (now - last_present_ns_ >= present_interval_ns_)
        last_present_ns_ = now;
}

int Platform::next_scripted_key()
{
    if (script_pos_ < config_.keys.size())
        return static_cast<unsigned char>(config_.keys[script_pos_++]);
    return -1;
}

int Platform::getch()
{
    // Reading takes the key that --key-after made waiting: the next one waits
    // key_after polls from here, as the first did from the start.
    if (config_.key_after && kbhit_calls() > *config_.key_after) {
        polls_before_ += kbhit_calls();
        key_calls_ = 0;
        key_set_ = 0;
        arm_key_poll();
    }
    int c = -1;
    for (;;) {
        if (!keys_.empty()) {
            c = keys_.front();
            keys_.pop_front();
            break;
        }
        if (c = next_scripted_key(); c >= 0)
            break;
        // Nothing more can come: an exhausted script, or a closed window, answers Enter.
        if (!display_ || closed_) {
            c = 13;
            break;
        }
        // What was drawn since the last key (the echo of a typed character)
        // shows before the wait.
        service_display(true);
        if (keys_.empty() && !closed_)
            display_->wait(key_wait_ms);
    }
    // kbhit repeats its last answer until its countdown runs out; that answer
    // must not still report the key just read.
    detail::key_poll.waiting = (!keys_.empty() || closed_) ? 1 : 0;
    return c;
}

void Platform::show_until(std::int64_t end_ns)
{
    service_display(true);
    for (std::int64_t now = monotonic_ns(); keys_.empty() && !closed_ && now < end_ns; now = monotonic_ns()) {
        display_->wait(static_cast<int>(std::min<std::int64_t>(key_wait_ms, (end_ns - now) / 1'000'000 + 1)));
        service_display(false);
    }
}

void Platform::show_for(int ms)
{
    if (!display_)
        return;
    show_until(monotonic_ns() + static_cast<std::int64_t>(ms) * 1'000'000);
    if (!keys_.empty() && !closed_ && getch() == 0)
        getch(); // the second code of an extended key
    restart_pacing(); // after the pause
}

void Platform::set_pace_factor(std::int32_t factor)
{
    if (factor == pace_factor_)
        return;
    pace_factor_ = factor;
    set_present_interval();
    rearm_key_poll();
    restart_pacing();
}

void Platform::set_present_interval()
{
    double fps = presents_per_second_;
    if (pace_factor_ > 1)
        fps = std::max(fps / std::sqrt(static_cast<double>(pace_factor_)), std::min(fps, min_dense_presents_per_second));
    present_interval_ns_ = static_cast<std::int64_t>(1e9 / fps);
}

void Platform::report_polls(std::function<void(std::int64_t calls)> report, std::int64_t every)
{
    poll_report_ = std::move(report);
    poll_report_every_ = std::max<std::int64_t>(every, 1);
    rearm_key_poll();
}

void Platform::restart_pacing()
{
    // The calls from now on are due at the rate from now on.
    pace_start_ns_ = monotonic_ns();
    paced_calls_ = 0;
}

void Platform::rearm_key_poll()
{
    // The calls made of the countdown under way count as if it had run out.
    key_calls_ = kbhit_calls();
    arm_key_poll();
}

void Platform::set_title(const std::string& title)
{
    if (display_)
        display_->set_title(title);
}

void Platform::freeze_clock(std::int32_t second)
{
    if (!frozen_) {
        frozen_ = true;
        thawed_ = config_.clock;
        thawed_next_ = clock_next_;
    }
    config_.clock = VirtualClock{second, never};
    clock_next_ = second;
    detail::clock_poll.now = second;
    detail::clock_poll.countdown = never;
}

void Platform::thaw_clock()
{
    if (!frozen_)
        return;
    frozen_ = false;
    config_.clock = thawed_;
    if (config_.clock) {
        clock_next_ = thawed_next_;
        detail::clock_poll.now = static_cast<std::int32_t>(clock_next_);
        detail::clock_poll.countdown = config_.clock->rate;
    } else {
        detail::clock_poll.countdown = 0;
    }
}

bool Platform::wait_for_key(int& ms)
{
    if (!display_ || closed_)
        return false;
    const std::int64_t end = monotonic_ns() + static_cast<std::int64_t>(ms) * 1'000'000;
    show_until(end);
    restart_pacing(); // after the pause
    if (keys_.empty() || closed_)
        return false;
    ms = static_cast<int>(std::max<std::int64_t>(0, (end - monotonic_ns()) / 1'000'000));
    return true;
}

bool Platform::key_can_come() const
{
    return !keys_.empty() || script_pos_ < config_.keys.size() || (display_ && !closed_);
}

void Platform::toggle_fullscreen()
{
    if (display_)
        display_->toggle_fullscreen();
}

void Platform::hold()
{
    if (!display_)
        return;
    // A key that ended the rotation stays unread; it has done its work, and
    // the hold waits for the next.
    keys_.clear();
    show_until(INT64_MAX);
}

} // namespace fracshow
