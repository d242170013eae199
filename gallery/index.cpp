#include "gallery/index.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

#include "core/message.h"
#include "core/request.h"
#include "files/file_service.h"
#include "files/image_format.h"
#include "files/png_info.h"
#include "gallery/gallery.h"
#include "platform/screen.h"
#include "shows/density.h"
#include "system/stop_signals.h"
#include "system/workers.h"

namespace fracshow {

namespace {

constexpr int thumb_width = 160, thumb_height = 120;
constexpr const char* manifest_name = "gallery.tsv";
constexpr const char* manifest_header = "name\tshow\tseed\tsize\tdensity\tbytes\tlit\tink\tkept\tsupersample\n";

std::string file_of(const std::string& dir, const Picture& p) { return dir + "/" + picture_name(p) + ".png"; }

std::size_t catalogue_index(const Picture& p) { return static_cast<std::size_t>(p.show) * 65536 + p.seed; }

// Past these sizes a manifest or a page is no gallery's: the manifest of
// the whole catalogue is some 15 MB, a page of 500 pictures under 200 KB.
constexpr std::size_t max_manifest_bytes = 64u << 20;
constexpr std::size_t max_page_bytes = 4u << 20;

// What every page carries, so that the index removes only pages it wrote.
constexpr const char* page_mark = "<meta name=\"generator\" content=\"fracshow gallery\">";
// The start of the pages written before they carried the mark.
constexpr std::string_view old_page_start =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>fracshow: ";

// A whole number of at most max, digits only: a number read from a file,
// checked as it is summed.
std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t max)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || v > (max - (c - '0')) / 10)
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The value that command gives option (" --density "), 1 when it gives
// none, nothing when it is not a whole number from 1 to max.
std::optional<int> value_of(const std::string& command, const std::string& option, int max)
{
    const auto at = command.find(option);
    if (at == std::string::npos)
        return 1;
    const std::size_t start = at + option.size(), end = std::min(command.find(' ', start), command.size());
    const std::optional<std::int64_t> k = whole_number(std::string_view(command).substr(start, end - start), max);
    if (!k || *k < 1)
        return std::nullopt;
    return static_cast<int>(*k);
}

// The drawing that the text of info's file says draws p, checked against
// the file: its size is the header's, its density and supersampling in
// their ranges, and its command exactly the one that drawing writes (no
// word more or less); nothing otherwise.
std::optional<Drawing> drawing_of(const PngInfo& info, const Picture& p)
{
    const std::string name = picture_name(p);
    if (info.text.name != name)
        return std::nullopt;
    const std::optional<int> density = value_of(info.text.command, " --density ", max_density),
                             supersample = value_of(info.text.command, " --supersample ", max_supersample);
    if (!density || !supersample)
        return std::nullopt;
    const Drawing d{info.width, info.height, *density, *supersample};
    if (picture_text(name, d).command != info.text.command)
        return std::nullopt;
    return d;
}

std::string percent(double share)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

// A page set: its name in file names, its name for people, its pictures.
struct PageSet {
    std::string key, title;
    std::vector<const GalleryEntry*> entries;
};

std::string page_file(const std::string& key, std::size_t page)
{
    if (page == 0)
        return key == "all" ? "index.html" : key + ".html";
    return key + "-" + std::to_string(page + 1) + ".html";
}

std::string link(const std::string& href, const std::string& text, const char* rel = nullptr)
{
    return "<a href=\"" + href + "\"" + (rel != nullptr ? std::string(" rel=\"") + rel + "\"" : "") + ">" + text +
           "</a>";
}

