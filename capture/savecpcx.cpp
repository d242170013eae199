#include "capture/savecpcx.h"

namespace fracshow {

void savecpcx() {}

} // namespace fracshow
