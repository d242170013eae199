// What the shows tell about themselves: the seed a show took when it was
// entered, and the end of each of its runs.  Whoever wants to know (the
// shell's -v, the tests, the benchmark) installs a report; by default nobody
// listens.
#pragma once

#include <cstdint>

namespace fracshow {

class ShowReport {
public:
    virtual ~ShowReport() = default;
    // The show has seeded the generator with seed.
    virtual void entered(std::uint16_t seed) = 0;
    // A run ended with its final q and stop code (32 when it diverged).
    virtual void run_ended(std::int32_t q, char bd) = 0;
};

namespace detail {
extern ShowReport* show_report;
}

// Installs report (or none) and returns the one installed before.
ShowReport* install_show_report(ShowReport* report);

// Called by a show right after it has seeded the generator.
void show_entered();

inline void show_run_ended(std::int32_t q, char bd)
{
    if (detail::show_report != nullptr)
        detail::show_report->run_ended(q, bd);
}

// What the shows report of one call: its runs and the iterations they began.
struct ShowStats {
    std::int64_t runs = 0;
    std::int64_t iterations = 0;
    std::uint16_t seed = 0; // the seed of the last show entered
};

// A report that adds up the runs and iterations of the shows called while it
// is installed; it installs itself for its lifetime.
class ShowTally final : public ShowReport {
public:
    ShowTally() : previous_(install_show_report(this)) {}
    ~ShowTally() override { install_show_report(previous_); }
    ShowTally(const ShowTally&) = delete;
    ShowTally& operator=(const ShowTally&) = delete;

    void entered(std::uint16_t seed) override { stats_.seed = seed; }
    void run_ended(std::int32_t q, char bd) override
    {
        ++stats_.runs;
        // A run ended by a test counts the iteration in which it fired; a spent budget ends with q = numits.
        stats_.iterations += bd == 0 ? q - 1 : q;
    }
    // The figures since the last take; the seed stays.
    ShowStats take()
    {
        const ShowStats s = stats_;
        stats_.runs = stats_.iterations = 0;
        return s;
    }

private:
    ShowReport* previous_;
    ShowStats stats_;
};

} // namespace fracshow
