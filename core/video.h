// A run recorded as a video (--video): the frames a window would show, at a
// fixed frame rate, on the timeline of the pace rather than the machine's.
//
// In a window the shows are paced at rate * density iterations (kbhit
// polls) a second.  A recording counts the polls instead of the time: while
// a show draws, frame k of it is the screen at its poll max(1,
// ceil(k * pace / fps)) (the first at its first poll, after what it drew
// before); the platform reports exactly those polls (next_poll_report), so
// a headless run makes every frame without any real time passing.  When the
// show returns, one more frame holds its finished screen (a drawing lasts a
// whole number of frames), and a picture's stay adds still frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/request.h"
#include "files/video_format.h"
#include "platform/screen.h"

namespace fracshow {

class VideoRecording {
public:
    VideoRecording(std::unique_ptr<VideoEncoder> encoder, int fps, int supersample);

    // A show begins at the poll count calls, paced at pace polls a second.
    void begin(std::int64_t calls, std::int64_t pace);
    // At the poll count calls, while the show draws: adds the frames due by
    // then (the screen as it is), and returns the polls until the next one.
    std::int64_t at(std::int64_t calls, const Screen& screen);
    // The show returned: one frame of its finished screen.
    void end(const Screen& screen);
    // The screen stays ms milliseconds: that time's frames of it.
    void still(const Screen& screen, int ms);
    // Puts the file in its place; false, with the reason.
    bool finish(std::string& why);

    std::int64_t frames() const { return frames_; }

private:
    void add(const Screen& screen, std::int64_t count, bool finished = false);
    // The poll count at which frame k of the show under way is due.
    std::int64_t due(std::int64_t k) const;

    std::unique_ptr<VideoEncoder> encoder_;
    int fps_, supersample_;
    std::int64_t frames_ = 0;    // frames added
    std::int64_t start_ = 0;     // the poll count the show under way began at
    std::int64_t pace_ = 1;      // its polls a second
    std::int64_t next_ = 0;      // its next frame
    bool ok_ = true;
    std::vector<std::uint8_t> pixels_; // a supersampled frame
};

// The settings of request's video, drawn on a screen of width x height
// (the supersampled size): the frame's size and kind, the rate, the
// pictures' names and the command.
VideoSettings video_settings(const Request& request);

// Opens request's video; null, with the reason and the exit status (2 for
// an encoder this machine lacks, 1 for a file that cannot be written).
std::unique_ptr<VideoRecording> open_recording(const Request& request, std::string& why, int& status);

} // namespace fracshow
