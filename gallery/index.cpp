/*
 * Turns a folder of picture files into a browsable gallery: a thumbnail for each picture, a
 * tab-separated manifest and static HTML pages with a viewer script. write_gallery_index drives
 * it: it reads the old manifest, has entry_of check and measure each picture on several threads,
 * applies --best, then writes the manifest, the pages, and last removes pages that are no longer
 * made. The GalleryEntry is what all steps share: measured from the pixels, described in the
 * thumbnail's text, written as a manifest line and pointed to by the page sets. The manifest's
 * writer and parser must agree column by column, as must the names page_file makes and
 * is_gallery_page recognises.
 */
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
#include "gallery/quality.h"
#include "platform/screen.h"
#include "shows/density.h"
#include "system/stop_signals.h"
#include "system/workers.h"

namespace fracshow {

namespace {

// The box a thumbnail fits in; thumb_width is also the column width of the page's grid. entry_of
// compares a thumbnail's size with what these give, so after a change the thumbnails of another
// size are made again at the next index.
constexpr int thumb_width = 160, thumb_height = 120;
constexpr const char* manifest_name = "gallery.tsv";
// The columns are read back by position in parse_manifest_line, so their order here, the order in
// gallery_manifest and the field numbers there change together. The header itself is refused as an
// entry when read back, since "seed" is not a number.
constexpr const char* manifest_header = "name\tshow\tseed\tsize\tdensity\tbytes\tlit\tink\tkept\tsupersample\tquality\n";

std::string file_of(const std::string& dir, const Picture& p) { return dir + "/" + picture_name(p) + ".png"; }

// A picture's place in the catalogue, used as sort order and as map key. It is unique because a
// seed is at most 65535: show 2, seed 5 gives 2 * 65536 + 5 = 131077, and show 3 starts at 196608.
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
    // Nineteen digits are the most that any 64-bit signed number has, so longer text is refused
    // before a digit is read.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : text) {
        // The bound is tested before the multiplication, so v cannot overflow on the way. With max
        // 65535, "65536" reaches v = 6553 at its last digit, and (65535 - 6) / 10 = 6552 is less,
        // so it is refused; for "65535" the bound is 6553 and it passes.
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
    // The option carries a space on both sides, so it matches a whole word and the value starts
    // right after it. The first occurrence counts; a second one, or any other oddity, is left to
    // drawing_of, which compares the whole command.
    const auto at = command.find(option);
    if (at == std::string::npos)
        return 1;
    // The value ends at the next space or, as the command's last word, at its end, where find
    // gives npos and min turns it into the size.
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
    // The two values are only candidates read out of the text. What makes them trustworthy as a
    // description is the comparison below, where the command is built anew from them and must
    // equal the text.
    const std::optional<int> density = value_of(info.text.command, " --density ", max_density),
                             supersample = value_of(info.text.command, " --supersample ", max_supersample);
    if (!density || !supersample)
        return std::nullopt;
    // The size comes from the header and not from the command, so a command naming another size
    // than the file has fails the comparison.
    const Drawing d{info.width, info.height, *density, *supersample};
    if (picture_text(name, d).command != info.text.command)
        return std::nullopt;
    return d;
}

std::string percent(double share)
{
    // A share from 0 to 1 gives at most "100.0 %", well within the buffer; 0.1234 gives "12.3 %".
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

// A page set: its name in file names, its name for people, its pictures.
struct PageSet {
    // The key becomes the file name through page_file and must be one that is_gallery_page knows,
    // or pages of this set would stay behind when the set shrinks.
    std::string key, title;
    // Pointers into the vector given to gallery_pages, so that an entry can stand in several sets
    // without a copy. That vector must stay in place, and must not grow, while the sets are used.
    std::vector<const GalleryEntry*> entries;
};

std::string page_file(const std::string& key, std::size_t page)
{
    // Pages count from 0 here and from 1 in names. The first page has no number: "index.html" for
    // the set "all", "ink.html" for "ink"; their second pages are "all-2.html" and "ink-2.html".
    if (page == 0)
        return key == "all" ? "index.html" : key + ".html";
    return key + "-" + std::to_string(page + 1) + ".html";
}

// Text as an HTML attribute's value or an element's text.  The pages are
// made of names and numbers, which need none of this; it keeps them so.
std::string escaped(const std::string& text) { return markup_escaped(text); }

// Where a picture's link to the live page leads: the page as make serve
// serves it, with the picture's query.
constexpr const char* live_page = "http://127.0.0.1:8000/";

// Both href and text go in as markup, unescaped, because callers pass entities such as "&laquo;"
// in the text; a caller with free text must escape it first. A null rel leaves the attribute out.
std::string link(const std::string& href, const std::string& text, const char* rel = nullptr)
{
    return "<a href=\"" + href + "\"" + (rel != nullptr ? std::string(" rel=\"") + rel + "\"" : "") + ">" + text +
           "</a>";
}

// The links from page to the others of its set: first and previous, the
// first page, two pages on either side, the last page, then next and last,
// so that the list stays short however many pages there are.
std::string page_links(const PageSet& set, std::size_t page, std::size_t pages, const char* where)
{
    if (pages <= 1)
        return "";
    std::string nav = std::string("<nav class=\"pages\" aria-label=\"Pages, ") + where + "\">";
    // Where there is nothing to go to, the words stay as plain text, so the row keeps its shape on
    // every page. The target is then not used, which is why the calls below may name a page past
    // the end.
    auto step = [&](bool there, std::size_t to, const char* text, const char* rel) {
        nav += there ? link(page_file(set.key, to), text, rel) : std::string("<span>") + text + "</span>";
        nav += ' ';
    };
    step(page > 0, 0, "&laquo; first", nullptr);
    // The inner condition keeps page - 1 from wrapping round to a huge unsigned number on the
    // first page, since the argument is computed even when the link is not made.
    step(page > 0, page > 0 ? page - 1 : 0, "&lsaquo; previous", "prev");
    std::size_t last_shown = 0;
    for (std::size_t k = 0; k < pages; ++k) {
        // Written as k + 2 >= page rather than k >= page - 2, which would wrap round for the first
        // two pages.
        const bool near = k + 2 >= page && k <= page + 2;
        if (k != 0 && k + 1 != pages && !near)
            continue;
        // A gap is marked only where at least one number was skipped. On the tenth of 20 pages the
        // row reads 1, an ellipsis, 8 to 12, an ellipsis, 20; on the fourth it is 1 to 6, an
        // ellipsis, 20, with nothing skipped at the start.
        if (k > last_shown + 1)
            nav += "&hellip; ";
        nav += k == page ? "<b aria-current=\"page\">" + std::to_string(k + 1) + "</b>"
                         : link(page_file(set.key, k), std::to_string(k + 1));
        nav += ' ';
        last_shown = k;
    }
    step(page + 1 < pages, page + 1, "next &rsaquo;", "next");
    step(page + 1 < pages, pages - 1, "last &raquo;", nullptr);
    // Each step ends in a space, so the last character is one to spare: it becomes the "<" of the
    // closing tag appended next.
    nav.back() = '<';
    nav += "/nav>\n";
    return nav;
}

// The viewer on every page: a click or Enter on a thumbnail opens its
// picture large in a dialog, with its name, show, size, density, ink and
// command and a link to the live page that draws it; the arrow keys, its
// buttons and a swipe move to the page's other pictures, Esc closes it.  It
// reads what it shows from the links' data, so that it works from the disk
// as well (no file is fetched); without a script, a thumbnail opens the
// picture's file.
const std::string viewer_style =
    "dialog { box-sizing: border-box; width: 100vw; height: 100vh; max-width: none; max-height: none; margin: 0; "
    "padding: 12px; border: 0; background: #101010; color: #e0e0e0; }\n"
    "dialog[open] { display: flex; gap: 16px; }\n"
    "dialog::backdrop { background: #000c; }\n"
    "#viewer-frame { flex: 1 1 auto; min-width: 0; min-height: 0; display: flex; align-items: center; "
    "justify-content: center; touch-action: pan-y; }\n"
    "#viewer-picture { max-width: 100%; max-height: 100%; object-fit: contain; }\n"
    "#viewer-about { flex: 0 0 18em; overflow: auto; }\n"
    "#viewer-about h2 { margin: 0 0 8px; font-size: 18px; }\n"
    "dl { display: grid; grid-template-columns: auto 1fr; gap: 2px 10px; margin: 0 0 8px; }\n"
    "dt { color: #a0a0a0; } dd { margin: 0; }\n"
    "dialog button { font: inherit; background: #2a2a2a; color: #e0e0e0; border: 1px solid #707070; "
    "border-radius: 3px; padding: 6px 12px; margin: 8px 6px 0 0; }\n"
    "@media (max-width: 700px) { dialog[open] { flex-direction: column; } #viewer-about { flex: 0 0 auto; } }\n";

// The script finds its pictures by 'main a[data-name]' and reads the data attributes name, show,
// size, density, ink, command and live, so page_html must write each of them under these names. It
// returns early where dialogs are not supported, and leaves clicks with a modifier key or another
// button to the browser. A swipe counts from 40 pixels sideways and when it is more than 1.5 times
// as wide as high: 60 left and 30 down goes to the next picture, 60 left and 50 down does nothing.
// The raw string is interrupted once, to insert live_page.
const std::string viewer_html = R"HTML(<dialog id="viewer" aria-labelledby="viewer-name">
<div id="viewer-frame"><img id="viewer-picture" alt=""></div>
<div id="viewer-about">
<h2 id="viewer-name"></h2>
<dl><dt>show</dt><dd id="viewer-show"></dd><dt>size</dt><dd id="viewer-size"></dd>
<dt>density</dt><dd id="viewer-density"></dd><dt>ink</dt><dd id="viewer-ink"></dd></dl>
<code id="viewer-command"></code>
<p><a id="viewer-live" href="">Draw it live</a> (the page that make serve serves) &middot; <a id="viewer-file" href="">the PNG file</a></p>
<p id="viewer-place"></p>
<button id="viewer-previous">&larr; Previous</button><button id="viewer-next">Next &rarr;</button><button id="viewer-close">Close</button>
</div>
</dialog>
<script>
(function () {
  'use strict';
  const viewer = document.getElementById('viewer');
  const links = Array.from(document.querySelectorAll('main a[data-name]'));
  if (typeof viewer.showModal !== 'function') return;
  const part = (id) => document.getElementById('viewer-' + id);
  let at = -1;
  function open(k) {
    if (k < 0 || k >= links.length) return;
    at = k;
    const a = links[k], d = a.dataset;
    part('picture').src = a.getAttribute('href');
    part('picture').alt = 'the picture ' + d.name + ', ' + d.size;
    part('name').textContent = d.name;
    part('show').textContent = d.show;
    part('size').textContent = d.size;
    part('density').textContent = d.density;
    part('ink').textContent = d.ink;
    part('command').textContent = d.command;
    part('live').href = ')HTML" + std::string(live_page) + R"HTML(' + d.live;
    part('file').href = a.getAttribute('href');
    part('place').textContent = (k + 1) + ' of ' + links.length + ' on this page';
    part('previous').disabled = k === 0;
    part('next').disabled = k === links.length - 1;
    viewer.dataset.at = String(k);
    if (!viewer.open) viewer.showModal();
  }
  links.forEach((a, k) => a.addEventListener('click', (e) => {
    if (e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
    e.preventDefault();
    open(k);
  }));
  viewer.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowRight') open(at + 1);
    else if (e.key === 'ArrowLeft') open(at - 1);
    else return;
    e.preventDefault();
  });
  part('previous').addEventListener('click', () => open(at - 1));
  part('next').addEventListener('click', () => open(at + 1));
  part('close').addEventListener('click', () => viewer.close());
  viewer.addEventListener('close', () => { delete viewer.dataset.at; if (links[at]) links[at].focus(); });
  let touch = null;
  const frame = part('frame');
  frame.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse' && e.isPrimary) touch = { id: e.pointerId, x: e.clientX, y: e.clientY };
  });
  frame.addEventListener('pointercancel', () => { touch = null; });
  frame.addEventListener('pointerup', (e) => {
    if (touch === null || e.pointerId !== touch.id) return;
    const dx = e.clientX - touch.x, dy = e.clientY - touch.y;
    touch = null;
    if (Math.abs(dx) >= 40 && Math.abs(dx) > 1.5 * Math.abs(dy)) open(dx < 0 ? at + 1 : at - 1);
  });
})();
</script>
)HTML";

