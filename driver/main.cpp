// fracshow: the shell around the rotation.  It reads the command line, sets
// up the platform (window or headless, real or virtual clock, real or
// scripted keys), runs the rotation, and writes the closing screenshot.
#include <cstdio>
#include <string>

#include "capture/pcx.h"
#include "driver/options.h"
#include "driver/rotation.h"
#include "driver/turn_report.h"
#include "platform/display.h"
#include "platform/image_file.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "shows/report.h"

using namespace fracshow;

namespace {

bool write_screenshot(Platform& platform, const std::string& path)
{
    std::string why;
    const bool pcx = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pcx") == 0;
    const bool ok = pcx ? write_pcx_file(path, why) : write_png(platform.screen(), path, why);
    if (!ok)
        std::fprintf(stderr, "fracshow: cannot write the screenshot %s: %s\n", path.c_str(), why.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const auto status = parse_options(argc, argv, options))
        return *status;

    Platform platform(options.platform, make_display);
    platform.install();
    ShowTally tally;

    bool screenshot_ok = true;
    RotationHooks hooks;
    hooks.capture = options.capture;
    hooks.shows = options.shows;
    hooks.before_turn = [&] { platform.follow_native_size(); };
    hooks.after_turn = [&](long turn, int which, char bd) {
        const ShowStats s = tally.take();
        if (options.verbose)
            report_turn(stderr, turn, which, bd, s);
        return options.turns && turn >= *options.turns;
    };
    hooks.before_close = [&] {
        if (!options.screenshot.empty())
            screenshot_ok = write_screenshot(platform, options.screenshot);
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
    if (screenshot_ok)
        end_as_terminated();
    return screenshot_ok ? 0 : 1;
}
