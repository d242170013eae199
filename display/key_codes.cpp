#include "display/key_codes.h"

#include <array>
#include <cstring>

namespace fracshow {

namespace {

// What a press gives, besides one code below 256: text, nothing at all, or
// an extended key's 0 and second code.
constexpr int as_text = -1;
constexpr int none = -2;
constexpr int x(int second) { return 0x100 | second; }

// A key's codes alone, with Shift, with Ctrl and with Alt.
struct Codes {
    int plain, shift, ctrl, alt;
};

// enter to f12, in KeyName's order.
constexpr std::array<Codes, 26> named = {{
    {13, 13, 10, x(28)},              // enter
    {8, 8, 127, x(14)},               // backspace
    {9, x(15), x(148), x(165)},       // tab
    {27, 27, 27, x(1)},               // escape
    {x(72), x(72), x(141), x(152)},   // up
    {x(80), x(80), x(145), x(160)},   // down
    {x(75), x(75), x(115), x(155)},   // left
    {x(77), x(77), x(116), x(157)},   // right
    {x(71), x(71), x(119), x(151)},   // home
    {x(79), x(79), x(117), x(159)},   // end
    {x(73), x(73), x(132), x(153)},   // page up
    {x(81), x(81), x(118), x(161)},   // page down
    {x(82), x(82), x(146), x(162)},   // insert
    {x(83), x(83), x(147), x(163)},   // delete
    {x(59), x(84), x(94), x(104)},    // f1
    {x(60), x(85), x(95), x(105)},
    {x(61), x(86), x(96), x(106)},
    {x(62), x(87), x(97), x(107)},
    {x(63), x(88), x(98), x(108)},
    {x(64), x(89), x(99), x(109)},
    {x(65), x(90), x(100), x(110)},
    {x(66), x(91), x(101), x(111)},
    {x(67), x(92), x(102), x(112)},
    {x(68), x(93), x(103), x(113)},   // f10
    {x(133), x(135), x(137), x(139)}, // f11
    {x(134), x(136), x(138), x(140)}, // f12
}};

// The keypad's kp_0 to kp_period: the cursor block's key without NumLock
// (kp_5 has none) and the key with Ctrl, whatever NumLock.  With Alt the
// BIOS composes a character of the digits typed, which no code stands for.
struct KeypadCodes {
    int cursor, ctrl;
};
constexpr std::array<KeypadCodes, 11> keypad = {{
    {x(82), x(146)}, {x(79), x(117)}, {x(80), x(145)}, {x(81), x(118)}, {x(75), x(115)}, {none, x(143)},
    {x(77), x(116)}, {x(71), x(119)}, {x(72), x(141)}, {x(73), x(132)}, {x(83), x(147)},
}};

// kp_enter to kp_plus.
constexpr std::array<Codes, 5> keypad_others = {{
    {13, 13, 10, x(166)},          // enter
    {as_text, as_text, x(149), x(164)},  // /
    {as_text, as_text, x(150), x(55)},   // *
    {as_text, as_text, x(142), x(74)},   // -
    {as_text, as_text, x(144), x(78)},   // +
}};

// The main block's character keys with Alt: the rows of a US keyboard, each
// key's scan code one more than the key before it.  The digits' Alt codes
// come after the scan codes, from 120.
struct Row {
    const char* keys;
    int first;
};
constexpr Row alt_rows[] = {{"1234567890-=", 120}, {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30}, {"\\zxcvbnm,./", 43}};

int alt_code(char ch)
{
    if (ch == ' ')
        return ' ';
    for (const Row& row : alt_rows)
        if (const char* at = std::strchr(row.keys, ch); at != nullptr && ch != '\0')
            return x(row.first + static_cast<int>(at - row.keys));
    return none;
}

// With Ctrl: the control characters, the letters' 1 to 26 among them.  Ctrl+2
// is the null character (Ctrl+@), which getch gives as an extended key.
int ctrl_code(char ch)
{
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 1;
    switch (ch) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '6': return 30; // Ctrl+^
    case '-': return 31; // Ctrl+_
    case '2': return x(3);
    case ' ': return ' ';
    default: return none;
    }
}

int index_from(KeyName key, KeyName first) { return static_cast<int>(key) - static_cast<int>(first); }

int code_of(const PressedKey& p)
{
    const KeyName k = p.key;
    const auto pick = [&](const Codes& c) { return p.alt ? c.alt : p.ctrl ? c.ctrl : p.shift ? c.shift : c.plain; };
    if (k == KeyName::character)
        return p.alt ? alt_code(p.ch) : p.ctrl ? ctrl_code(p.ch) : as_text;
    if (k >= KeyName::enter && k <= KeyName::f12)
        return pick(named[static_cast<std::size_t>(index_from(k, KeyName::enter))]);
    if (k >= KeyName::kp_0 && k <= KeyName::kp_period) {
        const KeypadCodes& c = keypad[static_cast<std::size_t>(index_from(k, KeyName::kp_0))];
        return p.alt ? none : p.ctrl ? c.ctrl : p.num_lock != p.shift ? as_text : c.cursor;
    }
    if (k >= KeyName::kp_enter && k <= KeyName::kp_plus)
        return pick(keypad_others[static_cast<std::size_t>(index_from(k, KeyName::kp_enter))]);
    return as_text; // a modifier alone, or a key the BIOS has no code for
}

} // namespace

bool key_codes(const PressedKey& press, std::deque<int>& keys)
{
    const int code = code_of(press);
    if (code == as_text)
        return false;
    if (code >= 0x100) {
        keys.push_back(0);
        keys.push_back(code & 0xFF);
    } else if (code >= 0) {
        keys.push_back(code);
    }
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
