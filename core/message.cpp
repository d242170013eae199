/*
 * Turns arbitrary bytes into text fit for a single terminal line or for markup. printable walks
 * the text once: at a high byte it asks sequence_at for the length of the UTF-8 sequence there,
 * then copies the sequence whole or escapes it through hex. complain sends that result to standard
 * error. markup_escaped stands apart: it replaces four characters and leaves control characters
 * and malformed UTF-8 as they are.
 */
#include "core/message.h"

#include <cstdio>

namespace fracshow {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[i] (at least 2 bytes), or 0
// when the bytes there are none: a stray continuation, an overlong form, a
// surrogate, a code point past U+10FFFF or a cut sequence.
std::size_t sequence_at(std::string_view text, std::size_t i)
{
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative and
    // fail the range tests below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        // E0 80 to E0 9F would spell a code that fits in two bytes, and ED A0 to ED BF a
        // surrogate, so these two leads narrow the second byte's range.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so byte(1) is read only when the whole sequence lies within text.
    // E2 82 at the very end gives 3 > 2 and returns 0.
    if (i + n > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (!continuation(byte(k)))
            return 0;
    return n;
}

void hex(std::string& out, unsigned char c)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

} // namespace

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = sequence_at(text, i);
            // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
            const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            if (n == 0 || c1) {
                // A C1 control escapes both its bytes, so C2 85 becomes \xc2\x85. A malformed byte
                // is escaped alone, and the scan resumes at the next byte, so a valid letter right
                // after it survives.
                for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k)
                    hex(out, static_cast<unsigned char>(text[i + k]));
                i += c1 ? 2 : 1;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F)
                hex(out, c);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

void complain(std::string_view message)
{
    std::fprintf(stderr, "fracshow: %s\n", printable(message).c_str());
}

std::string markup_escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace fracshow
