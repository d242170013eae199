#include "program/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>

#include "display/displays.h"
#include "core/message.h"
#include "program/option_docs.h"
#include "core/rotation.h"
#include "files/image_format.h"
#include "shows/density.h"
#include "system/terminal.h"

namespace fracshow {

namespace {

// Counts of polls, turns and clock readings stay below this, far beyond any
// run (a billion a second for thirty years), so that the platform's sums of
// them cannot overflow.
constexpr std::int64_t max_count = 1'000'000'000'000'000'000;
constexpr std::int64_t max_start = std::numeric_limits<std::int32_t>::max();

std::string got(const std::string& value) { return ", got '" + value + "'"; }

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
        std::snprintf(line, sizeof line, "%s%s %ld iterations, %g s", out.empty() ? "" : "; ", s.name,
                      static_cast<long>(s.numits), s.numits / PlatformConfig{}.rate);
        out += line;
    }
    return out;
}

// The values below are the last one given; repeatable options take them all.
const std::vector<OptionRow> table = {
    {"--headless", {}, "", "a window",
     "No window: the screen lives in memory only and the shows run unpaced; needs --key-after, --turns or --picture", "",
     false, mode::no_window | mode::shows | mode::gallery,
     [](const std::vector<std::string>&, Options& o) {
         o.platform.display.kind = DisplayKind::none;
         o.display_modes.push_back("--headless");
         return std::string();
     }},
    {"--clock", {}, "START:RATE", "the real clock",
     "Virtual clock: the n-th reading (n = 0, 1, ...) is START + floor(n / RATE)",
     "0 <= START < 2^31, 1 <= RATE <= 10^18.", false, mode::displays | mode::rotation,
     [](const std::vector<std::string>& v, Options& o) {
         const std::string& text = v.back();
         const auto colon = text.find(':');
         std::optional<std::int64_t> start, rate;
         if (colon != std::string::npos) {
             start = parse_whole(text.substr(0, colon), 0, max_start);
             rate = parse_whole(text.substr(colon + 1), 1, max_count);
         }
         if (!start || !rate)
             return "expected START:RATE with 0 <= START < 2^31 and 1 <= RATE <= 10^18" + got(text);
         o.platform.clock = VirtualClock{*start, *rate};
         return std::string();
     }},
    {"--key-after", {}, "N", "the real keyboard",
     "The keyboard reports no key for its first N polls and a waiting key on every poll after them",
     "Once the program reads that key (with --capture), the next one waits N polls again. 0 <= N <= 10^18.", false, mode::displays | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         const auto n = parse_whole(v.back(), 0, max_count);
         if (!n)
             return "expected a whole number from 0 to 10^18" + got(v.back());
         o.platform.key_after = *n;
         return std::string();
     }},
    {"--turns", {}, "N", "endless", "End the rotation after N turns, as if the N-th show had seen a key",
     "1 <= N <= 10^18.", false, mode::displays | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         const auto n = parse_whole(v.back(), 1, max_count);
         if (!n)
             return "expected a whole number from 1 to 10^18" + got(v.back());
         o.turns = static_cast<long>(*n);
         return std::string();
     }},
    {"--screenshot", {}, "FILE", "none", "When the rotation ends, write the screen to FILE, .png or .pcx",
     "A .png file is a 4-bit palette PNG whose pixel values are the colour indices 0..15; a .pcx file is a "
     "16-colour PCX file.",
     false, mode::displays | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         if (image_format_of(v.back()) == nullptr)
             return unknown_image_format() + got(v.back());
         o.screenshot = v.back();
         return std::string();
     }},
    {"--verbose", {"-v"}, "", "off", "One line per turn on standard error",
     "Each line reads: turn T which W SHOW -> CODE runs R iterations I.", false, mode::displays | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.verbose = true;
         return std::string();
     }},
    {"--size", {}, "WxH|window", "640x480", "The screen's size, 1 to 8192 pixels each way, or window: the window's own",
     "window takes the size of the desktop with --fullscreen, else of the display's screen; the default keeps "
     "every picture as it always was.",
     false, mode::any,
     [](const std::vector<std::string>& v, Options& o) {
         const std::string& text = v.back();
         if (text == "window") {
             o.platform.native_size = true;
             return std::string();
         }
         const auto x = text.find('x');
         std::optional<std::int64_t> w, h;
         if (x != std::string::npos) {
             w = parse_whole(text.substr(0, x), 1, Screen::max_shown_side);
             h = parse_whole(text.substr(x + 1), 1, Screen::max_shown_side);
         }
         if (!w || !h)
             return "expected WxH, each from 1 to 8192, or window" + got(text);
         o.platform.native_size = false;
         o.platform.width = static_cast<int>(*w);
         o.platform.height = static_cast<int>(*h);
         return std::string();
     }},
    {"--density", {}, "K|auto", "1; auto with --size window",
     "Multiply every show's iteration budget by K, 1 to 10000; auto: the screen's area over 640x480, rounded",
     "At density K a picture is its density-1 picture drawn on for K times the iterations: the same maps, framing "
     "and tests, so that a larger screen is as densely lit as 640x480 (auto gives 1920x1080 7, 3840x2160 27). In "
     "a window the pace (--rate) is K times as fast too, so a picture takes the same time, and the window is "
     "updated sqrt(K) times less often (at least 5 times a second). A budget that would pass "
     "2^31 - 1 iterations is refused.",
     false, mode::any,
     [](const std::vector<std::string>& v, Options& o) {
         o.density_given = true;
         if (v.back() == "auto") {
             o.density = 0;
             return std::string();
         }
         const auto k = parse_whole(v.back(), 1, max_density);
         if (!k)
             return "expected a whole number from 1 to " + std::to_string(max_density) + ", or auto" + got(v.back());
         o.density = static_cast<std::int32_t>(*k);
         return std::string();
     }},
    {"--supersample", {}, "S", "1",
     "Headless, for files: draw each picture S times as large each way at S^2 times the density, and write each SxS block "
     "as one pixel of their mean colour, in an RGB PNG",
     "1 <= S <= 8. For prints and wallpapers: --screenshot (.png), --record and a gallery's pictures are 24-bit pixels, "
     "each channel the block's mean rounded half up. The screen drawn on (one in each of a gallery's workers) is at "
     "most 32767 pixels each way and 1 GB.",
     false, mode::no_window | mode::shows | mode::gallery,
     [](const std::vector<std::string>& v, Options& o) {
         const auto n = parse_whole(v.back(), 1, max_supersample);
         if (!n)
             return "expected a whole number from 1 to " + std::to_string(max_supersample) + got(v.back());
         o.supersample = static_cast<int>(*n);
         return std::string();
     }},
    {"--show", {}, "NAME", "every show",
     "Run only this show (" + show_names(" or ") + "); more than one as NAME,NAME,... or the option again",
     "The rotation still draws show numbers with their weights and draws again when a number names a show left "
     "out.",
     true, mode::displays | mode::rotation,
     [](const std::vector<std::string>& v, Options& o) {
         // The list form is the one a settings dialog can hold in one choice:
         // the screensaver daemon's dialog matches a command line option by
         // option, each with at most one value.
         std::vector<std::string> names;
         for (const std::string& list : v)
             for (std::size_t start = 0;;) {
                 const auto comma = list.find(',', start);
                 const std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
                 if (find_show(name) == nullptr)
                     return "expected " + show_names(" or ") + ", or a list of them" + got(list);
                 names.push_back(name);
                 if (comma == std::string::npos)
                     break;
                 start = comma + 1;
             }
         o.shows = names;
         return std::string();
     }},
    {"--rate", {}, "N|max", "20000", "Window only: iterations per second; max runs unpaced", "1 <= N <= 10^9.",
     false, mode::windows | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         if (v.back() == "max") {
             o.platform.rate = 0;
             return std::string();
         }
         const auto r = parse_whole(v.back(), 1, 1'000'000'000);
         if (!r)
             return "expected a whole number from 1 to 10^9, or max" + got(v.back());
         o.platform.rate = static_cast<double>(*r);
         return std::string();
     }},
    {"--scale", {}, "N", "0", "Window only: whole scale factor; 0 picks the largest that fits the desktop",
     "0 <= N <= 16.", false, mode::own_window | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         const auto s = parse_whole(v.back(), 0, 16);
         if (!s)
             return "expected a whole number from 0 to 16" + got(v.back());
         o.platform.display.scale = static_cast<int>(*s);
         return std::string();
     }},
    {"--fullscreen", {}, "", "off",
     "Window only: fill the whole desktop, the picture scaled by the largest whole factor that fits and centred "
     "on black",
     "", false, mode::own_window | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.platform.display.fullscreen = true;
         return std::string();
     }},
    {"--window", {"-window"}, "", "on", "Draw in a top-level window of the program's own", "", false, mode::own_window | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.platform.display.kind = DisplayKind::window;
         o.display_modes.push_back("--window");
         return std::string();
     }},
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
     false, mode::given_window | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.platform.display.kind = DisplayKind::foreign;
         o.display_modes.push_back("--root");
         return std::string();
     }},
    {"--window-id", {"-window-id"}, "ID", "none", "Draw in the window ID (hex 0x... or decimal), as --root does",
     "This is how a settings dialog shows its small preview: it appends --window-id to the module's command, and "
     "with --root too the id wins.",
     false, mode::given_window | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         const auto id = parse_window_id(v.back());
         if (!id)
             return "expected a window id, hex 0x... or decimal" + got(v.back());
         o.platform.display.kind = DisplayKind::foreign;
         o.platform.display.window_id = *id;
         o.display_modes.push_back("--window-id");
         return std::string();
     }},
    {"--fps", {"-fps"}, "", "off",
     "Window only: the frame rate and the load in the window's bottom left corner, as the screensaver daemon's "
     "modules show them",
     "The load is the share of one core the program took over the last second. Drawn on the window over the "
     "picture, never into the screen that --screenshot, --record and captures save.",
     false, mode::windows | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.platform.display.show_fps = true;
         return std::string();
     }},
    {"--hold", {}, "", "off", "Window only: keep the last picture on the screen until a key or close", "", false, mode::windows | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.hold = true;
         return std::string();
     }},
    {"--capture", {}, "", "off",
     "The key s (or S) saves the picture as a PCX file, its name typed on the screen; any other key still ends "
     "the program",
     "", false, mode::displays | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.capture = true;
         return std::string();
     }},
    {"--keys", {}, "TEXT", "none",
     "Scripted key codes, read where the program reads a key (after --key-after's key, and while typing a file "
     "name); when they run out, Enter",
     "Escapes: \\r \\n \\t \\b \\e \\0 \\\\ \\xHH.", false, mode::displays | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         const auto codes = parse_keys(v.back());
         if (!codes)
             return "bad escape" + got(v.back());
         o.platform.keys = *codes;
         return std::string();
     }},
    {"--picture", {}, "NAME", "the random rotation",
     "Draw these pictures one after another (NAME,NAME,... or the option again), each with its whole budget, as "
     "if the clock had stopped",
     "A name is a show and its seed, such as " + sample_pictures() +
         ". In a window each picture is drawn at the pace of --rate and, once complete, stays --stay seconds, or "
         "until a key; headless, --screenshot writes the last one.",
     true, mode::displays | mode::pictures,
     [](const std::vector<std::string>& v, Options& o) {
         std::string why;
         for (const std::string& list : v)
             if (!parse_picture_list(list, o.pictures, why))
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
     false, mode::own_window | mode::shows,
     [](const std::vector<std::string>&, Options& o) {
         o.browse = true;
         return std::string();
     }},
    {"--stay", {}, "SECONDS", "5",
     "With --picture or --browse: how long a finished picture stays in the window before the next, or until a "
     "key",
     "0 <= SECONDS <= 86400. The time counts from when the picture is complete: at the default --rate a "
     "picture takes its budget's time to draw (" + drawing_times() +
         "; more when a run diverges and starts again), and then stays.",
     false, mode::windows | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         const auto s = parse_whole(v.back(), 0, 86400);
         if (!s)
             return "expected a whole number of seconds from 0 to 86400" + got(v.back());
         o.stay_ms = static_cast<int>(*s) * 1000;
         return std::string();
     }},
    {"--record", {}, "DIR", "none", "Save every finished picture as DIR/NNNNNN-NAME.png, NNNNNN the turn",
     "The screen as its show returns, a turn ended by a key too.", false, mode::displays | mode::shows,
     [](const std::vector<std::string>& v, Options& o) {
         o.record = v.back();
         return std::string();
     }},
    {"--gallery", {}, "DIR", "none",
     "Render pictures as PNG files DIR/NAME.png, with thumbnails, gallery.tsv and the contact sheet DIR/index.html, "
     "instead of the show",
     "A rerun draws again every picture whose file is not its complete picture at this size, density and "
     "supersampling. Ctrl-C or SIGTERM stops it within a second, leaving only complete files, and the pages list the "
     "pictures done.",
     false, mode::no_window | mode::gallery,
     [](const std::vector<std::string>& v, Options& o) {
         o.gallery.dir = v.back();
         return std::string();
     }},
    {"--pictures", {}, "N|all|LIST", "100",
     "Gallery: N pictures drawn at random (the same N always the same ones), the whole catalogue, or the named "
     "ones",
     "", false, mode::no_window | mode::gallery,
     [](const std::vector<std::string>& v, Options& o) {
         const std::string& text = v.back();
         o.gallery.pictures.clear();
         std::string why;
         if (text == "all") {
             for (std::size_t i = 0; i < catalogue_size; ++i)
                 o.gallery.pictures.push_back(catalogue_picture(i));
         } else if (const auto n = parse_whole(text, 1, catalogue_size)) {
             o.gallery.pictures = random_pictures(static_cast<std::size_t>(*n));
         } else if ((!text.empty() && text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
             return "expected a number from 1 to " + std::to_string(catalogue_size) + ", all, or names" + got(text);
         } else if (!parse_picture_list(text, o.gallery.pictures, why)) {
             return why;
         }
         return std::string();
     }},
    {"--jobs", {}, "N", "one per CPU it may run on", "Gallery: pictures rendered side by side, in worker processes",
     "1 <= N <= 1024. Without it, no more workers than fit in three quarters of the memory available (the system's, "
     "or its control group's limit), with one line when that is fewer than the CPUs.", false, mode::no_window | mode::gallery,
     [](const std::vector<std::string>& v, Options& o) {
         const auto n = parse_whole(v.back(), 1, 1024);
         if (!n)
             return "expected a whole number from 1 to 1024" + got(v.back());
         o.gallery.jobs = static_cast<int>(*n);
         return std::string();
     }},
    {"--shard", {}, "K/N", "1/1", "Gallery: render only the K-th of N equal parts of the pictures",
     "For spreading a catalogue over many machines; --index-only then makes one gallery of the parts brought into one folder.", false, mode::no_window | mode::gallery,
     [](const std::vector<std::string>& v, Options& o) {
         const std::string& text = v.back();
         const auto slash = text.find('/');
         std::optional<std::int64_t> k, n;
         if (slash != std::string::npos) {
             n = parse_whole(text.substr(slash + 1), 1, 1'000'000);
             k = parse_whole(text.substr(0, slash), 1, n.value_or(1));
         }
         if (!k || !n)
             return "expected K/N with 1 <= K <= N" + got(text);
         o.gallery.shard = static_cast<int>(*k);
         o.gallery.shards = static_cast<int>(*n);
         return std::string();
     }},
    {"--best", {}, "N", "all", "Gallery: keep only the N pictures with the most ink, the share of pixels not the background",
     "All are rendered, then the others' files removed; gallery.tsv keeps their lines. 1 <= N <= " +
         std::to_string(catalogue_size) + ".",
     false, mode::no_window | mode::gallery,
     [](const std::vector<std::string>& v, Options& o) {
         const auto n = parse_whole(v.back(), 1, catalogue_size);
         if (!n)
             return "expected a whole number from 1 to " + std::to_string(catalogue_size) + got(v.back());
         o.gallery.best = static_cast<std::size_t>(*n);
         return std::string();
     }},
    {"--index-only", {}, "", "", "Gallery: render nothing; make the pages, thumbnails and gallery.tsv of the pictures in DIR",
     "For shards rendered apart and brought into one folder. Takes every complete DIR/NAME.png of a picture, "
     "at its own size, density and supersampling.",
     false, mode::no_window | mode::gallery,
     [](const std::vector<std::string>&, Options& o) {
         o.gallery.index_only = true;
         return std::string();
     }},
    {"--help", {"-h"}, "", "", "Print this help and exit", "", false, mode::any, nullptr},
    {"--version", {}, "", "", "Print the version and exit", "", false, mode::any, nullptr},
};

