// The lines that -v prints for every turn, shared by the shells: the turn's
// figures, then the name of its picture on a line of its own.  False when
// they could not be written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/pictures.h"
#include "core/rotation.h"

#include "shows/report.h"

namespace fracshow {

inline bool report_turn(std::FILE* out, std::int64_t turn, int which, char bd, const ShowStats& s)
{
    return std::fprintf(out, "turn %lld which %d %s -> %d runs %lld iterations %lld\n%s\n", static_cast<long long>(turn), which, show_name(which),
                 static_cast<int>(bd), static_cast<long long>(s.runs), static_cast<long long>(s.iterations),
                 picture_name(show_name(which), s.seed).c_str()) >= 0;
}

} // namespace fracshow