// The links from page to the others of its set: first and previous, the
// first page, two pages on either side, the last page, then next and last,
// so that the list stays short however many pages there are.
std::string page_links(const PageSet& set, std::size_t page, std::size_t pages)
{
    if (pages <= 1)
        return "";
    std::string nav = "<nav class=\"pages\">";
    auto step = [&](bool there, std::size_t to, const char* text, const char* rel) {
        nav += there ? link(page_file(set.key, to), text, rel) : std::string("<span>") + text + "</span>";
        nav += ' ';
    };
    step(page > 0, 0, "&laquo; first", nullptr);
    step(page > 0, page > 0 ? page - 1 : 0, "&lsaquo; previous", "prev");
    std::size_t last_shown = 0;
    for (std::size_t k = 0; k < pages; ++k) {
        const bool near = k + 2 >= page && k <= page + 2;
        if (k != 0 && k + 1 != pages && !near)
            continue;
        if (k > last_shown + 1)
            nav += "&hellip; ";
        nav += k == page ? "<b>" + std::to_string(k + 1) + "</b>" : link(page_file(set.key, k), std::to_string(k + 1));
        nav += ' ';
        last_shown = k;
    }
    step(page + 1 < pages, page + 1, "next &rsaquo;", "next");
    step(page + 1 < pages, pages - 1, "last &raquo;", nullptr);
    nav.back() = '<';
    nav += "/nav>\n";
    return nav;
}

std::string page_html(const std::vector<PageSet>& sets, std::size_t which, std::size_t page, std::size_t total)
{
    const PageSet& set = sets[which];
    const std::size_t pages = std::max<std::size_t>(1, (set.entries.size() + gallery_page_size - 1) / gallery_page_size);
    const std::string heading = "fracshow: " + std::to_string(total) + " pictures";
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(page_mark) + "\n"
        "<title>" + heading + (sets.size() > 1 || pages > 1 ? ", " + set.title + ", page " + std::to_string(page + 1) +
                               " of " + std::to_string(pages) : "") + "</title>\n"
        "<style>\n"
        "body { background: #303030; color: #e0e0e0; font: 13px sans-serif; margin: 16px; }\n"
        "a { color: #9cf; }\n"
        "nav { margin: 8px 0; line-height: 1.8; }\n"
        "nav span { color: #808080; }\n"
        "main { display: flex; flex-wrap: wrap; gap: 14px; }\n"
        "figure { margin: 0; width: " + std::to_string(thumb_width) + "px; }\n"
        "img { display: block; border: 0; }\n"
        "figcaption { margin-top: 4px; }\n"
        "code { display: block; color: #a0a0a0; font-size: 11px; overflow-wrap: anywhere; user-select: all; }\n"
        "</style>\n</head>\n<body>\n"
        "<h1>" + heading + "</h1>\n"
        "<p>Each picture is drawn again, at any size, by the command under it; ink is the share of its pixels "
        "that are not the background.</p>\n<nav class=\"sets\">";
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::string text = sets[s].title + " (" + std::to_string(sets[s].entries.size()) + ")";
        html += (s == 0 ? "" : " &middot; ") + (s == which ? "<b>" + text + "</b>" : link(page_file(sets[s].key, 0), text));
    }
    html += "</nav>\n";
    const std::string links = page_links(set, page, pages);
    html += links + "<main>\n";
    const std::size_t end = std::min(set.entries.size(), (page + 1) * gallery_page_size);
    for (std::size_t i = page * gallery_page_size; i < end; ++i) {
        const GalleryEntry& e = *set.entries[i];
        const std::string name = picture_name(e.picture);
        const ThumbSize t = thumbnail_size(e.width, e.height);
        html += "<figure><a href=\"" + name + ".png\"><img src=\"thumbs/" + name + ".png\" width=\"" +
                std::to_string(t.width) + "\" height=\"" + std::to_string(t.height) + "\" alt=\"" + name +
                "\" loading=\"lazy\"></a><figcaption>" + name + " &middot; " + percent(e.ink()) + "<code>" +
                command_line(picture_request(e.picture, Drawing{e.width, e.height, e.density, e.supersample})) +
                "</code></figcaption></figure>\n";
    }
    html += "</main>\n" + links + "</body>\n</html>\n";
    return html;
}

