// A gallery's index: the page sets and the links between their pages, the
// thumbnails' averaging and size, the manifest read back, and a selection
// with repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gallery/gallery.h"
#include "gallery/index.h"

namespace fracshow {
namespace {

// count[s] pictures of show s, in catalogue order, with ink that goes up
// and down; every seventh removed by --best when removed is set.
std::vector<GalleryEntry> entries_of(std::array<int, 3> count, bool removed = false)
{
    // Fields not set below, such as density, supersample and quality, keep GalleryEntry's
    // defaults; a test that needs other values sets them on the returned entries.
    std::vector<GalleryEntry> out;
    for (int show = 0; show < 3; ++show)
        for (int seed = 0; seed < count[static_cast<std::size_t>(show)]; ++seed) {
            GalleryEntry e;
            // The picture's seed is three times the loop's, so the names have gaps: loop seeds 0,
            // 1, 2 give 0, 3, 6. The largest count used here, 10000, ends at 29997, which fits 16
            // bits; a count above 21846 would wrap and repeat names.
            e.picture = Picture{show, static_cast<std::uint16_t>(seed * 3)};
            e.width = 640;
            e.height = 480;
            e.bytes = 10000 + static_cast<std::size_t>(seed);
            // The remainder stays below 300007, under the 307200 pixels of 640 x 480, so no entry
            // has more lit pixels than pixels. Seed 37 gives 293003 and seed 38 drops to 915, so
            // catalogue order is not ink order and the ink set really has to be sorted.
            e.lit = static_cast<std::uint64_t>(seed * 7919 % 300007);
            // This tests the loop's seed, not the picture's: 3, 10, 17 and so on are removed. Of
            // 583 entries that is 83, which leaves exactly 500, one full page.
            e.kept = !removed || seed % 7 != 3;
            out.push_back(e);
        }
    return out;
}

// Returns what the pattern's first group caught in each match, in the order of the text. The
// pattern needs a group, even just to count matches, or the strings come back empty.
std::vector<std::string> matches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    // The iterators keep a pointer to the regex, so it must be a named object that outlives the
    // loop. In this default grammar a dot does not match a line break.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// Builds the page list for several catalogues, works out the expected file names on its own, then
// reads each page's HTML back with regexes to check links and pictures. The pictures gathered page
// by page are compared with the kept entries at the end.
TEST(GalleryIndex, PageSetsOfAtMost500LinkedFirstPreviousNextLast)
{
    // The counts sit at the page limit: 500 fill one page and 501 need two. An empty gallery still
    // has its all and ink pages, while a show without pictures has none. With 400 and 803
    // pictures, all and ink need three pages for 1203.
    const struct {
        std::array<int, 3> count;
        bool removed;
        // pages of all, of each show that has pictures, of ink
        std::map<std::string, std::size_t> pages;
    } cases[] = {
        {{0, 0, 0}, false, {{"all", 1}, {"ink", 1}}},
        {{1, 0, 0}, false, {{"all", 1}, {"ofrac", 1}, {"ink", 1}}},
        {{500, 0, 0}, false, {{"all", 1}, {"ofrac", 1}, {"ink", 1}}},
        {{501, 0, 0}, false, {{"all", 2}, {"ofrac", 2}, {"ink", 2}}},
        {{0, 400, 803}, false, {{"all", 3}, {"leafauto", 1}, {"zap_auto", 2}, {"ink", 3}}},
        {{583, 0, 0}, true, {{"all", 1}, {"ofrac", 1}, {"ink", 1}}}, // 500 kept
        {{10000, 0, 1}, false, {{"all", 21}, {"ofrac", 20}, {"zap_auto", 1}, {"ink", 21}}},
    };
    for (const auto& c : cases) {
        const std::vector<GalleryEntry> entries = entries_of(c.count, c.removed);
        SCOPED_TRACE(std::to_string(entries.size()) + " pictures");
        // Ink by picture name, since the pages give back names and the order of the ink set is
        // checked from those.
        std::map<std::string, double> ink;
        std::vector<std::string> kept;
        for (const GalleryEntry& e : entries)
            if (e.kept) {
                kept.push_back(picture_name(e.picture));
                ink[kept.back()] = e.ink();
            }
        const std::vector<GalleryPage> pages = gallery_pages(entries);

        // The files, in set order: index.html, all-2.html, ..., ofrac.html, ...
        std::vector<std::string> files, expected;
        struct Place {
            std::string set;
            std::size_t k, first, count; // the page's place in its set, its set's first page and size
        };
        // Runs parallel to expected, and so to pages once the file lists are found equal; the page
        // loop looks up places[i] on that ground.
        std::vector<Place> places;
        std::set<std::string> firsts;
        for (const GalleryPage& p : pages)
            files.push_back(p.file);
        // This list fixes the order of the sets. The map in the case is sorted by name and serves
        // just to look up the number of pages.
        for (const char* set : {"all", "ofrac", "leafauto", "zap_auto", "ink"}) {
            const auto n = c.pages.find(set);
            if (n == c.pages.end())
                continue;
            const std::size_t first = expected.size();
            for (std::size_t k = 1; k <= n->second; ++k) {
                // The first page of a set has no number, and that of all is index.html. For 501
                // pictures of ofrac this gives index.html, all-2.html, ofrac.html, ofrac-2.html,
                // ink.html, ink-2.html.
                expected.push_back(k > 1 ? std::string(set) + "-" + std::to_string(k) + ".html"
                                         : std::string(set) == "all" ? "index.html" : std::string(set) + ".html");
                places.push_back(Place{set, k - 1, first, n->second});
            }
            firsts.insert(expected[first]);
        }
        // Must stop the test on a mismatch: the loop below indexes places and the neighbours in
        // files by page number, which would run out of range if the lists differed in length.
        ASSERT_EQ(files, expected);

        std::map<std::string, std::vector<std::string>> shown; // set -> its pictures, page after page
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const GalleryPage& page = pages[i];
            SCOPED_TRACE(page.file);
            EXPECT_TRUE(is_gallery_page(page.file));
            const auto& [set, k, first, count] = places[i];
            // One name is caught for each thumbnail, so the size of this list is the number of
            // pictures on the page. A name with other than five digits would not match and would
            // show up as a missing picture.
            const std::vector<std::string> names = matches(page.html, "<img src=\"thumbs/([a-z_]+-[0-9]{5})\\.png\"");
            EXPECT_LE(names.size(), gallery_page_size);
            auto& all = shown[set];
            all.insert(all.end(), names.begin(), names.end());

            // Every link goes to a page that is there; the sets' first pages
            // are all linked but the page's own set; the pages' links stay few.
            const std::vector<std::string> links = matches(page.html, "href=\"([^\"]+\\.html)\"");
            for (const std::string& l : links)
                EXPECT_NE(std::find(files.begin(), files.end(), l), files.end()) << l;
            // files[first] is the first page of this page's own set, so it is left out on the
            // later pages of the set too; for those the link to it is checked in the page
            // navigation below.
            for (const std::string& f : firsts)
                if (f != files[first]) {
                    EXPECT_NE(std::find(links.begin(), links.end(), f), links.end()) << f;
                }
            // Catches the inside of each navigation bar. Since the dot stops at a line break, each
            // bar has to stand on one line of its own; two on the same line would be caught as
            // one.
            const std::vector<std::string> nav = matches(page.html, "<nav class=\"pages\" aria-label=\"[^\"]+\">(.*)</nav>");
            if (count == 1) {
                EXPECT_TRUE(nav.empty());
                continue;
            }
            // Stops the test if a bar is missing, as nav[0] and nav[1] are read next.
            ASSERT_EQ(nav.size(), 2u) << "above and below the pictures";
            EXPECT_EQ(nav[0], nav[1]);
            // The bound holds however long the set is: the case of 10001 pictures has 21 pages, so
            // a bar that linked each of them would fail here.
            EXPECT_LE(matches(nav[0], "(<a )").size(), 11u) << nav[0];
            const std::vector<std::string> prev = matches(nav[0], "<a href=\"([^\"]+)\" rel=\"prev\"");
            const std::vector<std::string> next = matches(nav[0], "<a href=\"([^\"]+)\" rel=\"next\"");
            // The pages of a set are neighbours in files, so the previous one is at i - 1. The
            // index is used only when k > 0, which keeps it from going below zero and from
            // reaching into the set before.
            EXPECT_EQ(prev, k > 0 ? std::vector<std::string>{files[i - 1]} : std::vector<std::string>{});
            EXPECT_EQ(next, k + 1 < count ? std::vector<std::string>{files[i + 1]} : std::vector<std::string>{});
            // k counts from 0 and the page numbers shown to people from 1. The current page is
            // bold text, not a link.
            EXPECT_NE(nav[0].find("<b aria-current=\"page\">" + std::to_string(k + 1) + "</b>"), std::string::npos);
            if (k > 0) {
                EXPECT_NE(nav[0].find("<a href=\"" + files[first] + "\">&laquo; first"), std::string::npos);
            }
            if (k + 1 < count) {
                // The last page of the set is at first + count - 1: with 21 pages of all before
                // it, ofrac's 20 pages start at 21 and end at 40, ofrac-20.html.
                EXPECT_NE(nav[0].find("<a href=\"" + files[first + count - 1] + "\">last &raquo;"), std::string::npos);
            }
        }

        // Each set holds its pictures once: all and each show's in catalogue
        // order, ink's by ink, most first.
        EXPECT_EQ(shown["all"], kept);
        for (int show = 0; show < 3; ++show) {
            std::vector<std::string> of_show;
            // A starts-with test: rfind from position 0 can match at the start and nowhere else.
            // The hyphen ends the show's name, so a show whose name merely begins the same way
            // would not match.
            for (const std::string& n : kept)
                if (n.rfind(std::string(show_table[static_cast<std::size_t>(show)].name) + "-", 0) == 0)
                    of_show.push_back(n);
            // For a show without pictures the lookup makes an empty list, which equals the empty
            // of_show.
            EXPECT_EQ(shown[show_table[static_cast<std::size_t>(show)].name], of_show) << show_table[static_cast<std::size_t>(show)].name;
        }
        std::vector<std::string> by_ink = shown["ink"];
        // Pictures of equal ink may stand in either order, since is_sorted objects only when a
        // later one has strictly more ink.
        EXPECT_TRUE(std::is_sorted(by_ink.begin(), by_ink.end(),
                                   [&](const std::string& a, const std::string& b) { return ink[a] > ink[b]; }));
        // Being in order does not show that the set is complete. Sorting both lists by name and
        // comparing them finds a picture that is missing, repeated or not kept.
        std::sort(by_ink.begin(), by_ink.end());
        std::vector<std::string> sorted = kept;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(by_ink, sorted);
    }
    // The form of the name decides, not whether such a page exists. The refused names below
    // include a picture, a foreign page, a hyphen without a number, and index-2.html, as the
    // second page of all is all-2.html.
    for (const char* name : {"index.html", "all-3.html", "ofrac.html", "zap_auto-12.html", "ink-2.html"})
        EXPECT_TRUE(is_gallery_page(name)) << name;
    for (const char* name : {"ofrac-00001.png", "notes.html", "ofrac-.html", "index-2.html", "all.htm", "ink-2x.html"})
        EXPECT_FALSE(is_gallery_page(name)) << name;
}

TEST(GalleryIndex, APageNamesEachPictureItsInkAndItsCommand)
{
    std::vector<GalleryEntry> entries = entries_of({1, 0, 0});
    entries[0].picture = Picture{0, 56529};
    entries[0].lit = 91238; // 29.70 %
    // The copy keeps the lit count and gets its own seed and size below. Its size is not the
    // default, so its command and its live query must name it, with the ampersand escaped in the
    // attribute.
    entries.push_back(entries[0]);
    entries[1].picture = Picture{0, 56530};
    entries[1].width = 1280;
    entries[1].height = 720;
    const std::string page = gallery_pages(entries)[0].html;
    // The viewer's data on the link: what it shows, the command, and the
    // live page's query; the thumbnail, or the picture on a denser screen.
    for (const char* expected :
         {"<a href=\"ofrac-56529.png\" data-name=\"ofrac-56529\" data-show=\"ofrac\" data-size=\"640x480\" "
          "data-density=\"1\" data-ink=\"29.7 %\" data-command=\"fracshow --picture ofrac-56529\" "
          "data-live=\"?picture=ofrac-56529\"><img src=\"thumbs/ofrac-56529.png\" "
          "srcset=\"thumbs/ofrac-56529.png 160w, ofrac-56529.png 640w\" sizes=\"(max-width: 480px) 46vw, 160px\" "
          "width=\"160\" height=\"120\" alt=\"ofrac, seed 56529, 640x480: open large\"",
          "ofrac-56529 &middot; 29.7 %<code>fracshow --picture ofrac-56529</code>",
          "data-live=\"?picture=ofrac-56530&amp;size=1280x720\"><img src=\"thumbs/ofrac-56530.png\" "
          "srcset=\"thumbs/ofrac-56530.png 160w, ofrac-56530.png 1280w\"",
          "width=\"160\" height=\"90\"", "fracshow --picture ofrac-56530 --size 1280x720</code>",
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
          "<nav class=\"sets\" aria-label=\"Page sets\"><b aria-current=\"page\">All (2)</b>"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    // The viewer's script is the page's own, and nothing is loaded from elsewhere.
    EXPECT_EQ(page.find("<script src"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("src=\"http"), std::string::npos) << "nothing comes from elsewhere";
    EXPECT_EQ(page.find("fetch("), std::string::npos) << "nothing is fetched: the page works from the disk";
}

TEST(GalleryIndex, ThumbnailsAverageTheBlocksOfTheirPixelsRoundingHalfUp)
{
    // The thumbnail fits in 160 x 120 and keeps the picture's shape: 1920 x 1080 is divided by 12
    // into 160 x 90. A small picture is not enlarged, and a side that would shrink to nothing
    // stays 1, as the 3 rows of 2000 x 3 do.
    const struct {
        int width, height;
        ThumbSize thumb;
    } sizes[] = {
        {640, 480, {160, 120}}, {320, 200, {160, 100}}, {1920, 1080, {160, 90}}, {480, 640, {90, 120}},
        {100, 50, {100, 50}},   {2000, 3, {160, 1}},    {3, 2000, {1, 120}},    {1, 1, {1, 1}},
    };
    for (const auto& s : sizes) {
        const ThumbSize t = thumbnail_size(s.width, s.height);
        EXPECT_EQ(t.width, s.thumb.width) << s.width << "x" << s.height;
        EXPECT_EQ(t.height, s.thumb.height) << s.width << "x" << s.height;
    }

    // Noise of all 16 colours, and RGB noise of every value (a supersampled
    // picture's pixels), scaled down evenly (4 x 4 blocks) and unevenly; the
    // straightforward computation: the pixels whose columns and rows start
    // the thumbnail pixel's share of the picture at or after its left and
    // top edge, and before the next one's.
    std::array<Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i)
        colours[static_cast<std::size_t>(i)] = index_rgb(i);
    const struct {
        int width, height;
        ThumbSize thumb;
    } cases[] = {{16, 12, {4, 3}}, {7, 5, {3, 2}}, {11, 3, {4, 3}}, {5, 5, {1, 1}}};
    for (const PixelKind kind : {PixelKind::indices, PixelKind::rgb})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                         (kind == PixelKind::rgb ? " RGB" : " indices"));
            const std::size_t per_pixel = kind == PixelKind::rgb ? 3 : 1;
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height) * per_pixel);
            // The same start for each case makes the noise, and so any failure, repeatable. The
            // unsigned arithmetic wraps at 32 bits by definition.
            std::uint32_t state = 99;
            for (std::uint8_t& p : pixels) {
                state = state * 1664525u + 1013904223u;
                // Takes the top bits of the state: shifting by 28 leaves 0 to 15, a valid index
                // into the 16 colours, and shifting by 24 leaves a full byte for an RGB channel.
                p = static_cast<std::uint8_t>(state >> (kind == PixelKind::rgb ? 24 : 28));
            }
            const auto colour = [&](int x, int y) {
                const std::uint8_t* p = &pixels[static_cast<std::size_t>(y * c.width + x) * per_pixel];
                return kind == PixelKind::rgb ? Rgb{p[0], p[1], p[2]} : colours[*p];
            };
            const std::vector<std::uint8_t> got = thumbnail({pixels.data(), kind, colours}, c.width, c.height, c.thumb);
            // The thumbnail has three bytes a pixel whether the picture holds indices or RGB. The
            // comparison below indexes got on that basis, so a wrong size stops the test.
            ASSERT_EQ(got.size(), static_cast<std::size_t>(c.thumb.width * c.thumb.height * 3));
            // The first column or row at or after k * size / parts. For 7 columns in 3 parts the
            // edges are 0, 3, 5 and 7, so the blocks are 3, 2 and 2 wide; at k = parts it gives
            // size, and no pixel is left out or counted twice.
            const auto edge = [](int k, int size, int parts) { return (k * size + parts - 1) / parts; }; // ceil
            for (int ty = 0; ty < c.thumb.height; ++ty)
                for (int tx = 0; tx < c.thumb.width; ++tx) {
                    // n is at least 1, as no thumbnail in these cases is larger than its picture,
                    // so the division below is by a real count.
                    unsigned sum[3] = {}, n = 0;
                    for (int y = edge(ty, c.height, c.thumb.height); y < edge(ty + 1, c.height, c.thumb.height); ++y)
                        for (int x = edge(tx, c.width, c.thumb.width); x < edge(tx + 1, c.width, c.thumb.width); ++x) {
                            const Rgb rgb = colour(x, y);
                            sum[0] += rgb.r;
                            sum[1] += rgb.g;
                            sum[2] += rgb.b;
                            ++n;
                        }
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(got[static_cast<std::size_t>((ty * c.thumb.width + tx) * 3 + k)],
                                  (sum[k] + n / 2) / n)
                            << tx << "," << ty;
                }
        }

    // Half rounds up: black and 0x55 average to 0x2b, not 0x2a.
    const std::uint8_t two[] = {0, 8}; // 8: dark grey, 0x55 0x55 0x55
    EXPECT_EQ(thumbnail({two, PixelKind::indices, colours}, 2, 1, {1, 1}), (std::vector<std::uint8_t>{0x2b, 0x2b, 0x2b}));
    // Two RGB pixels, with channel sums 0, 3 and 509. Adding half of n = 2 before dividing gives
    // 0, 4 / 2 = 2 and 510 / 2 = 255.
    const std::uint8_t two_rgb[] = {0, 1, 254, 0, 2, 255};
    EXPECT_EQ(thumbnail({two_rgb, PixelKind::rgb, {}}, 2, 1, {1, 1}), (std::vector<std::uint8_t>{0, 2, 255}));

    // Lit: not colour 0 of indices, not black of RGB, in any channel.
    const std::uint8_t some[] = {0, 1, 0, 15, 0, 0, 9};
    EXPECT_EQ(lit_pixels({some, PixelKind::indices, colours}, 7), 3u);
    // Seven pixels, of which four are lit: one with just red 1, one with just green 1, one with
    // just blue 1, and white. A test of a single channel would miss some of them.
    const std::uint8_t some_rgb[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 255, 255, 255};
    EXPECT_EQ(lit_pixels({some_rgb, PixelKind::rgb, {}}, 7), 4u);
}

