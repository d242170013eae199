// The picture viewer over the rotation; rotation.h says what each key does.
#include "core/rotation.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shows/conventions.h"
#include "shows/table.h"

namespace fracshow {

ViewerKey viewer_key(int code, int extended)
{
    if (code == 0) {
        switch (extended) {
        case 77: // ->
        case 81: // Page Down
            return ViewerKey::next;
        case 75: // <-
        case 73: // Page Up
            return ViewerKey::previous;
        default: return ViewerKey::none;
        }
    }
    switch (code) {
    case ' ': return ViewerKey::pause;
    case 's':
    case 'S': return ViewerKey::save;
    case 'f':
    case 'F': return ViewerKey::fullscreen;
    case 27:
    case 'q':
    case 'Q': return ViewerKey::quit;
    default: return ViewerKey::none;
    }
}

ViewerHistory::ViewerHistory(std::vector<Picture> list) : list_(std::move(list))
{
    if (!list_.empty())
        seen_.push_back(list_.front());
}

ViewerHistory::Step ViewerHistory::forward()
{
    if (at_ + 1 < seen_.size()) {
        ++at_;
        return Step::moved;
    }
    if (list_.empty())
        return Step::needs_new;
    if (seen_.size() == list_.size())
        return Step::at_end;
    seen_.push_back(list_[seen_.size()]);
    at_ = seen_.size() - 1;
    return Step::moved;
}

bool ViewerHistory::seen(const Picture& p) const { return std::find(seen_.begin(), seen_.end(), p) != seen_.end(); }

void ViewerHistory::add(const Picture& p)
{
    seen_.push_back(p);
    at_ = seen_.size() - 1;
}

bool ViewerHistory::back()
{
    if (at_ == 0)
        return false;
    --at_;
    return true;
}

namespace {

// How a picture is left.
enum class Leave { next, previous, quit };

// The row of the show table that show number which runs.
int row_of(int which) { return numbered_rows[static_cast<std::size_t>(which)]; }

class Viewer {
public:
    Viewer(const RotationHooks& hooks, Platform& platform) : hooks_(hooks), platform_(platform), history_(hooks.pictures) {}

    void run()
    {
        if (history_.empty())
            history_.add(new_picture());
        for (std::int64_t turn = 1;; ++turn) {
            const std::optional<Leave> leave = show_picture(turn);
            if (!leave || *leave == Leave::quit)
                return;
            if (*leave == Leave::previous) {
                history_.back();
                continue;
            }
            const ViewerHistory::Step step = history_.forward();
            if (step == ViewerHistory::Step::at_end)
                return;
            if (step == ViewerHistory::Step::needs_new)
                history_.add(new_picture());
        }
    }

private:
    // A new picture of the rotation: its show number drawn as the rotation
    // draws it, its seed the clock's second now.  Within one second the
    // clock would give it the seed, and the generator the show, of the
    // picture before: one seen already takes the seeds after it, as if the
    // clock were on by as many seconds.
    Picture new_picture()
    {
        platform_.thaw_clock();
        const int which = next_show_number(hooks_);
        Picture p{row_of(which), static_cast<std::uint16_t>(time(nullptr) & 0xFFFF)};
        for (int tries = 0; tries < 65535 && history_.seen(p); ++tries)
            ++p.seed;
        return p;
    }

    // Turn turn: shows the picture shown until it is left; nothing when
    // the viewer ends there (after_turn said so, or the window closed).
    std::optional<Leave> show_picture(std::int64_t turn)
    {
        const Picture p = history_.shown();
        const ShowInfo& show = show_table[static_cast<std::size_t>(p.show)];
        const int which = show.numbers[0];
        if (hooks_.before_turn)
            hooks_.before_turn();
        if (hooks_.viewing)
            hooks_.viewing(p, history_.place(), history_.count());
        set_up_picture(platform_, p);
        enter_density(hooks_);
        if (hooks_.before_show)
            hooks_.before_show(turn, which);
        char bd = 0;
        std::optional<Leave> leave = draw(p, show.run, bd);
        if (hooks_.after_turn && hooks_.after_turn(turn, which, bd))
            return std::nullopt;
        if (!leave)
            leave = stay();
        if (keyboard_closed())
            return std::nullopt;
        return leave;
    }

    // Draws p with its show until it is finished (nothing) or left by a
    // key; bd is the show's last stop code.
    std::optional<Leave> draw(const Picture& p, char (*show)(char), char& bd)
    {
        std::int64_t start = platform_.polls();
        for (;;) {
            bd = show(bd);
            if (bd != stop_key)
                return std::nullopt;
            const std::int64_t made = platform_.polls() - start;
            bool hold = false;
            if (const auto leave = act(read_key(), hold))
                return leave;
            if (hold)
                if (const auto leave = pause())
                    return leave;
            // On from where it stopped: the polls before the one that saw
            // the key go by unseen, and that one is asked again.
            if (hooks_.before_replay)
                hooks_.before_replay();
            set_up_picture(platform_, p);
            start = platform_.polls();
            platform_.skip_polls(made - 1);
        }
    }

    // A finished picture stays its time, or until a key leaves it.
    Leave stay()
    {
        int left = hooks_.stay_ms;
        for (;;) {
            if (!platform_.wait_for_key(left))
                return keyboard_closed() ? Leave::quit : Leave::next;
            bool hold = false;
            if (const auto leave = act(read_key(), hold))
                return *leave;
            if (hold)
                if (const auto leave = pause())
                    return *leave;
        }
    }

    // Holds the picture until space again, or a key that leaves it.
    std::optional<Leave> pause()
    {
        if (hooks_.paused)
            hooks_.paused(true);
        const std::optional<Leave> leave = held();
        if (hooks_.paused)
            hooks_.paused(false);
        return leave;
    }

    std::optional<Leave> held()
    {
        // Without a keyboard that could end it a hold ends at once.
        while (platform_.key_can_come()) {
            bool hold = false;
            if (const auto leave = act(read_key(), hold))
                return leave;
            if (hold)
                return std::nullopt;
        }
        return std::nullopt;
    }

    static ViewerKey read_key()
    {
        const int code = getch();
        return viewer_key(code, code == 0 ? getch() : 0);
    }

    // Does what key asks, but the pause: hold says that was asked.  How the
    // picture is left, if it is.
    std::optional<Leave> act(ViewerKey key, bool& hold)
    {
        if (keyboard_closed())
            return Leave::quit;
        switch (key) {
        case ViewerKey::next: return Leave::next;
        case ViewerKey::previous:
            if (history_.place() > 1)
                return Leave::previous;
            break;
        case ViewerKey::quit: return Leave::quit;
        case ViewerKey::pause: hold = true; break;
        case ViewerKey::save:
            if (hooks_.save)
                hooks_.save(picture_name(history_.shown()));
            break;
        case ViewerKey::fullscreen: platform_.toggle_fullscreen(); break;
        case ViewerKey::none: break;
        }
        return std::nullopt;
    }

    const RotationHooks& hooks_;
    Platform& platform_;
    ViewerHistory history_;
};

} // namespace

bool browse(const RotationHooks& hooks)
{
    if (!start_shows())
        return false;
    Viewer(hooks, *Platform::installed()).run();
    if (hooks.before_close)
        hooks.before_close();
    closegraph();
    return true;
}

} // namespace fracshow
