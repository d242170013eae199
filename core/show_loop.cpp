/*
 * Runs a request by filling a set of RotationHooks with lambdas and giving them to the rotation or
 * the viewer, which call back at set points of a turn. A turn starts with its picture marked as
 * not whole, takes the picture's name when the show reports its entry, and is settled in
 * after_turn, ahead of the record and the stay. The lambdas refer to locals of run_show, so they
 * are valid only until it returns.
 */
#include "core/show_loop.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/message.h"
#include "core/rotation.h"
#include "core/title_report.h"
#include "core/turn_report.h"
#include "shows/density.h"
#include "shows/report.h"
#include "system/progress.h"
#include "system/stop_signals.h"

namespace fracshow {

bool picture_stays(const Request& request, std::int64_t turn, char bd, bool keeps_last_picture)
{
    if (request.pictures.empty() || request.browse || bd == 27)
        return false;
    const auto count = static_cast<std::int64_t>(request.pictures.size());
    // Turns count from 1, so the list's last picture has turn == count, unless a limit on turns
    // comes first: with 5 pictures and a limit of 3, turn 3 is the last.
    const bool last = turn >= count || (request.turns && turn >= *request.turns);
    return !last || !keeps_last_picture;
}

Drawing screen_drawing(const Request& request, const Screen& screen)
{
    const int s = request.drawing.supersample;
    return Drawing{screen.width() / s, screen.height() / s, request.drawing.density, s};
}

bool run_show(const Request& request, Platform& platform, const ShowShell& shell, ShowRun& run)
{
    run = ShowRun{};
    ShowTally tally;
    TitleReport title(platform);
    title.on_entered = [&](const std::string& name) {
        run.name = name;
        std::string why;
        if (const auto p = parse_picture(name, why); p && shell.entered) {
            Drawing d = screen_drawing(request, platform.screen());
            // The width and height are already divided by the supersampling, so the request handed
            // out asks for that size at 1.
            d.supersample = 1;
            shell.entered(picture_request(*p, d));
        }
    };
    // Passes on run.whole as it stands, so that flag must be settled before a call. A failure is
    // reported and clears files_ok, but does not itself end the run.
    const auto write = [&](const std::string& path, const std::string& name, const char* what) {
        std::string why;
        if (write_picture(platform.screen(), path, name, screen_drawing(request, platform.screen()), run.whole, why))
            return true;
        complain(std::string("cannot write the ") + what + " " + path + ": " + why);
        run.files_ok = false;
        return false;
    };

    RotationHooks hooks;
    hooks.capture = request.capture;
    hooks.pictures = request.pictures;
    hooks.shows = request.shows;
    hooks.density = request.drawing.density;
    hooks.supersample = request.drawing.supersample;
    hooks.browse = request.browse;
    hooks.stay_ms = request.stay_ms.value_or(picture_stay_ms);
    hooks.before_turn = [&] { platform.follow_native_size(); };

    // Headless, a picture that takes more than a second shows its progress
    // on a terminal, in millions of iterations of its budget.
    std::optional<Progress> progress;
    std::int64_t progress_start = 0, progress_budget = 0;
    const auto progress_done = [&] {
        // The min keeps the count within the budget, and the division below rounds up: 2,500,000
        // polls show as 3 million.
        const std::int64_t calls = std::min(platform.kbhit_calls() - progress_start, progress_budget);
        return static_cast<std::size_t>((calls + 999'999) / 1'000'000);
    };
    hooks.before_show = [&](std::int64_t turn, int which) {
        // Stays false while the show runs, so a picture saved midway is written as not whole.
        run.whole = false;
        title.show = show_name(which);
        if (!request.headless() || request.pictures.empty())
            return;
        const Picture& p = request.pictures[static_cast<std::size_t>(turn - 1)];
        progress_budget = std::int64_t{show_table[static_cast<std::size_t>(p.show)].numits} * show_density();
        progress_start = platform.kbhit_calls();
        progress.emplace(static_cast<std::size_t>((progress_budget + 999'999) / 1'000'000),
                         "million iterations of " + picture_name(p), 1.0, "million");
        if (progress->terminal() && shell.video == nullptr)
            platform.report_polls([&](std::int64_t) { progress->update(progress_done()); }, 1 << 20);
    };
    // A recording takes the poll reports at its frames' polls, and the
    // progress bar's among them.
    if (shell.video != nullptr) {
        // A copy, because the assignment below replaces hooks.before_show, and calling through the
        // hook itself would never end. It runs first since it creates the progress that bar tests.
        const auto before = hooks.before_show;
        hooks.before_show = [&, before](std::int64_t turn, int which) {
            before(turn, which);
            VideoRecording& video = *shell.video;
            video.begin(platform.kbhit_calls(), static_cast<std::int64_t>(request.rate) * show_density());
            const bool bar = progress && progress->terminal();
            constexpr std::int64_t bar_every = 1 << 20;
            // Shared so that the reporting lambda, whose captures are const, can move the mark on,
            // and copies of the lambda keep one mark.
            auto bar_next = std::make_shared<std::int64_t>(platform.kbhit_calls() + bar_every);
            platform.report_polls(
                [&, bar, bar_next](std::int64_t calls) {
                    std::int64_t next = video.at(calls, platform.screen());
                    if (bar) {
                        if (calls >= *bar_next) {
                            progress->update(progress_done());
                            *bar_next = calls + bar_every;
                        }
                        // The next report comes at the nearer of the two events: a frame due in
                        // 2000 polls and a bar update due in 500 give 500, and that report then
                        // adds no frame.
                        next = std::min(next, *bar_next - calls);
                    }
                    platform.next_poll_report(next);
                },
                1);
        };
    }
    hooks.after_turn = [&](std::int64_t turn, int which, char bd) {
        run.whole = bd == 0;
        run.turns = turn;
        run.last = bd;
        if (progress) {
            progress->finish(progress_done());
            // The callback refers to progress, so it is removed before the reset destroys the
            // object it uses.
            platform.report_polls(nullptr, 0);
            progress.reset();
        }
        if (shell.video != nullptr) {
            platform.report_polls(nullptr, 0);
            shell.video->end(platform.screen());
        }
        const ShowStats s = tally.take();
        if (request.verbose || shell.every_turn_line) {
            // run.lines_ok is tested last, so a line is still printed and flushed after an earlier
            // failure, while one failure keeps the flag false.
            run.lines_ok = report_turn(shell.lines, turn, which, bd, s) && std::fflush(shell.lines) == 0 && run.lines_ok;
        }
        if (!request.record.empty()) {
            char number[24];
            std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(turn));
            write(request.record + "/" + number + "-" + run.name + ".png", run.name, "record");
        }
        if (picture_stays(request, turn, bd, shell.keeps_last_picture)) {
            platform.show_for(hooks.stay_ms);
            if (shell.video != nullptr)
                shell.video->still(platform.screen(), hooks.stay_ms);
        }
        // A close request during the stay ends the pictures there.
        return (request.turns && turn >= *request.turns) || platform.closed() || stop_requested();
    };
    hooks.after_capture = [&](bool saved) { run.files_ok = saved && run.files_ok; };
    hooks.viewing = [&](const Picture&, std::size_t place, std::size_t count) {
        title.place = std::to_string(place) + " of " + std::to_string(count);
    };
    // What was counted so far is taken and dropped, since the replay reports it again and it would
    // count twice.
    hooks.before_replay = [&] { tally.take(); };
    hooks.paused = [&](bool held) {
        title.paused = held;
        title.show_title();
    };
    hooks.save = [&](const std::string& name) {
        const std::string path = shell.save_path(name);
        if (write(path, name, "picture") && shell.saved)
            shell.saved(path, name);
    };
    // The rotation calls this before closegraph, while the screen is still open. The screenshot is
    // written ahead of the hold, so it does not wait for the hold to end.
    hooks.before_close = [&] {
        if (!request.screenshot.empty())
            write(request.screenshot, run.name, "screenshot");
        if (request.hold)
            platform.hold();
    };
    run.opened = request.browse ? browse(hooks) : rotation(hooks);
    return run.opened;
}

} // namespace fracshow
