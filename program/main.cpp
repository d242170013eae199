// fracshow: the shell around the rotation.  It reads the command line, sets
// up the platform (window or headless, real or virtual clock, real or
// scripted keys), runs the rotation or draws the pictures asked for, records
// them, writes the closing screenshot, or renders a gallery.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "display/displays.h"
#include "core/message.h"
#include "program/options.h"
#include "core/pictures.h"
#include "core/rotation.h"
#include "core/title_report.h"
#include "core/turn_report.h"
#include "files/file_service.h"
#include "files/image_format.h"
#if FRACSHOW_GALLERY
#include "gallery/gallery.h"
#endif
#include "platform/platform.h"
#include "shows/density.h"
#include "shows/report.h"
#include "shows/table.h"
#include "system/progress.h"
#include "system/standard_streams.h"
#include "system/stop_signals.h"

using namespace fracshow;

namespace {

// Writes the screen to path, shrunk to the picture's size when it is
// supersampled; whole says the picture was drawn to its end.
bool write_image(const Options& options, Platform& platform, const std::string& path, const std::string& name,
                 bool whole, const char* what)
{
    std::string why;
    const Screen& s = platform.screen();
    const int factor = options.supersample;
    const int width = s.width() / factor, height = s.height() / factor;
    std::vector<std::uint8_t> pixels;
    const Image image =
        supersampled_image(s, factor, pixels, picture_text(name, width, height, options.density, factor, whole));
    const bool ok = write_image(path, image, why);
    if (!ok)
        complain(std::string("cannot write the ") + what + " " + path + ": " + why);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (!open_standard_streams()) {
        std::fprintf(stderr, "fracshow: a standard descriptor is closed, and /dev/null cannot stand in for it\n");
        return 1;
    }
    Options options;
    if (const auto status = parse_options(argc, argv, options))
        return *status;
#if FRACSHOW_GALLERY
    if (!options.gallery.dir.empty())
        return run_gallery(options);
#endif

    std::string why;
    if (!options.record.empty() && !prepare_folder(options.record, why)) {
        complain("cannot record into " + options.record + ": " + why);
        return 1;
    }

    // Headless, SIGTERM, SIGINT and SIGHUP end the run after the turn under
    // way, its record and the screenshot written, instead of in the middle
    // of a file.  (A window stops on them as on its close button.)
    if (options.platform.headless())
        catch_stop_signals();
    Platform platform(options.platform, make_display);
    platform.install();
    ShowTally tally;
    TitleReport title(platform);

    bool saves_ok = true;
    bool lines_ok = true; // every -v line was written
    RotationHooks hooks;
    hooks.capture = options.capture;
    hooks.pictures = options.pictures;
    hooks.shows = options.shows;
    hooks.density = options.density;
    hooks.supersample = options.supersample;
    hooks.before_turn = [&] { platform.follow_native_size(); };
    // Headless, a picture that takes more than a second shows its progress
    // on a terminal, in millions of iterations of its budget.
    std::optional<Progress> progress;
    std::int64_t progress_start = 0, progress_budget = 0;
    const auto progress_done = [&] {
        const std::int64_t calls = std::min(platform.kbhit_calls() - progress_start, progress_budget);
        return static_cast<std::size_t>((calls + 999'999) / 1'000'000);
    };
    // The picture on the screen was drawn to its end (its budget spent),
    // not cut short by its time slice or a key.
    bool whole = false;
    hooks.before_show = [&](long turn, int which) {
        whole = false;
        title.show = show_name(which);
        if (!options.platform.headless() || options.pictures.empty())
            return;
        const Picture& p = options.pictures[static_cast<std::size_t>(turn - 1)];
        progress_budget = std::int64_t{show_table[static_cast<std::size_t>(p.show)].numits} * show_density();
        progress_start = platform.kbhit_calls();
        progress.emplace(static_cast<std::size_t>((progress_budget + 999'999) / 1'000'000),
                         "million iterations of " + picture_name(p), 1.0);
        if (progress->terminal())
            platform.report_polls([&](std::int64_t) { progress->update(progress_done()); }, 1 << 20);
    };
    hooks.after_turn = [&](long turn, int which, char bd) {
        whole = bd == 0;
        if (progress) {
            progress->finish(progress_done());
            platform.report_polls(nullptr, 0);
            progress.reset();
        }
        const ShowStats s = tally.take();
        if (options.verbose)
            lines_ok = report_turn(stderr, turn, which, bd, s) && lines_ok;
        if (!options.record.empty()) {
            char number[16];
            std::snprintf(number, sizeof number, "%06ld", turn);
            const std::string path = options.record + "/" + number + "-" + title.name + ".png";
            saves_ok = write_image(options, platform, path, title.name, whole, "record") && saves_ok;
        }
        if (!options.pictures.empty() && bd != 27 && !options.browse)
            platform.show_for(hooks.stay_ms);
        // A close request during the stay ends the pictures there.
        return (options.turns && turn >= *options.turns) || platform.closed() || stop_requested();
    };
    hooks.after_capture = [&](bool saved) { saves_ok = saved && saves_ok; };
    hooks.browse = options.browse;
    hooks.stay_ms = options.stay_ms.value_or(picture_stay_ms);
    hooks.viewing = [&](const Picture&, std::size_t place, std::size_t count) {
        title.place = std::to_string(place) + " of " + std::to_string(count);
    };
    hooks.before_replay = [&] { tally.take(); };
    hooks.save = [&](const std::string& name) {
        const std::string path = name + ".png";
        if (write_image(options, platform, path, name, whole, "picture"))
            complain("saved " + path);
        else
            saves_ok = false;
    };
    hooks.before_close = [&] {
        if (!options.screenshot.empty())
            saves_ok = write_image(options, platform, options.screenshot, title.name, whole, "screenshot") && saves_ok;
        if (options.hold)
            platform.hold();
    };

    if (!(options.browse ? browse(hooks) : rotation(hooks))) {
        // Someone else's window was named, and it is not there: the hint would not help.
        const char* hint = options.platform.display.kind == DisplayKind::window
                               ? " (without a display, run it headless: fracshow --headless --turns 5 --screenshot out.png)"
                               : "";
        complain("cannot open the graphics screen: " + platform.open_failure() + hint);
        return 1;
    }
    // A -v line that could not be written cannot be reported where it failed.
    if (!saves_ok || !lines_ok)
        return 1;
    end_as_terminated();
    // Stopped early by SIGINT or SIGHUP, as a gallery ends then.
    return options.platform.headless() && stop_requested() ? 130 : 0;
}
