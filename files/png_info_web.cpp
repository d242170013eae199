// The web build writes its PNG files without text chunks, so none of them
// could name what it holds: every file is taken as unknown.
#include "files/png_info.h"

namespace fracshow {

std::optional<PngInfo> read_png_info(const std::string& /*path*/) { return std::nullopt; }

} // namespace fracshow