// What a thumbnail's text says of the picture file it was made from.
std::string description_start(const GalleryEntry& e)
{
    return "of " + std::to_string(e.width) + "x" + std::to_string(e.height) +
           (e.supersample > 1 ? " supersampled " + std::to_string(e.supersample) : "") + ", " +
           std::to_string(e.bytes) + " bytes, ";
}
std::string thumbnail_description(const GalleryEntry& e) { return description_start(e) + std::to_string(e.lit) + " lit"; }

// The index's part of one picture: nothing when its file is not complete.
// What the index lists is checked against the file or taken from its
// pixels, never from a text alone: the size is the header's, the drawing
// the one the command writes exactly, the lit pixels counted.  Its
// thumbnail is written unless the one there describes the file as counted;
// why says why it could not be, if so.
std::optional<GalleryEntry> entry_of(const IndexRequest& r, const Picture& p, std::string& why)
{
    const std::string path = file_of(r.dir, p);
    const std::optional<PngPicture> picture = read_png_picture(path);
    if (!picture)
        return std::nullopt;
    const PngInfo& info = picture->info;
    const std::optional<Drawing> drawing = drawing_of(info, p);
    if (!drawing || info.kind != picture_kind(drawing->supersample) ||
        (r.width > 0 && (info.width != r.width || info.height != r.height || drawing->density != r.density ||
                         drawing->supersample != r.supersample)))
        return std::nullopt;
    GalleryEntry e;
    e.picture = p;
    e.width = info.width;
    e.height = info.height;
    e.density = drawing->density;
    e.supersample = drawing->supersample;
    e.bytes = info.bytes;
    const PicturePixels pixels{picture->pixels.data(), *info.kind, picture->colours};
    e.lit = lit_pixels(pixels, static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height));
    const ThumbSize t = thumbnail_size(e.width, e.height);
    const std::string thumb_path = thumbnail_path(r.dir, p);
    const std::optional<PngInfo> thumb = read_png_info(thumb_path);
    if (thumb && thumb->width == t.width && thumb->height == t.height && thumb->kind == PixelKind::rgb &&
        thumb->text.name == info.text.name && thumb->text.description == thumbnail_description(e))
        return e;
    const std::vector<std::uint8_t> bytes = thumbnail_file(e, pixels, why);
    if (bytes.empty() || !write_whole_file(thumb_path, bytes.data(), bytes.size(), why)) {
        why = "cannot write " + thumb_path + ": " + why;
        return std::nullopt;
    }
    return e;
}

// Writes text as the file path unless the file holds it already: a rerun
// that changes nothing leaves the pages as they are.
bool write_if_changed(const std::string& path, const std::string& text, std::string& why)
{
    std::vector<std::uint8_t> old;
    if (read_whole_file(path, old, text.size()) && old.size() == text.size() &&
        std::equal(old.begin(), old.end(), text.begin()))
        return true;
    if (write_whole_file(path, text.data(), text.size(), why))
        return true;
    why = "cannot write " + path + ": " + why;
    return false;
}

} // namespace

double GalleryEntry::ink() const
{
    const double all = static_cast<double>(width) * height;
    return all > 0 ? static_cast<double>(lit) / all : 0;
}

ThumbSize thumbnail_size(int width, int height)
{
    const std::int64_t w = std::max(1, width), h = std::max(1, height);
    if (w * thumb_height >= h * thumb_width) {
        const std::int64_t tw = std::min<std::int64_t>(thumb_width, w);
        return ThumbSize{static_cast<int>(tw), static_cast<int>(std::max<std::int64_t>(1, tw * h / w))};
    }
    const std::int64_t th = std::min<std::int64_t>(thumb_height, h);
    return ThumbSize{static_cast<int>(std::max<std::int64_t>(1, th * w / h)), static_cast<int>(th)};
}

std::vector<std::uint8_t> thumbnail(const PicturePixels& pixels, int width, int height, ThumbSize thumb)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(thumb.width) * static_cast<std::size_t>(thumb.height) * 3);
    if (pixels.kind == PixelKind::rgb)
        average_rgb(pixels.data, width, height, thumb.width, thumb.height, out.data());
    else
        average_rgb(pixels.data, width, height, pixels.colours, thumb.width, thumb.height, out.data());
    return out;
}