// Makes page number page (from 0) of sets[which]. All the sets are needed, not only the one shown,
// because every page links to the first page of each. total is the number of pictures in the whole
// gallery, for the heading.
std::string page_html(const std::vector<PageSet>& sets, std::size_t which, std::size_t page, std::size_t total)
{
    const PageSet& set = sets[which];
    // Division rounded up, and at least one page, so that an empty set still gets a valid page.
    // gallery_pages computes the same number to decide how many pages to make; the two must agree,
    // or links would lead to pages that do not exist.
    const std::size_t pages = std::max<std::size_t>(1, (set.entries.size() + gallery_page_size - 1) / gallery_page_size);
    const std::string heading = "fracshow: " + std::to_string(total) + " pictures";
    // The page mark stands near the top on purpose: written_by_gallery looks for it in the first
    // 1024 bytes only. Anything long put before it would keep the index from recognising its own
    // pages.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(page_mark) + "\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" + heading + (sets.size() > 1 || pages > 1 ? ", " + set.title + ", page " + std::to_string(page + 1) +
                               " of " + std::to_string(pages) : "") + "</title>\n"
        "<style>\n"
        "body { background: #303030; color: #e0e0e0; font: 13px sans-serif; margin: 16px; }\n"
        "a { color: #9cf; }\n"
        "nav { margin: 8px 0; line-height: 1.8; }\n"
        "nav span { color: #808080; }\n"
        "main { display: grid; grid-template-columns: repeat(auto-fill, " + std::to_string(thumb_width) + "px); gap: 14px; }\n"
        "figure { margin: 0; min-width: 0; }\n"
        "img { display: block; border: 0; max-width: 100%; height: auto; }\n"
        "figcaption { margin-top: 4px; }\n"
        "code { display: block; color: #b0b0b0; font-size: 11px; overflow-wrap: anywhere; user-select: all; }\n"
        "a:focus-visible, button:focus-visible { outline: 2px solid #ff5; outline-offset: 2px; }\n"
        "main a { -webkit-tap-highlight-color: transparent; }\n"
        "@media (max-width: 480px) {\n"
        "  body { margin: 10px; font-size: 15px; }\n"
        "  main { grid-template-columns: repeat(2, minmax(0, 1fr)); gap: 10px; }\n"
        "  figure img { width: 100%; }\n"
        "  code { font-size: 12px; }\n"
        "}\n" + viewer_style +
        "</style>\n</head>\n<body>\n"
        "<h1>" + heading + "</h1>\n"
        "<p>Each picture is drawn again, at any size, by the command under it; ink is the share of its pixels "
        "that are not the background. A picture opens large with its details (&larr; and &rarr; for the others, "
        "Esc closes).</p>\n<nav class=\"sets\" aria-label=\"Page sets\">";
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::string text = sets[s].title + " (" + std::to_string(sets[s].entries.size()) + ")";
        html += (s == 0 ? "" : " &middot; ") +
                (s == which ? "<b aria-current=\"page\">" + text + "</b>" : link(page_file(sets[s].key, 0), text));
    }
    html += "</nav>\n";
    html += page_links(set, page, pages, "above the pictures") + "<main aria-label=\"Pictures\">\n";
    // The last page may be partly filled, so the end is cut to the set's size.
    const std::size_t end = std::min(set.entries.size(), (page + 1) * gallery_page_size);
    for (std::size_t i = page * gallery_page_size; i < end; ++i) {
        const GalleryEntry& e = *set.entries[i];
        const std::string name = picture_name(e.picture);
        // The same function sized the thumbnail file, so the width and height written here are the
        // file's own. The browser can reserve the space before the image loads, and the srcset
        // widths are true.
        const ThumbSize t = thumbnail_size(e.width, e.height);
        const std::string size = std::to_string(e.width) + "x" + std::to_string(e.height);
        const std::string command =
            escaped(command_line(picture_request(e.picture, Drawing{e.width, e.height, e.density, e.supersample})));
        // The live page draws the picture at its size and density; a print's
        // supersampling is the program's alone.
        const std::string live = escaped(page_query(picture_request(e.picture, Drawing{e.width, e.height, e.density, 1})));
        // A show's number is its index in show_table; the name found there is also the key of its
        // page set and the manifest's second column.
        const std::string show = show_table[static_cast<std::size_t>(e.picture.show)].name;
        // The thumbnail, or the picture itself where the thumbnail would be
        // drawn at more device pixels than it has.
        html += "<figure><a href=\"" + name + ".png\" data-name=\"" + name + "\" data-show=\"" + show +
                "\" data-size=\"" + size + "\" data-density=\"" + std::to_string(e.density) +
                (e.supersample > 1 ? ", supersampled " + std::to_string(e.supersample) : std::string()) +
                "\" data-ink=\"" + percent(e.ink()) + "\" data-command=\"" + command + "\" data-live=\"" + live +
                "\"><img src=\"thumbs/" + name + ".png\" srcset=\"thumbs/" + name + ".png " + std::to_string(t.width) +
                "w, " + name + ".png " + std::to_string(e.width) + "w\" sizes=\"(max-width: 480px) 46vw, " +
                std::to_string(t.width) + "px\" width=\"" + std::to_string(t.width) + "\" height=\"" +
                std::to_string(t.height) + "\" alt=\"" + show + ", seed " + std::to_string(e.picture.seed) + ", " + size +
                ": open large\" loading=\"lazy\"></a><figcaption>" + name + " &middot; " + percent(e.ink()) + "<code>" +
                command + "</code></figcaption></figure>\n";
    }
    // The viewer comes after the pictures because its script collects the links as soon as it
    // runs; placed earlier it would find none.
    html += "</main>\n" + page_links(set, page, pages, "below the pictures") + viewer_html + "</body>\n</html>\n";
    return html;
}