// The gallery's options, those with an effect in a gallery only, which a
// build without the gallery room (the web build's) refuses and leaves out of
// its help.
bool gallery_option(const OptionRow& row) { return (row.modes & (mode::shows | mode::gallery)) == mode::gallery; }

// A long name with one dash, "-root", as the screensaver daemon's modules
// spell their options.  CLI11 takes only "-x" and "--name"; such spellings
// are turned into the option's long name before it parses.
bool single_dash_long(const std::string& alias) { return alias.size() > 2 && alias[0] == '-' && alias[1] != '-'; }

// The names of an option as CLI11 takes them: "-v,--verbose".
std::string cli_names(const OptionRow& row)
{
    std::string names;
    for (const std::string& alias : row.aliases)
        if (!single_dash_long(alias))
            names += alias + ",";
    return names + row.name;
}

// Help that names the single-dash aliases too, which CLI11 does not know,
// wrapped to width columns: the descriptions fill what the names' column
// leaves.
class TableFormatter final : public CLI::Formatter {
public:
    std::size_t width = 80;

    std::string make_description(const CLI::App* app) const override
    {
        return wrap_text(CLI::Formatter::make_description(app), width);
    }
    std::string make_option_desc(const CLI::Option* opt) const override
    {
        return wrap_text(opt->get_description(), std::max<std::size_t>(width, column_width_ + 20) - column_width_);
    }
    std::string make_footer(const CLI::App* app) const override
    {
        return wrap_text(CLI::Formatter::make_footer(app), width);
    }
    std::string make_option_name(const CLI::Option* opt, bool is_positional) const override
    {
        std::string names;
        for (const OptionRow& row : table)
            if (opt->check_name(row.name))
                for (const std::string& alias : row.aliases)
                    if (single_dash_long(alias))
                        names += alias + ",";
        return names + CLI::Formatter::make_option_name(opt, is_positional);
    }
};

