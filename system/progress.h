// Progress of a long batch on standard error: a bar redrawn in place when it
// is a terminal, otherwise a line every few seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fracshow {

class Progress {
public:
    // total items to do in this run; what names them in the messages, and
    // unit in the rate ("9.2 pictures/s"; what when empty).  Nothing is
    // written in the first quiet_seconds, and then finish writes only when
    // something was: a short task stays silent.
    Progress(std::size_t total, std::string what, double quiet_seconds = 0, std::string unit = {});
    // Standard error is a terminal, where the bar is drawn.
    bool terminal() const { return terminal_; }
    // done of the total are finished: pictures done, per second, time left.
    void update(std::size_t done);
    // Draws the last state of the bar and ends its line.
    void finish(std::size_t done);

private:
    std::string line(std::size_t done, double seconds) const;

    std::size_t total_;
    std::string what_, unit_;
    bool terminal_;
    std::int64_t start_ns_, last_ns_;
    std::int64_t quiet_ns_;
    bool shown_ = false;
};

} // namespace fracshow
