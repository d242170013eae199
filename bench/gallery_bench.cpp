// What a gallery picture costs: drawing it (its show's whole budget),
// encoding it as PNG with each candidate compression, and the whole of it,
// drawn, encoded and written through the file service.
//
// The sample "mix" (every candidate level) is the first 24 pictures of the random gallery
// (--pictures 24), the shows mixed as a gallery mixes them; the sample
// of a show (the level chosen) is the first 8 pictures of that show in the
// random gallery.
//
//   gallery/draw/S          freeze the clock at the seed, clear the screen, run the show
//   gallery/encode/S/L      the PNG file in memory, compressed at level L; bytes_per_picture
//   gallery/picture_file    the mix rendered as a gallery renders it: drawn, encoded,
//                           written, synced and renamed (on a thread of its own)
//   gallery/rerun_check     a rerun's look at the mix's files, complete, in the page
//                           cache: whether each is the picture asked for (one thread)
//
// Every figure is per picture (items_per_second counts pictures); the share
// of encoding is encode / (draw + encode) within one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless.h"
#include "core/pictures.h"
#include "core/request.h"
#include "files/file_service.h"
#include "files/image_format.h"
#include "files/png_encode.h"
#include "gallery/gallery.h"
#include "platform/platform.h"

namespace {

using namespace fracshow;

// A show's index, or mix for the random gallery's own mixture.
constexpr int mix = -1;

std::vector<Picture> sample(int show)
{
    if (show == mix)
        return random_pictures(24);
    std::vector<Picture> s;
    for (const Picture& p : random_pictures(400))
        if (p.show == show && s.size() < 8)
            s.push_back(p);
    return s;
}

std::string sample_name(int show) { return show == mix ? "mix" : show_table[static_cast<std::size_t>(show)].name; }

Platform& platform()
{
    static const std::unique_ptr<Platform> p = fracshow_bench::headless(true, 0);
    return *p;
}

void draw(const Picture& p)
{
    platform().freeze_clock(p.seed);
    platform().screen().reset();
    show_table[static_cast<std::size_t>(p.show)].run(0);
}

// A sample drawn: one screen per picture.
std::vector<Screen> drawn(const std::vector<Picture>& pictures)
{
    std::vector<Screen> s;
    for (const Picture& p : pictures) {
        draw(p);
        s.push_back(platform().screen());
    }
    return s;
}

void per_picture(benchmark::State& state, std::size_t pictures)
{
    const auto n = static_cast<double>(state.iterations()) * static_cast<double>(pictures);
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
    state.counters["time_per_picture"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void gallery_draw(benchmark::State& state, int show)
{
    const std::vector<Picture> pictures = sample(show);
    platform();
    for (auto _ : state)
        for (const Picture& p : pictures)
            draw(p);
    per_picture(state, pictures.size());
}

void gallery_encode(benchmark::State& state, int show, PngCompression compression)
{
    const std::vector<Screen> screens = drawn(sample(show));
    const ImageText text = picture_text(picture_name(sample_picture(show_table[0])), Drawing{});
    std::size_t bytes = 0;
    std::string why;
    for (auto _ : state) {
        bytes = 0;
        for (const Screen& s : screens)
            bytes += encode_png(screen_image(s, text), compression, why).size();
    }
    per_picture(state, screens.size());
    state.counters["bytes_per_picture"] = static_cast<double>(bytes) / static_cast<double>(screens.size());
}

// A fresh folder for a benchmark's files, with the thumbnails' folder that
// render_picture writes into, removed with them.
struct Folder {
    std::string path = (std::filesystem::temp_directory_path() / "fracshow-bench-XXXXXX").string();
    bool made = ::mkdtemp(path.data()) != nullptr && std::filesystem::create_directory(path + "/thumbs");
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// pictures rendered into dir as a gallery renders them; false, with why, on failure.
bool render_all(const std::vector<Picture>& pictures, const std::string& dir, std::string& why)
{
    BackgroundCommits commits;
    for (const Picture& p : pictures)
        if (!render_picture(platform(), p, dir, commits, why))
            return false;
    return commits.finish(why);
}

void gallery_picture_file(benchmark::State& state)
{
    const std::vector<Picture> pictures = sample(mix);
    const Folder folder;
    if (!folder.made) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string why;
    for (auto _ : state)
        if (!render_all(pictures, folder.path, why))
            state.SkipWithError(why.c_str());
    per_picture(state, pictures.size());
}

void gallery_rerun_check(benchmark::State& state)
{
    const std::vector<Picture> pictures = sample(mix);
    const Folder folder;
    std::string why;
    if (!folder.made || !render_all(pictures, folder.path, why)) {
        state.SkipWithError(folder.made ? why.c_str() : "no temporary folder");
        return;
    }
    const int w = platform().screen().width(), h = platform().screen().height();
    for (auto _ : state)
        for (const Picture& p : pictures)
            if (!picture_file_complete(folder.path + "/" + picture_name(p) + ".png", p, w, h))
                state.SkipWithError("a complete file was not taken");
    per_picture(state, pictures.size());
}

const bool registered = [] {
    for (int show = mix; show < static_cast<int>(show_table.size()); ++show) {
        const std::string s = sample_name(show);
        benchmark::RegisterBenchmark(("gallery/draw/" + s).c_str(), gallery_draw, show)->Unit(benchmark::kMillisecond);
        for (int level : {1, 2, 3, 4, 6, 9})
            if (show == mix || level == png_compression().level)
                benchmark::RegisterBenchmark(("gallery/encode/" + s + "/" + std::to_string(level)).c_str(), gallery_encode,
                                             show, PngCompression{level})
                    ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("gallery/picture_file", gallery_picture_file)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("gallery/rerun_check", gallery_rerun_check)->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
