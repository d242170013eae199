/*
 * Asks the terminal driver for a descriptor's width, with 0 meaning unknown, and turns that into a
 * usable column count.
 */
#include "system/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace fracshow {

namespace {

int terminal_columns(int fd)
{
    winsize size{};
    if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

} // namespace

int error_columns()
{
    const int columns = terminal_columns(STDERR_FILENO);
    return columns > 0 ? columns : 80;
}

int output_columns()
{
    if (const int columns = terminal_columns(STDOUT_FILENO); columns > 0)
        return columns;
    // The first-digit test refuses the sign or leading space strtol would accept, so "+90" gives
    // 80.
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && *columns >= '0' && *columns <= '9') {
        char* end = nullptr;
        const long n = std::strtol(columns, &end, 10);
        // "120" passes; "120x", "0" and an overflowing number fall through to 80.
        if (*end == '\0' && n >= 1 && n <= 1000)
            return static_cast<int>(n);
    }
    return 80;
}

} // namespace fracshow
