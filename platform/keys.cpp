#include "platform/keys.h"

#include <algorithm>

namespace fracshow {

void PollCountdown::arm(std::int64_t slice)
{
    std::int64_t next = slice;
    if (key_after_ && calls_ <= *key_after_)
        next = std::min(next, *key_after_ + 1 - calls_);
    if (report_)
        next = std::min(next, report_every_);
    set_ = next;
    detail::key_poll.countdown = next;
}

void PollCountdown::skip(std::int64_t n)
{
    // A countdown of n + 1 calls, whose last is a real poll again
    // (kbhit_slow): what the countdown under way answered stays counted.
    calls_ = calls();
    skipping_ = true;
    set_ = n + 1;
    detail::key_poll.countdown = n + 1;
    detail::key_poll.waiting = 0;
}

PollCountdown::Run PollCountdown::run_out()
{
    // set_ calls were made, this one the last.
    const bool skipped = skipping_;
    if (skipping_) {
        // Only the last was a real poll; --key-after's count leaves the
        // skipped ones out.
        skipping_ = false;
        polls_before_ += set_ - 1;
        set_ = 1;
    }
    calls_ += set_;
    return Run{set_, skipped};
}

bool PollCountdown::read_key_after()
{
    if (!key_after_ || calls() <= *key_after_)
        return false;
    polls_before_ += calls();
    calls_ = 0;
    set_ = 0;
    return true;
}

void PollCountdown::report_polls(std::function<void(std::int64_t calls)> report, std::int64_t every)
{
    report_ = std::move(report);
    report_every_ = std::max<std::int64_t>(every, 1);
}

int KeyQueue::next()
{
    if (!waiting_.empty()) {
        const int c = waiting_.front();
        waiting_.pop_front();
        return c;
    }
    if (pos_ < script_.size())
        return static_cast<unsigned char>(script_[pos_++]);
    return -1;
}

} // namespace fracshow
