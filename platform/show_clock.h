// The calendar clock behind time(): virtual or real, and frozen or thawed.
// It answers the countdown of clock.h when it runs out, and sets the next.
#pragma once

#include <cstdint>
#include <optional>

namespace fracshow {

// The n-th call of time (n = 0, 1, ...) answers start + floor(n / rate).
struct VirtualClock {
    std::int64_t start = 0;
    std::int64_t rate = 1;
    bool operator==(const VirtualClock&) const = default;
};

class ShowClock {
public:
    // The real clock when clock is absent.
    explicit ShowClock(std::optional<VirtualClock> clock) : clock_(clock) {}

    // The countdown starts: a virtual clock from its start second.
    void install();
    // The countdown ran out: this call's answer.
    std::int32_t time_slow();
    // The real clock runs seconds ahead of the OS's from the next reading on;
    // a virtual or frozen clock stays as it is.
    void run_ahead(std::int64_t seconds);
    // The real clock runs seconds further ahead; false under a virtual or
    // frozen clock, which stays as it is.
    bool skip_real(std::int64_t seconds);
    // See Platform::freeze_clock and Platform::thaw_clock.
    void freeze(std::int32_t second);
    void thaw();

private:
    // The countdown of the virtual clock's second next_, or of the real clock.
    void arm();

    std::optional<VirtualClock> clock_;  // the real clock when absent
    bool frozen_ = false;                // freeze holds the clock
    std::optional<VirtualClock> thawed_; // the clock before the first freeze
    std::int64_t thawed_next_ = 0;
    std::int64_t next_ = 0;   // virtual clock: the second the next countdown answers
    std::int64_t offset_ = 0; // real clock: seconds added to the OS's (window_clock_offset)
};

} // namespace fracshow
