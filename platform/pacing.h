// Pacing and presenting in a window, on the monotonic clock's nanoseconds:
// the pacer keeps the shows' polls (one an iteration) to a rate, in slices
// of work with a pause after each, and the grid of presents keeps the
// presents below the display's refresh rate, one slice per present.  Both
// are told the time; the platform reads the clock and sleeps.
#pragma once

#include <cstdint>

namespace fracshow {

class Pacer {
public:
    // rate: polls a second at a pace factor of 1; 0 unpaced.
    explicit Pacer(double rate) : base_rate_(rate) {}

    // A show at density K is paced at K times the rate (see Platform::set_pace_factor).
    std::int32_t factor() const { return factor_; }
    void set_factor(std::int32_t factor) { factor_ = factor; }
    // The pace, in polls a second; 0 unpaced.
    double rate() const { return base_rate_ * factor_; }
    bool paced() const { return rate() > 0; }
    // The polls of one slice of work: those of one present interval,
    // however many, up to max_slice; unpaced, a few hundred slices a second.
    std::int64_t slice(std::int64_t present_interval_ns, std::int64_t max_slice) const;

    // The polls from now on are due at the rate from now on: after a pause,
    // a change of pace or skipped polls.
    void restart(std::int64_t now_ns);
    // calls more polls were made by now_ns: how long to sleep for them to
    // be on schedule, 0 when they are not early.  Far behind (a stall), the
    // schedule starts afresh from now instead of racing to catch up.
    std::int64_t pause_after(std::int64_t calls, std::int64_t now_ns);

private:
    double base_rate_;
    std::int32_t factor_ = 1;
    std::int64_t start_ns_ = 0; // the polls since then are due at the rate
    std::int64_t calls_ = 0;    // the polls made since start_ns_
};

class PresentGrid {
public:
    // A display opens that shows at most refresh frames a second: the
    // presents keep below that and 25 a second, and the first comes at once.
    void open(double refresh);
    // A show at density K is presented sqrt(K) times less often (see Platform::set_pace_factor).
    void set_pace_factor(std::int32_t factor);
    // The time between presents.
    std::int64_t interval_ns() const { return interval_ns_; }
    // Nothing was presented since open.
    bool none_yet() const { return last_ns_ == 0; }
    // Whether to present at now_ns: a present's slot on the grid has come,
    // or force.  True takes the slot.
    bool take_slot(std::int64_t now_ns, bool force);

private:
    double per_second_ = 25; // the display's presents a second, at a pace factor of 1
    std::int32_t factor_ = 1;
    std::int64_t interval_ns_ = 0;
    std::int64_t last_ns_ = 0; // the slot of the last present
};

} // namespace fracshow
