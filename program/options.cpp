/*
 * Turns the command line into a filled Request, or into an exit status with a message. One table
 * drives it: a row holds an option's spellings, its help texts, the modes it has an effect in and
 * a setter that stores a value and returns an empty string, or the reason for refusing it.
 * parse_options sorts the words into lists of values kept in step with the table, runs the
 * setters, works out what kind of run was asked for, and only then makes the checks that span
 * several options. The --help text is built from the same rows. Groups and rules refer to options
 * by name and are looked up without a check, so a name used there must be in the table.
 */
#include "program/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/message.h"
#include "core/rotation.h"
#include "display/displays.h"
#include "files/image_format.h"
#include "files/video_format.h"
#include "program/option_docs.h"
#include "shows/density.h"
#include "system/terminal.h"

namespace fracshow {

namespace {

using Values = std::vector<std::string>;

// Counts of polls, turns and clock readings stay below this, far beyond any
// run (a billion a second for thirty years), so that the platform's sums of
// them cannot overflow.
constexpr std::int64_t max_count = 1'000'000'000'000'000'000;
// The latest second a virtual clock may start at, 2^31 - 1. With its low 31 bits all set it is
// also the mask with which parse_options brings the current time into that range.
constexpr std::int64_t max_start = std::numeric_limits<std::int32_t>::max();
// A gallery without --pictures draws this many at random.
constexpr std::size_t gallery_pictures = 100;

// The tail of a refusal that quotes the bad value. whole_or searches for ", got" to put its own
// word in front of it, so the two spellings have to change together.
std::string got(const std::string& value) { return ", got '" + value + "'"; }

// A bound as the messages write it: 10^18 rather than its digits.
std::string number_text(std::int64_t n)
{
    // p climbs through the powers of ten until it reaches n or 10^18. The stop at 18 matters, as
    // 10^19 no longer fits in 64 signed bits.
    std::int64_t p = 1;
    int power = 0;
    for (; p < n && power < 18; ++power)
        p *= 10;
    // Only exact powers from a million up are shortened: 1000000000 becomes 10^9, while 10000
    // (power 4) and 8192 (p ends at 10000, not n) keep their digits.
    return power >= 6 && p == n ? "10^" + std::to_string(power) : std::to_string(n);
}

// A member of the request, reached through the members path names:
// at<&Request::display, &DisplayConfig::scale>(r) is r.display.scale.
template <auto... path>
auto& at(Request& r)
{
    // The fold goes from left to right, (r .* first) .* second, so a path of one member or of
    // several works alike. The result is a reference into r, which is what lets the setters assign
    // through it.
    return (r .* ... .* path);
}

// The setters most rows share: a flag, and a whole number in a range.
template <auto... path>
std::string flag(const Values&, Request& r)
{
    // A flag's values are empty strings, one per use, so they are not looked at; giving a flag
    // twice is the same as giving it once.
    at<path...>(r) = true;
    return {};
}

// Reads the last value only, so v must not be empty; parse_options calls a setter only for an
// option that was given. The bounds also have to fit the field's type, because the casts below do
// not check.
template <std::int64_t min, std::int64_t max, auto... path>
std::string whole(const Values& v, Request& r)
{
    const auto n = parse_whole(v.back(), min, max);
    if (!n)
        return "expected a whole number from " + number_text(min) + " to " + number_text(max) + got(v.back());
    using T = std::remove_cvref_t<decltype(at<path...>(r))>;
    // A field that is a std::optional has a value_type, and the number is cast to that inner type
    // before the assignment, which also marks the field as set. A plain number field is cast to
    // its own type.
    if constexpr (requires { typename T::value_type; })
        at<path...>(r) = static_cast<typename T::value_type>(*n);
    else
        at<path...>(r) = static_cast<T>(*n);
    // An empty string is success for every setter; any other text is the message that
    // parse_options prints after the option's name.
    return {};
}

// A whole number in a range, or word for the value none.
template <const char* word, std::int64_t min, std::int64_t max, auto... path>
std::string whole_or(const Values& v, Request& r)
{
    // The word is stored as 0, which stays distinct from a number as long as min is at least 1, as
    // it is for both options that use this. Later checks rely on it: a rate of 0 means max, and a
    // density of 0 means auto.
    if (v.back() == word) {
        at<path...>(r) = 0;
        return {};
    }
    // Anything but the word is left to whole, so the range check and the store exist once.
    std::string why = whole<min, max, path...>(v, r);
    // The word goes in before the quoted value: for --rate fast the message becomes "expected a
    // whole number from 1 to 10^9, or max, got 'fast'". The search takes the first ", got", which
    // is the one whole appended, as the quoted text comes after it.
    if (!why.empty())
        why.insert(why.find(", got"), std::string(", or ") + word);
    return why;
}
// Named arrays because a string literal cannot be a template argument, while the address of an
// array with static storage can.
constexpr char auto_word[] = "auto", max_word[] = "max";

// Stores the last value as it stands. Rows whose file name must have a known ending test it first
// and call this only when it passes.
template <auto... path>
std::string text(const Values& v, Request& r)
{
    at<path...>(r) = v.back();
    return {};
}

// The options that choose the display: the kind they give.
template <DisplayKind kind>
std::string display_kind(const Values&, Request& r)
{
    r.display.kind = kind;
    return {};
}

// A picture of each show, the documentation's samples: "NAME-SEED, NAME-SEED".
std::string sample_pictures()
{
    std::string out;
    for (const ShowInfo& s : show_table)
        out += (out.empty() ? "" : ", ") + picture_name(sample_picture(s));
    return out;
}

// How long each show's picture takes to draw at the window's default pace,
// for each show its name, its iterations and the seconds they take.
std::string drawing_times()
{
    std::string out;
    for (const ShowInfo& s : show_table) {
        char line[96];
        // snprintf cuts an entry at the buffer's size rather than write past it. %g drops trailing
        // zeros, so a whole number of seconds is printed without a fraction.
        std::snprintf(line, sizeof line, "%s%s %ld iterations, %g s", out.empty() ? "" : "; ", s.name,
                      static_cast<long>(s.numits), s.numits / Request{}.rate);
        out += line;
    }
    return out;
}

// "NAME,NAME,..." of a list option, each name checked by one.
template <typename Each>
std::string each_in_list(const Values& v, Each one)
{
    for (const std::string& list : v)
        for (std::size_t start = 0;;) {
            // An empty piece is handed on like any other: "A,,B" gives one the names "A", "" and
            // "B", and a comma at the end gives a last empty name. Whether that is an error is for
            // one to say.
            const auto comma = list.find(',', start);
            if (std::string why = one(list.substr(start, comma == std::string::npos ? comma : comma - start), list);
                !why.empty())
                return why;
            // The last name has no comma after it; npos as a length made substr take the rest of
            // the list.
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    return {};
}

// Stands above the table because the table's default texts are computed from it, and objects in
// one source file are initialised in the order they are written.
const Drawing default_drawing;

// The values below are the last one given; repeatable options take them all.
const std::vector<OptionRow> table = {
    {"--headless", {}, "", "a window",
     "No window: the screen lives in memory only and the shows run unpaced; needs --key-after, --turns or --picture", "",
     false, mode::no_window | mode::shows, display_kind<DisplayKind::none>, true},
    {"--clock", {}, "START:RATE", "the real clock",
     "Virtual clock: the n-th reading (n = 0, 1, ...) is START + floor(n / RATE)",
     "0 <= START < 2^31, 1 <= RATE <= 10^18.", false, mode::displays | mode::rotation,
     [](const Values& v, Request& r) {
         const std::string& text = v.back();
         // Splits at the first colon, so 1000:10000 gives start 1000 and rate 10000. A second
         // colon would land in the rate, where parse_whole accepts digits only. Without a colon
         // both stay empty and the refusal below covers that case too.
         const auto colon = text.find(':');
         std::optional<std::int64_t> start, rate;
         if (colon != std::string::npos) {
             start = parse_whole(text.substr(0, colon), 0, max_start);
             rate = parse_whole(text.substr(colon + 1), 1, max_count);
         }
         if (!start || !rate)
             return "expected START:RATE with 0 <= START < 2^31 and 1 <= RATE <= 10^18" + got(text);
         r.clock = VirtualClock{*start, *rate};
         return std::string();
     }},
    {"--key-after", {}, "N", "the real keyboard",
     "The keyboard reports no key for its first N polls and a waiting key on every poll after them",
     "Once the program reads that key (with --capture), the next one waits N polls again. 0 <= N <= 10^18.", false,
     mode::displays | mode::shows, whole<0, max_count, &Request::key_after>},
    {"--turns", {}, "N", "endless", "End the rotation after N turns, as if the N-th show had seen a key",
     "1 <= N <= 10^18.", false, mode::displays | mode::shows, whole<1, max_count, &Request::turns>},
    {"--screenshot", {}, "FILE", "none", "When the rotation ends, write the screen to FILE, .png or .pcx",
     "A .png file is a 4-bit palette PNG whose pixel values are the colour indices 0..15; a .pcx file is a "
     "16-colour PCX file.",
     false, mode::displays | mode::shows,
     [](const Values& v, Request& r) {
         // Refusing an unknown ending here is what allows check_drawing to use image_format_of's
         // result for r.screenshot without a null test.
         if (image_format_of(v.back()) == nullptr)
             return unknown_image_format() + got(v.back());
         return text<&Request::screenshot>(v, r);
     }},
    {"--verbose", {"-v"}, "", "off", "One line per turn on standard error",
     "Each line reads: turn T which W SHOW -> CODE runs R iterations I.", false, mode::displays | mode::shows,
     flag<&Request::verbose>},
    {"--size", {}, "WxH|window",
     std::to_string(default_drawing.width) + "x" + std::to_string(default_drawing.height),
     "The screen's size, 1 to 8192 pixels each way, or window: the window's own",
     "window takes the size of the desktop with --fullscreen, else of the display's screen; the default keeps "
     "every picture as it always was.",
     false, mode::any,
     [](const Values& v, Request& r) {
         const std::string& text = v.back();
         // Assigned on every call, not only set, because the values of a repeated option are
         // applied in turn: in "--size window --size 800x600" the second call must take back what
         // the first one did. With window, the width and height keep what they held before.
         r.native_size = text == "window";
         if (r.native_size)
             return std::string();
         // For 800x600 the parts are 800 and 600. In 800x600x2 the second part is 600x2, which is
         // not a whole number, so the value is refused.
         const auto x = text.find('x');
         std::optional<std::int64_t> w, h;
         if (x != std::string::npos) {
             w = parse_whole(text.substr(0, x), 1, Screen::max_shown_side);
             h = parse_whole(text.substr(x + 1), 1, Screen::max_shown_side);
         }
         if (!w || !h)
             return "expected WxH, each from 1 to 8192, or window" + got(text);
         r.drawing.width = static_cast<int>(*w);
         r.drawing.height = static_cast<int>(*h);
         return std::string();
     }},
    {"--density", {}, "K|auto", std::to_string(default_drawing.density) + "; auto with --size window",
     "Multiply every show's iteration budget by K, 1 to 10000; auto: the screen's area over 640x480, rounded",
     "At density K a picture is its density-1 picture drawn on for K times the iterations: the same maps, framing "
     "and tests, so that a larger screen is as densely lit as 640x480 (auto gives 1920x1080 7, 3840x2160 27). In "
     "a window the pace (--rate) is K times as fast too, so a picture takes the same time, and the window is "
     "updated sqrt(K) times less often (at least 5 times a second). A budget that would pass "
     "2^31 - 1 iterations is refused.",
     false, mode::any, whole_or<auto_word, 1, max_density, &Request::drawing, &Drawing::density>},
    {"--supersample", {}, "S", std::to_string(default_drawing.supersample),
     "Headless, for files: draw each picture S times as large each way at S^2 times the density, and write each SxS block "
     "as one pixel of their mean colour, in an RGB PNG",
     "1 <= S <= 8. For prints and wallpapers: --screenshot (.png), --record and a gallery's pictures are 24-bit pixels, "
     "each channel the block's mean rounded half up. The screen drawn on (one in each of a gallery's workers) is at "
     "most 32767 pixels each way and 1 GB.",
     false, mode::no_window | mode::video | mode::shows | mode::gallery,
     whole<1, max_supersample, &Request::drawing, &Drawing::supersample>},
    {"--show", {}, "NAME", "every show",
     "Run only this show (" + show_names(" or ") + "); more than one as NAME,NAME,... or the option again",
     "The rotation still draws show numbers with their weights and draws again when a number names a show left "
     "out.",
     true, mode::displays | mode::rotation,
     [](const Values& v, Request& r) {
         // The list form is the one a settings dialog can hold in one choice:
         // the screensaver daemon's dialog matches a command line option by
         // option, each with at most one value.
         r.shows.clear();
         // This row is repeatable, so all its values arrive in one call, and clearing first makes
         // the result depend on those values alone. Names are stored in the order given, and one
         // given twice is stored twice. The refusal quotes the whole list, not the single name.
         return each_in_list(v, [&](const std::string& name, const std::string& list) {
             if (find_show(name) == nullptr)
                 return "expected " + show_names(" or ") + ", or a list of them" + got(list);
             r.shows.push_back(name);
             return std::string();
         });
     }},
    {"--rate", {}, "N|max", number_text(static_cast<std::int64_t>(Request{}.rate)),
     "Window only: iterations per second; max runs unpaced",
     "1 <= N <= 10^9. A video (--video) is drawn at this pace too.", false, mode::windows | mode::video | mode::shows,
     whole_or<max_word, 1, 1'000'000'000, &Request::rate>},
    {"--scale", {}, "N", std::to_string(DisplayConfig{}.scale),
     "Window only: whole scale factor; 0 picks the largest that fits the desktop", "0 <= N <= 16.", false,
     mode::own_window | mode::shows, whole<0, 16, &Request::display, &DisplayConfig::scale>},
    {"--fullscreen", {}, "", "off",
     "Window only: fill the whole desktop, the picture scaled by the largest whole factor that fits and centred "
     "on black",
     "", false, mode::own_window | mode::shows, flag<&Request::display, &DisplayConfig::fullscreen>},
    {"--window", {"-window"}, "", "on", "Draw in a top-level window of the program's own", "", false,
     mode::own_window | mode::shows, display_kind<DisplayKind::window>, true},
    {"--root", {"-root"}, "", "off",
     "Draw in the screensaver daemon's window (XSCREENSAVER_WINDOW, hex 0x... or decimal), else in the root "
     "window",
     "The picture fills the window and follows its resizes. Keys never end the program (the daemon has them); "
     "SIGINT or SIGHUP ends it with status 0, as does the window's destruction, and SIGTERM by that signal once "
     "the program has shut down cleanly, which is what the daemon counts as a normal exit. A shutdown not done "
     "1.5 seconds after the signal (an X server that no longer answers) ends at once by the signal, with one line. "
     "Under the real clock the window's place on the screen sets the clock ahead by whole 5-second slices, so that "
     "modules started together on several monitors draw pictures of their own; the window's title property "
     "(WM_NAME, not the root window's) names the picture.",
     false, mode::given_window | mode::shows, display_kind<DisplayKind::foreign>, true},
    {"--window-id", {"-window-id"}, "ID", "none", "Draw in the window ID (hex 0x... or decimal), as --root does",
     "This is how a settings dialog shows its small preview: it appends --window-id to the module's command, and "
     "with --root too the id wins.",
     false, mode::given_window | mode::shows,
     [](const Values& v, Request& r) {
         const auto id = parse_window_id(v.back());
         if (!id)
             return "expected a window id, hex 0x... or decimal" + got(v.back());
         r.display.kind = DisplayKind::foreign;
         r.display.window_id = *id;
         return std::string();
     },
     true},
    {"--layer", {"-layer"}, "overlay|background", "none",
     "Wayland: a surface of the layer shell on every output, each with pictures of its own: overlay, above every "
     "window, a screensaver that any key, button or pointer movement ends; background, below every window, a live "
     "wallpaper",
     "Each output's surface covers it whole, panels too, at its own pixels (--size window and --density auto unless "
     "given), and follows outputs plugged in or removed; one copy of the program runs per output, its output's "
     "place setting its clock ahead as --root's window's does. The overlay takes the keyboard and ends with status "
     "0; the background takes no input and runs until SIGTERM or SIGINT, which end either. Where the compositor has "
     "no layer shell (GNOME), one line says so and the status is 2: --fullscreen is the fallback.",
     false, mode::given_window | mode::shows,
     [](const Values& v, Request& r) {
         // Once these two words are let through, the test for overlay below can treat anything
         // else as background.
         if (v.back() != "overlay" && v.back() != "background")
             return "expected overlay or background" + got(v.back());
         // The layer, like the kind, is set by this row itself; parse_options later looks at this
         // kind to default the size to the output's own pixels.
         r.display.kind = DisplayKind::layer;
         r.display.layer = v.back() == "overlay" ? Layer::overlay : Layer::background;
         return std::string();
     },
     true},
    {"--fps", {"-fps"}, "", "off",
     "Window only: the frame rate and the load in the window's bottom left corner, as the screensaver daemon's "
     "modules show them",
     "The load is the share of one core the program took over the last second. Drawn on the window over the "
     "picture, never into the screen that --screenshot, --record and captures save.",
     false, mode::windows | mode::shows, flag<&Request::display, &DisplayConfig::show_fps>},
    {"--hold", {}, "", "off", "Window only: keep the last picture on the screen until a key or close", "", false,
     mode::windows | mode::shows, flag<&Request::hold>},
    {"--capture", {}, "", "off",
     "The key s (or S) saves the picture as a PCX file, its name typed on the screen; any other key still ends "
     "the program",
     "", false, mode::displays | mode::shows, flag<&Request::capture>},
    {"--keys", {}, "TEXT", "none",
     "Scripted key codes, read where the program reads a key (after --key-after's key, and while typing a file "
     "name); when they run out, Enter",
     "Escapes: \\r \\n \\t \\b \\e \\0 \\\\ \\xHH.", false, mode::displays | mode::shows,
     [](const Values& v, Request& r) {
         // The refusal shows the text as typed, escapes unexpanded, so no control character
         // produced by an escape reaches the terminal through this message.
         const auto codes = parse_keys(v.back());
         if (!codes)
             return "bad escape" + got(v.back());
         r.keys = *codes;
         return std::string();
     }},
    {"--picture", {}, "NAME", "the random rotation",
     "Draw these pictures one after another (NAME,NAME,... or the option again), each with its whole budget, as "
     "if the clock had stopped",
     "A name is a show and its seed, such as " + sample_pictures() +
         ". In a window each picture is drawn at the pace of --rate and, once complete, stays --stay seconds, or "
         "until a key; headless, --screenshot writes the last one.",
     true, mode::displays | mode::pictures,
     [](const Values& v, Request& r) {
         // All lists are parsed into the same vector, in the order they were given, and the first
         // one that fails ends the option with parse_picture_list's own reason.
         std::string why;
         for (const std::string& list : v)
             if (!parse_picture_list(list, r.pictures, why))
                 return why;
         return std::string();
     }},
    {"--browse", {}, "", "off",
     "A picture viewer: -> or Page Down the next picture, <- or Page Up the ones seen before, space pauses and "
     "resumes, s saves the screen as NAME.png, f toggles full screen, Esc or q quits",
     "Every picture is then drawn as --picture draws it, with its whole budget; the rotation's take their seeds "
     "from the clock as they begin, so a picture seen before is drawn again pixel for pixel. A paused picture "
     "drawn on is drawn again from its start, unseen, to where it stopped, and on at the pace. A finished "
     "picture stays --stay seconds (space holds it) before the next; after the last of --picture's list the "
     "program ends. Other keys do nothing.",
     false, mode::own_window | mode::shows, flag<&Request::browse>},
    {"--stay", {}, "SECONDS", std::to_string(picture_stay_ms / 1000),
     "With --picture or --browse: how long a finished picture stays in the window before the next, or until a "
     "key",
     "0 <= SECONDS <= 86400. The time counts from when the picture is complete: at the default --rate a "
     "picture takes its budget's time to draw (" + drawing_times() +
         "; more when a run diverges and starts again), and then stays.",
     false, mode::windows | mode::video | mode::shows,
     [](const Values& v, Request& r) {
         const auto s = parse_whole(v.back(), 0, 86400);
         if (!s)
             return "expected a whole number of seconds from 0 to 86400" + got(v.back());
         // The top of the range, 86400 seconds, is 86400000 milliseconds, well inside a 32-bit
         // int, so the multiplication cannot overflow.
         r.stay_ms = static_cast<int>(*s) * 1000;
         return std::string();
     }},
    {"--record", {}, "DIR", "none", "Save every finished picture as DIR/NNNNNN-NAME.png, NNNNNN the turn",
     "The screen as its show returns, a turn ended by a key too.", false, mode::displays | mode::shows,
     text<&Request::record>},
    {"--video", {}, "FILE", "none",
     "Record the drawing as the video FILE, .gif, .webm or .mp4, headless: what a window shows, frame by frame "
     "at its pace",
     "Frame F is the screen once the show has run F / --video-fps seconds at --rate (times the density), on "
     "that virtual timeline and not the machine's, so a picture takes as long as in a window and the same "
     "command gives the same frames; each finished picture then stays --stay seconds as still frames. A .gif "
     "holds the 16 colours as its palette, each frame only the rectangle that changed, and loops; a .webm is "
     "VP9 and a .mp4 H.264, both 4:4:4 (RGB with --supersample), through the machine's libavcodec, loaded only "
     "for them. The file names the picture and its command where it has a place for them, and appears whole "
     "when the run ends, or not at all. A rotation (--turns) without --clock runs on a virtual clock at the pace, "
     "from the current second, which the file's command names.",
     false, mode::video | mode::shows,
     [](const Values& v, Request& r) {
         // As for --screenshot, the ending is tested before the name is stored, so check_drawing
         // can dereference the format it looks up again from r.video.
         if (video_format_of(v.back()) == nullptr)
             return unknown_video_format() + got(v.back());
         // A video is drawn without a window, so this row sets the same kind as --headless does.
         // That is why run_mode has to tell the two apart by the option's name.
         r.display.kind = DisplayKind::none;
         return text<&Request::video>(v, r);
     },
     true},
    {"--video-fps", {}, "N", std::to_string(Request{}.video_fps), "Frames a second of --video",
     "1 <= N <= 60; a .gif at most 50, its delays being hundredths of a second.", false, mode::video | mode::shows,
     whole<1, 60, &Request::video_fps>},
    {"--gallery", {}, "DIR", "none",
     "Render pictures as PNG files DIR/NAME.png, with thumbnails, gallery.tsv and the contact sheet DIR/index.html, "
     "instead of the show",
     "A rerun draws again every picture whose file is not its complete picture at this size, density and "
     "supersampling. Ctrl-C or SIGTERM stops it within a second, leaving only complete files, and the pages list the "
     "pictures done.",
     false, mode::no_window | mode::gallery, text<&Request::gallery, &GalleryRequest::dir>},
    {"--pictures", {}, "N|all|LIST", std::to_string(gallery_pictures),
     "Gallery: N pictures drawn at random (the same N always the same ones), the whole catalogue, or the named "
     "ones",
     "", false, mode::no_window | mode::gallery,
     [](const Values& v, Request& r) {
         const std::string& text = v.back();
         std::vector<Picture>& pictures = r.gallery.pictures;
         // Each value of a repeated --pictures is applied in turn, and the clearing keeps only the
         // last one's pictures.
         pictures.clear();
         std::string why;
         if (text == "all") {
             // Every picture of the catalogue in index order, written out as a list like the other
             // two forms, so the gallery gets its pictures in one shape whichever form was used.
             for (std::size_t i = 0; i < catalogue_size; ++i)
                 pictures.push_back(catalogue_picture(i));
         } else if (const auto n = parse_whole(text, 1, catalogue_size)) {
             pictures = random_pictures(static_cast<std::size_t>(*n));
         } else if ((!text.empty() && text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
             return "expected a number from 1 to " + std::to_string(catalogue_size) + ", all, or names" + got(text);
         } else if (!parse_picture_list(text, pictures, why)) {
             return why;
         }
         return std::string();
     }},
    {"--jobs", {}, "N", "one per CPU it may run on", "Gallery: pictures rendered side by side, in worker processes",
     "1 <= N <= 1024. Without it, no more workers than fit in three quarters of the memory available (the system's, "
     "or its control group's limit), with one line when that is fewer than the CPUs.",
     false, mode::no_window | mode::gallery, whole<1, 1024, &Request::gallery, &GalleryRequest::jobs>},
    {"--shard", {}, "K/N", "1/1", "Gallery: render only the K-th of N equal parts of the pictures",
     "For spreading a catalogue over many machines; --index-only then makes one gallery of the parts brought into "
     "one folder.",
     false, mode::no_window | mode::gallery,
     [](const Values& v, Request& r) {
         const std::string& text = v.back();
         const auto slash = text.find('/');
         std::optional<std::int64_t> k, n;
         if (slash != std::string::npos) {
             // N is read first because it is the upper bound for K: 2/3 passes with K up to 3, and
             // 4/3 is refused. If N itself is bad, K is read against 1 merely to have a bound, as
             // the missing N already refuses the value.
             n = parse_whole(text.substr(slash + 1), 1, 1'000'000);
             k = parse_whole(text.substr(0, slash), 1, n.value_or(1));
         }
         if (!k || !n)
             return "expected K/N with 1 <= K <= N" + got(text);
         r.gallery.shard = static_cast<int>(*k);
         r.gallery.shards = static_cast<int>(*n);
         return std::string();
     }},
    {"--best", {}, "N", "all",
     "Gallery: keep only the N best pictures, by their detail and colours, each show its share",
     "Its quality (gallery.tsv): the edges between lit and unlit at 4 scales, the share of the ink on an edge, "
     "how many colours and how evenly, less for dust; a show's share is in proportion to its pictures, its best "
     "first, so that every show is there when N is at least the number of shows. All are rendered, then the "
     "others' files removed; gallery.tsv keeps their lines. 1 <= N <= " +
         std::to_string(catalogue_size) + ".",
     false, mode::no_window | mode::gallery,
     whole<1, static_cast<std::int64_t>(catalogue_size), &Request::gallery, &GalleryRequest::best>},
    {"--index-only", {}, "", "",
     "Gallery: render nothing; make the pages, thumbnails and gallery.tsv of the pictures in DIR",
     "For shards rendered apart and brought into one folder. Takes every complete DIR/NAME.png of a picture, "
     "at its own size, density and supersampling.",
     false, mode::no_window | mode::gallery, flag<&Request::gallery, &GalleryRequest::index_only>},
    {"--help", {"-h"}, "", "", "Print this help and exit", "", false, mode::any},
    {"--version", {}, "", "", "Print the version and exit", "", false, mode::any},
};

// The order in which --help lists the options. help_text walks these names and not the table, so a
// row whose name is missing here is missing from the help, and a name without a row must not be
// listed.
const std::vector<OptionGroup> groups = {
    {"The window and the viewer",
     {"--fullscreen", "--size", "--scale", "--browse", "--stay", "--show", "--rate", "--hold", "--fps", "--window"}},
    {"Pictures and files",
     {"--picture", "--screenshot", "--record", "--video", "--video-fps", "--density", "--supersample", "--capture"}},
    {"The screensaver", {"--root", "--window-id", "--layer"}},
    {"Galleries", {"--gallery", "--pictures", "--jobs", "--shard", "--best", "--index-only"}},
    {"Deterministic and testing runs", {"--headless", "--turns", "--clock", "--key-after", "--keys", "--verbose"}},
    {"Help", {"--help", "--version"}},
};

// The rules between options, checked in this order once each option's
// value is good and the options have an effect in the run's mode: an
// option that excludes others, or needs one of them.  says is the refusal,
// "{}" standing for the other option; without it, "OPTION needs A or B".
struct Rule {
    // excludes refuses the option when one of the others is given too; needs refuses it when none
    // of them is.
    enum Kind { excludes, needs } kind;
    const char* option;
    // For excludes, the first of these that was given, in the order written here, is the one the
    // message names. For needs, a single one is enough.
    std::vector<const char*> others;
    std::string says;
    // A rule is skipped when the run is not among these bits. The rule that --headless needs
    // something to end it, for instance, is asked of mode::shows only, so a gallery with
    // --headless is not held to it.
    unsigned runs = mode::any; // the runs it holds in
    const char* unless = nullptr; // an option given with it that lifts it
};

// The first broken rule supplies the message and the rest are not looked at, so the order decides
// what is reported when several are broken.
const std::vector<Rule> rules = {
    // What only a file shows, or only a window that leaves full screen.
    {Rule::needs, "--supersample", {"--screenshot", "--record", "--video"},
     "--supersample has no effect without --screenshot, --record or --video", mode::shows},
    {Rule::excludes, "--scale", {"--fullscreen"},
     "--scale has no effect with --fullscreen (but in the viewer, --browse, once f leaves full screen)", mode::any,
     "--browse"},
    {Rule::excludes, "--index-only", {"--pictures", "--shard", "--size", "--density", "--supersample"},
     "{} has no effect with --index-only, which indexes the folder's pictures", mode::gallery},
    {Rule::needs, "--stay", {"--picture", "--browse"}, ""},
    {Rule::excludes, "--browse", {"--capture"}, "--capture and --browse exclude each other (in the viewer s saves NAME.png)"},
    {Rule::needs, "--headless", {"--key-after", "--turns", "--picture"},
     "--headless needs --key-after, --turns or --picture, or it would never end", mode::shows},
    {Rule::needs, "--video", {"--turns", "--picture"}, "--video needs --picture or --turns, or it would never end",
     mode::shows},
};

// The gallery's options, those with an effect in a gallery only, which a
// build without the gallery room (the web build's) refuses and leaves out of
// its help.
bool gallery_option(const OptionRow& row) { return (row.modes & (mode::shows | mode::gallery)) == mode::gallery; }

// With the gallery compiled in, all rows are shown; without it, those that act in a gallery only
// are left out, the same rows parse_options then refuses.
bool shown_in_help(const OptionRow& row) { return FRACSHOW_GALLERY || !gallery_option(row); }

// A long name with one dash, "-root", as the screensaver daemon's modules
// spell their options.
bool single_dash_long(const std::string& alias) { return alias.size() > 2 && alias[0] == '-' && alias[1] != '-'; }

// The row that name (without any "=VALUE") spells: its long name, an alias,
// or the long name with one dash ("-turns"); null when it spells none.
const OptionRow* row_named(const std::string& name)
{
    // Spellings must match in full, as no abbreviations are accepted. Dropping the first character
    // of "--turns" leaves "-turns", which is how the one-dash form is matched without an alias. If
    // two rows shared a spelling, the earlier one would win.
    for (const OptionRow& row : table)
        if (name == row.name || name == row.name.substr(1) ||
            std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end())
            return &row;
    return nullptr;
}

// The position of an option in the table, which is also its position in given. The name must be
// one the table has, because a null from row_named is not tested for; callers pass names written
// in this source, not words from the user.
std::size_t row_index(const std::string& name) { return static_cast<std::size_t>(row_named(name) - table.data()); }

// The edits (a letter added, dropped or changed) from a to b.
std::size_t edits(const std::string& a, const std::string& b)
{
    // One row of the edit-distance table is enough: after round i, row[j] is the number of edits
    // from the first i letters of a to the first j letters of b. It starts as 0, 1, 2, ..., the
    // cost of building b's beginnings from nothing.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's row[j - 1], which the inner loop has already overwritten by
        // the time it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the next line replaces it, since it is the diagonal for the following
            // letter.
            const std::size_t up = row[j];
            // The cheapest of dropping a letter of a, adding a letter of b, or keeping or changing
            // one. From "turn" to "turns" the result is 1, for the added s.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// " (did you mean --fullscreen?)" for an unknown option a letter or two
// from one (its dashes aside); empty when none is that near.
std::string did_you_mean(const std::string& word)
{
    // Takes off the leading dashes, however many. A word of nothing but dashes becomes empty, and
    // the length test below then ends it.
    const std::string bare = word.substr(word.find_first_not_of('-') == std::string::npos ? word.size() : word.find_first_not_of('-'));
    // With one or two letters, too many unrelated names would be only an edit or two away.
    if (bare.size() < 3)
        return {};
    const OptionRow* best = nullptr;
    // The comparison below is strict, so up to five letters allow one edit and longer words two:
    // "sise" finds --size, and "fulscreen" finds --fullscreen.
    std::size_t fewest = bare.size() < 6 ? 2 : 3; // more than this is another word
    for (const OptionRow& row : table)
        if (const std::size_t n = edits(bare, row.name.substr(2)); n < fewest) {
            fewest = n;
            best = &row;
        }
    return best != nullptr ? " (did you mean " + best->name + "?)" : "";
}

// A word that is itself an option, with or without "=VALUE", and so not the
// value of the option before it.  Any word that begins with "--" counts, an
// unknown option too, which then gets its own message.
bool option_word(const std::string& word)
{
    // Words with one dash count only if they spell an option exactly, so -5 can still be a value
    // and reach its setter, while -v cannot. The "=VALUE" form does not come through this test:
    // --keys=-v passes -v as the keys.
    return word.rfind("--", 0) == 0 || row_named(word.substr(0, word.find('='))) != nullptr;
}

// The words of the command line, option by option: given[i] holds the
// values of table[i] (for a flag one empty string per use), in the order
// given.  Empty when the words are good, else why they are not: an unknown
// option, a flag with a value, an option without its value (or an empty
// one), a word that belongs to no option.
std::string read_words(int argc, char** argv, std::vector<Values>& given)
{
    // Words that belong to no option are gathered and reported together at the end, so a fault in
    // an option is reported ahead of them.
    std::vector<std::string> stray;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") { // the end of the options: the rest are words of no option
            // The copy starts at the "--" itself, so it is listed as well: "-- x" is refused as
            // "unexpected arguments: -- x", and a "--" with nothing after it is refused too.
            stray.insert(stray.end(), argv + i, argv + argc);
            break;
        }
        // An empty word and a single "-" are also words of no option.
        if (word.size() < 2 || word[0] != '-') {
            stray.push_back(word);
            continue;
        }
        // Cut at the first "=" only, so a value may contain more of them.
        const auto equals = word.find('=');
        const OptionRow* row = row_named(word.substr(0, equals));
        if (row == nullptr)
            return "unknown option " + word.substr(0, equals) + did_you_mean(word.substr(0, equals));
        // row points into table, so the subtraction is its index; given must have one entry per
        // row.
        Values& values = given[static_cast<std::size_t>(row - table.data())];
        if (row->value.empty()) {
            if (equals != std::string::npos)
                return row->name + " takes no value" + got(word.substr(equals + 1));
            // The empty string records the use. Elsewhere "was this option given" is simply "is
            // its list not empty", for flags and for options with values alike.
            values.emplace_back();
            continue;
        }
        std::string value;
        // A value after "=" is taken as it is. Otherwise the next word is the value, provided
        // there is one and it is not itself an option; so "--record --verbose" is refused instead
        // of saving into a folder called --verbose.
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 == argc)
            return row->name + " needs a value";
        else if (option_word(argv[i + 1]))
            return row->name + " needs a value, not the option " + argv[i + 1];
        else
            value = argv[++i];
        // Refusing empty values lets an empty string in the request mean that the option was not
        // given, which is how run_mode and check_drawing test the gallery's folder, the screenshot
        // and the video.
        if (value.empty())
            return row->name + ": expected a value, got an empty one";
        values.push_back(value);
    }
    if (stray.empty())
        return std::string();
    std::string list;
    for (const std::string& word : stray)
        list += " " + word;
    return (stray.size() > 1 ? "unexpected arguments:" : "unexpected argument:") + list;
}

// The mode a run is in, by the options that chose it.
struct RunMode {
    // One bit for where the pictures go. out_of_mode tests it, and the run's bit below, separately
    // against a row's modes, so an option must allow both.
    unsigned display = mode::own_window;
    std::string display_option; // empty for the default, a window of its own
    unsigned run = mode::rotation;
    std::string run_option; // empty for the default, the random rotation
};

// Works from the request the setters have filled, so it has to come after them; display_option is
// the single option left that chooses the display, or empty.
RunMode run_mode(const Request& r, const std::string& display_option)
{
    RunMode m;
    if (!display_option.empty()) {
        m.display_option = display_option;
        // --video is asked for by name before r.headless(), because its setter has also put the
        // display kind to none and it would otherwise pass for a plain headless run.
        m.display = display_option == "--video" ? mode::video
                    : r.headless()              ? mode::no_window
                    : r.display.kind == DisplayKind::foreign || r.display.kind == DisplayKind::layer ? mode::given_window
                                                                                                    : mode::own_window;
    }
    // The gallery is looked at before the pictures, so a command with both --gallery and --picture
    // is taken as a gallery, and out_of_mode judges --picture against that.
    if (!r.gallery.dir.empty()) {
        m.run = mode::gallery;
        m.run_option = "--gallery";
        if (m.display_option.empty())
            m.display = mode::no_window; // a gallery draws in memory
    } else if (!r.pictures.empty()) {
        m.run = mode::pictures;
        m.run_option = "--picture";
    }
    return m;
}

// Why row has no effect in the mode m; empty when it has.
std::string out_of_mode(const OptionRow& row, const RunMode& m)
{
    // The run is judged before the display, so an option that fits neither is refused on account
    // of the run.
    if ((row.modes & m.run) == 0) {
        if (!m.run_option.empty())
            return row.name + " has no effect with " + m.run_option;
        // Reached only in the default rotation, which no option names, so the message says what to
        // add instead: --jobs alone gives "--jobs needs --gallery".
        std::string runs; // the runs it has an effect in, by their options
        for (const auto& [bit, option] : {std::pair{mode::pictures, "--picture"}, std::pair{mode::gallery, "--gallery"}})
            if ((row.modes & bit) != 0)
                runs += std::string(runs.empty() ? "" : " or ") + option;
        return row.name + " needs " + runs;
    }
    // For example, "--fullscreen has no effect with --headless", or, when nothing chose the
    // display, "--supersample has no effect in a window of its own".
    if ((row.modes & m.display) == 0)
        return row.name + " has no effect " + (m.display_option.empty() ? "in a window of its own" : "with " + m.display_option);
    return std::string();
}

// Why the rules refuse the options given in the mode m; empty when they pass.
std::string broken_rule(const std::vector<Values>& given, const RunMode& m)
{
    // Asks given and not the request, since a field of the request cannot tell a default from the
    // same value typed out.
    const auto was_given = [&](const char* name) { return !given[row_index(name)].empty(); };
    for (const Rule& rule : rules) {
        // The rule is passed over when its option is absent, when it does not hold in this kind of
        // run, or when the option that lifts it is present: --scale with --fullscreen is accepted
        // once --browse is there.
        if (!was_given(rule.option) || (rule.runs & m.run) == 0 || (rule.unless != nullptr && was_given(rule.unless)))
            continue;
        if (rule.kind == Rule::excludes) {
            for (const char* other : rule.others)
                if (was_given(other)) {
                    std::string says = rule.says;
                    // With --index-only and --size this gives "--size has no effect with
                    // --index-only, ...". A text without the braces is returned unchanged.
                    if (const auto at = says.find("{}"); at != std::string::npos)
                        says.replace(at, 2, other);
                    return says;
                }
        } else if (std::none_of(rule.others.begin(), rule.others.end(), was_given)) {
            if (!rule.says.empty())
                return rule.says;
            // Without a text of its own the rule spells its list out: --stay alone gives "--stay
            // needs --picture or --browse"; three names would read "A, B or C".
            std::string list;
            for (std::size_t i = 0; i < rule.others.size(); ++i)
                list += std::string(i == 0 ? "" : i + 1 == rule.others.size() ? " or " : ", ") + rule.others[i];
            return std::string(rule.option) + " needs " + list;
        }
    }
    return std::string();
}

// The checks of the density and the supersampling, which need the whole
// command line; they settle the density --size window defaults to.  Empty
// when they pass.
std::string check_drawing(Request& r, bool density_given)
{
    // A reference, because this function changes the request as well as checking it.
    Drawing& d = r.drawing;
    // Zero is what --density auto stores. It is set here and not in the setter of --size because
    // only now is it known whether a density was typed, which then wins.
    if (r.native_size && !density_given)
        d.density = 0;
    const int s = d.supersample;
    if (s > 1) {
        // The dereference relies on the setter of --screenshot, which stores only names whose
        // format is known.
        if (!r.screenshot.empty() && std::string(image_format_of(r.screenshot)->extension) != ".png")
            return "--supersample writes RGB PNG files, and " + r.screenshot + " would hold 16 colours";
        if (r.capture)
            return "--capture saves 16-colour PCX files; it has no effect with --supersample";
        // Widened before multiplying: 8192 pixels times 8 is 65536 a side, and 65536 squared is
        // 4294967296, more than a 32-bit int holds.
        const std::int64_t w = std::int64_t{d.width} * s, h = std::int64_t{d.height} * s;
        const std::string inside = std::to_string(w) + "x" + std::to_string(h);
        if (w > Screen::max_side || h > Screen::max_side)
            return "--supersample " + std::to_string(s) + " draws on " + inside + ", more than " +
                   std::to_string(Screen::max_side) + " pixels a side";
        // Pixels are compared with a limit in bytes, one byte for each pixel of the screen drawn
        // on.
        if (w * h > Screen::max_bytes)
            return "--supersample " + std::to_string(s) + " draws on " + inside + ", " +
                   std::to_string((w * h + 999'999) / 1'000'000) + " MB, more than 1 GB";
    }
    if (!r.video.empty()) {
        // Not null, for the same reason as the screenshot's format: the setter of --video has
        // refused unknown endings.
        const VideoFormat& f = *video_format_of(r.video);
        if (s > 1 && f.indices_only)
            return "--supersample makes RGB frames, and " + r.video + " would hold 16 colours";
        if (r.video_fps > f.max_fps)
            return "--video-fps: a " + std::string(f.name) + " file holds at most " + std::to_string(f.max_fps) +
                   " frames a second" + got(std::to_string(r.video_fps));
        // Zero stands for max. A video's frames are placed in time by the pace, and parse_options
        // may also build a virtual clock from the rate, which must not be zero.
        if (r.rate == 0)
            return "--video draws at the pace of --rate, and --rate max has none";
    }
    // With the window's own size the density is settled when the window is
    // open, and auto stays far below the limit there (shows/density.h).
    if (!r.native_size) {
        // Density auto is resolved to a number here. The loop goes through the whole show table
        // and not only the shows named by --show, so the limit on K for a given screen does not
        // depend on which shows are picked.
        const std::int64_t k = picture_density(d.density, d.width, d.height, s);
        for (const ShowInfo& show : show_table)
            if (!density_budget(show.numits, k))
                return "--density: " + std::to_string(k) + " times " + show.name + "'s budget of " +
                       std::to_string(show.numits) + " iterations passes 2^31 - 1";
    }
    return std::string();
}

// After the help or the version is printed: its status, or 1 with a message
// when it could not be written (a full disk, a closed pipe).
int printed(const std::string& text, const char* what)
{
    // Output to stdout is buffered, so a failed write may not show until the flush. The flush is
    // therefore part of the test, and the stream's error flag is asked last.
    const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (ok)
        return 0;
    complain(std::string("cannot write the ") + what + ": " + std::strerror(errno));
    return 1;
}

// --help, width columns wide: each option's spellings and value in a column
// of their own, its help (and default) wrapped beside them.
std::string help_text(std::size_t width)
{
    // The help starts in this column, counted from 0, and every continued line is indented by the
    // same amount.
    constexpr std::size_t column = 30;
    const std::string blank(column, ' ');
    std::string out = wrap_text("fracshow: an endless show of random fractals on a 16-colour screen.\nAny key ends it.", width) +
                      "\nUsage: fracshow [OPTIONS]\n";
    for (const OptionGroup& group : groups) {
        out += "\n" + group.title + ":\n";
        for (const std::string& name : group.names) {
            const OptionRow& row = option_row(name);
            if (!shown_in_help(row))
                continue;
            std::string names = "  ";
            // Two passes over the aliases, long ones with a single dash first, then the short
            // letters, with the full name after them: "-fps,--fps" and "-h,--help".
            for (const bool one_dash : {true, false})
                for (const std::string& alias : row.aliases)
                    if (single_dash_long(alias) == one_dash)
                        names += alias + ",";
            names += row.name + (row.value.empty() ? "" : " " + row.value);
            const std::string help =
                row.default_text.empty() ? row.help : row.help + " (default: " + row.default_text + ")";
            // The maximum leaves at least 20 columns for the help text, and keeps the unsigned
            // subtraction from wrapping round on a narrow terminal.
            std::string lines = wrap_text(help, std::max(width, column + 20) - column);
            // Indents each line after the first. A line end that closes the text is left alone, or
            // it would be followed by a line of blanks.
            for (std::size_t at = lines.find('\n'); at != std::string::npos && at + 1 < lines.size();
                 at = lines.find('\n', at + 1))
                lines.insert(at + 1, blank);
            // Spellings of 30 characters or more do not fit the column, so they get a line to
            // themselves and the help begins on the next.
            out += names.size() < column ? names + std::string(column - names.size(), ' ') : names + "\n" + blank;
            out += lines + (lines.empty() || lines.back() != '\n' ? "\n" : "");
        }
    }
    out += "\nExamples:\n";
    for (const OptionExample& e : option_examples()) {
        // A command too long for a line goes on after a backslash, as a
        // shell reads it pasted.
        std::string line = "  ";
        for (std::size_t at = 0; at < e.command.size();) {
            std::size_t end = e.command.find(' ', at);
            end = end == std::string::npos ? e.command.size() : end;
            const std::string word = e.command.substr(at, end - at);
            // A line longer than its four-space indent already has a word on it and may be broken.
            // One with only the indent takes the next word however long it is; without that test
            // an overlong word would produce an empty continuation. The 3 leaves room for the
            // space and the backslash.
            if (line.size() > 4 && line.size() + word.size() + 3 > width) {
                out += line + "\\\n";
                line = "    ";
            }
            line += word + " ";
            // After the last word end is the command's length, so at goes one past it and the loop
            // stops.
            at = end + 1;
        }
        // Every word was added with a space after it; the last one is not wanted.
        line.pop_back();
        // As above, the maximum protects the subtraction, here leaving at least 24 columns.
        std::string does = wrap_text(e.does, std::max<std::size_t>(width, 30) - 6);
        for (std::size_t at = 0; at < does.size(); at = does.find('\n', at) + 1) {
            does.insert(at, "      ");
            // Leaves before the loop's step when no line end is left: npos + 1 is 0, and the
            // indenting would begin again at the first line without end.
            if (does.find('\n', at) == std::string::npos)
                break;
        }
        out += line + "\n" + does + (does.empty() || does.back() != '\n' ? "\n" : "");
    }
    return out + "\n" + wrap_text(option_notes, width) + "\n";
}

} // namespace

const std::vector<OptionRow>& option_table() { return table; }

const std::vector<OptionGroup>& option_groups() { return groups; }

// For names known to be in the table, such as those of option_groups; as in row_index, an unknown
// one is not caught.
const OptionRow& option_row(const std::string& name) { return table[row_index(name)]; }

std::vector<OptionExample> option_examples()
{
    // The example's picture comes from the show table, so the command printed names a picture of a
    // show that exists.
    const std::string first = picture_name(sample_picture(show_table[0]));
    return {
        {"fracshow --fullscreen", "The show on the whole screen; any key ends it"},
        {"fracshow --browse --size window --fullscreen", "A picture viewer at the monitor's resolution"},
        {"fracshow --layer background", "A live wallpaper on every output of a Wayland desktop (sway, Wayfire, KWin)"},
        {"fracshow --root", "In the screensaver daemon's window (its settings dialog sets this up)"},
        {"fracshow --headless --picture " + first + " --size 3840x2160 --density auto --supersample 2 --screenshot print.png",
         "A print of one picture, drawn at twice the size each way and averaged"},
        {"fracshow --gallery gallery --pictures 200 --best 40", "A gallery of the best 40 of 200 pictures; its contact sheet is gallery/index.html"},
        {"fracshow --headless --clock 1000:10000 --turns 5 -v --record run", "A run that is the same every time, each picture kept in run/"},
    };
}

// Digits only: signs, spaces and an empty text are refused, while leading zeros are accepted. All
// failures look the same to the caller, which writes its own message.
std::optional<std::int64_t> parse_whole(const std::string& text, std::int64_t min, std::int64_t max)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        const int digit = ch - '0';
        // Asks whether v * 10 + digit would pass max before computing it, so even the largest max
        // cannot overflow. With max 8192 and v at 819, a 2 gives (8192 - 2) / 10 = 819 and goes
        // on, while a 3 gives 818 and is refused.
        if (v > (max - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    // The upper bound is tested again because of small limits: with max 1 and the digit 5, (1 - 5)
    // / 10 is cut to 0, which lets the 5 through the test in the loop.
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

// The result can hold zero bytes, from \0 or \x00, so it has to be read by its size and not as a C
// string.
std::optional<std::string> parse_keys(const std::string& text)
{
    std::string codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            codes += text[i];
            continue;
        }
        // Steps on to the letter of the escape; a backslash at the very end has none and makes the
        // whole text bad.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r': codes += '\r'; break;
        case 'n': codes += '\n'; break;
        case 't': codes += '\t'; break;
        case 'b': codes += '\b'; break;
        case 'e': codes += '\x1b'; break;
        // Only the one digit is taken: \012 is a zero byte followed by the characters 1 and 2, not
        // an octal code.
        case '0': codes += '\0'; break;
        case '\\': codes += '\\'; break;
        case 'x': {
            // i + 1 is at most the text's length, which substr allows, and a text that ends too
            // early gives fewer than two characters and is refused by the size test.
            const std::string hex = text.substr(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return std::nullopt;
            // Exactly two hex digits have been checked, so stoi cannot throw and its result is at
            // most 255. \x1b gives 27, the same code as \e.
            codes += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return codes;
}

// Nothing returned means that the run can go ahead with request; a number is the status to exit
// with: 2 for a refused command line, 0 or 1 after the help or the version. After a refusal
// request may be partly filled, since the setters write to it as they go.
std::optional<int> parse_options(int argc, char** argv, Request& request)
{
    const auto fail = [](const std::string& message) {
        complain(message + " (see --help)");
        return std::optional<int>(2);
    };
    // One list per row, at the same index as in table; row_index serves both.
    std::vector<Values> given(table.size());
    if (const std::string error = read_words(argc, argv, given); !error.empty())
        return fail(error);
    const auto was_given = [&](const char* name) { return !given[row_index(name)].empty(); };
    // Asked before any setter runs, so --help is printed even beside a bad value such as --size 5.
    // A word that read_words refuses, such as an unknown option, still comes first.
    if (was_given("--help"))
        return printed(help_text(static_cast<std::size_t>(output_columns())), "help");
    if (was_given("--version"))
        return printed(std::string("fracshow ") + FRACSHOW_VERSION + "\n", "version");

    Request& r = request;
    std::string display_option; // the first, in the table's order, of the options that chose the display
    // Setters run in the table's order, not that of the command line, so the outcome does not
    // depend on how the options were arranged.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
        // Rows without a setter are --help and --version, which have been dealt with by now.
        if (given[i].empty() || row.apply == nullptr)
            continue;
        if (!FRACSHOW_GALLERY && gallery_option(row))
            return fail(row.name + ": this build has no gallery (it renders in worker processes, which WebAssembly has not)");
        // Of an option given more than once, the last value counts, and
        // every one must be good: each is applied in turn.
        if (!row.repeatable && !row.value.empty()) {
            for (const std::string& value : given[i])
                if (const std::string error = row.apply(Values{value}, r); !error.empty())
                    return fail(row.name + ": " + error);
            // Only the value that counts is kept. Flags and repeatable options skip this branch
            // and get their whole list in one call.
            given[i].erase(given[i].begin(), given[i].end() - 1);
        } else if (const std::string error = row.apply(given[i], r); !error.empty()) {
            return fail(row.name + ": " + error);
        }
    }

    // A settings dialog runs a module's command, --root included, with
    // --window-id appended for its preview: the id wins, as it does for
    // every module of the screensaver daemon.
    if (was_given("--window-id"))
        given[row_index("--root")].clear();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i].chooses_display || given[i].empty())
            continue;
        // The second option found is the conflict, and the message names both in the table's
        // order: "--headless and --video exclude each other", whichever was typed first.
        if (!display_option.empty())
            return fail(display_option + " and " + table[i].name + " exclude each other");
        display_option = table[i].name;
    }
    const RunMode m = run_mode(r, display_option);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!given[i].empty())
            if (const std::string why = out_of_mode(table[i], m); !why.empty())
                return fail(why);

    // A layer-shell surface draws at its output's own pixels unless told.
    if (r.display.kind == DisplayKind::layer && !was_given("--size"))
        r.native_size = true;
    if (const std::string why = check_drawing(r, was_given("--density")); !why.empty())
        return fail(why);
    if (m.run == mode::gallery && r.native_size)
        return fail("--size window needs a window; give --gallery a size WxH");
    if (const std::string why = broken_rule(given, m); !why.empty())
        return fail(why);
    if (m.run == mode::gallery) {
        // Drawn only now, as a setter cannot know that --pictures is absent. With --index-only the
        // list stays empty, since nothing is rendered.
        if (r.gallery.pictures.empty() && !r.gallery.index_only)
            r.gallery.pictures = random_pictures(gallery_pictures);
        // Copied after check_drawing, so the gallery gets the settled density.
        r.gallery.drawing = r.drawing;
        r.display.kind = DisplayKind::none;
        return std::nullopt;
    }
    if (r.headless() && r.native_size)
        return fail("--size window needs a window; give --headless a size WxH");
    // A rotation's shows end by their time slices, which the clock counts
    // out: a video's runs on a virtual clock that reads as the window's
    // does at the pace, one reading an iteration, from this second on (the
    // file's command then names it, and draws the same video again).
    if (!r.video.empty() && r.pictures.empty() && !r.clock) {
        // The same arguments as in check_drawing, so the pace is multiplied by the density that
        // was checked there.
        const std::int64_t k = picture_density(r.drawing.density, r.drawing.width, r.drawing.height, r.drawing.supersample);
        // The mask keeps the start within 0 to 2^31 - 1, the range --clock accepts. The rate
        // cannot be 0 here, since check_drawing has refused --rate max for a video; the clock
        // divides by it.
        r.clock = VirtualClock{static_cast<std::int64_t>(std::time(nullptr)) & max_start,
                               static_cast<std::int64_t>(r.rate) * k};
    }
    return std::nullopt;
}

} // namespace fracshow
