// The program proper: start-up, the rotation of shows, shut-down.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fracshow {

struct RotationHooks {
    // Called before every turn, before the show is drawn and entered.
    std::function<void()> before_turn;
    // Called after every turn with its number (from 1), the show number and
    // the stop code; true ends the rotation there, as a key would.
    std::function<bool(long turn, int which, char bd)> after_turn;
    // Called when the rotation has ended, before the screen is closed.
    std::function<void()> before_close;
    // The key s or S saves the picture instead of ending the rotation.
    bool capture = false;
    // The names of the shows that may run; empty, all of them.  A show
    // number naming another show is drawn again.
    std::vector<std::string> shows;
};

// Which show each show number runs.
const char* show_name(int which);

// Runs the rotation on the installed platform.  False when the screen could
// not be opened; the rotation then does not run.
bool rotation(const RotationHooks& hooks);

} // namespace fracshow