// The row that name (without any "=VALUE") spells: its long name, an alias,
// or the long name with one dash ("-turns"); null when it spells none.
const OptionRow* row_named(const std::string& name)
{
    for (const OptionRow& row : table)
        if (name == row.name || name == row.name.substr(1) ||
            std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end())
            return &row;
    return nullptr;
}

// A word that is itself an option, with or without "=VALUE", and so not the
// value of the option before it.  Any word that begins with "--" counts, an
// unknown option too, which then gets its own message.
bool option_word(const std::string& word)
{
    return word.rfind("--", 0) == 0 || row_named(word.substr(0, word.find('='))) != nullptr;
}

// The command line as CLI11 is given it, each option by its long name and
// each value joined to it by '=' ("--turns=5"): CLI11 alone would take the
// next word as a missing value even when it is an option, any "=VALUE" of a
// flag as on, and "-hold" as -h.  Empty when the words are good, else why
// they are not: an unknown option, a flag with a value, an option without
// its value (or an empty one), a word that belongs to no option.
std::string canonical_arguments(int argc, char** argv, std::vector<std::string>& args)
{
    std::vector<std::string> stray;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") { // the end of the options: the rest are words of no option
            stray.insert(stray.end(), argv + i, argv + argc);
            break;
        }
        if (word.size() < 2 || word[0] != '-') {
            stray.push_back(word);
            continue;
        }
        const auto equals = word.find('=');
        const OptionRow* row = row_named(word.substr(0, equals));
        if (row == nullptr)
            return "unknown option " + word.substr(0, equals);
        if (row->value.empty()) {
            if (equals != std::string::npos)
                return row->name + " takes no value" + got(word.substr(equals + 1));
            args.push_back(row->name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 == argc) {
            return row->name + " needs a value";
        } else if (option_word(argv[i + 1])) {
            return row->name + " needs a value, not the option " + argv[i + 1];
        } else {
            value = argv[++i];
        }
        if (value.empty())
            return row->name + ": expected a value, got an empty one";
        args.push_back(row->name + "=" + value);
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
    unsigned display = mode::own_window;
    std::string display_option; // empty for the default, a window of its own
    unsigned run = mode::rotation;
    std::string run_option; // empty for the default, the random rotation
};

