/*
 * Translates a request into a platform configuration and into the words that repeat it, and turns
 * a finished screen into an image carrying such a command. request_words is the common source:
 * command_line and page_query only format its list, and picture_text stores the command line in
 * the image's text. Writing a file runs from write_picture through picture_image to print_image,
 * where frame_print redraws the border of a supersampled picture after the averaging.
 */
#include "core/request.h"

#include <cstdio>

#include "platform/palette.h"
#include "platform/screen.h"
#include "shows/conventions.h"
#include "shows/density.h"

namespace fracshow {

PlatformConfig platform_config(const Request& r)
{
    PlatformConfig c;
    c.display = r.display;
    // The screen is the enlarged one: a 640x480 drawing at supersample 2 runs on 1280x960, and
    // print_image brings it back to 640x480.
    c.width = r.drawing.width * r.drawing.supersample;
    c.height = r.drawing.height * r.drawing.supersample;
    c.native_size = r.native_size;
    c.clock = r.clock;
    c.key_after = r.key_after;
    c.keys = r.keys;
    c.rate = r.rate;
    return c;
}

Request picture_request(const Picture& picture, const Drawing& drawing)
{
    Request r;
    r.pictures = {picture};
    r.drawing = drawing;
    // A kind of none makes the request headless, so request_words says --headless as well as
    // --screenshot for a print.
    if (drawing.supersample > 1) {
        r.display.kind = DisplayKind::none;
        r.screenshot = picture_name(picture) + ".png";
    }
    return r;
}

namespace {

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string picture_list(const std::vector<Picture>& pictures)
{
    std::string list;
    for (const Picture& p : pictures)
        list += (list.empty() ? "" : ",") + picture_name(p);
    return list;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ",") + n;
    return list;
}

// Key codes as --keys reads them: the printable ones as they are, the
// others (and the backslash) as escapes.
std::string key_text(const std::string& codes)
{
    std::string out;
    for (const char c : codes) {
        // Without the unsigned cast a code above 0x7f could be negative and print as eight hex
        // digits. Code 27 becomes \x1b, and the 0 that starts an extended key becomes \x00, so the
        // text holds no raw control codes.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (u >= 0x20 && u < 0x7f)
            out += c;
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

} // namespace

// Builds the list in a fixed order, leaving out what is at its default. An option added to Request
// has to be added here too, or the command line, the page's query and the text stored in files
// will silently lack it.
std::vector<std::pair<std::string, std::string>> request_words(const Request& r)
{
    std::vector<std::pair<std::string, std::string>> w;
    // A fresh Request supplies the defaults for the rate, scale and video frame rate, so changing
    // their initialisers needs no change here.
    const Request defaults;
    const auto say = [&](const char* option, std::string value = {}) { w.emplace_back(option, std::move(value)); };
    const bool gallery = !r.gallery.dir.empty();
    // A gallery carries its own drawing, so the size, density and supersampling said below come
    // from there and r.drawing is not consulted.
    const Drawing& d = gallery ? r.gallery.drawing : r.drawing;

    if (!gallery && !r.pictures.empty())
        say("--picture", picture_list(r.pictures));
    if (r.native_size)
        say("--size", "window");
    else if (d.width != Screen::default_width || d.height != Screen::default_height)
        say("--size", size_text(d.width, d.height));
    // For a fixed size the density is resolved to a number with supersample 1, because
    // --supersample is said separately. Passing the real factor would count it twice: density 2 at
    // supersample 3 would be said as 18 instead of 2.
    if (r.native_size) {
        if (d.density != 0)
            say("--density", std::to_string(d.density));
    } else if (const std::int32_t k = picture_density(d.density, d.width, d.height, 1); k != 1) {
        say("--density", std::to_string(k));
    }
    if (d.supersample != 1)
        say("--supersample", std::to_string(d.supersample));
    if (gallery) {
        const GalleryRequest& g = r.gallery;
        // The folder is said first, then either --index-only or the selection, never both. The
        // selection is the whole one, and --shard tells which part of it to render.
        say("--gallery", g.dir);
        if (g.index_only)
            say("--index-only");
        else
            say("--pictures", picture_list(g.pictures));
        if (g.jobs != 0)
            say("--jobs", std::to_string(g.jobs));
        if (g.shards != 1)
            say("--shard", std::to_string(g.shard) + "/" + std::to_string(g.shards));
        if (g.best != 0)
            say("--best", std::to_string(g.best));
        // The options below concern a single run's display, keys and timing, so a gallery's words
        // end here.
        return w;
    }
    if (!r.shows.empty())
        say("--show", joined(r.shows));
    if (r.headless() && r.video.empty()) // a video is drawn headless
        say("--headless");
    if (r.clock)
        say("--clock", std::to_string(r.clock->start) + ":" + std::to_string(r.clock->rate));
    if (r.key_after)
        say("--key-after", std::to_string(*r.key_after));
    if (!r.keys.empty())
        say("--keys", key_text(r.keys));
    if (r.turns)
        say("--turns", std::to_string(*r.turns));
    if (r.rate != defaults.rate)
        say("--rate", r.rate == 0 ? "max" : std::to_string(static_cast<std::int64_t>(r.rate)));
    if (r.display.scale != defaults.display.scale)
        say("--scale", std::to_string(r.display.scale));
    if (r.display.fullscreen)
        say("--fullscreen");
    if (r.display.kind == DisplayKind::foreign) {
        // A foreign display without a window id is the root window, so one of the two options is
        // said in either case.
        if (r.display.window_id) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(*r.display.window_id));
            say("--window-id", id);
        } else {
            say("--root");
        }
    }
    if (r.display.kind == DisplayKind::layer)
        say("--layer", r.display.layer == Layer::background ? "background" : "overlay");
    if (r.display.show_fps)
        say("--fps");
    if (r.hold)
        say("--hold");
    if (r.capture)
        say("--capture");
    if (r.browse)
        say("--browse");
    if (r.stay_ms)
        say("--stay", std::to_string(*r.stay_ms / 1000));
    if (r.verbose)
        say("--verbose");
    if (!r.record.empty())
        say("--record", r.record);
    if (!r.video.empty())
        say("--video", r.video);
    if (r.video_fps != defaults.video_fps)
        say("--video-fps", std::to_string(r.video_fps));
    if (!r.screenshot.empty())
        say("--screenshot", r.screenshot);
    return w;
}

