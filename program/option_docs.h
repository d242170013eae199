// The option table and the show table written out for people: the table of
// the options page (docs/OPTIONS.md), the man page, the screensaver
// daemon's settings, and the wrapping of --help.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fracshow {

// The lines around the generated part of the options page and of the man page.
inline constexpr const char* readme_begin = "<!-- options: made from program/options.cpp by make readme -->";
inline constexpr const char* readme_end = "<!-- end of options -->";
inline constexpr const char* man_begin = ".\\\" options: made from program/options.cpp";
inline constexpr const char* man_end = ".\\\" end of options";

// The options page's table, in Markdown, one row per option, and the notes
// that hold for all of them.
std::string readme_options();

// The man page's option list, in roff (.TP paragraphs), and the notes.
std::string man_options();

// text in lines of at most width characters, broken at spaces, for --help
// and the daemon's settings: a word longer than that has a line of its own,
// and the text's own line ends stay.
std::string wrap_text(const std::string& text, std::size_t width);

// The man page from its hand-written prose: the option list put between
// man_begin and man_end, and every @KEY@ filled in (see option_docs.cpp).
// Nothing, with why, when the lines or a key are not known.
std::optional<std::string> man_page(const std::string& prose, std::string& why);

// The screensaver daemon's settings (its XML) from the template, every
// @KEY@ filled in, the description filled to 72 columns.
std::optional<std::string> screensaver_config(const std::string& xml_template, std::string& why);

// text with the part between the lines begin and end (both kept) replaced by
// body; nothing when either line is missing.
std::string replace_between(const std::string& text, const std::string& begin, const std::string& end,
                            const std::string& body, bool& found);

} // namespace fracshow