// What a thumbnail's text says of the picture file it was made from.
std::string description_start(const GalleryEntry& e)
{
    // For an 800x600 file of 51234 bytes supersampled 2 this is "of 800x600 supersampled 2, 51234
    // bytes, ". Without supersampling that part is left out.
    return "of " + std::to_string(e.width) + "x" + std::to_string(e.height) +
           (e.supersample > 1 ? " supersampled " + std::to_string(e.supersample) : "") + ", " +
           std::to_string(e.bytes) + " bytes, ";
}
std::string thumbnail_description(const GalleryEntry& e)
{
    // This text is what entry_of compares to tell whether a thumbnail still fits its picture, so
    // it must depend on the entry alone. Any change to its wording makes the next index write
    // every thumbnail again.
    return description_start(e) + std::to_string(e.lit) + " lit" + quality_description(e);
}

// The index's part of one picture: nothing when its file is not complete.
// What the index lists is checked against the file or taken from its
// pixels, never from a text alone: the size is the header's, the drawing
// the one the command writes exactly, the lit pixels counted.  Its
// thumbnail is written unless the one there describes the file as counted;
// why says why it could not be, if so.
std::optional<GalleryEntry> entry_of(const IndexRequest& r, const Picture& p, std::string& why)
{
    // There are two kinds of empty result: with why untouched the file is missing or not a
    // complete picture and is just left out, with why filled the thumbnail could not be written
    // and the whole index fails. write_gallery_index tells them apart by the reason.
    const std::string path = file_of(r.dir, p);
    const std::optional<PngPicture> picture = read_png_picture(path);
    if (!picture)
        return std::nullopt;
    const PngInfo& info = picture->info;
    const std::optional<Drawing> drawing = drawing_of(info, p);
    // The kind must fit the supersampling: RGB above 1, colour indices at 1. The size, density and
    // supersampling asked for are compared only when r.width is above 0; with 0, pictures of
    // differing drawings may share one index.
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
    // The lit pixels and the quality are set before the thumbnail is looked at, because
    // thumbnail_description is built from the entry and would not match one that is half filled.
    e.lit = lit_pixels(pixels, static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height));
    e.quality = picture_quality(pixels, e.width, e.height);
    const ThumbSize t = thumbnail_size(e.width, e.height);
    const std::string thumb_path = thumbnail_path(r.dir, p);
    const std::optional<PngInfo> thumb = read_png_info(thumb_path);
    // render_picture makes its thumbnails through the same thumbnail_file, so those of a fresh run
    // match here and are not written a second time. Reading one back also shows a missing or
    // damaged thumbnail, which is then replaced.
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
    // The size of text is passed as the limit, since a longer file differs anyway. The sizes must
    // be found equal before std::equal runs, because it walks text for as long as old lasts.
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
    // Multiplied as doubles, so a large picture cannot overflow an int; an entry without a size
    // has no ink rather than a division by zero.
    const double all = static_cast<double>(width) * height;
    return all > 0 ? static_cast<double>(lit) / all : 0;
}

