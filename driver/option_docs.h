// The option table written out for people: the README's table, the man
// page's OPTIONS section, and the wrapping of --help.
#pragma once

#include <cstddef>
#include <string>

namespace fracshow {

// The lines around the generated part of the README and of the man page.
inline constexpr const char* readme_begin = "<!-- options: made from driver/options.cpp by make readme -->";
inline constexpr const char* readme_end = "<!-- end of options -->";
inline constexpr const char* man_begin = ".\\\" options: made from driver/options.cpp";
inline constexpr const char* man_end = ".\\\" end of options";

// The README's options table, in Markdown, one row per option.
std::string readme_options();

// The man page's option list, in roff (.TP paragraphs).
std::string man_options();

// text in lines of at most width characters, broken at spaces, for --help: a
// word longer than that has a line of its own, and the text's own line ends
// stay.
std::string wrap_text(const std::string& text, std::size_t width);

// text with the part between the lines begin and end (both kept) replaced by
// body; nothing when either line is missing.
std::string replace_between(const std::string& text, const std::string& begin, const std::string& end,
                            const std::string& body, bool& found);

} // namespace fracshow
