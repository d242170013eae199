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

#include "core/message.h"
#include "core/show_loop.h"
#include "display/displays.h"
#include "platform/platform.h"
#include "program/options.h"

using namespace fracshow;

namespace {

std::unique_ptr<Platform> platform;
Request request; // the last run's
ShowRun run;     // the last run, or the one under way: the picture on the screen

// The page downloads the file at path (in the memory file system) as name,
// and removes it.
EM_JS(void, page_download, (const char* path, const char* name), {
    Module.fracshowCanvas.download(UTF8ToString(path), UTF8ToString(name));
});

// The page's link to the picture entered: the query that draws it again.
EM_JS(void, page_link, (const char* query), { Module.fracshowCanvas.link(UTF8ToString(query)); });

// Writes the screen at path in the format its extension names, with the
// text of the picture shown; false, with a line on standard error, when it
// cannot.
bool save_screen(const char* path)
{
    std::string why = "no screen yet";
    if (platform &&
        write_picture(platform->screen(), path, run.name, screen_drawing(request, platform->screen()), run.whole, why))
        return true;
    complain(std::string("cannot write ") + path + ": " + why);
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

    request = Request{};
    if (parse_options(static_cast<int>(words.size()), argv.data(), request))
        return 2;
    request.display.kind = DisplayKind::window;

    platform.reset();
    platform = std::make_unique<Platform>(platform_config(request), make_display);
    platform->install();
    ShowShell shell;
    shell.lines = stdout;
    shell.every_turn_line = true;
    shell.keeps_last_picture = true;
    // The viewer's s: the browser downloads the screen as NAME.png.
    shell.save_path = [](const std::string&) { return std::string("/tmp/fracshow-viewer.png"); };
    shell.saved = [](const std::string& path, const std::string& name) {
        page_download(path.c_str(), (name + ".png").c_str());
    };
    shell.entered = [](const Request& again) { page_link(page_query(again).c_str()); };
    if (!run_show(request, *platform, shell, run))
        return -1;
    return run.last;
}

// The turns of the last run.
EMSCRIPTEN_KEEPALIVE double fracshow_page_turns() { return static_cast<double>(run.turns); }

// Writes the screen at path (in the page's memory file system) in the
// format its extension names, with the text of the picture shown; 1 on
// success.
EMSCRIPTEN_KEEPALIVE int fracshow_page_save(const char* path) { return save_screen(path) ? 1 : 0; }

} // extern "C"
