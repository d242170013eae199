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
#pragma once

#include <cstddef>
#include <vector>

#include "driver/pictures.h"
#include "driver/rotation.h"

namespace fracshow {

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