ThumbSize thumbnail_size(int width, int height)
{
    // Sizes below 1 count as 1, which keeps the divisions below defined, and 64-bit numbers hold
    // the products.
    const std::int64_t w = std::max(1, width), h = std::max(1, height);
    // Compares the shapes without dividing: a picture at least as wide in shape as the box is
    // bound by its width. 1920x1080 gives 160 by 160 * 1080 / 1920 = 90. A picture smaller than
    // the box is not enlarged: 80x60 stays 80x60.
    if (w * thumb_height >= h * thumb_width) {
        const std::int64_t tw = std::min<std::int64_t>(thumb_width, w);
        return ThumbSize{static_cast<int>(tw), static_cast<int>(std::max<std::int64_t>(1, tw * h / w))};
    }
    // Taller in shape than the box, so the height binds: 100x400 gives 120 high and 120 * 100 /
    // 400 = 30 wide. The least width of 1 is for very narrow pictures, where the division gives 0.
    const std::int64_t th = std::min<std::int64_t>(thumb_height, h);
    return ThumbSize{static_cast<int>(std::max<std::int64_t>(1, th * w / h)), static_cast<int>(th)};
}

std::vector<std::uint8_t> thumbnail(const PicturePixels& pixels, int width, int height, ThumbSize thumb)
{
    // Three bytes a pixel whatever the source, since averaging colour indices directly would mean
    // nothing: the indexed form is averaged through its colours.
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

// The entry must already hold the bytes, lit pixels and quality of the picture file, since they go
// into the thumbnail's text. An empty result means that encoding failed, with the reason in why.
std::vector<std::uint8_t> thumbnail_file(const GalleryEntry& e, const PicturePixels& pixels, std::string& why)
{
    const ThumbSize t = thumbnail_size(e.width, e.height);
    const std::vector<std::uint8_t> rgb = thumbnail(pixels, e.width, e.height, t);
    Image image;
    image.width = t.width;
    image.height = t.height;
    image.kind = PixelKind::rgb;
    // The image only points to the pixels, so rgb has to live until encode has returned.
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
    // Index 0 is the background, so everything else is lit: the indices 0, 3, 0, 7 give 4 - 2 = 2.
    // Here n counts pixels, which for this kind are also bytes.
    if (pixels.kind == PixelKind::indices)
        return static_cast<std::uint64_t>(n - static_cast<std::size_t>(std::count(p, p + n, std::uint8_t{0})));
    std::uint64_t lit = 0;
    // For RGB the background is black, and a pixel is lit when any of its three bytes is not 0.
    // With supersampling the pixels are mean colours, so a block that is only partly drawn can
    // count as lit.
    for (std::size_t i = 0; i < n; ++i, p += 3)
        lit += (p[0] | p[1] | p[2]) != 0;
    return lit;
}

std::vector<GalleryPage> gallery_pages(const std::vector<GalleryEntry>& entries)
{
    // The set of all kept entries comes first and the others are built from it, so a picture that
    // --best removed appears on no page. Its size is also the total in every heading.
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
        // A show without pictures gets no set, and so no page and no link; "all" and "ink" are
        // made even when empty.
        if (!set.entries.empty())
            sets.push_back(std::move(set));
    }
    PageSet by_ink{"ink", "By ink", sets[0].entries};
    // Most ink first. The sort is stable, so pictures with equal ink keep the order of the entries
    // given and the same input gives the same pages, which lets write_if_changed leave them alone.
    std::stable_sort(by_ink.entries.begin(), by_ink.entries.end(),
                     [](const GalleryEntry* a, const GalleryEntry* b) { return a->ink() > b->ink(); });
    sets.push_back(std::move(by_ink));

    std::vector<GalleryPage> pages;
    // Pages are made only now that the list of sets is complete, because each page shows links to
    // all of them.
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::size_t n = std::max<std::size_t>(1, (sets[s].entries.size() + gallery_page_size - 1) / gallery_page_size);
        for (std::size_t k = 0; k < n; ++k)
            pages.push_back(GalleryPage{page_file(sets[s].key, k), page_html(sets, s, k, sets[0].entries.size())});
    }
    return pages;
}

