#include "program/option_docs.h"

#include <algorithm>
#include <functional>

#include "core/message.h"
#include "program/options.h"
#include "shows/table.h"

namespace fracshow {

namespace {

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

// "a, b and c": the items, ", " between them and last before the last one.
std::string listed(const std::vector<std::string>& items, const std::string& last = " and ")
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return out;
}

std::string in_words(int n)
{
    static const char* const words[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    return n >= 0 && n < 10 ? words[n] : std::to_string(n);
}

// "Affine maps" within a sentence.
std::string lower_first(std::string s)
{
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z')
        s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

std::vector<std::string> numbers(const ShowInfo& show)
{
    std::vector<std::string> out;
    for (const std::int16_t k : show.numbers)
        if (k != 0)
            out.push_back(std::to_string(k));
    return out;
}

std::string xml_attribute(const std::string& s) { return markup_escaped(s); }

// text with every @KEY@ replaced by value(KEY); nothing, with why, for a
// key that value does not know.
std::optional<std::string> fill_keys(const std::string& text,
                                     const std::function<std::optional<std::string>(const std::string&)>& value,
                                     std::string& why)
{
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const auto open = text.find('@', at);
        const auto close = open == std::string::npos ? open : text.find('@', open + 1);
        if (close == std::string::npos)
            return out + text.substr(at);
        const std::string key = text.substr(open + 1, close - open - 1);
        const auto v = value(key);
        if (!v) {
            why = "no value for @" + key + "@";
            return std::nullopt;
        }
        out += text.substr(at, open - at) + *v;
        at = close + 1;
    }
}

// The shows' keys, as roff for the man page:
//   SHOWS             the shows' labels, each with its name and its share of
//                     the turns, for a sentence
//   SHOW_NUMBERS      each show's numbers and name, in the order of their
//                     first numbers: "1, 2 and 4 NAME, 3 NAME"
//   ROTATION_NUMBERS  the last show number
//   SHOW_LIST         a paragraph (.TP) for each show
//   SHOW:K, LABEL:K   the name and the label of the table's show K (from 0)
std::optional<std::string> man_key(const std::string& key)
{
    if (key == "VERSION")
        return FRACSHOW_VERSION;
    if (key == "SHOWS") {
        // "affine maps (NAME, about three turns in five), leaves (NAME, one
        // in five) and ...", the names in bold.
        std::string out;
        for (std::size_t i = 0; i < show_table.size(); ++i) {
            const ShowInfo& s = show_table[i];
            const int count = static_cast<int>(numbers(s).size());
            out += (i == 0 ? "" : i + 1 == show_table.size() ? " and " : ", ") + lower_first(s.label) + "\n.RB ( " +
                   roff(s.name) + " ,\n" + (i == 0 ? "about " + in_words(count) + " turns" : in_words(count)) +
                   " in " + in_words(rotation_numbers) + ")";
        }
        return out;
    }
    if (key == "SHOW_NUMBERS") {
        std::vector<std::string> items;
        for (int which = 1; which <= rotation_numbers; ++which) {
            const ShowInfo& s = numbered_show(which);
            if (s.numbers[0] == which)
                items.push_back(listed(numbers(s)) + " " + roff(s.name));
        }
        return listed(items, ", ");
    }
    if (key == "ROTATION_NUMBERS")
        return std::to_string(rotation_numbers);
    if (key == "EXAMPLES") {
        std::string out;
        for (const OptionExample& e : option_examples())
            out += (out.empty() ? "" : "\n") + std::string(".TP\n.B ") + roff(e.command) + "\n" + roff(sentence(e.does));
        return out;
    }
    if (key == "SHOW_LIST") {
        std::string out;
        for (const ShowInfo& s : show_table) {
            const std::vector<std::string> n = numbers(s);
            out += ".TP\n.B " + roff(s.name) + "\n" + roff(s.label) + ".\n" + roff(s.description) + "\n" +
                   (n.size() == 1 ? "Show number " : "Show numbers ") + listed(n) + "; an iteration budget of " +
                   std::to_string(s.numits) + ".\n";
        }
        if (!out.empty())
            out.pop_back(); // the line that holds the key ends it
        return out;
    }
    for (const std::string what : {"SHOW:", "LABEL:"}) {
        if (key.rfind(what, 0) != 0)
            continue;
        const auto k = parse_whole(key.substr(what.size()), 0, static_cast<std::int64_t>(show_table.size()) - 1);
        if (!k)
            return std::nullopt;
        const ShowInfo& s = show_table[static_cast<std::size_t>(*k)];
        return roff(what == "SHOW:" ? s.name : s.label);
    }
    return std::nullopt;
}

// The keys of the daemon's settings:
//   SHOW_OPTIONS             a choice of each show alone
//   CURVED_LABEL, CURVED_ARGS  the label and the arguments of the curved shows together
//   KINDS                    what the shows draw, for a sentence
//   DEFAULT:--NAME           the option's default
std::optional<std::string> config_key(const std::string& key)
{
    std::vector<std::string> curved_labels, curved_names, kinds;
    std::string options;
    for (const ShowInfo& s : show_table) {
        const std::string name = xml_attribute(s.name);
        options += std::string(options.empty() ? "" : "\n") + "    <option id=\"" + name + "\" _label=\"" +
                   xml_attribute(s.label) + " only\" arg-set=\"--show " + name + "\"/>";
        kinds.push_back(lower_first(s.label));
        if (s.curved) {
            curved_labels.push_back(curved_labels.empty() ? s.label : lower_first(s.label));
            curved_names.push_back(name);
        }
    }
    if (key == "SHOW_OPTIONS")
        return options;
    if (key == "CURVED_LABEL")
        return xml_attribute(listed(curved_labels));
    // One option, one value: the dialog reads a command line back into its
    // choices option by option, and a choice of two options matches none.
    if (key == "CURVED_ARGS") {
        std::string out;
        for (const std::string& a : curved_names)
            out += (out.empty() ? "" : ",") + a;
        return "--show " + out;
    }
    if (key == "KINDS")
        return listed(kinds);
    if (key.rfind("DEFAULT:", 0) == 0)
        for (const OptionRow& row : option_table())
            if (row.name == key.substr(8) && !row.default_text.empty())
                return xml_attribute(row.default_text);
    return std::nullopt;
}

} // namespace

std::string readme_options()
{
    std::string out;
    for (const OptionGroup& group : option_groups()) {
        // A short line a row, in the table; what more there is to say of an
        // option, below it.
        out += "#### " + group.title + "\n\n| option | default | meaning |\n|---|---|---|\n";
        std::string more;
        for (const std::string& name : group.names) {
            const OptionRow& row = option_row(name);
            const auto code = [&](const std::string& spelling) {
                return "`" + markdown_cell(row.value.empty() ? spelling : spelling + " " + row.value) + "`";
            };
            out += "| " + spellings(row, code, ", ") + " | " + markdown_cell(row.default_text) + " | " +
                   markdown_cell(sentence(row.help)) + " |\n";
            if (!row.details.empty())
                more += "- `" + row.name + "`: " + sentence(row.details) + "\n";
        }
        out += "\n" + (more.empty() ? "" : more + "\n");
    }
    return out + option_notes + "\n\n";
}

std::string man_options()
{
    std::string out;
    for (const OptionGroup& group : option_groups()) {
        out += ".SS \"" + roff(group.title) + "\"\n";
        for (const std::string& name : group.names) {
            const OptionRow& row = option_row(name);
            const auto bold = [&](const std::string& spelling) {
                return "\\fB" + roff(spelling) + "\\fR" + (row.value.empty() ? "" : " \\fI" + roff(row.value) + "\\fR");
            };
            out += ".TP\n" + spellings(row, bold, ", ") + "\n" + roff(sentence(row.help)) + "\n";
            if (!row.details.empty())
                out += roff(sentence(row.details)) + "\n";
            if (!row.default_text.empty())
                out += "Default: " + roff(sentence(row.default_text)) + "\n";
        }
    }
    return out + ".PP\n" + roff(option_notes) + "\n";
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
        // The blanks before the next word stay between words and go at a break.
        const std::size_t word_at = std::min(text.find_first_not_of(' ', at), text.size());
        const std::size_t end = std::min(text.find_first_of(" \n", word_at), text.size());
        const std::size_t gap = word_at - at, word = end - word_at;
        if (word == 0) {
            at = end; // blanks that end a line
            continue;
        }
        if (line > 0 && line + gap + word > width) {
            out += '\n';
            line = 0;
        } else {
            out.append(gap, ' ');
            line += gap;
        }
        out.append(text, word_at, word);
        line += word;
        at = end;
    }
    return out;
}

