// A request: what a run draws and where it goes.  The command line (or the
// page's URL, a stored command, a gallery's file) is parsed into one; every
// front end takes one; and a picture's request writes the command that
// draws it again, for the program and for the page's URL, from the same
// words (request_words).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/pictures.h"
#include "platform/platform.h"

namespace fracshow {

// How a picture is drawn: the size of its file, its density (0: the size's
// own, auto_density) and its supersampling (files only: drawn at
// supersample times the size each way and supersample^2 times the density,
// each block written as the mean of its colours).
struct Drawing {
    int width = Screen::default_width, height = Screen::default_height;
    std::int32_t density = 1;
    int supersample = 1;
    bool operator==(const Drawing&) const = default;
};

// A gallery: pictures rendered into a folder by worker processes.
struct GalleryRequest {
    std::string dir;               // empty: no gallery
    Drawing drawing;
    std::vector<Picture> pictures; // the whole selection, before sharding
    int jobs = 0;                  // worker processes; 0 one per CPU the process may run on
    int shard = 1, shards = 1;     // render only part shard of shards
    std::size_t best = 0;          // keep only this many, the best (gallery/quality.h); 0: all
    bool index_only = false;       // render nothing: index the pictures in the folder
    bool operator==(const GalleryRequest&) const = default;
};

struct Request {
    // What to draw.
    std::vector<Picture> pictures;  // these one after another; empty: the random rotation
    std::vector<std::string> shows; // the shows the rotation may run; empty: all
    Drawing drawing;
    bool native_size = false;       // the display's own size instead of drawing's
    std::optional<VirtualClock> clock; // the real clock when absent
    std::optional<std::int64_t> key_after; // see PlatformConfig
    std::string keys;               // scripted key codes
    std::optional<std::int64_t> turns;     // end the rotation after this many turns

    // Where it goes and how it is shown.
    DisplayConfig display;          // DisplayKind::none: headless
    double rate = PlatformConfig{}.rate; // paced iterations a second in a window; 0 unpaced
    bool browse = false;            // the viewer: keys move between the pictures
    bool hold = false;              // the last picture stays in the window until a key
    bool capture = false;           // s or S saves the picture as PCX
    bool verbose = false;           // one line per turn
    std::optional<int> stay_ms;     // how long a finished picture stays, when given
    std::string screenshot;         // written when the run ends (.png or .pcx)
    std::string record;             // every finished picture saved into this folder
    // The drawing recorded frame by frame into this file (.gif, .webm,
    // .mp4), headless, on the timeline of the pace: the screen after
    // f * rate * density / video_fps polls is frame f (core/video.h).
    std::string video;
    int video_fps = 30;

    GalleryRequest gallery;

    bool headless() const { return display.kind == DisplayKind::none; }
    bool operator==(const Request&) const = default;
};

// The platform a request runs on: its screen the size drawn at (the
// drawing's times its supersampling).
PlatformConfig platform_config(const Request& request);

// The request that draws picture as drawing draws it, again: in a window
// when one can show it (a file of it is then that window's --screenshot),
// else (supersampled, a print) headless, writing NAME.png: the same bytes
// as every print of the picture so drawn, whatever its file is called.
Request picture_request(const Picture& picture, const Drawing& drawing);

// The options that say request, each with its value (empty for a flag), in
// the option table's order; only what differs from the defaults is said.
// The density is given as a number (auto's is the size's, and the size is
// given).  A request of the rotation, of a gallery or of a display given by
// id says only its pictures and how they are drawn.
std::vector<std::pair<std::string, std::string>> request_words(const Request& request);

// The command line that runs request: "fracshow --picture NAME ...".
std::string command_line(const Request& request);

// The page's URL query that runs request: "?picture=NAME&size=WxH...", each
// option its name without the dashes, each value encoded.
std::string page_query(const Request& request);

// What the picture called name says of itself in its file, drawn as
// drawing draws it: the name, the program and its version, and the command
// that draws it again (none for a name that is no picture's).  A picture cut short (by its time slice or a key) is not what
// that command draws: its file says "cut short; COMMAND draws it whole",
// which no gallery takes for the picture.
ImageText picture_text(const std::string& name, const Drawing& drawing, bool whole = true);

// The screen averaged by supersample each way (supersampled_image) with
// the border of a screen of the file's size, as every print has it; the
// screen itself at 1.
Image print_image(const Screen& screen, int supersample, std::vector<std::uint8_t>& pixels, ImageText text = {});

// The screen (supersampled as drawing says) as the picture's file: its
// pixels (into pixels when supersampled) and its text.
Image picture_image(const Screen& screen, const std::string& name, const Drawing& drawing, bool whole,
                    std::vector<std::uint8_t>& pixels);

// Writes the screen as the picture file path; false, with the reason.
bool write_picture(const Screen& screen, const std::string& path, const std::string& name, const Drawing& drawing,
                   bool whole, std::string& why);

} // namespace fracshow
