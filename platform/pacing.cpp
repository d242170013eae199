#include "platform/pacing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/monotonic.h"

namespace fracshow {

namespace {
// A window without pacing looks at its events every this many kbhit calls:
// a few hundred times a second at the shows' unpaced speed of millions of
// iterations per second.
constexpr std::int64_t unpaced_slice = 8192;
// Behind the schedule by more than this, pacing starts afresh instead of racing to catch up.
constexpr std::int64_t max_lag_ns = 250'000'000;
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
} // namespace

std::int64_t steady_now_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t Pacer::slice(std::int64_t present_interval_ns, std::int64_t max_slice) const
{
    if (!paced())
        return unpaced_slice;
    const double slice = rate() * static_cast<double>(present_interval_ns) / 1e9;
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(slice), 1, max_slice);
}

void Pacer::restart(std::int64_t now_ns)
{
    start_ns_ = now_ns;
    calls_ = 0;
}

std::int64_t Pacer::pause_after(std::int64_t calls, std::int64_t now_ns)
{
    // The calls_ polls made so far are due by start_ns_ + calls_ / rate.
    calls_ += calls;
    const auto due = start_ns_ + static_cast<std::int64_t>(static_cast<double>(calls_) * 1e9 / rate());
    if (now_ns < due)
        return due - now_ns;
    if (now_ns - due > max_lag_ns)
        restart(now_ns);
    return 0;
}

void PresentGrid::open(double refresh)
{
    per_second_ = std::clamp(refresh, 1.0, max_presents_per_second);
    set_pace_factor(factor_);
    last_ns_ = 0;
}

void PresentGrid::set_pace_factor(std::int32_t factor)
{
    factor_ = factor;
    double fps = per_second_;
    if (factor_ > 1)
        fps = std::max(fps / std::sqrt(static_cast<double>(factor_)), std::min(fps, min_dense_presents_per_second));
    interval_ns_ = static_cast<std::int64_t>(1e9 / fps);
}

bool PresentGrid::take_slot(std::int64_t now_ns, bool force)
{
    // Presents keep to a grid of interval_ns_, last_ns_ the slot of the
    // last one.  Slices end on the pacing schedule, not on the grid, so a
    // slice a little early for the next slot still takes it; after an idle
    // gap the grid starts again from now.
    // A forced present ahead of its slot (a key's echo, a wait's first
    // present) is the last from now: the grid goes on an interval after it,
    // not a slot further ahead for each, which a burst of keys would push
    // seconds into the future, the presents after it held back till then.
    const std::int64_t early = interval_ns_ / 8;
    if (now_ns - last_ns_ < interval_ns_ - early) {
        if (!force)
            return false;
        last_ns_ = std::max(last_ns_, now_ns);
        return true;
    }
    last_ns_ += interval_ns_;
    if (now_ns - last_ns_ >= interval_ns_)
        last_ns_ = now_ns;
    return true;
}

} // namespace fracshow