std::string command_line(const Request& request)
{
    std::string c = "fracshow";
    // A flag has an empty value and adds its name alone, with no trailing space.
    for (const auto& [option, value] : request_words(request))
        c += " " + option + (value.empty() ? "" : " " + value);
    return c;
}

std::string page_query(const Request& request)
{
    // A value's characters that a query must escape: the query's own and
    // everything outside printable ASCII.
    const auto encoded = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-' || c == '_' ||
                c == '.' || c == ',' || c == ':' || c == '/') {
                out += c;
            } else {
                // The buffer holds exactly '%', two digits and the terminator. The unsigned value
                // keeps it to two digits: a backslash becomes %5C and a space %20.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", u);
                out += hex;
            }
        }
        return out;
    };
    std::string q;
    // substr(2) drops the two dashes, so every option in the list must start with them. Names go
    // in as they are and only values are encoded: --size with 800x600 becomes size=800x600, and a
    // flag has no '='.
    for (const auto& [option, value] : request_words(request))
        q += (q.empty() ? "?" : "&") + option.substr(2) + (value.empty() ? "" : "=" + encoded(value));
    return q;
}

ImageText picture_text(const std::string& name, const Drawing& drawing, bool whole)
{
    std::string why;
    const auto p = parse_picture(name, why);
    // A name that does not parse leaves the command empty and the reason unused. The text then
    // holds just the name and the version, even for a picture cut short.
    std::string command = p ? command_line(picture_request(*p, drawing)) : "";
    if (!whole && !command.empty())
        command = "cut short; " + command + " draws it whole";
    return ImageText{name, std::string("fracshow ") + FRACSHOW_VERSION, command};
}

namespace {

// Whether (x, y) of a screen of width x height lies on the border the
// framing draws, and in its colour there.
bool on_border(const Screen& screen, int x, int y)
{
    // The framing's two rectangles lie at the screen's edge and border_inset pixels inside it. A
    // pixel counts only when both its place and its colour match, so one on a line that holds
    // another colour keeps that colour in the average.
    const int right = screen.width() - 1, bottom = screen.height() - 1, i = border_inset;
    const auto line = [&](int l, int t, int r, int b) {
        return ((x == l || x == r) && y >= t && y <= b) || ((y == t || y == b) && x >= l && x <= r);
    };
    const int c = screen.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width()) +
                                static_cast<std::size_t>(x)];
    return (c == border_outer_colour && line(0, 0, right, bottom)) ||
           (c == border_inner_colour && line(i, i, right - i, bottom - i));
}

