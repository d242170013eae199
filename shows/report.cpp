/*
 * Keeps one process-wide report pointer that may be null; nested installs must be undone in
 * reverse order, each restoring the returned pointer.
 */
#include "shows/report.h"

#include "platform/random.h"

namespace fracshow {

namespace detail {
ShowReport* show_report = nullptr;
}

ShowReport* install_show_report(ShowReport* report)
{
    ShowReport* previous = detail::show_report;
    detail::show_report = report;
    return previous;
}

void show_entered()
{
    if (detail::show_report != nullptr)
        detail::show_report->entered(last_seed());
}

} // namespace fracshow
