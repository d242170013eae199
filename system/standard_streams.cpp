#include "system/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace fracshow {

bool open_standard_streams()
{
    // A closed pipe or socket then fails the write (EPIPE), which the
    // writer reports, instead of ending the program before its files are
    // written.
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself, the ones below being open.
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0)
            return false;
        if (null != fd) {
            const bool moved = ::dup2(null, fd) == fd;
            ::close(null);
            if (!moved)
                return false;
        }
    }
    return true;
}

} // namespace fracshow