bool written_by_gallery(const std::vector<std::uint8_t>& bytes)
{
    // Only the head of the file is searched, so a page that merely quotes the mark further down is
    // not taken for the index's own.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 1024));
    return text.find(page_mark) != std::string_view::npos || text.substr(0, old_page_start.size()) == old_page_start;
}

bool is_gallery_page(const std::string& name)
{
    // The length is tested first: size() - 5 would wrap round for a shorter name.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0)
        return false;
    std::string stem = name.substr(0, name.size() - 5);
    // Tested before a number is taken off, because the later pages of that set are called
    // "all-2.html" and so on; "index-2.html" is not a name page_file gives to it.
    if (stem == "index")
        return true;
    // Takes a page number off the end: "ink-3" becomes "ink". At least one digit must follow the
    // dash, so "ink-" keeps it and is refused below.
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
        // Both are printed with a fixed number of decimals because the parser compares the ink as
        // text and cuts the quality at fixed places. A quality of 123456 millionths is written
        // "0.123456".
        char ink[16], quality[16];
        std::snprintf(ink, sizeof ink, "%.4f", e.ink());
        std::snprintf(quality, sizeof quality, "%.6f", e.quality / 1e6);
        text += picture_name(e.picture) + "\t" + show_table[static_cast<std::size_t>(e.picture.show)].name + "\t" +
                std::to_string(e.picture.seed) + "\t" + std::to_string(e.width) + "x" + std::to_string(e.height) +
                "\t" + std::to_string(e.density) + "\t" + std::to_string(e.bytes) + "\t" + std::to_string(e.lit) + "\t" +
                ink + "\t" + (e.kept ? "yes" : "no") + "\t" + std::to_string(e.supersample) + "\t" + quality + "\n";
    }
    return text;
}

