/*
 * Turns a show's keyboard polls into video frames at a fixed rate. begin sets the poll count and
 * pace a show starts from, at then adds the frames owed and tells how many polls to wait, and end
 * adds the closing frame. After a failed add, later frames are dropped.
 */
#include "core/video.h"

#include <algorithm>

#include "core/request.h"
#include "files/image_format.h"

namespace fracshow {

VideoRecording::VideoRecording(std::unique_ptr<VideoEncoder> encoder, int fps, int supersample)
    : encoder_(std::move(encoder)), fps_(fps), supersample_(supersample)
{
}

std::int64_t VideoRecording::due(std::int64_t k) const
{
    // ceil(k * pace / fps), in 128 bits: k * pace passes 2^63 on long runs at high densities.
    const __int128 product = static_cast<__int128>(k) * pace_;
    const auto polls = static_cast<std::int64_t>((product + fps_ - 1) / fps_);
    // At least 1, so frame 0 falls on the first poll after the start. At pace 1000 and 30 frames a
    // second, frame 2 is due at ceil(66.7) = 67 polls.
    return start_ + std::max<std::int64_t>(1, polls);
}

void VideoRecording::begin(std::int64_t calls, std::int64_t pace)
{
    start_ = calls;
    // A pace of 0 would make each frame due at start_ + 1, and the loop in at would never end.
    pace_ = std::max<std::int64_t>(pace, 1);
    next_ = 0;
}

std::int64_t VideoRecording::at(std::int64_t calls, const Screen& screen)
{
    std::int64_t n = 0;
    // Several frames can fall due at once: at pace 10 and 30 frames a second, frames 0 to 3 are
    // all due at poll 1 and get the same screen.
    while (due(next_ + n) <= calls)
        ++n;
    if (n > 0) {
        add(screen, n);
        next_ += n;
    }
    return due(next_) - calls;
}

void VideoRecording::end(const Screen& screen) { add(screen, 1, true); }

void VideoRecording::still(const Screen& screen, int ms)
{
    // The stay's frames, rounded to the nearest.
    add(screen, (static_cast<std::int64_t>(ms) * fps_ + 500) / 1000);
}

void VideoRecording::add(const Screen& screen, std::int64_t count, bool finished)
{
    if (count <= 0 || !ok_)
        return;
    const Image image = print_image(screen, supersample_, pixels_);
    ok_ = encoder_->add(image.pixels, count, finished);
    frames_ += count;
}

bool VideoRecording::finish(std::string& why) { return encoder_->finish(why); }

VideoSettings video_settings(const Request& request)
{
    VideoSettings s;
    const Drawing& d = request.drawing;
    s.width = d.width;
    s.height = d.height;
    s.kind = d.supersample > 1 ? PixelKind::rgb : PixelKind::indices;
    s.fps = request.video_fps;
    std::string names;
    for (const Picture& p : request.pictures)
        names += (names.empty() ? "" : ", ") + picture_name(p);
    s.text = ImageText{names.empty() ? std::string("the rotation") : names, std::string("fracshow ") + FRACSHOW_VERSION,
                       command_line(request)};
    return s;
}

std::unique_ptr<VideoRecording> open_recording(const Request& request, std::string& why, int& status)
{
    VideoFailure failure = VideoFailure::none;
    auto encoder = open_video(request.video, video_settings(request), why, failure);
    if (!encoder) {
        // status is set on failure alone: 1 when writing failed, 2 otherwise.
        status = failure == VideoFailure::write ? 1 : 2;
        return nullptr;
    }
    return std::make_unique<VideoRecording>(std::move(encoder), request.video_fps, request.drawing.supersample);
}

} // namespace fracshow
