// Galleries: pictures rendered as PNG files into a folder, side by side in
// worker processes, then indexed (gallery/index.h): thumbnails, a manifest
// and a contact sheet, index.html, that works opened from the disk.
//
// Every file is a function of its picture alone (its show and seed, the
// screen's size), so the files are the same byte for byte whatever the
// number of jobs, and shards of one selection rendered apart make up the
// whole; indexed together they make the index of the whole.  A rerun
// renders again every picture whose file is not the complete one it asks
// for (picture_file_complete): a picture of another size, a file cut short,
// an empty file, a link, a file of another picture; the others stay as they
// are.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/pictures.h"
#include "files/file_service.h"
#include "platform/platform.h"

namespace fracshow {

// The part shard (1..shards) of pictures: the shards are consecutive and
// differ in size by one at most.
std::vector<Picture> shard_of(const std::vector<Picture>& pictures, int shard, int shards);

// The pictures, each once, in their first places.
std::vector<Picture> without_repeats(const std::vector<Picture>& pictures);

// Whether path is the file that a gallery of width x height at density
// writes for p: a PNG file, whole, of that size, whose text names p and the
// command that draws it at that size and density.  Reads only the file's
// header, text and end.
bool picture_file_complete(const std::string& path, const Picture& p, int width, int height, std::int32_t density = 1);

// Draws p on platform (installed, its shows started) and gives its file,
// DIR/NAME.png, and then its thumbnail, DIR/thumbs/NAME.png (the folder
// must be there), to commits.  False, with the reason, when it cannot be
// written, or when a file given to commits before could not.
bool render_picture(Platform& platform, const Picture& p, const std::string& dir, BackgroundCommits& commits,
                    std::string& why);

// Renders the gallery that options ask for, or only indexes the folder's
// pictures; returns the exit status.
int run_gallery(const Options& options);

} // namespace fracshow
