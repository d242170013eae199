// The command line: one table of options, parsed once into one struct.  The
// table also writes --help, the man page's options and the README's table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/pictures.h"
#include "platform/platform.h"

namespace fracshow {

struct Options {
    PlatformConfig platform;
    std::optional<long> turns;      // end the rotation after this many turns
    std::string screenshot;         // written when the rotation ends (.png or .pcx)
    std::vector<std::string> shows; // the shows the rotation may run; empty: all
    bool verbose = false;           // one line per turn on standard error
    bool capture = false;           // s or S saves the picture
    bool hold = false;              // keep the last picture in the window until a key
    std::vector<std::string> display_modes; // the options that chose the display (--headless, --root, ...)
    std::vector<Picture> pictures;  // draw these instead of the random rotation
    std::string record;             // save every finished picture into this folder

    // A gallery: render pictures into a folder instead of running the show.
    struct Gallery {
        std::string dir;               // empty: no gallery
        std::vector<Picture> pictures; // the whole selection, before sharding; empty: 100 at random
        int jobs = 0;                  // worker processes; 0 one per CPU the process may run on
        int shard = 1, shards = 1;     // render only part shard of shards
    } gallery;
};

// One option of the command line.
struct OptionRow {
    std::string name;                 // the long name, "--clock"
    std::vector<std::string> aliases; // its other spellings, "-v"
    std::string value;                // the value's form, "START:RATE"; empty for a flag
    std::string default_text;         // what holds without the option; empty when nothing does
    std::string help;                 // what it does, in a sentence
    std::string details;              // more for the man page and the README; may be empty
    bool repeatable = false;          // may be given more than once, every value counting
    // Takes the option's values (for a flag, one empty string per use) into
    // options.  An error message, or empty when they are good.  Null for
    // --help and --version, which the parser answers itself.
    std::string (*apply)(const std::vector<std::string>& values, Options& options) = nullptr;
};

// Every option, in the order --help lists them.
const std::vector<OptionRow>& option_table();

// Parses the command line.  Returns an exit status when the program must stop
// at once (after --help, --version, or a message on a bad option), or nothing
// when it should run.
std::optional<int> parse_options(int argc, char** argv, Options& options);

// Key codes from text with escapes: \r \n \t \b \e \\ \0 and \xHH.
std::optional<std::string> parse_keys(const std::string& text);

// A whole number in decimal digits, nothing else, from min to max; nothing
// when the text is not one or lies outside.
std::optional<std::int64_t> parse_whole(const std::string& text, std::int64_t min, std::int64_t max);

} // namespace fracshow