std::string thumbnail_path(const std::string& dir, const Picture& p)
{
    return dir + "/thumbs/" + picture_name(p) + ".png";
}

std::vector<std::uint8_t> thumbnail_file(const GalleryEntry& e, const PicturePixels& pixels, std::string& why)
{
    const ThumbSize t = thumbnail_size(e.width, e.height);
    const std::vector<std::uint8_t> rgb = thumbnail(pixels, e.width, e.height, t);
    Image image;
    image.width = t.width;
    image.height = t.height;
    image.kind = PixelKind::rgb;
    image.pixels = rgb.data();
    // Its name and program, and what it was made of; no command, which
    // draws the picture, not this.
    image.text = picture_text(picture_name(e.picture), Drawing{e.width, e.height, e.density, e.supersample});
    image.text.command.clear();
    image.text.description = thumbnail_description(e);
    return image_format_of(".png")->encode(image, why);
}

std::uint64_t lit_pixels(const PicturePixels& pixels, std::size_t n)
{
    const std::uint8_t* p = pixels.data;
    if (pixels.kind == PixelKind::indices)
        return static_cast<std::uint64_t>(n - static_cast<std::size_t>(std::count(p, p + n, std::uint8_t{0})));
    std::uint64_t lit = 0;
    for (std::size_t i = 0; i < n; ++i, p += 3)
        lit += (p[0] | p[1] | p[2]) != 0;
    return lit;
}

std::vector<GalleryPage> gallery_pages(const std::vector<GalleryEntry>& entries)
{
    std::vector<PageSet> sets(1);
    sets[0] = PageSet{"all", "All", {}};
    for (const GalleryEntry& e : entries)
        if (e.kept)
            sets[0].entries.push_back(&e);
    for (std::size_t show = 0; show < show_table.size(); ++show) {
        PageSet set{show_table[show].name, show_table[show].name, {}};
        for (const GalleryEntry* e : sets[0].entries)
            if (static_cast<std::size_t>(e->picture.show) == show)
                set.entries.push_back(e);
        if (!set.entries.empty())
            sets.push_back(std::move(set));
    }
    PageSet by_ink{"ink", "By ink", sets[0].entries};
    std::stable_sort(by_ink.entries.begin(), by_ink.entries.end(),
                     [](const GalleryEntry* a, const GalleryEntry* b) { return a->ink() > b->ink(); });
    sets.push_back(std::move(by_ink));

    std::vector<GalleryPage> pages;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::size_t n = std::max<std::size_t>(1, (sets[s].entries.size() + gallery_page_size - 1) / gallery_page_size);
        for (std::size_t k = 0; k < n; ++k)
            pages.push_back(GalleryPage{page_file(sets[s].key, k), page_html(sets, s, k, sets[0].entries.size())});
    }
    return pages;
}

bool written_by_gallery(const std::vector<std::uint8_t>& bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 1024));
    return text.find(page_mark) != std::string_view::npos || text.substr(0, old_page_start.size()) == old_page_start;
}

bool is_gallery_page(const std::string& name)
{
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0)
        return false;
    std::string stem = name.substr(0, name.size() - 5);
    if (stem == "index")
        return true;
    const auto dash = stem.rfind('-');
    if (dash != std::string::npos && dash + 1 < stem.size() &&
        std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash + 1), stem.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        stem.resize(dash);
    if (stem == "all" || stem == "ink")
        return true;
    for (const ShowInfo& show : show_table)
        if (stem == show.name)
            return true;
    return false;
}

std::string gallery_manifest(const std::vector<GalleryEntry>& entries)
{
    std::string text = manifest_header;
    for (const GalleryEntry& e : entries) {
        char ink[16];
        std::snprintf(ink, sizeof ink, "%.4f", e.ink());
        text += picture_name(e.picture) + "\t" + show_table[static_cast<std::size_t>(e.picture.show)].name + "\t" +
                std::to_string(e.picture.seed) + "\t" + std::to_string(e.width) + "x" + std::to_string(e.height) +
                "\t" + std::to_string(e.density) + "\t" + std::to_string(e.bytes) + "\t" + std::to_string(e.lit) + "\t" +
                ink + "\t" + (e.kept ? "yes" : "no") + "\t" + std::to_string(e.supersample) + "\n";
    }
    return text;
}