TEST(GalleryIndex, TheManifestReadsBackAndSkipsWhatIsNotALine)
{
    // With so few pictures of each show no loop seed reaches 3, so all six are kept. Entries 0 and
    // 1 are ofrac, 2 is leafauto, and 3 to 5 are zap_auto.
    std::vector<GalleryEntry> entries = entries_of({2, 1, 3}, true);
    entries[1].density = 7;
    entries[2].supersample = 4;
    entries[4].width = 1920;
    entries[4].height = 1080;
    // Quality is a whole number of millionths, written as 0.123456. The changed entry 4 has loop
    // seed 1, hence seed 3, 10001 bytes and 7919 lit pixels; over 1920 x 1080 that is an ink of
    // 0.0038.
    entries[4].quality = 123456;
    const std::string text = gallery_manifest(entries);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "name\tshow\tseed\tsize\tdensity\tbytes\tlit\tink\tkept\tsupersample\tquality\n");
    EXPECT_NE(text.find("\nzap_auto-00003\tzap_auto\t3\t1920x1080\t1\t10001\t7919\t0.0038\tyes\t1\t0.123456\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nleafauto-00000\tleafauto\t0\t640x480\t1\t10000\t0\t0.0000\tyes\t4\t0.000000\n"), std::string::npos)
        << text;
    // A line of a manifest from before the supersampling's column is a
    // 16-colour picture's, of quality 0 as one from before the quality's.
    std::vector<GalleryEntry> want = entries;
    // The entry expected from the last appended line, which has nine columns. Supersample and
    // quality are left at their defaults, which stand for the absent columns.
    want.push_back(entries_of({1, 0, 0})[0]);
    want.back().picture = Picture{1, 9};
    want.back().lit = 5;
    // Of the appended lines just the last is to be read. Before it come a name without five
    // digits, plain text, an empty line, a width of 0, a supersample of 9 and a quality of 1.5.
    const std::vector<GalleryEntry> back = parse_gallery_manifest(
        text + "ofrac-1\tofrac\t1\t640x480\t1\t1\t1\t0.0000\tyes\t1\nnonsense\n\n"
               "ofrac-00009\tofrac\t9\t0x480\t1\t1\t1\t0\tyes\t1\n"
               "ofrac-00010\tofrac\t10\t640x480\t1\t1\t1\t0\tyes\t9\n"
               "ofrac-00011\tofrac\t11\t640x480\t1\t1\t1\t0\tyes\t1\t1.5\n"
               "leafauto-00009\tleafauto\t9\t640x480\t1\t10000\t5\t0.0000\tyes\n");
    ASSERT_EQ(back.size(), want.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].picture, want[i].picture);
        EXPECT_EQ(back[i].width, want[i].width);
        EXPECT_EQ(back[i].height, want[i].height);
        EXPECT_EQ(back[i].density, want[i].density);
        EXPECT_EQ(back[i].supersample, want[i].supersample);
        EXPECT_EQ(back[i].bytes, want[i].bytes);
        EXPECT_EQ(back[i].lit, want[i].lit);
        EXPECT_EQ(back[i].quality, want[i].quality);
        EXPECT_EQ(back[i].kept, want[i].kept);
    }
}

