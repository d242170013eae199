// The command line, parsed once into one struct.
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
    std::optional<long> turns;   // end the rotation after this many turns
    std::string screenshot;      // written when the rotation ends (.png or .pcx)
    bool verbose = false;        // one line per turn on standard error
    bool capture = false;        // s or S saves the picture
    bool hold = false;           // keep the last picture in the window until a key
    std::vector<Picture> pictures; // draw these instead of the random rotation
    std::string record;          // save every finished picture into this folder

    // A gallery: render pictures into a folder instead of running the show.
    struct Gallery {
        std::string dir;               // empty: no gallery
        std::vector<Picture> pictures; // the whole selection, before sharding
        int jobs = 0;                  // worker processes; 0 one per core
        int shard = 1, shards = 1;     // render only part shard of shards
    } gallery;
};

// Parses the command line.  Returns an exit status when the program must stop
// at once (after --help, --version, or a message on a bad option), or nothing
// when it should run.
std::optional<int> parse_options(int argc, char** argv, Options& options);

// Key codes from text with escapes: \r \n \t \b \e \\ \0 and \xHH.
std::optional<std::string> parse_keys(const std::string& text);

} // namespace fracshow