std::optional<GalleryEntry> parse_manifest_line(std::string_view line)
{
    std::vector<std::string_view> f;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        // Stops at the twelfth field, which is already one too many, so a line of nothing but tabs
        // does not fill memory with pieces.
        if (tab == std::string_view::npos || f.size() > 11)
            break;
        at = tab + 1;
    }
    // The columns after kept came later: supersample, then quality.
    if (f.size() < 9 || f.size() > 11)
        return std::nullopt;
    std::string why;
    // The name decides the picture, and must be the exact spelling picture_name gives it; the show
    // and seed columns then have to say the same. A seed that is no number gives an empty
    // optional, which never equals the one holding the picture's seed.
    const std::optional<Picture> p = f[0].size() <= 64 ? parse_picture(std::string(f[0]), why) : std::nullopt;
    if (!p || picture_name(*p) != f[0] || f[1] != show_table[static_cast<std::size_t>(p->show)].name ||
        whole_number(f[2], 65535) != std::optional<std::int64_t>(p->seed))
        return std::nullopt;
    GalleryEntry e;
    e.picture = *p;
    // Without an "x" the height is read from an empty text, which whole_number refuses, and the
    // line goes.
    const std::size_t x = f[3].find('x');
    const auto width = whole_number(f[3].substr(0, x), Screen::max_shown_side),
               height = whole_number(x == std::string_view::npos ? std::string_view() : f[3].substr(x + 1),
                                     Screen::max_shown_side);
    const auto density = whole_number(f[4], max_density);
    // The numbers are held in 64 bits, and both sides are bounded by Screen::max_shown_side, so
    // the product that lit is compared with below does not overflow.
    const auto bytes = whole_number(f[5], std::int64_t{1} << 40), lit = whole_number(f[6], std::int64_t{1} << 40);
    // A line of nine columns says nothing of supersampling and counts as 1.
    const auto supersample = f.size() >= 10 ? whole_number(f[9], max_supersample) : std::optional<std::int64_t>(1);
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
    // The quality, 0 to 1 in millionths as written ("0.123456"); 0 where the
    // manifest had no such column.
    if (f.size() == 11) {
        const std::string_view q = f[10];
        // The form is fixed: eight characters with the point second, then six digits. "0.123456"
        // gives 0 * 1000000 + 123456; above that only "1.000000" is taken, so the result stays
        // within 1000000.
        const auto millionths = q.size() == 8 && q[1] == '.' ? whole_number(q.substr(2), 999'999) : std::nullopt;
        if (!millionths || (q[0] != '0' && q != "1.000000"))
            return std::nullopt;
        e.quality = static_cast<std::uint32_t>((q[0] - '0') * 1'000'000 + *millionths);
    }
    // The ink is lit over all pixels, as written.
    char ink[16];
    // Computed from lit and the size just read, and compared as text: 120000 lit of 800x600 must
    // read "0.2500". A line whose columns contradict each other is refused.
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
        // A last line without a line break counts as well; the loop then ends because at passes
        // the size. Lines that do not parse, the header among them, are passed over, and the rest
        // are still read.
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
    // Goes by names alone and opens no file; entry_of decides later whether a file is a complete
    // picture.
    for (const std::string& name : folder_names(dir)) {
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        const std::string stem = name.substr(0, name.size() - 4);
        std::string why;
        const std::optional<Picture> p = parse_picture(stem, why);
        // A name that parses but is not spelled as picture_name writes it is passed over, because
        // file_of would later look for the other spelling.
        if (p && picture_name(*p) == stem)
            out.push_back(*p);
    }
    return out;
}

