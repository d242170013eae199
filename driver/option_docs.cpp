/*
 * Turns the rows of option_table into Markdown and roff, and fits text into a width or between two
 * marker lines. The two writers walk the same table in the same order, and each escapes the text
 * for its own format before adding markup. Their result is the body that replace_between puts into
 * a document.
 */
#include "driver/option_docs.h"

#include <algorithm>

#include "driver/options.h"

namespace fracshow {

namespace {

// Gives "off." for "off", and leaves "Done." and the empty string as they are.
std::string sentence(const std::string& s) { return s.empty() || s.back() == '.' ? s : s + "."; }

// "-v, --verbose" as the aliases and the name, each through quote.
template <class Quote>
std::string spellings(const OptionRow& row, Quote quote, const std::string& between)
{
    std::string out;
    for (const std::string& alias : row.aliases)
        out += quote(alias) + between;
    return out + quote(row.name);
}

// A bare | would end the table cell, even inside backticks, so "N|max" becomes "N\|max".
std::string markdown_cell(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

// Escapes plain text only, so markup must be added after it: "-v" becomes "\-v". A leading dot or
// quote would make the line a roff request, hence the zero-width \& before it.
std::string roff(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

} // namespace

std::string readme_options()
{
    std::string out = "| option | default | meaning |\n|---|---|---|\n";
    for (const OptionRow& row : option_table()) {
        const auto code = [&](const std::string& name) {
            return "`" + markdown_cell(row.value.empty() ? name : name + " " + row.value) + "`";
        };
        const std::string meaning = sentence(row.help) + (row.details.empty() ? "" : " " + sentence(row.details));
        out += "| " + spellings(row, code, ", ") + " | " + markdown_cell(row.default_text) + " | " +
               markdown_cell(meaning) + " |\n";
    }
    return out;
}

std::string man_options()
{
    std::string out;
    for (const OptionRow& row : option_table()) {
        // The font codes stay outside roff(), which would otherwise escape their backslashes and
        // print them as text.
        const auto bold = [&](const std::string& name) {
            return "\\fB" + roff(name) + "\\fR" + (row.value.empty() ? "" : " \\fI" + roff(row.value) + "\\fR");
        };
        out += ".TP\n" + spellings(row, bold, ", ") + "\n" + roff(sentence(row.help)) + "\n";
        if (!row.details.empty())
            out += roff(sentence(row.details)) + "\n";
        if (!row.default_text.empty())
            out += "Default: " + roff(sentence(row.default_text)) + "\n";
    }
    return out;
}

std::string wrap_text(const std::string& text, std::size_t width)
{
    std::string out;
    std::size_t line = 0; // characters on the line being filled
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += '\n';
            line = 0;
            ++at;
            continue;
        }
        // Spaces are dropped here and a single one is put back between words, so indentation and
        // double spaces do not survive.
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::size_t word = end - at;
        // With width 10, "hello" and "world" need 5 + 1 + 5 = 11, so the second starts a new line.
        // The test for line > 0 keeps an overlong word from leaving an empty line before it.
        if (line > 0 && line + 1 + word > width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out.append(text, at, word);
        line += word;
        at = end;
    }
    return out;
}

std::string replace_between(const std::string& text, const std::string& begin, const std::string& end,
                            const std::string& body, bool& found)
{
    // The newline is part of the search, so a marker followed by more text on its line does not
    // match. The end marker is looked for only after begin.
    const auto b = text.find(begin + "\n");
    const auto e = b == std::string::npos ? b : text.find(end + "\n", b);
    found = b != std::string::npos && e != std::string::npos;
    if (!found)
        return text;
    // The 1 steps over the newline after begin. A body that is not empty must end in its own
    // newline, or the end marker would be joined to its last line.
    const auto after_begin = b + begin.size() + 1;
    return text.substr(0, after_begin) + body + text.substr(e);
}

} // namespace fracshow
