// fracshow_docs: writes the option table and the show table out for people.
//   fracshow_docs readme docs/OPTIONS.md  the options page with its table made anew
//   fracshow_docs man fracshow.1.in    the man page, its options, shows and version filled in
//   fracshow_docs xml fracshow.xml.in  the screensaver daemon's settings, the shows filled in
//   fracshow_docs shows                the shows' names, one a line, in the table's order
// Each prints the result on standard output.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "program/option_docs.h"
#include "shows/table.h"

using namespace fracshow;

int main(int argc, char** argv)
{
    const std::string what = argc >= 2 ? argv[1] : "";
    if (what == "shows" && argc == 2) {
        for (const ShowInfo& s : show_table)
            std::cout << s.name << "\n";
        return 0;
    }
    if (argc != 3 || (what != "readme" && what != "man" && what != "xml")) {
        std::fprintf(stderr, "usage: fracshow_docs readme|man|xml FILE, or fracshow_docs shows\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "fracshow_docs: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string why;
    std::optional<std::string> out;
    if (what == "readme") {
        bool found = false;
        out = replace_between(text.str(), readme_begin, readme_end, readme_options(), found);
        if (!found) {
            out.reset();
            why = std::string("no lines ") + readme_begin + " ... " + readme_end;
        }
    } else if (what == "man") {
        out = man_page(text.str(), why);
    } else {
        out = screensaver_config(text.str(), why);
    }
    if (!out) {
        std::fprintf(stderr, "fracshow_docs: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    std::cout << *out;
    return 0;
}
