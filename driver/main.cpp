// fracshow: the shell around the rotation.  It reads the command line, sets
// up the platform (window or headless, real or virtual clock, real or
// scripted keys), runs the rotation or draws the pictures asked for, records
// them, writes the closing screenshot, or renders a gallery.
#include <cstdio>
#include <string>

#include "capture/pcx.h"
#include "display/displays.h"
#include "driver/options.h"
#include "driver/pictures.h"
#include "driver/rotation.h"
#include "driver/title_report.h"
#include "driver/turn_report.h"
#include "files/file_service.h"
#include "files/image_file.h"
#if FRACSHOW_GALLERY
#include "gallery/gallery.h"
#endif
#include "platform/platform.h"
#include "shows/report.h"
#include "system/stop_signals.h"

using namespace fracshow;

namespace {

bool write_image(Platform& platform, const std::string& path, const std::string& name, const char* what)
{
    std::string why;
    const bool pcx = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pcx") == 0;
    const Screen& s = platform.screen();
    const bool ok = pcx ? write_pcx_file(path, why) : write_png(s, path, why, picture_text(name, s.width(), s.height()));
    if (!ok)
        std::fprintf(stderr, "fracshow: cannot write the %s %s: %s\n", what, path.c_str(), why.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const auto status = parse_options(argc, argv, options))
        return *status;
#if FRACSHOW_GALLERY
    if (!options.gallery.dir.empty())
        return run_gallery(options);
#endif

    std::string why;
    if (!options.record.empty() && !prepare_folder(options.record, why)) {
        std::fprintf(stderr, "fracshow: cannot record into %s: %s\n", options.record.c_str(), why.c_str());
        return 1;
    }

    Platform platform(options.platform, make_display);
    platform.install();
    ShowTally tally;
    TitleReport title(platform);

    bool saves_ok = true;
    RotationHooks hooks;
    hooks.capture = options.capture;
    hooks.pictures = options.pictures;
    hooks.shows = options.shows;
    hooks.before_turn = [&] { platform.follow_native_size(); };
    hooks.before_show = [&](long /*turn*/, int which) {
        title.show = show_name(which);
    };
    hooks.after_turn = [&](long turn, int which, char bd) {
        const ShowStats s = tally.take();
        if (options.verbose)
            report_turn(stderr, turn, which, bd, s);
        if (!options.record.empty()) {
            char number[16];
            std::snprintf(number, sizeof number, "%06ld", turn);
            const std::string path = options.record + "/" + number + "-" + title.name + ".png";
            saves_ok = write_image(platform, path, title.name, "record") && saves_ok;
        }
        if (!options.pictures.empty() && bd != 27)
            platform.show_for(picture_stay_ms);
        // A close request during the stay ends the pictures there.
        return (options.turns && turn >= *options.turns) || platform.closed();
    };
    hooks.after_capture = [&](bool saved) { saves_ok = saved && saves_ok; };
    hooks.before_close = [&] {
        if (!options.screenshot.empty())
            saves_ok = write_image(platform, options.screenshot, title.name, "screenshot") && saves_ok;
        if (options.hold)
            platform.hold();
    };

    if (!rotation(hooks)) {
        // Someone else's window was named, and it is not there: the hint would not help.
        const char* hint = options.platform.display.kind == DisplayKind::window
                               ? " (without a display, run it headless: fracshow --headless --turns 5 --screenshot out.png)"
                               : "";
        std::fprintf(stderr, "fracshow: cannot open the graphics screen: %s%s\n", platform.open_failure().c_str(), hint);
        return 1;
    }
    if (saves_ok)
        end_as_terminated();
    return saves_ok ? 0 : 1;
}