RunMode run_mode(const Options& o)
{
    RunMode m;
    if (!o.display_modes.empty()) {
        m.display_option = o.display_modes[0];
        m.display = o.platform.display.kind == DisplayKind::none      ? mode::no_window
                    : o.platform.display.kind == DisplayKind::foreign ? mode::given_window
                                                                      : mode::own_window;
    }
    if (!o.gallery.dir.empty()) {
        m.run = mode::gallery;
        m.run_option = "--gallery";
        if (m.display_option.empty())
            m.display = mode::no_window; // a gallery draws in memory
    } else if (!o.pictures.empty()) {
        m.run = mode::pictures;
        m.run_option = "--picture";
    }
    return m;
}

// Why row has no effect in the mode m; empty when it has.
std::string out_of_mode(const OptionRow& row, const RunMode& m)
{
    if ((row.modes & m.run) == 0) {
        if (!m.run_option.empty())
            return row.name + " has no effect with " + m.run_option;
        std::string runs; // the runs it has an effect in, by their options
        for (const auto& [bit, option] : {std::pair{mode::pictures, "--picture"}, std::pair{mode::gallery, "--gallery"}})
            if ((row.modes & bit) != 0)
                runs += std::string(runs.empty() ? "" : " or ") + option;
        return row.name + " needs " + runs;
    }
    if ((row.modes & m.display) == 0)
        return row.name + " has no effect " + (m.display_option.empty() ? "in a window of its own" : "with " + m.display_option);
    return std::string();
}

