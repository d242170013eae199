#include "driver/rotation.h"

#include <algorithm>

#include "capture/savecpcx.h"
#include "platform/fpu.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "shows/shows.h"

namespace fracshow {

namespace {

struct Turn {
    const char* name;
    char (*show)(char);
};

// Show numbers 1..5: the affine map show three times in five.
constexpr Turn turns[6] = {
    {nullptr, nullptr},
    {"ofrac", ofrac},
    {"ofrac", ofrac},
    {"zap_auto", zap_auto},
    {"ofrac", ofrac},
    {"leafauto", leafauto},
};

// With capture on, the key that ended the show is read: s or S saves the
// picture and the rotation goes on; any other key ends it.
bool capture_key()
{
    const int c = getch();
    if (c == 's' || c == 'S') {
        savecpcx();
        return true;
    }
    if (c == 0)
        getch(); // the second code of an extended key
    return false;
}

bool may_run(const RotationHooks& hooks, int which)
{
    return hooks.shows.empty() || std::find(hooks.shows.begin(), hooks.shows.end(), turns[which].name) != hooks.shows.end();
}

} // namespace

const char* show_name(int which) { return which >= 1 && which <= 5 ? turns[which].name : "?"; }

bool rotation(const RotationHooks& hooks)
{
    char bd = 0;
    randomize();
    registerbgidriver(EGAVGA_driver);
    registerbgifont(sansserif_font);
    int driver = 0;
    int mode = 2;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk)
        return false;
    _control87(0x3F, 0x3F);

    for (long turn = 1;; ++turn) {
        if (hooks.before_turn)
            hooks.before_turn();
        std::int16_t which = static_cast<std::int16_t>(random(5) + 1);
        while (!may_run(hooks, which))
            which = static_cast<std::int16_t>(random(5) + 1);
        bd = turns[which].show(bd);
        if (hooks.after_turn && hooks.after_turn(turn, which, bd))
            break;
        if (bd == 27) {
            if (hooks.capture && capture_key())
                continue;
            break;
        }
    }

    if (hooks.before_close)
        hooks.before_close();
    closegraph();
    return true;
}

} // namespace fracshow
