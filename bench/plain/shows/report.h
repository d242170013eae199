// Baseline end-of-run hook: counts runs and iterations as the shows' report does.
// Stands in for shows/report.h; see platform/clock.h beside it.
#pragma once

#include <cstdint>

namespace fracshow {

void show_entered();
void show_run_ended(std::int32_t q, char bd);

} // namespace fracshow
