#include "platform/show_clock.h"

#include <ctime>

#include "platform/clock.h"

namespace fracshow {

namespace {
// Under the real clock the OS is asked every this many calls of time.
constexpr std::int64_t real_clock_calls = 256;
// A frozen clock's countdown: it never runs out.
constexpr std::int64_t never = INT64_MAX / 4;
} // namespace

void ShowClock::install()
{
    if (clock_)
        next_ = clock_->start;
    arm();
}

void ShowClock::arm()
{
    if (clock_) {
        detail::clock_poll.now = static_cast<std::int32_t>(next_);
        detail::clock_poll.countdown = clock_->rate;
    } else {
        detail::clock_poll.countdown = 0;
    }
}

std::int32_t ShowClock::time_slow()
{
    if (clock_) {
        // This call is the last of second next_; the next ones answer the second after it.
        const auto answer = static_cast<std::int32_t>(next_);
        ++next_;
        arm();
        return answer;
    }
    const auto now = static_cast<std::int32_t>(static_cast<std::int64_t>(::time(nullptr)) + offset_);
    detail::clock_poll.now = now;
    detail::clock_poll.countdown = real_clock_calls;
    return now;
}

void ShowClock::run_ahead(std::int64_t seconds)
{
    if (clock_)
        return;
    offset_ = seconds;
    detail::clock_poll.countdown = 0;
}

bool ShowClock::skip_real(std::int64_t seconds)
{
    if (clock_)
        return false;
    offset_ += seconds;
    detail::clock_poll.countdown = 0;
    return true;
}

void ShowClock::freeze(std::int32_t second)
{
    if (!frozen_) {
        frozen_ = true;
        thawed_ = clock_;
        thawed_next_ = next_;
    }
    clock_ = VirtualClock{second, never};
    next_ = second;
    arm();
}

void ShowClock::thaw()
{
    if (!frozen_)
        return;
    frozen_ = false;
    clock_ = thawed_;
    if (clock_)
        next_ = thawed_next_;
    arm();
}

} // namespace fracshow