bool write_gallery_index(const IndexRequest& r, std::string& why)
{
    std::vector<Picture> pictures = r.pictures;
    // Sorted first, so that the manifest and the pages come out in catalogue order whatever order
    // the folder or the selection had.
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return catalogue_index(a) < catalogue_index(b); });

    // The pictures that --best removed before.
    std::map<std::size_t, GalleryEntry> known;
    {
        // Read before anything is written, since the manifest is replaced further down and its
        // lines are the one record of pictures whose files --best deleted. A missing manifest
        // leaves known empty.
        const std::string path = r.dir + "/" + manifest_name;
        std::vector<std::uint8_t> old;
        if (read_whole_file(path, old, max_manifest_bytes))
            for (const GalleryEntry& e : parse_gallery_manifest(std::string(old.begin(), old.end())))
                known[catalogue_index(e.picture)] = e;
        else if (file_size(path) > max_manifest_bytes)
            complain(path + " is larger than any gallery's manifest: it is made again of the pictures here");
    }

    // The folder has to be there before the threads start, because entry_of writes thumbnails into
    // it.
    if (!prepare_own_folder(r.dir + "/thumbs", why)) {
        why = "cannot make " + r.dir + "/thumbs: " + why;
        return false;
    }
    // One slot for each picture: a thread writes only the slot of its own index, so no lock is
    // needed and the order does not depend on which thread ends first.
    std::vector<std::optional<GalleryEntry>> found(pictures.size());
    std::mutex failure;
    std::string first_why;
    std::atomic<bool> stopped{false};
    on_threads(pictures.size(), r.jobs, [&](std::size_t i) {
        // The flag makes the remaining pictures pass quickly after a stop or a failure on any
        // thread. Without r.stoppable the stop signal is not looked at here, so a request can
        // still be indexed after the drawing was stopped.
        if (stopped || (r.stoppable && stop_requested())) {
            stopped = true;
            return;
        }
        std::string reason;
        // Caught within the thread's own work, so that one picture too large for the memory
        // becomes an ordinary failure with a reason instead of an exception leaving the worker
        // function.
        try {
            found[i] = entry_of(r, pictures[i], reason);
        } catch (const std::bad_alloc&) {
            reason = "not enough memory to read " + file_of(r.dir, pictures[i]) + " (--jobs sets the threads)";
        }
        if (!reason.empty()) {
            // Several threads may fail at about the same time; the lock guards first_why, and the
            // first reason to arrive is the one reported.
            const std::lock_guard lock(failure);
            if (first_why.empty())
                first_why = reason;
            stopped = true;
        }
    });
    // Asked before stopped, because a failure sets that flag too; the other way round a failed
    // write would be returned as success.
    if (!first_why.empty()) {
        why = first_why;
        return false;
    }
    // Returns true although no manifest or page was written; run_gallery asks stop_requested
    // afterwards to tell this from a finished index. Thumbnails made so far stay and are found
    // fitting next time.
    if (stopped)
        return true; // stopped: the index stays as it was
    std::vector<GalleryEntry> entries;
    std::vector<std::string> left_out;
    // Files left out are reported only when r.width is 0, where the pictures were taken from the
    // folder. In a run that draws, a file that is missing or of another drawing may simply not
    // have been drawn yet. Empty files are passed over in silence.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i])
            entries.push_back(*found[i]);
        else if (r.width == 0 && file_size(file_of(r.dir, pictures[i])) > 0)
            left_out.push_back(picture_name(pictures[i]) + ".png");
    if (!left_out.empty()) {
        std::string names;
        // At most three names are given, and the count and the dots stand for the rest.
        for (std::size_t i = 0; i < left_out.size() && i < 3; ++i)
            names += (i == 0 ? "" : ", ") + left_out[i];
        complain(std::to_string(left_out.size()) + (left_out.size() == 1 ? " file" : " files") + " in " + r.dir +
                 " damaged, or not a picture's file as the program writes it, left out of the index: " + names +
                 (left_out.size() > 3 ? ", ..." : "") + " (a rerun of the gallery that drew them draws them again)");
    }

    // --best: the others' files go, their lines stay.
    if (r.best > 0 && entries.size() > r.best) {
        // One flag for each entry, in the same order. With r.best 0, or no more entries than
        // r.best, nothing is removed.
        const std::vector<bool> best = best_entries(entries, r.best);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            GalleryEntry& e = entries[k];
            if (best[k])
                continue;
            // The entry is kept, with its measurements, but marked: gallery_pages skips it, while
            // the manifest still lists it with "no".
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
    // What was measured now replaces the old line, so a picture that --best removed earlier and
    // that was drawn again is not listed twice.
    for (const GalleryEntry& e : entries)
        known.erase(catalogue_index(e.picture));
    // Of the remaining old lines only those marked "no" are carried over. One marked "yes" without
    // a complete file here belongs to a picture that has gone, and is dropped.
    for (const auto& [index, e] : known)
        if (!e.kept)
            lines.push_back(e);
    // The carried lines were appended at the end, so the whole is put into catalogue order again.
    std::stable_sort(lines.begin(), lines.end(), [](const GalleryEntry& a, const GalleryEntry& b) {
        return catalogue_index(a.picture) < catalogue_index(b.picture);
    });
    const std::string manifest = gallery_manifest(lines);
    if (!write_if_changed(r.dir + "/" + manifest_name, manifest, why))
        return false;

    // The pages are made from entries and not from lines, so pictures known only from the old
    // manifest have no part in them.
    const std::vector<GalleryPage> pages = gallery_pages(entries);
    for (const GalleryPage& page : pages)
        if (!write_if_changed(r.dir + "/" + page.file, page.html, why))
            return false;
    // Only pages this index wrote go: a regular file of a page's name
    // that carries the pages' mark, not a link, a folder or a file of
    // someone else's that happens to be called so.
    for (const std::string& name : folder_names(r.dir)) {
        // A set that shrinks from three pages to two leaves its "-3.html" behind, which this loop
        // finds. The name is tested first and the pages just written are excepted, so only the few
        // files that remain are opened and searched for the mark.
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