std::optional<GalleryEntry> parse_manifest_line(std::string_view line)
{
    std::vector<std::string_view> f;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos || f.size() > 10)
            break;
        at = tab + 1;
    }
    if (f.size() != 9 && f.size() != 10)
        return std::nullopt;
    std::string why;
    const std::optional<Picture> p = f[0].size() <= 64 ? parse_picture(std::string(f[0]), why) : std::nullopt;
    if (!p || picture_name(*p) != f[0] || f[1] != show_table[static_cast<std::size_t>(p->show)].name ||
        whole_number(f[2], 65535) != std::optional<std::int64_t>(p->seed))
        return std::nullopt;
    GalleryEntry e;
    e.picture = *p;
    const std::size_t x = f[3].find('x');
    const auto width = whole_number(f[3].substr(0, x), Screen::max_shown_side),
               height = whole_number(x == std::string_view::npos ? std::string_view() : f[3].substr(x + 1),
                                     Screen::max_shown_side);
    const auto density = whole_number(f[4], max_density);
    const auto bytes = whole_number(f[5], std::int64_t{1} << 40), lit = whole_number(f[6], std::int64_t{1} << 40);
    const auto supersample = f.size() == 10 ? whole_number(f[9], max_supersample) : std::optional<std::int64_t>(1);
    if (!width || !height || *width < 1 || *height < 1 || !density || *density < 1 || !bytes || *bytes < 1 || !lit ||
        *lit > *width * *height || !supersample || *supersample < 1 || (f[8] != "yes" && f[8] != "no"))
        return std::nullopt;
    e.width = static_cast<int>(*width);
    e.height = static_cast<int>(*height);
    e.density = static_cast<int>(*density);
    e.supersample = static_cast<int>(*supersample);
    e.bytes = static_cast<std::size_t>(*bytes);
    e.lit = static_cast<std::uint64_t>(*lit);
    e.kept = f[8] == "yes";
    // The ink is lit over all pixels, as written.
    char ink[16];
    std::snprintf(ink, sizeof ink, "%.4f", e.ink());
    if (f[7] != ink)
        return std::nullopt;
    return e;
}

std::vector<GalleryEntry> parse_gallery_manifest(const std::string& text)
{
    std::vector<GalleryEntry> out;
    const std::string_view all(text);
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        if (std::optional<GalleryEntry> e = parse_manifest_line(all.substr(at, end - at)))
            out.push_back(*e);
        at = end + 1;
    }
    return out;
}

std::vector<Picture> pictures_in_folder(const std::string& dir)
{
    std::vector<Picture> out;
    for (const std::string& name : folder_names(dir)) {
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        const std::string stem = name.substr(0, name.size() - 4);
        std::string why;
        const std::optional<Picture> p = parse_picture(stem, why);
        if (p && picture_name(*p) == stem)
            out.push_back(*p);
    }
    return out;
}

