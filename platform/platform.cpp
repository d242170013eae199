#include "platform/platform.h"

#include <algorithm>
#include <chrono>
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

// Headless, kbhit's countdown runs out only for --key-after and the poll report.
constexpr std::int64_t never = INT64_MAX / 4;
// Waiting for a key, the process sleeps in the display until an event comes,
// or this long at most.
constexpr int key_wait_ms = 500;

} // namespace

std::int64_t window_clock_offset(ScreenPoint at)
{
    const auto place = (static_cast<std::uint32_t>(at.x) + 40499u * static_cast<std::uint32_t>(at.y)) & 0xFFFFu;
    return 5 * static_cast<std::int64_t>(place);
}

void Display::sleep(std::int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

Platform::Platform(PlatformConfig config, DisplayFactory make, MonotonicClock* monotonic)
    : config_(std::move(config)), make_display_(make), monotonic_(monotonic), screen_(config_.width, config_.height),
      clock_(config_.clock), polls_(config_.key_after), keys_(config_.keys), pacer_(config_.rate)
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
    polls_.start();
    arm_key_poll();
    clock_.install();
}

std::int64_t Platform::now_ns() const { return monotonic_ != nullptr ? monotonic_->now_ns() : steady_now_ns(); }

void Platform::sleep(std::int64_t ns)
{
    if (monotonic_ != nullptr)
        monotonic_->sleep(ns);
    else
        display_->sleep(ns);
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
    // A layer-shell surface is the same, one process an output (its
    // output's place sets the clock ahead), but that input may end it.
    if (config_.display.kind == DisplayKind::foreign || config_.display.kind == DisplayKind::layer) {
        catch_stop_signals();
        bound_shutdown(1500);
        if (const std::optional<ScreenPoint> at = display_->position())
            clock_.run_ahead(window_clock_offset(*at));
    }
    presents_.open(display_->refresh_rate());
    pacer_.restart(now_ns());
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

void Platform::skip_polls(std::int64_t n)
{
    if (n > 0)
        polls_.skip(n);
}

std::int64_t Platform::slice() const
{
    return display_ ? pacer_.slice(presents_.interval_ns(), display_->max_slice()) : never;
}

void Platform::arm_key_poll() { polls_.arm(slice()); }

void Platform::rearm_key_poll() { polls_.rearm(slice()); }

int Platform::kbhit_slow()
{
    const PollCountdown::Run run = polls_.run_out();
    if (run.skipped)
        pacer_.restart(now_ns());
    if (display_) {
        // The first picture goes up at once, before the first pacing sleep:
        // a new window shows what the first slice drew without waiting for
        // the slice's time to pass.
        if (presents_.none_yet())
            service_display(true);
        if (pacer_.paced())
            if (const std::int64_t pause = pacer_.pause_after(run.calls, now_ns()); pause > 0)
                sleep(pause);
        service_display(false);
    }
    polls_.report();
    const int waiting = !keys_.none_waiting() || closed_ || polls_.key_after_reached() ? 1 : 0;
    PollCountdown::answer(waiting);
    arm_key_poll();
    return waiting;
}

std::int32_t Platform::time_slow() { return clock_.time_slow(); }

void Platform::service_display(bool force_present)
{
    display_->pump(keys_.waiting(), closed_);
    if (stop_requested())
        closed_ = true;
    if (presents_.take_slot(now_ns(), force_present))
        display_->present(screen_);
}

int Platform::getch()
{
    // Reading takes the key that --key-after made waiting: the next one waits
    // key_after polls from here, as the first did from the start.
    if (polls_.read_key_after())
        arm_key_poll();
    int c = -1;
    for (;;) {
        if (c = keys_.next(); c >= 0)
            break;
        // Nothing more can come: an exhausted script, or a closed window, answers Enter.
        if (!display_ || closed_) {
            c = 13;
            break;
        }
        // What was drawn since the last key (the echo of a typed character)
        // shows before the wait.
        service_display(true);
        if (keys_.none_waiting() && !closed_)
            display_->wait(key_wait_ms);
    }
    // kbhit repeats its last answer until its countdown runs out; that answer
    // must not still report the key just read.
    PollCountdown::answer(!keys_.none_waiting() || closed_ ? 1 : 0);
    return c;
}

void Platform::show_until(std::int64_t end_ns)
{
    service_display(true);
    for (std::int64_t now = now_ns(); keys_.none_waiting() && !closed_ && now < end_ns; now = now_ns()) {
        display_->wait(static_cast<int>(std::min<std::int64_t>(key_wait_ms, (end_ns - now) / 1'000'000 + 1)));
        service_display(false);
    }
}

void Platform::show_for(int ms)
{
    if (!display_)
        return;
    show_until(now_ns() + static_cast<std::int64_t>(ms) * 1'000'000);
    if (!keys_.none_waiting() && !closed_ && getch() == 0)
        getch(); // the second code of an extended key
    pacer_.restart(now_ns()); // after the pause
}

void Platform::set_pace_factor(std::int32_t factor)
{
    if (factor == pacer_.factor())
        return;
    pacer_.set_factor(factor);
    presents_.set_pace_factor(factor);
    rearm_key_poll();
    pacer_.restart(now_ns());
}

void Platform::report_polls(std::function<void(std::int64_t calls)> report, std::int64_t every)
{
    polls_.report_polls(std::move(report), every);
    rearm_key_poll();
}

void Platform::set_title(const std::string& title)
{
    if (display_)
        display_->set_title(title);
}

void Platform::freeze_clock(std::int32_t second) { clock_.freeze(second); }

bool Platform::skip_real_seconds(std::int64_t seconds) { return clock_.skip_real(seconds); }

void Platform::thaw_clock() { clock_.thaw(); }

bool Platform::wait_for_key(int& ms)
{
    if (!display_ || closed_)
        return false;
    const std::int64_t end = now_ns() + static_cast<std::int64_t>(ms) * 1'000'000;
    show_until(end);
    pacer_.restart(now_ns()); // after the pause
    if (keys_.none_waiting() || closed_)
        return false;
    ms = static_cast<int>(std::max<std::int64_t>(0, (end - now_ns()) / 1'000'000));
    return true;
}

bool Platform::key_can_come() const { return keys_.any_left() || (display_ && !closed_); }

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
    keys_.waiting().clear();
    show_until(INT64_MAX);
}

} // namespace fracshow
