#include "capture/savecpcx.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "capture/pcx.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace fracshow {

namespace {

// Up to 80 characters may be typed; the buffer also holds the '.', "pcx" and
// the terminator that fixext writes after the longest name without a dot.
constexpr int typed_size = 81;
constexpr int name_size = typed_size + 4;

// Shows why the file was not saved until a key is pressed.  The strip is the
// current viewport; it is cleared again afterwards.
void report_failure(const char* file_name, const std::string& why)
{
    std::fprintf(stderr, "fracshow: cannot save %s: %s\n", file_name, why.c_str());
    const int colour = getcolor();
    clearviewport();
    setcolor(getmaxcolor());
    outtext(("Not saved: " + why).c_str());
    moveto(0, 12);
    outtext("Press a key to go on");
    if (getch() == 0)
        getch(); // the second code of an extended key
    clearviewport();
    setcolor(colour);
}

} // namespace

bool savecpcx()
{
    const int xmax = getmaxx(), ymax = getmaxy();
    char file_name[name_size];

    setviewport(1, ymax - 28, xmax - 1, ymax, 0);
    clearviewport();
    outtext("Input filename ? ");
    intext(file_name, typed_size);
    clearviewport();
    // A window closed while the name was typed ended the line, not the user:
    // nothing is saved.
    if (keyboard_closed()) {
        setviewport(0, 0, xmax, ymax, 0);
        return true;
    }
    fixext(file_name, "pcx");

    std::string why;
    const bool ok = write_pcx_file(file_name, why);
    if (ok)
        std::fprintf(stderr, "fracshow: saved %s\n", file_name); // as the viewer's s says
    else
        report_failure(file_name, why);
    setviewport(0, 0, xmax, ymax, 0);
    return ok;
}

void intext(char* line, int len)
{
    if (len <= 0)
        return;
    std::memset(line, 0, static_cast<std::size_t>(len));
    const int y = gety();
    int ii = -1;
    while (ii < len - 2) {
        const int c = getch();
        if (c >= 32 && c <= 126) {
            ++ii;
            line[ii] = static_cast<char>(c);
            outtext(&line[ii]); // that one character: every later position holds 0
        } else if (c == 8) {
            if (ii < 0)
                continue; // nothing to erase
            const char last[2] = {line[ii], '\0'};
            const int x = getx() - textwidth(last);
            moveto(x, y);
            setcolor(0);
            outtext(last);
            setcolor(getmaxcolor());
            moveto(x, y);
            line[ii] = '\0';
            --ii;
        } else if (c == 0) {
            getch(); // the second code of an extended key
        } else if (c >= 9 && c <= 13) {
            break;
        }
    }
}

void fixext(char* name, const char* ext)
{
    // The file's own name: a dot in a folder's name ("sub.d/pic", "./pic")
    // is no extension.
    char* const slash = std::strrchr(name, '/');
    char* const file = slash != nullptr ? slash + 1 : name;
    char* dot = std::strchr(file, '.');
    if (dot == nullptr)
        dot = file + std::strlen(file);
    *dot++ = '.';
    std::strcpy(dot, ext);
}

} // namespace fracshow
