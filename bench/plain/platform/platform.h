// Baseline end-of-run hook: counts runs and iterations as the platform does.
// Stands in for platform/platform.h; see platform/clock.h beside it.
#pragma once

#include <cstdint>

namespace fracshow {

void show_run_ended(std::int32_t q, char bd);

} // namespace fracshow
