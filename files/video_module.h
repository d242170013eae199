// The entry of the video module, fracshow-video-av.so: the encoders of
// libavcodec and the containers of libavformat, which the program loads
// only when a .webm or .mp4 file is asked for (video_format.h).  The module
// uses nothing of the program: it encodes frames into the container's
// bytes in memory, and the program writes them through the file service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/video_format.h"

namespace fracshow {

// Encodes frames into a container's bytes.
class VideoCoder {
public:
    virtual ~VideoCoder() = default;
    // As VideoEncoder::add; false, with the reason, on an error.
    virtual bool add(const std::uint8_t* pixels, std::int64_t count, bool finished, std::string& why) = 0;
    // The whole file's bytes into out; false, with the reason, on an error.
    virtual bool finish(std::vector<std::uint8_t>& out, std::string& why) = 0;
};

struct VideoModule {
    const char* version; // FRACSHOW_VERSION of the build that made it
    // A coder of the container extension names (".webm", ".mp4"); null,
    // with the reason, when this machine's libraries lack its encoder.
    std::unique_ptr<VideoCoder> (*make)(const std::string& extension, const VideoSettings& settings, std::string& why);
};

} // namespace fracshow

// The module's one exported symbol.
extern "C" const fracshow::VideoModule fracshow_video_module;
