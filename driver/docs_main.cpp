// fracshow_docs: writes the option table into the README and the man page.
//   fracshow_docs readme README.md     the README with its options table made anew
//   fracshow_docs man fracshow.1.in    the man page, its options and version filled in
// Both print the result on standard output.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "driver/option_docs.h"

using namespace fracshow;

int main(int argc, char** argv)
{
    const std::string what = argc == 3 ? argv[1] : "";
    if (what != "readme" && what != "man") {
        std::fprintf(stderr, "usage: fracshow_docs readme|man FILE\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "fracshow_docs: cannot read %s\n", argv[2]);
        return 1;
    }
    bool found = false;
    std::string out;
    if (what == "readme") {
        out = replace_between(text.str(), readme_begin, readme_end, readme_options(), found);
    } else {
        out = replace_between(text.str(), man_begin, man_end, man_options(), found);
        for (auto at = out.find("@VERSION@"); at != std::string::npos; at = out.find("@VERSION@"))
            out.replace(at, 9, FRACSHOW_VERSION);
    }
    if (!found) {
        std::fprintf(stderr, "fracshow_docs: %s has no lines %s ... %s\n", argv[2],
                     what == "readme" ? readme_begin : man_begin, what == "readme" ? readme_end : man_end);
        return 1;
    }
    std::cout << out;
    return 0;
}
