/*
 * Stores the budget factor that shows read on entry.
 */
#include "shows/density.h"

namespace fracshow {

namespace detail {
std::int32_t show_density = 1;
}

// A show already running keeps its budget.
void set_show_density(std::int32_t density) { detail::show_density = density; }

} // namespace fracshow
