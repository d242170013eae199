// Video files: the formats the program records a drawing in, chosen by the
// file's extension as image files are (image_format.h), and the one way
// frames become a file.
//
// A video is a run of frames of one size and pixel kind at a fixed frame
// rate.  Its bytes go through the file service, so that a video appears
// whole, once finished, or not at all.  The formats:
//   .gif   16 colour indices, the palette the 16 colours exactly; each frame
//          only the rectangle that changed, the pixels in it that did not
//          change transparent; unchanged frames lengthen the frame before;
//          looping for ever (giflib, linked in: it is small and loads
//          nothing else)
//   .webm  VP9 in 4:4:4, a finished picture a key frame, through libavcodec
//          and libavformat
//   .mp4   H.264 in 4:4:4, through libavcodec and libavformat
// libavcodec and libavformat are loaded only when such a file is asked for:
// they live in a module of their own (fracshow-video-av.so, video_module.h),
// found beside the program or in the installed folder of modules, so that
// no other run loads them, nor anything they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "files/image_format.h"

namespace fracshow {

struct VideoSettings {
    int width = 0, height = 0;
    PixelKind kind = PixelKind::indices; // rgb: three bytes a pixel
    int fps = 30;                        // frames a second
    std::array<std::uint8_t, 16> palette = default_palette; // of indices, as Image's
    ImageText text;                      // the title and the comment, where the container has a place
};

// Frames into a file.  Every frame is width x height pixels of the kind
// the settings give, row by row, top first, without padding.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // Adds the frame, shown count times (count frames of the same picture);
    // finished: a finished picture, which a lossy format gives its full
    // quality (a key frame), since it stays.  False after an error, whose
    // reason finish gives.
    virtual bool add(const std::uint8_t* pixels, std::int64_t count, bool finished = false) = 0;
    // Writes what is left and puts the file in its place.  False, with the
    // reason, on any error since it was opened; no file is made then.
    virtual bool finish(std::string& why) = 0;
};

struct VideoFormat {
    const char* extension; // with its dot, matched exactly: ".gif"
    const char* name;      // for people: "GIF"
    bool indices_only;     // holds 16 colour indices only, no RGB
    int max_fps;           // the most frames a second it holds
};

// Every format, in the order the messages name them.
std::span<const VideoFormat> video_formats();
// The format of a file name, by its extension; null for one no format has.
const VideoFormat* video_format_of(const std::string& path);
// "the video file name must end in .gif, .webm or .mp4".
std::string unknown_video_format();

// Why opening failed: the file could not be written, or this machine
// cannot encode the format (its module or encoder is missing).
enum class VideoFailure { none, write, encoder };

// Starts the video path; null, with the reason and its kind, when it
// cannot be (an extension no format has counts as encoder).  Nothing is
// left under path then.
std::unique_ptr<VideoEncoder> open_video(const std::string& path, const VideoSettings& settings, std::string& why,
                                         VideoFailure& failure);

} // namespace fracshow
