// Progress of a long batch on standard error: a bar redrawn in place when it
// is a terminal, otherwise a line every few seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fracshow {

class Progress {
public:
    // total items to do in this run; what names them in the messages.
    Progress(std::size_t total, std::string what);
    // done of the total are finished: pictures done, per second, time left.
    void update(std::size_t done);
    // Draws the last state of the bar and ends its line.
    void finish(std::size_t done);

private:
    std::string line(std::size_t done, double seconds) const;

    std::size_t total_;
    std::string what_;
    bool terminal_;
    std::int64_t start_ns_, last_ns_;
};

} // namespace fracshow
