#include "core/request.h"

#include <cstdio>

#include "shows/density.h"

namespace fracshow {

PlatformConfig platform_config(const Request& r)
{
    PlatformConfig c;
    c.display = r.display;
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

std::vector<std::pair<std::string, std::string>> request_words(const Request& r)
{
    std::vector<std::pair<std::string, std::string>> w;
    const Request defaults;
    const auto say = [&](const char* option, std::string value = {}) { w.emplace_back(option, std::move(value)); };
    const bool gallery = !r.gallery.dir.empty();
    const Drawing& d = gallery ? r.gallery.drawing : r.drawing;

    if (!gallery && !r.pictures.empty())
        say("--picture", picture_list(r.pictures));
    if (r.native_size)
        say("--size", "window");
    else if (d.width != Screen::default_width || d.height != Screen::default_height)
        say("--size", size_text(d.width, d.height));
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
        if (r.display.window_id) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(*r.display.window_id));
            say("--window-id", id);
        } else {
            say("--root");
        }
    }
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
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", u);
                out += hex;
            }
        }
        return out;
    };
    std::string q;
    for (const auto& [option, value] : request_words(request))
        q += (q.empty() ? "?" : "&") + option.substr(2) + (value.empty() ? "" : "=" + encoded(value));
    return q;
}

ImageText picture_text(const std::string& name, const Drawing& drawing, bool whole)
{
    std::string why;
    const auto p = parse_picture(name, why);
    std::string command = p ? command_line(picture_request(*p, drawing)) : "";
    if (!whole && !command.empty())
        command = "cut short; " + command + " draws it whole";
    return ImageText{name, std::string("fracshow ") + FRACSHOW_VERSION, command};
}

Image picture_image(const Screen& screen, const std::string& name, const Drawing& drawing, bool whole,
                    std::vector<std::uint8_t>& pixels)
{
    return supersampled_image(screen, drawing.supersample, pixels, picture_text(name, drawing, whole));
}

bool write_picture(const Screen& screen, const std::string& path, const std::string& name, const Drawing& drawing,
                   bool whole, std::string& why)
{
    std::vector<std::uint8_t> pixels;
    return write_image(path, picture_image(screen, name, drawing, whole, pixels), why);
}

} // namespace fracshow
