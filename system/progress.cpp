#include "system/progress.h"

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "system/terminal.h"

namespace fracshow {

namespace {

// A terminal's bar is redrawn at most this often; a log gets a line this often.
constexpr std::int64_t bar_interval_ns = 200'000'000;
constexpr std::int64_t line_interval_ns = 5'000'000'000;
constexpr int bar_width = 30;

std::int64_t now_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string clock_time(double seconds)
{
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Whether standard error is a terminal.  Under Node every descriptor of
// Emscripten's file system says it is one: Node itself knows.
bool error_is_terminal()
{
#ifdef __EMSCRIPTEN__
    return EM_ASM_INT({ return typeof process !== 'undefined' && process.stderr && process.stderr.isTTY ? 1 : 0; }) == 1;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

} // namespace

Progress::Progress(std::size_t total, std::string what, double quiet_seconds, std::string unit)
    : total_(total), what_(std::move(what)), unit_(unit.empty() ? what_ : std::move(unit)), terminal_(error_is_terminal()),
      start_ns_(now_ns()),
      last_ns_(start_ns_), quiet_ns_(static_cast<std::int64_t>(quiet_seconds * 1e9))
{
}

std::string Progress::line(std::size_t done, double seconds) const
{
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string left = rate > 0 ? clock_time(static_cast<double>(total_ - done) / rate) : "?";
    char text[256];
    if (terminal_) {
        // One line short of the terminal's width, padded to it, so that the
        // carriage return goes back to its start (a line that wrapped would
        // leave a copy of itself on every redraw) and a shorter line covers
        // a longer one; the bar narrows to make room, and goes below 10.
        std::snprintf(text, sizeof text, "%zu/%zu %s  %.1f %s/s  %s left", done, total_, what_.c_str(), rate,
                      unit_.c_str(), left.c_str());
        const std::size_t room = static_cast<std::size_t>(std::max(error_columns() - 1, 1));
        std::string out = text;
        const std::size_t width = std::min<std::size_t>(bar_width, room > out.size() + 3 ? room - out.size() - 3 : 0);
        if (width >= 10) {
            const std::size_t filled = total_ > 0 ? width * done / total_ : width;
            out = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + out;
        }
        out.resize(room, ' ');
        return "\r" + out;
    } else {
        std::snprintf(text, sizeof text, "fracshow: %zu of %zu %s, %.1f %s a second, %s left\n", done, total_,
                      what_.c_str(), rate, unit_.c_str(), left.c_str());
    }
    return text;
}

void Progress::update(std::size_t done)
{
    const std::int64_t now = now_ns();
    if (now - last_ns_ < (terminal_ ? bar_interval_ns : line_interval_ns) || now - start_ns_ < quiet_ns_)
        return;
    last_ns_ = now;
    shown_ = true;
    std::fputs(line(done, static_cast<double>(now - start_ns_) / 1e9).c_str(), stderr);
}

void Progress::finish(std::size_t done)
{
    if (!terminal_ || (quiet_ns_ > 0 && !shown_))
        return;
    std::fputs(line(done, static_cast<double>(now_ns() - start_ns_) / 1e9).c_str(), stderr);
    std::fputc('\n', stderr);
}

} // namespace fracshow
