// The shell of the web page: the rotation on the page's canvas, with the
// options the page's URL gave.  The page (page.js) calls these functions;
// fracshow_page_run suspends the program at every pause of the pacing (the
// page keeps running), and its promise settles when the show (or the
// viewer, with --browse) has ended.  The
// last screen stays for saving until the next run, and is saved as the
// native --screenshot writes it.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/displays.h"
#include "program/options.h"
#include "core/pictures.h"
#include "core/rotation.h"
#include "core/title_report.h"
#include "core/turn_report.h"
#include "files/image_format.h"
#include "platform/platform.h"
#include "shows/report.h"

using namespace fracshow;

namespace {

std::unique_ptr<Platform> platform;
std::unique_ptr<TitleReport> title; // names the picture shown, for its file
long turns_run = 0;
std::int32_t density = 1; // the run's --density, for the command in a saved file
bool whole = false;        // the picture shown was drawn to its end, not cut short

// The page downloads the file at path (in the memory file system) as name,
// and removes it.
EM_JS(void, page_download, (const char* path, const char* name), {
    Module.fracshowCanvas.download(UTF8ToString(path), UTF8ToString(name));
});

// Writes the screen at path in the format its extension names, with the
// text of the picture shown; false, with a line on standard error, when it
// cannot.
bool save_screen(const char* path)
{
    std::string why = "no screen yet";
    if (platform) {
        const Screen& s = platform->screen();
        if (write_image(path, screen_image(s, picture_text(title->name, s.width(), s.height(), density, 1, whole)), why))
            return true;
    }
    std::fprintf(stderr, "fracshow: cannot write %s: %s\n", path, why.c_str());
    return false;
}

} // namespace

extern "C" {

// Runs the show with the options in args, one command-line word per line.
// Returns the stop code of the last turn (27 for a key), -1 when the canvas
// could not be used, and 2 when the options were refused (the reason is on
// standard error).  Every turn prints its -v line on standard output.
EMSCRIPTEN_KEEPALIVE int fracshow_page_run(const char* args)
{
    std::vector<std::string> words = {"fracshow"};
    for (const char* p = args; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && *end != '\n')
            ++end;
        words.emplace_back(p, end);
        p = *end == '\n' ? end + 1 : end;
    }
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    Options options;
    if (parse_options(static_cast<int>(words.size()), argv.data(), options))
        return 2;
    options.platform.display.kind = DisplayKind::window;

    title.reset();
    platform.reset();
    platform = std::make_unique<Platform>(options.platform, make_display);
    platform->install();
    ShowTally tally;
    title = std::make_unique<TitleReport>(*platform);
    turns_run = 0;
    char last = 0;
    RotationHooks hooks;
    hooks.pictures = options.pictures;
    hooks.shows = options.shows;
    hooks.density = density = options.density;
    hooks.browse = options.browse;
    hooks.stay_ms = options.stay_ms.value_or(picture_stay_ms);
    hooks.before_turn = [&] { platform->follow_native_size(); };
    hooks.before_show = [&](long /*turn*/, int which) {
        title->show = show_name(which);
        whole = false;
    };
    hooks.after_turn = [&](long turn, int which, char bd) {
        whole = bd == 0;
        report_turn(stdout, turn, which, bd, tally.take());
        std::fflush(stdout);
        turns_run = turn;
        last = bd;
        // A picture stays before the next one; the last stays on the canvas.
        // (The viewer keeps its pictures itself.)
        if (!options.browse && bd != 27 && turn < static_cast<long>(options.pictures.size()))
            platform->show_for(hooks.stay_ms);
        return options.turns && turn >= *options.turns;
    };
    hooks.viewing = [&](const Picture&, std::size_t place, std::size_t count) {
        title->place = std::to_string(place) + " of " + std::to_string(count);
    };
    hooks.before_replay = [&] { tally.take(); };
    // The viewer's s: the browser downloads the screen as NAME.png.
    hooks.save = [&](const std::string& name) {
        const char* path = "/tmp/fracshow-viewer.png";
        if (save_screen(path))
            page_download(path, (name + ".png").c_str());
    };
    if (!(options.browse ? browse(hooks) : rotation(hooks)))
        return -1;
    return last;
}

// The turns of the last run.
EMSCRIPTEN_KEEPALIVE long fracshow_page_turns() { return turns_run; }

// Writes the screen at path (in the page's memory file system) in the
// format its extension names, with the text of the picture shown; 1 on
// success.
EMSCRIPTEN_KEEPALIVE int fracshow_page_save(const char* path) { return save_screen(path) ? 1 : 0; }

} // extern "C"
