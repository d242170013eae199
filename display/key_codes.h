// Key presses as PC key codes, for every display.  A display describes a
// press in neutral terms (which key, which modifiers) and gets back the codes
// getch returns: Enter 13, Backspace 8, Tab 9, Escape 27, Ctrl+letter 1..26,
// an extended key as 0 and its scan code.  Printable keys give their codes as
// typed text instead, so that Shift and the keyboard layout apply.
#pragma once

#include <deque>
#include <string_view>

namespace fracshow {

enum class KeyName {
    other, // a printable key, a modifier, or a key without a code
    letter, // a..z, for Ctrl+letter; its text otherwise
    enter, backspace, tab, escape,
    up, down, left, right, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    // The keypad: the cursor block without NumLock, digits (text) with it.
    kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9, kp_period, kp_enter,
};

struct PressedKey {
    KeyName key = KeyName::other;
    char letter = 0; // 'a'..'z' when key is letter
    bool ctrl = false;
    bool alt = false;
    bool num_lock = false;
};

// Appends the codes of a press that gives no text to keys and returns true;
// false, appending nothing, when the press gives its codes (if any) as text.
bool key_codes(const PressedKey& press, std::deque<int>& keys);

// Appends the printable characters (32..126) of typed text.
void text_codes(std::string_view text, std::deque<int>& keys);

} // namespace fracshow