// A print's border.  Averaged with the rest, the border of the screen drawn
// on, one pixel wide at supersample times the size, would be a faint smear
// along the file's edges; the file shows the screen's border instead, a
// crisp line in each colour where the screen of the file's size has it,
// and the blocks the drawn border fell in averaged as if it were the
// background.  A screen without its border (cut short before the framing)
// is left as it is averaged.
void frame_print(const Screen& screen, int s, std::uint8_t* rgb, int width, int height)
{
    const int i = border_inset;
    const auto at = [&](int x, int y) {
        return screen.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width()) +
                             static_cast<std::size_t>(x)];
    };
    // The size test precedes the pixel reads, so (i, i) is on the screen, and it leaves the inner
    // rectangle at least two pixels across: with an inset of 2, a width of 6 gives columns 2 and
    // 3. The two corner pixels stand for the whole border.
    if (width <= 2 * i + 1 || height <= 2 * i + 1 || at(0, 0) != border_outer_colour || at(i, i) != border_inner_colour)
        return;
    const auto put = [&](int x, int y, Rgb c) {
        std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    };
    // The blocks the drawn border crosses: the columns and rows of the
    // file's pixels that hold its lines.
    const int cols[] = {0, i / s, (screen.width() - 1 - i) / s, width - 1};
    const int rows[] = {0, i / s, (screen.height() - 1 - i) / s, height - 1};
    const auto average = [&](int bx, int by) {
        unsigned r = 0, g = 0, b = 0;
        for (int y = by * s; y < by * s + s; ++y)
            for (int x = bx * s; x < bx * s + s; ++x) {
                // Border pixels count as colour 0, so the block keeps its full s * s pixels and
                // the divisor stays the same.
                const Rgb c = index_rgb(on_border(screen, x, y) ? 0 : at(x, y));
                r += c.r;
                g += c.g;
                b += c.b;
            }
        // Adding n / 2 rounds to the nearest value: at s = 2 a sum of 7 gives (7 + 2) / 4 = 2,
        // where plain division gives 1.
        const unsigned n = static_cast<unsigned>(s * s);
        put(bx, by, Rgb{static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                        static_cast<std::uint8_t>((b + n / 2) / n)});
    };
    // Each average reads the screen and not rgb, so blocks where a column and a row cross come out
    // the same in either pass.
    for (const int bx : cols)
        for (int by = 0; by < height; ++by)
            average(bx, by);
    for (const int by : rows)
        for (int bx = 0; bx < width; ++bx)
            average(bx, by);
    // The screen's border, as the framing draws it on a screen of this size.
    const auto rectangle = [&](int l, int t, int r, int b, int colour) {
        for (int x = l; x <= r; ++x) {
            put(x, t, index_rgb(colour));
            put(x, b, index_rgb(colour));
        }
        for (int y = t; y <= b; ++y) {
            put(l, y, index_rgb(colour));
            put(r, y, index_rgb(colour));
        }
    };
    // The crisp lines must come after the averages, which cover these same pixels and would wipe
    // them out.
    rectangle(0, 0, width - 1, height - 1, border_outer_colour);
    rectangle(i, i, width - 1 - i, height - 1 - i, border_inner_colour);
}

} // namespace

Image print_image(const Screen& screen, int supersample, std::vector<std::uint8_t>& pixels, ImageText text)
{
    Image image = supersampled_image(screen, supersample, pixels, std::move(text));
    // The border is written into pixels after image is made, so image has to read from that
    // buffer. At supersample 1 the screen already has its border in the file's size and nothing is
    // redrawn.
    if (supersample > 1)
        frame_print(screen, supersample, pixels.data(), image.width, image.height);
    return image;
}

Image picture_image(const Screen& screen, const std::string& name, const Drawing& drawing, bool whole,
                    std::vector<std::uint8_t>& pixels)
{
    return print_image(screen, drawing.supersample, pixels, picture_text(name, drawing, whole));
}

bool write_picture(const Screen& screen, const std::string& path, const std::string& name, const Drawing& drawing,
                   bool whole, std::string& why)
{
    // Declared outside the call so that the buffer lives until write_image has finished with the
    // image made from it.
    std::vector<std::uint8_t> pixels;
    return write_image(path, picture_image(screen, name, drawing, whole, pixels), why);
}

} // namespace fracshow
