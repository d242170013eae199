#include "core/rotation.h"

#include <algorithm>
#include <array>

#include "capture/savecpcx.h"
#include "platform/fpu.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shows/density.h"
#include "shows/table.h"

namespace fracshow {

namespace {

struct Turn {
    const char* name;
    char (*show)(char);
};

// Show numbers 1..rotation_numbers and the shows they run.
constexpr auto turns = [] {
    std::array<Turn, rotation_numbers + 1> t{};
    for (std::size_t which = 1; which < t.size(); ++which)
        t[which] = {numbered_show(static_cast<int>(which)).name, numbered_show(static_cast<int>(which)).run};
    return t;
}();

// Whether the rotation goes on after the key that ended a show.  Without
// capture or pictures the key ends it and stays unread.  Otherwise it is
// read: with capture on, s or S saves the picture and the rotation goes on;
// drawing pictures, any other key goes on to the next one.
bool key_goes_on(const RotationHooks& hooks)
{
    if ((!hooks.capture && hooks.pictures.empty()) || keyboard_closed())
        return false;
    const int c = getch();
    if (hooks.capture && (c == 's' || c == 'S')) {
        const bool saved = savecpcx();
        if (hooks.after_capture)
            hooks.after_capture(saved);
        return true;
    }
    if (c == 0)
        getch(); // the second code of an extended key
    return !hooks.pictures.empty();
}

bool may_run(const RotationHooks& hooks, int which)
{
    return hooks.shows.empty() || std::find(hooks.shows.begin(), hooks.shows.end(), turns[which].name) != hooks.shows.end();
}

} // namespace

int next_show_number(const RotationHooks& hooks)
{
    std::int16_t which = static_cast<std::int16_t>(random(rotation_numbers) + 1);
    while (!may_run(hooks, which))
        which = static_cast<std::int16_t>(random(rotation_numbers) + 1);
    return which;
}

// With the display's own size the screen follows the window between turns.
// auto_density of the largest shown screen (218) keeps every budget within
// a show's 32-bit count; a size given is checked when it is parsed.
static_assert([] {
    for (const ShowInfo& show : show_table)
        if (!density_budget(show.numits, auto_density(Screen::max_shown_side, Screen::max_shown_side)))
            return false;
    return true;
}());

void enter_density(const RotationHooks& hooks)
{
    Platform& platform = *Platform::installed();
    const Screen& screen = platform.screen();
    const int s = hooks.supersample;
    const std::int32_t k = picture_density(hooks.density, screen.width() / s, screen.height() / s, s);
    set_show_density(k);
    platform.set_pace_factor(k);
}

const char* show_name(int which) { return which >= 1 && which <= rotation_numbers ? turns[which].name : "?"; }

bool start_shows()
{
    randomize();
    registerbgidriver(EGAVGA_driver);
    registerbgifont(sansserif_font);
    int driver = 0;
    int mode = 2;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk)
        return false;
    _control87(0x3F, 0x3F);
    return true;
}

void set_up_picture(Platform& platform, const Picture& picture)
{
    platform.freeze_clock(picture.seed);
    platform.screen().reset();
}

bool rotation(const RotationHooks& hooks)
{
    char bd = 0;
    if (!start_shows())
        return false;

    Platform& platform = *Platform::installed();
    // Under the real clock a run faster than a second a picture (headless)
    // would draw one picture again and again: a seed the run has drawn
    // takes the next, as in the viewer, the clock set on by as many seconds.
    std::vector<Picture> drawn;
    const auto pictures = static_cast<std::int64_t>(hooks.pictures.size());
    for (std::int64_t turn = 1; pictures == 0 || turn <= pictures; ++turn) {
        if (hooks.before_turn)
            hooks.before_turn();
        std::int16_t which = 0;
        char (*show)(char) = nullptr;
        if (pictures == 0) {
            which = static_cast<std::int16_t>(next_show_number(hooks));
            show = turns[which].show;
            if (!platform.config().clock) {
                Picture p{numbered_rows[static_cast<std::size_t>(which)], static_cast<std::uint16_t>(time(nullptr) & 0xFFFF)};
                std::int64_t ahead = 0;
                while (ahead < 65535 && std::find(drawn.begin(), drawn.end(), p) != drawn.end()) {
                    ++p.seed;
                    ++ahead;
                }
                if (ahead > 0)
                    platform.skip_real_seconds(ahead);
                drawn.push_back(p);
            }
        } else {
            const Picture& p = hooks.pictures[static_cast<std::size_t>(turn - 1)];
            which = show_table[static_cast<std::size_t>(p.show)].numbers[0];
            show = show_table[static_cast<std::size_t>(p.show)].run;
            set_up_picture(platform, p);
        }
        enter_density(hooks);
        if (hooks.before_show)
            hooks.before_show(turn, which);
        bd = show(bd);
        if (hooks.after_turn && hooks.after_turn(turn, which, bd))
            break;
        if (bd == 27 && !key_goes_on(hooks))
            break;
    }

    if (hooks.before_close)
        hooks.before_close();
    closegraph();
    return true;
}

} // namespace fracshow
