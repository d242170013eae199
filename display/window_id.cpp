/*
 * Reads a window id in decimal or 0x hex, giving nothing unless the whole text is a number from 1
 * to 0xFFFFFFFF.
 */
#include "display/displays.h"

namespace fracshow {

std::optional<std::uint64_t> parse_window_id(const std::string& text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t first = hex ? 2 : 0;
    // The length limit keeps v far from overflowing; ten decimal digits can still exceed 32 bits
    // (4294967296), hence the range check at the end.
    if (text.size() == first || text.size() - first > (hex ? 8u : 10u))
        return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (v == 0 || v > 0xFFFFFFFFu)
        return std::nullopt;
    return v;
}

} // namespace fracshow
