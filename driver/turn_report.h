// The line that -v prints for every turn, shared by the shells.
#pragma once

#include <cstdio>

#include "driver/rotation.h"
#include "shows/report.h"

namespace fracshow {

inline void report_turn(std::FILE* out, long turn, int which, char bd, const ShowStats& s)
{
    std::fprintf(out, "turn %ld which %d %s -> %d runs %lld iterations %lld\n", turn, which, show_name(which),
                 static_cast<int>(bd), static_cast<long long>(s.runs), static_cast<long long>(s.iterations));
}

} // namespace fracshow
