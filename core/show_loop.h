// The show loop: a request's rotation, its pictures or the viewer, run on a
// platform, with the rules every front end shares: the stay of a picture,
// the title and its place, the tally and the -v lines, a picture drawn
// whole or cut short, the record, the viewer's saves, the screenshot and
// the hold.  A shell (the program, the page) hands it the platform, with
// its display, and says where its lines go.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "core/request.h"
#include "core/video.h"
#include "platform/platform.h"

namespace fracshow {

// What a shell gives the loop besides the platform.
struct ShowShell {
    std::FILE* lines = stderr;     // the turns' lines
    bool every_turn_line = false;  // a line for every turn, without --verbose too
    // The display keeps the last screen once the run is over (the page's
    // canvas), so that the last picture does not stay before the end.
    bool keeps_last_picture = false;
    // The viewer's s saves the screen at save_path(name), then calls saved.
    std::function<std::string(const std::string& name)> save_path = [](const std::string& name) { return name + ".png"; };
    std::function<void(const std::string& path, const std::string& name)> saved;
    // A picture of the catalogue was entered: the request that draws it again.
    std::function<void(const Request& again)> entered;
    // Where the run is recorded as a video, if it is (the shell opens and
    // finishes it): every show's frames at the request's pace, and the stays.
    VideoRecording* video = nullptr;
};

struct ShowRun {
    bool opened = true;    // false: the screen could not be opened, nothing ran
    bool files_ok = true;  // every record, save and screenshot was written
    bool lines_ok = true;  // every line was written
    std::int64_t turns = 0;       // the turns run
    char last = 0;         // the stop code of the last turn
    std::string name;      // the picture on the screen
    bool whole = false;    // drawn to its end, not cut short by its time slice or a key
};

// Runs request on platform (installed), keeping run up to date as it goes
// (a shell may save the screen in the middle of a run).  False when the
// screen could not be opened; nothing ran then.
bool run_show(const Request& request, Platform& platform, const ShowShell& shell, ShowRun& run);

// Whether a picture drawn by name stays (in a window, stay_ms or until a
// key) once its turn has ended with the stop code bd: not in the viewer,
// which keeps its pictures itself; not after a key; and not after the last
// picture of the run when the display keeps it anyway.
bool picture_stays(const Request& request, std::int64_t turn, char bd, bool keeps_last_picture);

// How the picture on screen is drawn: its size (the screen's, over the
// supersampling), the request's density and supersampling.
Drawing screen_drawing(const Request& request, const Screen& screen);

} // namespace fracshow