// A manifest is read from the folder: a line whose numbers no picture of
// the program's has, or that overflow, or whose ink is not its lit pixels
// over its size, is not a line.
TEST(GalleryIndex, TheManifestLeavesOutLinesNoPictureHas)
{
    // The line the bad ones are varied from. Its ink agrees with its other fields: 845 lit of 64 x
    // 48 = 3072 pixels is 0.2751.
    const std::string good = "ofrac-00100\tofrac\t100\t64x48\t1\t600\t845\t0.2751\tno\t1";
    // Shows that the unchanged line is accepted; without this the bad lines could be refused for
    // something they all share, and the loop below would prove nothing.
    ASSERT_EQ(parse_gallery_manifest(good + "\n").size(), 1u);
    // Where a line changes the size or the lit count, its ink is changed to suit, so that the
    // number itself is what must be refused: 3073 lit of 3072 gives 1.0003, and 845 of 8193 x 48
    // gives 0.0021.
    const std::vector<std::string> bad = {
        "ofrac-00100\tofrac\t100\t2147483647x2147483647\t1\t600\t845\t0.0000\tno\t1",
        "ofrac-00100\tofrac\t100\t8193x48\t1\t600\t845\t0.0021\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t-5\t600\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t10001\t600\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t99999999999999999999\t600\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t1\t600\t845\t4.0000\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t1\t600\t3073\t1.0003\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t1\t0\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t1\t600\t845\t0.2751\tmaybe\t1",
        "ofrac-00100\tofrac\t100\t64x48\t1\t600\t845\t0.2751\tno\t0",
        "ofrac-00100\tofrac\t100\t64x48\t1\t600\t845\t0.2751\tno\t1\textra",
        "ofrac-00100\tzap_auto\t100\t64x48\t1\t600\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t101\t64x48\t1\t600\t845\t0.2751\tno\t1",
        "ofrac-99999999999999999999\tofrac\t100\t64x48\t1\t600\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48\t+1\t600\t845\t0.2751\tno\t1",
        "ofrac-00100\tofrac\t100\t64x48x2\t1\t600\t845\t0.2751\tno\t1",
    };
    for (const std::string& line : bad)
        EXPECT_TRUE(parse_gallery_manifest(line + "\n").empty()) << line;
}

TEST(GalleryIndex, ASelectionWithRepeatsKeepsEachPictureOnceInItsFirstPlace)
{
    // b is of a later show than c but comes first in the selection, so a result put in catalogue
    // order would fail. 65535 is the largest seed that 16 bits hold.
    const Picture a{0, 1}, b{2, 1}, c{1, 65535};
    EXPECT_EQ(without_repeats({a, a, b, a, c, b}), (std::vector<Picture>{a, b, c}));
    EXPECT_EQ(without_repeats({}), std::vector<Picture>{});
}

} // namespace
} // namespace fracshow
