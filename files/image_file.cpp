/*
 * Encodes the screen as a PNG in memory first, so that when no bytes come back nothing is written.
 */
#include "files/image_file.h"

#include <cstdint>

#include "files/file_service.h"
#include "files/png_encode.h"

namespace fracshow {

bool write_png(const Screen& screen, const std::string& path, std::string& why, const PngText& text)
{
    const std::vector<std::uint8_t> bytes = encode_png(screen, text, why);
    return !bytes.empty() && write_whole_file(path, bytes.data(), bytes.size(), why);
}

} // namespace fracshow
