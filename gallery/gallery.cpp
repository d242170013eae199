#include "gallery/gallery.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/message.h"
#include "core/rotation.h"
#include "files/file_service.h"
#include "files/image_format.h"
#include "files/png_info.h"
#include "gallery/index.h"
#include "gallery/quality.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "shows/density.h"
#include "system/progress.h"
#include "system/stop_signals.h"
#include "system/workers.h"

namespace fracshow {

namespace {

std::string file_of(const std::string& dir, const Picture& p) { return dir + "/" + picture_name(p) + ".png"; }

// The pictures of selection whose file is not the one this run would write
// (the size, density and supersampling of r), looked at on r.jobs threads:
// a rerun of a whole catalogue opens 196,608 files.
std::vector<Picture> not_complete(const std::vector<Picture>& selection, const IndexRequest& r)
{
    std::vector<char> complete(selection.size());
    on_threads(selection.size(), r.jobs, [&](std::size_t i) {
        // Stopped: what is left is not looked at, and nothing more drawn.
        complete[i] = stop_requested() || picture_file_complete(file_of(r.dir, selection[i]), selection[i], r.width, r.height, r.density,
                                            r.supersample);
    });
    std::vector<Picture> out;
    for (std::size_t i = 0; i < selection.size(); ++i)
        if (!complete[i])
            out.push_back(selection[i]);
    return out;
}

} // namespace

std::vector<Picture> shard_of(const std::vector<Picture>& pictures, int shard, int shards)
{
    const std::size_t n = pictures.size(), k = static_cast<std::size_t>(shard), of = static_cast<std::size_t>(shards);
    const auto begin = pictures.begin() + static_cast<std::ptrdiff_t>((k - 1) * n / of);
    const auto end = pictures.begin() + static_cast<std::ptrdiff_t>(k * n / of);
    return std::vector<Picture>(begin, end);
}

std::vector<Picture> without_repeats(const std::vector<Picture>& pictures)
{
    std::vector<char> seen(catalogue_size);
    std::vector<Picture> out;
    for (const Picture& p : pictures) {
        char& s = seen[static_cast<std::size_t>(p.show) * 65536 + p.seed];
        if (!s)
            out.push_back(p);
        s = 1;
    }
    return out;
}

bool picture_file_complete(const std::string& path, const Picture& p, int width, int height, std::int32_t density,
                           int supersample)
{
    const std::optional<PngInfo> info = read_png_info(path);
    if (!info || info->width != width || info->height != height ||
        info->kind != picture_kind(supersample))
        return false;
    // The name and the command, which holds the size, the density and the
    // supersampling; not the version: the same command draws the same
    // picture in every version.
    const ImageText want = picture_text(picture_name(p), Drawing{width, height, density, supersample});
    return info->text.name == want.name && info->text.command == want.command;
}

namespace {

// Gives bytes as the file path to commits.
bool give_file(const std::string& path, const std::vector<std::uint8_t>& bytes, BackgroundCommits& commits,
               std::string& why)
{
    auto file = std::make_unique<SafeFile>();
    if (bytes.empty() || !file->open(path, why)) {
        why = "cannot write " + path + ": " + why;
        return false;
    }
    file->write(bytes.data(), bytes.size()); // an error here is the commit's
    if (!commits.give(std::move(file), why)) {
        why = "cannot write " + why;
        return false;
    }
    return true;
}

} // namespace

bool render_picture(Platform& platform, const Picture& p, const std::string& dir, BackgroundCommits& commits,
                    std::string& why, int supersample)
{
    set_up_picture(platform, p);
    show_table[static_cast<std::size_t>(p.show)].run(0);
    if (platform.closed())
        return true; // given up: nothing of it is written
    const Screen& screen = platform.screen();
    const std::string path = file_of(dir, p);
    // What --picture writes of this screen: the command's density is the
    // drawing's over the supersampling's S^2.
    GalleryEntry e;
    e.picture = p;
    e.width = screen.width() / supersample;
    e.height = screen.height() / supersample;
    e.density = show_density() / (supersample * supersample);
    e.supersample = supersample;
    std::vector<std::uint8_t> rgb;
    const Image image =
        picture_image(screen, picture_name(p), Drawing{e.width, e.height, e.density, supersample}, true, rgb);
    const std::vector<std::uint8_t> bytes = image_format_of(path)->encode(image, why);
    if (!give_file(path, bytes, commits, why))
        return false;
    // The thumbnail after the picture, which it describes: a picture cut
    // off from its thumbnail gets one from the index.  It is made of the
    // file's pixels, as the index makes it.
    e.bytes = bytes.size();
    PicturePixels pixels{image.pixels, image.kind, {}};
    for (std::size_t i = 0; i < pixels.colours.size(); ++i)
        pixels.colours[i] = vga_rgb(image.palette[i]);
    e.lit = lit_pixels(pixels, static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height));
    e.quality = picture_quality(pixels, e.width, e.height);
    return give_file(thumbnail_path(dir, p), thumbnail_file(e, pixels, why), commits, why);
}

