// Galleries: pictures rendered as PNG files into a folder, side by side in
// worker processes, then indexed (gallery/index.h): thumbnails, a manifest
// and a contact sheet, index.html, that works opened from the disk.
//
// Every file is a function of its picture alone (its show and seed, the
// file's size, the density and the supersampling), so the files are the
// same byte for byte whatever the number of jobs, and shards of one
// selection rendered apart make up the whole; indexed together they make
// the index of the whole.  A rerun
// renders again every picture whose file is not the complete one it asks
// for (picture_file_complete): a picture of another size, density or
// supersampling, a file cut short or damaged, an empty file, a link, a file
// of another picture; the others stay as they are.  A supersampled gallery's files are
// those that --picture writes with --supersample: RGB files of the mean
// colours of the blocks of a screen S times as large each way.
#pragma once

#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/request.h"
#include "files/file_service.h"
#include "files/image_format.h"
#include "platform/platform.h"

namespace fracshow {

// The part shard (1..shards) of pictures: the shards are consecutive and
// differ in size by one at most.
std::vector<Picture> shard_of(const std::vector<Picture>& pictures, int shard, int shards);

// The pictures, each once, in their first places.
std::vector<Picture> without_repeats(const std::vector<Picture>& pictures);

// What a gallery's files supersampled by supersample hold: colour indices,
// or RGB pixels when supersampled.
inline PixelKind picture_kind(int supersample) { return supersample > 1 ? PixelKind::rgb : PixelKind::indices; }

// Whether path is the file that a gallery of width x height at density,
// supersampled by supersample, writes for p: a PNG file, whole, of that size,
// of colour indices (or RGB when supersampled), whose text names p and the
// command that draws it so.  Reads the whole file once (read_png_info): a
// file damaged anywhere, or interlaced, is not complete.
bool picture_file_complete(const std::string& path, const Picture& p, int width, int height, std::int32_t density = 1,
                           int supersample = 1);

// Draws p on platform (installed, its shows started, its screen supersample
// times the file's size each way, its density the file's times
// supersample^2) and gives its file, DIR/NAME.png, and then its thumbnail,
// DIR/thumbs/NAME.png (the folder must be there), to commits.  False, with
// the reason, when it cannot be written, or when a file given to commits
// before could not.  When the platform was asked to close during the
// drawing (Platform::request_close) the picture is cut short, and nothing
// is written: true, and platform.closed() tells.
bool render_picture(Platform& platform, const Picture& p, const std::string& dir, BackgroundCommits& commits,
                    std::string& why, int supersample = 1);

// Renders the gallery asked for, or only indexes the folder's pictures;
// returns the exit status.
int run_gallery(const GalleryRequest& gallery);

} // namespace fracshow
