// Key presses as PC key codes, for every display.  A display describes a
// press in neutral terms (which key, which modifiers) and gets back the codes
// getch returns, those a PC's BIOS gives for the key on a US layout: Enter
// 13, Backspace 8, Tab 9, Escape 27, Ctrl+letter 1..26, and an extended key
// (an arrow, F1, Alt+A, Shift+Tab, Ctrl+Home...) as 0 and its second code,
// mostly the key's scan code: Alt+A is 0, 30, Shift+Tab 0, 15.  With more
// than one modifier, Alt counts before Ctrl and Ctrl before Shift, as in the
// BIOS.  Printable keys, alone or with Shift, give their codes as typed text
// instead, so that Shift and the keyboard layout apply.
#pragma once

#include <deque>
#include <string_view>

namespace fracshow {

enum class KeyName {
    other,     // a modifier, or a key without a code
    character, // a key of the main block that types ch without Shift: 'a', '1', '-', ' '
    enter, backspace, tab, escape,
    up, down, left, right, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    // The keypad: the cursor block without NumLock, digits (text) with it,
    // Shift turning NumLock round.
    kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9, kp_period, kp_enter,
    kp_divide, kp_multiply, kp_minus, kp_plus,
};

struct PressedKey {
    KeyName key = KeyName::other;
    char ch = 0; // the character key's unshifted character
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool num_lock = false;
};

// Appends the codes of a press that gives no text (none at all for a
// combination the BIOS ignores, such as Ctrl+1) to keys and returns true;
// false, appending nothing, when the press gives its codes (if any) as text.
bool key_codes(const PressedKey& press, std::deque<int>& keys);

// Appends the printable characters (32..126) of typed text.
void text_codes(std::string_view text, std::deque<int>& keys);

} // namespace fracshow