bool write_gallery_index(const IndexRequest& r, std::string& why)
{
    std::vector<Picture> pictures = r.pictures;
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return catalogue_index(a) < catalogue_index(b); });

    // The pictures that --best removed before.
    std::map<std::size_t, GalleryEntry> known;
    {
        const std::string path = r.dir + "/" + manifest_name;
        std::vector<std::uint8_t> old;
        if (read_whole_file(path, old, max_manifest_bytes))
            for (const GalleryEntry& e : parse_gallery_manifest(std::string(old.begin(), old.end())))
                known[catalogue_index(e.picture)] = e;
        else if (file_size(path) > max_manifest_bytes)
            complain(path + " is larger than any gallery's manifest: it is made again of the pictures here");
    }

    if (!prepare_own_folder(r.dir + "/thumbs", why)) {
        why = "cannot make " + r.dir + "/thumbs: " + why;
        return false;
    }
    std::vector<std::optional<GalleryEntry>> found(pictures.size());
    std::mutex failure;
    std::string first_why;
    std::atomic<bool> stopped{false};
    on_threads(pictures.size(), r.jobs, [&](std::size_t i) {
        if (stopped || (r.stoppable && stop_requested())) {
            stopped = true;
            return;
        }
        std::string reason;
        try {
            found[i] = entry_of(r, pictures[i], reason);
        } catch (const std::bad_alloc&) {
            reason = "not enough memory to read " + file_of(r.dir, pictures[i]) + " (--jobs sets the threads)";
        }
        if (!reason.empty()) {
            const std::lock_guard lock(failure);
            if (first_why.empty())
                first_why = reason;
            stopped = true;
        }
    });
    if (!first_why.empty()) {
        why = first_why;
        return false;
    }
    if (stopped)
        return true; // stopped: the index stays as it was
    std::vector<GalleryEntry> entries;
    std::vector<std::string> left_out;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i])
            entries.push_back(*found[i]);
        else if (r.width == 0 && file_size(file_of(r.dir, pictures[i])) > 0)
            left_out.push_back(picture_name(pictures[i]) + ".png");
    if (!left_out.empty()) {
        std::string names;
        for (std::size_t i = 0; i < left_out.size() && i < 3; ++i)
            names += (i == 0 ? "" : ", ") + left_out[i];
        complain(std::to_string(left_out.size()) + (left_out.size() == 1 ? " file" : " files") + " in " + r.dir +
                 " damaged, or not a picture's file as the program writes it, left out of the index: " + names +
                 (left_out.size() > 3 ? ", ..." : "") + " (a rerun of the gallery that drew them draws them again)");
    }

    // --best: the others' files go, their lines stay.
    if (r.best > 0 && entries.size() > r.best) {
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return entries[a].ink() > entries[b].ink(); });
        for (std::size_t k = r.best; k < order.size(); ++k) {
            GalleryEntry& e = entries[order[k]];
            e.kept = false;
            std::string reason;
            if (!remove_file(file_of(r.dir, e.picture), reason) || !remove_file(thumbnail_path(r.dir, e.picture), reason)) {
                why = "cannot remove " + file_of(r.dir, e.picture) + ": " + reason;
                return false;
            }
        }
    }

    // The manifest: what is here, and what --best removed before.
    std::vector<GalleryEntry> lines = entries;
    for (const GalleryEntry& e : entries)
        known.erase(catalogue_index(e.picture));
    for (const auto& [index, e] : known)
        if (!e.kept)
            lines.push_back(e);
    std::stable_sort(lines.begin(), lines.end(), [](const GalleryEntry& a, const GalleryEntry& b) {
        return catalogue_index(a.picture) < catalogue_index(b.picture);
    });
    const std::string manifest = gallery_manifest(lines);
    if (!write_if_changed(r.dir + "/" + manifest_name, manifest, why))
        return false;

    const std::vector<GalleryPage> pages = gallery_pages(entries);
    for (const GalleryPage& page : pages)
        if (!write_if_changed(r.dir + "/" + page.file, page.html, why))
            return false;
    // Only pages this index wrote go: a regular file of a page's name
    // that carries the pages' mark, not a link, a folder or a file of
    // someone else's that happens to be called so.
    for (const std::string& name : folder_names(r.dir)) {
        if (!is_gallery_page(name) ||
            std::any_of(pages.begin(), pages.end(), [&](const GalleryPage& p) { return p.file == name; }))
            continue;
        const std::string path = r.dir + "/" + name;
        std::vector<std::uint8_t> bytes;
        if (!read_whole_file(path, bytes, max_page_bytes) || !written_by_gallery(bytes))
            continue;
        if (!remove_file(path, why)) {
            why = "cannot remove " + path + ": " + why;
            return false;
        }
    }
    return true;
}

} // namespace fracshow