// After the help or the version is printed: its status, or 1 with a message
// when it could not be written (a full disk, a closed pipe).
int printed(int status, const char* what)
{
    std::cout.flush();
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good();
    if (ok)
        return status;
    complain(std::string("cannot write the ") + what + ": " + std::strerror(errno));
    return 1;
}

// The checks of the density and the supersampling, which need the whole
// command line; they settle the density --size window defaults to and make
// the screen the size it is drawn at.  Empty when they pass.
std::string check_drawing(Options& o)
{
    PlatformConfig& pc = o.platform;
    if (pc.native_size && !o.density_given)
        o.density = 0;
    const int s = o.supersample;
    if (s > 1) {
        if (!o.screenshot.empty() && std::string(image_format_of(o.screenshot)->extension) != ".png")
            return "--supersample writes RGB PNG files, and " + o.screenshot + " would hold 16 colours";
        if (o.capture)
            return "--capture saves 16-colour PCX files; it has no effect with --supersample";
        const std::int64_t w = std::int64_t{pc.width} * s, h = std::int64_t{pc.height} * s;
        const std::string inside = std::to_string(w) + "x" + std::to_string(h);
        if (w > Screen::max_side || h > Screen::max_side)
            return "--supersample " + std::to_string(s) + " draws on " + inside + ", more than " +
                   std::to_string(Screen::max_side) + " pixels a side";
        if (w * h > Screen::max_bytes)
            return "--supersample " + std::to_string(s) + " draws on " + inside + ", " +
                   std::to_string((w * h + 999'999) / 1'000'000) + " MB, more than 1 GB";
    }
    // With the window's own size the density is settled when the window is
    // open, and auto stays far below the limit there (shows/density.h).
    if (!pc.native_size) {
        const std::int64_t k = picture_density(o.density, pc.width, pc.height, s);
        for (const ShowInfo& show : show_table)
            if (!density_budget(show.numits, k))
                return "--density: " + std::to_string(k) + " times " + show.name + "'s budget of " +
                       std::to_string(show.numits) + " iterations passes 2^31 - 1";
        pc.width *= s;
        pc.height *= s;
    }
    return std::string();
}

std::string cli_help(const OptionRow& row)
{
    return row.default_text.empty() ? row.help : row.help + " (default: " + row.default_text + ")";
}

} // namespace

const std::vector<OptionRow>& option_table() { return table; }

std::optional<std::int64_t> parse_whole(const std::string& text, std::int64_t min, std::int64_t max)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        const int digit = ch - '0';
        if (v > (max - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<std::string> parse_keys(const std::string& text)
{
    std::string codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            codes += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r': codes += '\r'; break;
        case 'n': codes += '\n'; break;
        case 't': codes += '\t'; break;
        case 'b': codes += '\b'; break;
        case 'e': codes += '\x1b'; break;
        case '0': codes += '\0'; break;
        case '\\': codes += '\\'; break;
        case 'x': {
            const std::string hex = text.substr(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return std::nullopt;
            codes += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return codes;
}

std::optional<int> parse_options(int argc, char** argv, Options& options)
{
    CLI::App app{"fracshow: an endless show of random fractals on a 16-colour screen.\n"
                 "Any key ends it.",
                 "fracshow"};
    const auto formatter = std::make_shared<TableFormatter>();
    formatter->column_width(30);
    app.formatter(formatter);
    app.footer(option_notes);

    // What the command line gave, option by option, in table order.
    std::vector<std::vector<std::string>> given(table.size());
    std::vector<CLI::Option*> added(table.size(), nullptr);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
        if (row.name == "--help") {
            app.set_help_flag(cli_names(row), row.help);
        } else if (row.name == "--version") {
            app.set_version_flag(cli_names(row), std::string("fracshow ") + FRACSHOW_VERSION, row.help);
        } else if (row.value.empty()) {
            const std::string help = cli_help(row);
            added[i] = app.add_flag(cli_names(row), help);
        } else {
            added[i] = app.add_option(cli_names(row), given[i], cli_help(row))->type_name(row.value)->expected(1);
            added[i]->multi_option_policy(row.repeatable ? CLI::MultiOptionPolicy::TakeAll : CLI::MultiOptionPolicy::TakeLast);
        }
        if (!FRACSHOW_GALLERY && gallery_option(row))
            added[i]->group(""); // not in the help
    }

    auto fail = [](const std::string& message) {
        complain(message + " (see --help)");
        return std::optional<int>(2);
    };

    std::vector<std::string> args;
    if (const std::string error = canonical_arguments(argc, argv, args); !error.empty())
        return fail(error);
    try {
        std::reverse(args.begin(), args.end()); // CLI11 takes the words last first
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        formatter->width = static_cast<std::size_t>(output_columns());
        return printed(app.exit(e), "help");
    } catch (const CLI::CallForAllHelp& e) {
        return printed(app.exit(e), "help");
    } catch (const CLI::CallForVersion& e) {
        return printed(app.exit(e), "version");
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }

    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
        if (added[i] == nullptr || added[i]->count() == 0)
            continue;
        if (!FRACSHOW_GALLERY && gallery_option(row))
            return fail(row.name + ": this build has no gallery (it renders in worker processes, which WebAssembly has not)");
        if (row.value.empty())
            given[i].assign(added[i]->count(), std::string());
        if (const std::string error = row.apply(given[i], options); !error.empty())
            return fail(row.name + ": " + error);
    }

    // A settings dialog runs a module's command, --root included, with
    // --window-id appended for its preview: the id wins, as it does for
    // every module of the screensaver daemon.
    auto& modes = options.display_modes;
    if (std::find(modes.begin(), modes.end(), "--window-id") != modes.end())
        std::erase(modes, std::string("--root"));
    if (options.display_modes.size() > 1)
        return fail(options.display_modes[0] + " and " + options.display_modes[1] + " exclude each other");
    const RunMode m = run_mode(options);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (added[i] != nullptr && added[i]->count() > 0)
            if (const std::string why = out_of_mode(table[i], m); !why.empty())
                return fail(why);

    if (const std::string why = check_drawing(options); !why.empty())
        return fail(why);
    const PlatformConfig& pc = options.platform;
    const auto was_given = [&](const char* name) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name)
                return added[i] != nullptr && added[i]->count() > 0;
        return false;
    };
    // What only a file shows, or only a window that leaves full screen.
    if (m.run != mode::gallery && was_given("--supersample") && options.screenshot.empty() && options.record.empty())
        return fail("--supersample has no effect without --screenshot or --record");
    if (was_given("--scale") && pc.display.fullscreen && !options.browse)
        return fail("--scale has no effect with --fullscreen (but in the viewer, --browse, once f leaves full screen)");
    if (m.run == mode::gallery) {
        if (pc.native_size)
            return fail("--size window needs a window; give --gallery a size WxH");
        if (options.gallery.index_only)
            for (const char* name : {"--pictures", "--shard", "--size", "--density", "--supersample"})
                if (was_given(name))
                    return fail(std::string(name) + " has no effect with --index-only, which indexes the folder's pictures");
        if (options.gallery.pictures.empty() && !options.gallery.index_only)
            options.gallery.pictures = random_pictures(100);
        options.platform.display.kind = DisplayKind::none;
        return std::nullopt;
    }
    if (options.stay_ms && m.run == mode::rotation && !options.browse)
        return fail("--stay needs --picture or --browse");
    if (options.browse && options.capture)
        return fail("--capture and --browse exclude each other (in the viewer s saves NAME.png)");
    if (pc.headless() && !pc.key_after && !options.turns && options.pictures.empty())
        return fail("--headless needs --key-after, --turns or --picture, or it would never end");
    if (pc.headless() && pc.native_size)
        return fail("--size window needs a window; give --headless a size WxH");
    return std::nullopt;
}

} // namespace fracshow
