// fracshow: the program.  It reads the command line into a request, renders
// a gallery, or sets up the platform (window or headless, real or virtual
// clock, real or scripted keys) and runs the show loop on it.
#include <cstdio>
#include <memory>
#include <string>

#include "core/message.h"
#include "core/show_loop.h"
#include "display/displays.h"
#include "files/file_service.h"
#if FRACSHOW_GALLERY
#include "gallery/gallery.h"
#endif
#include "platform/platform.h"
#include "program/options.h"
#include "system/standard_streams.h"
#include "system/stop_signals.h"

using namespace fracshow;

int main(int argc, char** argv)
{
    if (!open_standard_streams()) {
        std::fprintf(stderr, "fracshow: a standard descriptor is closed, and /dev/null cannot stand in for it\n");
        return 1;
    }
    Request request;
    if (const auto status = parse_options(argc, argv, request))
        return *status;
#if FRACSHOW_GALLERY
    if (!request.gallery.dir.empty())
        return run_gallery(request.gallery);
#endif

    // The layer shell: a copy of the program on every output, this process
    // keeping them.
    if (request.display.kind == DisplayKind::layer && !layer_output_named())
        return run_on_every_output(request.display, argv);

    std::string why;
    if (!request.record.empty() && !prepare_folder(request.record, why)) {
        complain("cannot record into " + request.record + ": " + why);
        return 1;
    }
    // Headless, SIGTERM, SIGINT and SIGHUP end the run after the turn under
    // way, its record and the screenshot written, instead of in the middle
    // of a file.  (A window stops on them as on its close button.)
    if (request.headless())
        catch_stop_signals();
    std::unique_ptr<VideoRecording> video;
    if (!request.video.empty()) {
        int status = 1;
        video = open_recording(request, why, status);
        if (!video) {
            complain("cannot record the video " + request.video + ": " + why);
            return status;
        }
    }
    Platform platform(platform_config(request), make_display);
    platform.install();
    ShowShell shell;
    shell.video = video.get();
    shell.saved = [](const std::string& path, const std::string&) { complain("saved " + path); };
    ShowRun run;
    if (!run_show(request, platform, shell, run)) {
        // Someone else's window was named, and it is not there: the hint would not help.
        const char* hint = request.display.kind == DisplayKind::window
                               ? " (without a display, run it headless: fracshow --headless --turns 5 --screenshot out.png)"
                               : "";
        complain("cannot open the graphics screen: " + platform.open_failure() + hint);
        return 1;
    }
    if (video && !video->finish(why)) {
        complain("cannot write the video " + request.video + ": " + why);
        return 1;
    }
    // A -v line that could not be written cannot be reported where it failed.
    if (!run.files_ok || !run.lines_ok)
        return 1;
    end_as_terminated();
    // Stopped early by SIGINT or SIGHUP, as a gallery ends then.
    return request.headless() && stop_requested() ? 130 : 0;
}