namespace {

// What one worker takes, in bytes, drawing pictures of width x height
// supersampled by supersample: the screen it draws on, about three times
// the file's pixels (the pixels, the encoded file, the thumbnail's work)
// and the process itself (measured: 3840x2160 supersampled 4, 209 MB of
// the 223 counted here).
std::int64_t worker_bytes(int width, int height, int supersample)
{
    const std::int64_t w = width, h = height, s = supersample;
    const std::int64_t file_pixels = w * h * (s > 1 ? 3 : 1);
    return w * s * h * s + 3 * file_pixels + (std::int64_t{16} << 20);
}

// What one thread of an index takes at most, reading the largest file a
// picture has (8192x8192 RGB; a larger one is damaged and not read): its
// pixels, its thumbnail's work and libpng's rows, within what a worker
// drawing it takes.
std::int64_t index_thread_bytes()
{
    const std::int64_t side = Screen::max_shown_side;
    return side * side * 3 + (std::int64_t{16} << 20);
}

// How many workers a gallery runs when not told: one per core, but no more
// than fit in three quarters of the available memory (unknown: no bound),
// at least one.
int default_jobs(int cores, std::optional<std::int64_t> available, std::int64_t worker)
{
    if (!available)
        return cores;
    return static_cast<int>(std::clamp<std::int64_t>(*available / 4 * 3 / std::max<std::int64_t>(worker, 1), 1, cores));
}

// The workers for a gallery, and one line when the memory allows fewer than
// the cores.
int gallery_jobs(const GalleryRequest& gallery)
{
    if (gallery.jobs > 0)
        return gallery.jobs;
    const int cores = available_cores();
    const Drawing& d = gallery.drawing;
    const std::int64_t worker = gallery.index_only ? index_thread_bytes() : worker_bytes(d.width, d.height, d.supersample);
    const std::optional<std::int64_t> available = available_memory();
    const int jobs = default_jobs(cores, available, worker);
    if (jobs < cores) {
        const auto mb = [](std::int64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; };
        complain(std::to_string(jobs) + (jobs == 1 ? " job" : " jobs") + " for " + std::to_string(cores) +
                 " cores: a picture takes about " + mb(worker) + " and " + mb(*available) +
                 " are available (--jobs sets the number)");
    }
    return jobs;
}

} // namespace

