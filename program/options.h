// The command line: one table of options, parsed once into a request
// (core/request.h).  The table also writes --help, the man page's options
// and the README's table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/request.h"

namespace fracshow {

// Where an option has an effect.  A run draws on one display (a window of
// its own, someone else's window, or none) and draws one thing (the random
// rotation, pictures by name, or a gallery, which never has a window); an
// option names the displays and the runs it means something in, and the
// command line is refused when the run it gives is not among them.
namespace mode {
inline constexpr unsigned own_window = 1u << 0;   // the default
inline constexpr unsigned given_window = 1u << 1; // --root, --window-id
inline constexpr unsigned no_window = 1u << 2;    // --headless, a gallery
inline constexpr unsigned rotation = 1u << 3;     // the default
inline constexpr unsigned pictures = 1u << 4;     // --picture
inline constexpr unsigned gallery = 1u << 5;      // --gallery
inline constexpr unsigned video = 1u << 6;        // --video: headless, at the pace of a window
inline constexpr unsigned windows = own_window | given_window;
inline constexpr unsigned displays = own_window | given_window | no_window | video;
inline constexpr unsigned shows = rotation | pictures; // the runs that show pictures one after another
inline constexpr unsigned any = displays | shows | gallery;
} // namespace mode

// What holds for every option, said after the options in --help, the man
// page and the README.
inline constexpr const char* option_notes =
    "A value follows its option as the next word or after = (--turns=5); a value that reads as an option, "
    "as the keys -v would, only after = (--keys=-v). Every long option may be spelled with one dash too "
    "(-root), as the screensaver daemon's modules spell theirs. An option that has no effect in the mode "
    "given (--rate with --headless, --show with --picture) is refused.";

// One option of the command line.
struct OptionRow {
    std::string name;                 // the long name, "--clock"
    std::vector<std::string> aliases; // its other spellings, "-v"
    std::string value;                // the value's form, "START:RATE"; empty for a flag
    std::string default_text;         // what holds without the option; empty when nothing does
    std::string help;                 // what it does, in a sentence
    std::string details;              // more for the man page and the README; may be empty
    bool repeatable = false;          // may be given more than once, every value counting
    unsigned modes = 0;               // the displays and runs it has an effect in (mode::); every row names them
    // Takes the option's values (for a flag, one empty string per use) into
    // the request.  An error message, or empty when they are good.  Null for
    // --help and --version, which the parser answers itself.
    std::string (*apply)(const std::vector<std::string>& values, Request& request) = nullptr;
    // One of the options that choose the display (--headless, --root, ...),
    // which exclude each other.
    bool chooses_display = false;
};

// Every option.  The parser applies them in this order.
const std::vector<OptionRow>& option_table();

// The options by what a user wants of them, in the order --help, the man
// page and the README list them: every option of the table in one group.
struct OptionGroup {
    std::string title;              // "The window and the viewer"
    std::vector<std::string> names; // the options' long names
};
const std::vector<OptionGroup>& option_groups();
const OptionRow& option_row(const std::string& name);

// Commands for people to start from, each with what it does: --help's and
// the man page's examples.
struct OptionExample {
    std::string command, does;
};
std::vector<OptionExample> option_examples();

// Parses the command line.  Returns an exit status when the program must stop
// at once (after --help, --version, or a message on a bad option), or nothing
// when it should run.
std::optional<int> parse_options(int argc, char** argv, Request& request);

// Key codes from text with escapes: \r \n \t \b \e \\ \0 and \xHH.
std::optional<std::string> parse_keys(const std::string& text);

// A whole number in decimal digits, nothing else, from min to max; nothing
// when the text is not one or lies outside.
std::optional<std::int64_t> parse_whole(const std::string& text, std::int64_t min, std::int64_t max);

} // namespace fracshow
