// The program proper: start-up, the rotation of shows or the picture viewer
// over it, shut-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/pictures.h"

namespace fracshow {

// In a window a picture drawn by name stays this long, or until a key.
inline constexpr int picture_stay_ms = 5000;

struct RotationHooks {
    // Called before every turn, before the show is drawn and entered.
    std::function<void()> before_turn;
    // Called once the turn's show is chosen, just before it is entered, with
    // the turn's number (from 1) and the show number.
    std::function<void(std::int64_t turn, int which)> before_show;
    // Called after every turn with its number (from 1), the show number and
    // the stop code; true ends the rotation there, as a key would.
    std::function<bool(std::int64_t turn, int which, char bd)> after_turn;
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

    // The viewer (below): keys move between the pictures, pause them and
    // save them, instead of ending the rotation.
    bool browse = false;
    // How long a finished picture stays before the next, in a window.
    int stay_ms = picture_stay_ms;
    // Viewer: called before a picture is shown, with its place among those
    // seen (from 1) and their number (with pictures, the list's length).
    std::function<void(const Picture& picture, std::size_t place, std::size_t count)> viewing;
    // Viewer: the picture under way is about to be drawn again from its
    // start to where it stopped; its shows report that part again.
    std::function<void()> before_replay;
    // Viewer: the key s saves the screen as the picture called name.
    std::function<void(const std::string& name)> save;
    // Viewer: space held the picture (true), or let it go on (false).
    std::function<void(bool held)> paused;
};

class Platform;

// Just before a turn's show is entered: its density, from the screen's size
// as it is now (hooks.density, see there), for the shows and the pace.
void enter_density(const RotationHooks& hooks);

// Before a picture drawn by name is entered (by the rotation, a gallery):
// as if the clock had stopped at the picture's seed, on a fresh screen.
void set_up_picture(Platform& platform, const Picture& picture);

// The show number of a turn of the rotation: drawn with the rotation's
// weights, and drawn again while it names a show left out of hooks.shows.
int next_show_number(const RotationHooks& hooks);

// Which show each show number runs.
const char* show_name(int which);

// The start-up of every run of shows on the installed platform: seeds the
// generator, opens the screen and masks the floating-point exceptions.
// False when the screen could not be opened.
bool start_shows();

// Runs the rotation on the installed platform.  False when the screen could
// not be opened; the rotation then does not run.
bool rotation(const RotationHooks& hooks);

// ---- The viewer (viewer.cpp) ----------------------------------------------
//
// The picture viewer (--browse): the rotation, or a list of pictures, shown
// one after another in a window whose keys move between them.
//
// Every picture the viewer shows is a catalogue picture, drawn with its
// whole budget as if the clock had stopped (set_up_picture): the rotation
// takes its show number as it always does and its seed from the clock as
// the picture begins.  So a picture seen before is drawn again by its name,
// pixel for pixel.
//
// The shows see a key as they always do and stop; the viewer then reads it:
//   -> or Page Down   the next picture: one seen after this one, else the
//                     list's next (after the last the viewer ends), else a
//                     new one of the rotation
//   <- or Page Up     the picture seen before this one (none before the first)
//   space             holds the picture until space again; meanwhile s and f
//                     act, and the keys that leave the picture leave it
//   s or S            saves the screen (the save hook)
//   f or F            full screen, or back
//   Esc, q or Q       ends the viewer
// Any other key changes nothing.  A picture stopped by a key that does not
// leave it is drawn on from where it stopped: drawn again from its start,
// unseen and unpaced, through exactly the polls it made before (the shows
// are deterministic under the stopped clock), then at the pace again.  A
// finished picture stays hooks.stay_ms, a hold stopping that time until
// space again, and the next picture follows.

// What a key does in the viewer: code as getch gives it and, for an
// extended key (code 0), its second code.
enum class ViewerKey { none, next, previous, pause, save, fullscreen, quit };
ViewerKey viewer_key(int code, int extended);

// The pictures a viewer has shown, in order, and the one it shows.
class ViewerHistory {
public:
    // The pictures come from list, or from the rotation when it is empty.
    explicit ViewerHistory(std::vector<Picture> list);

    enum class Step {
        moved,     // to a picture seen, or the list's next
        needs_new, // past the last seen of the rotation: add the new one
        at_end,    // past the end of the list: nothing moved
    };
    Step forward();
    // A new picture of the rotation, shown from now on.
    void add(const Picture& p);
    // False, nothing moved, at the first picture.
    bool back();

    bool empty() const { return seen_.empty(); }
    bool seen(const Picture& p) const;
    const Picture& shown() const { return seen_[at_]; }
    std::size_t place() const { return at_ + 1; } // from 1
    // The list's length, or how many pictures of the rotation were seen.
    std::size_t count() const { return list_.empty() ? seen_.size() : list_.size(); }

private:
    std::vector<Picture> list_;
    std::vector<Picture> seen_;
    std::size_t at_ = 0;
};

// Runs the viewer on the installed platform, with the rotation's hooks
// (hooks.browse is taken as set).  A turn is a picture shown, from its
// start until it is left: after_turn comes once, when its show returned
// for the last time, finished or stopped by the key that left it.  False
// when the screen could not be opened.
bool browse(const RotationHooks& hooks);

} // namespace fracshow
