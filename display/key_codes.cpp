#include "display/key_codes.h"

#include <array>

namespace fracshow {

namespace {

// The second code of each extended key, from up to f12 in KeyName's order.
constexpr std::array<int, 22> extended = {72, 80, 75, 77, 71, 79, 73, 81, 82, 83,
                                          59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
// The keypad without NumLock, kp_0 to kp_period: the cursor block (kp_5 has no code).
constexpr std::array<int, 11> keypad = {82, 79, 80, 81, 75, 0, 77, 71, 72, 73, 83};

int index_from(KeyName key, KeyName first) { return static_cast<int>(key) - static_cast<int>(first); }

} // namespace

bool key_codes(const PressedKey& press, std::deque<int>& keys)
{
    const KeyName k = press.key;
    int ext = 0;
    if (k >= KeyName::up && k <= KeyName::f12)
        ext = extended[static_cast<std::size_t>(index_from(k, KeyName::up))];
    else if (k >= KeyName::kp_0 && k <= KeyName::kp_period && !press.num_lock)
        ext = keypad[static_cast<std::size_t>(index_from(k, KeyName::kp_0))];
    if (ext != 0) {
        keys.push_back(0);
        keys.push_back(ext);
        return true;
    }
    int code = -1;
    switch (k) {
    case KeyName::enter:
    case KeyName::kp_enter: code = 13; break;
    case KeyName::backspace: code = 8; break;
    case KeyName::tab: code = 9; break;
    case KeyName::escape: code = 27; break;
    case KeyName::letter:
        if (press.ctrl && !press.alt && press.letter >= 'a' && press.letter <= 'z')
            code = press.letter - 'a' + 1;
        break;
    default: break;
    }
    if (code < 0)
        return false;
    keys.push_back(code);
    return true;
}

void text_codes(std::string_view text, std::deque<int>& keys)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u <= 126)
            keys.push_back(u);
    }
}

} // namespace fracshow