std::string replace_between(const std::string& text, const std::string& begin, const std::string& end,
                            const std::string& body, bool& found)
{
    const auto b = text.find(begin + "\n");
    const auto e = b == std::string::npos ? b : text.find(end + "\n", b);
    found = b != std::string::npos && e != std::string::npos;
    if (!found)
        return text;
    const auto after_begin = b + begin.size() + 1;
    return text.substr(0, after_begin) + body + text.substr(e);
}

std::optional<std::string> man_page(const std::string& prose, std::string& why)
{
    bool found = false;
    const std::string text = replace_between(prose, man_begin, man_end, man_options(), found);
    if (!found) {
        why = std::string("no lines ") + man_begin + " ... " + man_end;
        return std::nullopt;
    }
    return fill_keys(text, man_key, why);
}

std::optional<std::string> screensaver_config(const std::string& xml_template, std::string& why)
{
    auto text = fill_keys(xml_template, config_key, why);
    if (!text)
        return std::nullopt;
    const std::string begin = "<_description>\n", end = "\n  </_description>";
    const auto b = text->find(begin);
    const auto e = b == std::string::npos ? b : text->find(end, b);
    if (e == std::string::npos) {
        why = "no <_description> with its text on lines of their own";
        return std::nullopt;
    }
    const auto from = b + begin.size();
    text->replace(from, e - from, wrap_text(text->substr(from, e - from), 72));
    return text;
}

} // namespace fracshow