int run_gallery(const GalleryRequest& gallery)
{
    const std::string& dir = gallery.dir;
    // Indexing makes nothing of a folder that is not there.
    std::error_code ec;
    if (gallery.index_only && !std::filesystem::is_directory(dir, ec)) {
        complain("cannot index " + dir + ": no such folder");
        return 1;
    }
    // On a terminal the run ends with where its pages are.
    const auto done = [&](std::size_t pictures) {
        if (::isatty(STDERR_FILENO) == 1)
            complain(std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures") + " in " + dir + "/index.html");
    };
    catch_stop_signals();
    std::string why;
    // thumbs is made inside DIR: a link there is refused, not followed.
    for (const std::string& folder : {dir, dir + "/thumbs"})
        if (!(folder == dir ? prepare_folder(folder, why) : prepare_own_folder(folder, why))) {
            complain("cannot make a gallery in " + folder + ": " + why);
            return 1;
        }
    const int jobs = gallery_jobs(gallery);
    IndexRequest index;
    index.dir = dir;
    index.best = gallery.best;
    index.jobs = jobs;
    if (gallery.index_only) {
        index.pictures = pictures_in_folder(dir);
        index.stoppable = true;
        if (!write_gallery_index(index, why)) {
            complain(why);
            return 1;
        }
        if (stop_requested()) {
            complain("stopped; the index is as it was, and the same command makes it");
            end_as_terminated();
            return 130;
        }
        done(index.best > 0 ? std::min(index.best, index.pictures.size()) : index.pictures.size());
        return 0;
    }
    // The pages list the pictures of the selection that are there when the
    // run ends, however it ends but by a failed write.
    index.pictures = without_repeats(gallery.pictures);
    const Drawing& drawing = gallery.drawing;
    const int s = drawing.supersample;
    index.width = drawing.width;
    index.height = drawing.height;
    index.density = picture_density(drawing.density, index.width, index.height, 1);
    index.supersample = s;
    // The screen drawn on is the files' size times the supersampling.
    PlatformConfig config;
    config.display.kind = DisplayKind::none;
    config.width = drawing.width * s;
    config.height = drawing.height * s;
    // Every picture at the gallery's density; the workers, made after
    // this, take it along.
    set_show_density(index.density * s * s);
    const auto write_index = [&] {
        if (write_gallery_index(index, why))
            return true;
        complain(why);
        return false;
    };

    const std::vector<Picture> shard = shard_of(index.pictures, gallery.shard, gallery.shards);
    const std::vector<Picture> todo = not_complete(shard, index);

    // Each worker process sets up a headless platform of its own at its
    // first picture.  Its files are synced and renamed on a thread of its
    // own while it draws the next picture.
    std::optional<Platform> platform;
    std::optional<BackgroundCommits> commits;
    Work work;
    work.item = [&](std::size_t i, std::string& failure) {
        if (!platform) {
            platform.emplace(config);
            platform->install();
            commits.emplace();
            if (!start_shows()) {
                failure = "cannot open the screen";
                return Item::failed;
            }
            // A stop gives up the picture under way, so that a print that
            // takes minutes stops as soon as one that takes milliseconds:
            // every 2^20 iterations, 10 to 100 ms, the show is ended as by
            // a key when the work is being stopped.  The polls only count,
            // so the pictures are drawn as without them.
            Platform& here = *platform;
            here.report_polls(
                [&here](std::int64_t) {
                    if (work_stopping())
                        here.request_close();
                },
                1 << 20);
        }
        if (!render_picture(*platform, todo[i], dir, *commits, failure, s))
            return Item::failed;
        return platform->closed() ? Item::stopped : Item::done;
    };
    work.finish = [&](std::string& failure) {
        if (!commits || commits->finish(failure))
            return true;
        failure = "cannot write " + failure;
        return false;
    };

    Progress progress(todo.size(), "pictures");
    work.progress = [&](std::size_t done) { progress.update(done); };
    const WorkOutcome outcome = run_workers(todo.size(), jobs, work);
    progress.finish(outcome.done);

    if (outcome.failed) {
        complain(outcome.why);
        return 1;
    }
    if (!write_index())
        return 1;
    if (stop_requested()) {
        std::fprintf(stderr, "fracshow: stopped after %zu of %zu pictures; the same command goes on from there\n",
                     outcome.done, todo.size());
        end_as_terminated();
        return 130;
    }
    // What a worker had under way, and what it had not yet committed, is not
    // in outcome.done: the folder tells.
    const std::size_t missing = outcome.lost ? not_complete(todo, index).size() : 0;
    if (missing > 0) {
        std::fprintf(stderr, "fracshow: %s: %zu of %zu pictures are missing; the same command goes on from there\n",
                     outcome.why.c_str(), missing, shard.size());
        return 1;
    }
    done(index.best > 0 ? std::min(index.best, index.pictures.size()) : index.pictures.size());
    return 0;
}

} // namespace fracshow
