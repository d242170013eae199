// The three shows.  Each draws one random fractal and returns a stop code:
// 27 a key is waiting, 1 the time slice is over, 0 the iteration budget is
// spent.  The argument, the previous show's stop code, is ignored.
#pragma once

namespace fracshow {

char ofrac(char previous);
char leafauto(char previous);
char zap_auto(char previous);

} // namespace fracshow
