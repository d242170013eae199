// The program proper: start-up, the rotation of shows, shut-down.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/pictures.h"

namespace fracshow {

struct RotationHooks {
    // Called before every turn, before the show is drawn and entered.
    std::function<void()> before_turn;
    // Called once the turn's show is chosen, just before it is entered, with
    // the turn's number (from 1) and the show number.
    std::function<void(long turn, int which)> before_show;
    // Called after every turn with its number (from 1), the show number and
    // the stop code; true ends the rotation there, as a key would.
    std::function<bool(long turn, int which, char bd)> after_turn;
    // Called when the rotation has ended, before the screen is closed.
    std::function<void()> before_close;
    // The key s or S saves the picture instead of ending the rotation.
    bool capture = false;
    // Called after each such save with its result.
    std::function<void(bool saved)> after_capture;
    // The names of the shows that may run; empty, all of them.  A show
    // number naming another show is drawn again.
    std::vector<std::string> shows;
    // When not empty, turn t draws pictures[t - 1] instead of a show drawn at
    // random (set up as set_up_picture does), and the rotation ends after
    // the last.  A key ends the turn's picture and the next one
    // follows; only a closed keyboard ends the rotation early.
    std::vector<Picture> pictures;
    // Every turn's show is entered at this density (picture_density, of the
    // screen's size over supersample each way, when 0); in a window the pace
    // is as many times as fast.
    std::int32_t density = 1;
    int supersample = 1;
};

// In a window a picture drawn by name stays this long, or until a key.
inline constexpr int picture_stay_ms = 5000;

class Platform;

// Before a picture drawn by name is entered (by the rotation, a gallery):
// as if the clock had stopped at the picture's seed, on a fresh screen.
void set_up_picture(Platform& platform, const Picture& picture);

// Which show each show number runs.
const char* show_name(int which);

// The start-up of every run of shows on the installed platform: seeds the
// generator, opens the screen and masks the floating-point exceptions.
// False when the screen could not be opened.
bool start_shows();

// Runs the rotation on the installed platform.  False when the screen could
// not be opened; the rotation then does not run.
bool rotation(const RotationHooks& hooks);

} // namespace fracshow
