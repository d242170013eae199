// The GIF video (video_format.h): frames of 16 colour indices, written as
// they come through file.
#pragma once

#include <memory>
#include <string>

#include "files/video_format.h"

namespace fracshow {

class SafeFile;

// Starts the GIF file, open in file; null, with the reason, when it cannot
// be started (nothing is then left).
std::unique_ptr<VideoEncoder> open_gif_video(std::unique_ptr<SafeFile> file, const VideoSettings& settings,
                                             std::string& why);

} // namespace fracshow
