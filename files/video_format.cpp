/*
 * Picks a video format by the end of the path and connects an encoder to the file the video goes
 * into. A GIF is given the open file directly. The other formats get a coder from a module loaded
 * at run time, which collects the whole video in memory until finish hands the bytes to the file.
 * Build switches can leave out either kind, and opening such a format then fails with a reason.
 */
#include "files/video_format.h"

#include <array>

#include "files/file_service.h"
#if FRACSHOW_GIF
#include "files/gif_encode.h"
#endif
#if FRACSHOW_VIDEO_MODULE
#include <cstring>

#include "files/video_module.h"
#include "system/modules.h"
#endif

namespace fracshow {

namespace {

constexpr std::array<VideoFormat, 3> formats = {{
    {".gif", "GIF", true, 50}, // its delays are hundredths: at most 50 frames a second keeps each one 2 or more
    {".webm", "WebM", false, 60},
    {".mp4", "MP4", false, 60},
}};

bool ends_with(const std::string& s, const char* end)
{
    const std::string_view e(end);
    // The size test comes first: for a shorter s the subtraction would wrap round and compare
    // would throw. Case counts, so "a.GIF" does not match ".gif".
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

#if FRACSHOW_VIDEO_MODULE
#ifndef FRACSHOW_MODULE_DIR
#error "FRACSHOW_MODULE_DIR: the folder of the modules, relative to the program's"
#endif

constexpr const char* module_file = "fracshow-video-av.so";

// The module, loaded the first time from beside the program (the build
// tree) or the installed folder of modules, and never closed.
const VideoModule* video_module(std::string& why)
{
    static const VideoModule* module = nullptr;
    if (module != nullptr)
        return module;
    std::string path;
    const auto* m =
        static_cast<const VideoModule*>(load_module(module_file, FRACSHOW_MODULE_DIR, "fracshow_video_module", "video module", path, why));
    if (m == nullptr)
        return nullptr;
    // The version is compared before make is ever called, since both sides must agree on the
    // layout of the types they exchange.
    if (m->version == nullptr || std::strcmp(m->version, FRACSHOW_VERSION) != 0) {
        why = "the video module " + path + " is not this program's (" FRACSHOW_VERSION ")";
        return nullptr;
    }
    // Only an accepted module is remembered; after a failure the next call tries to load again.
    return module = m;
}

// A video of the module's: its bytes, made in memory, written through the
// file service when it is finished.
class ModuleVideo final : public VideoEncoder {
public:
    ModuleVideo(std::unique_ptr<SafeFile> file, std::unique_ptr<VideoCoder> coder)
        : file_(std::move(file)), coder_(std::move(coder))
    {
    }
    bool add(const std::uint8_t* pixels, std::int64_t count, bool finished) override
    {
        // A reason in why_ marks the video as failed: later frames no longer reach the coder, and
        // finish reports that first reason.
        return why_.empty() && coder_->add(pixels, count, finished, why_);
    }
    bool finish(std::string& why) override
    {
        std::vector<std::uint8_t> bytes;
        if (!why_.empty() || !coder_->finish(bytes, why_)) {
            why = why_;
            return false;
        }
        if (!file_->write(bytes.data(), bytes.size())) {
            // Called for its reason; the result is false whatever it returns.
            file_->commit(why);
            return false;
        }
        return file_->commit(why);
    }

private:
    std::unique_ptr<SafeFile> file_;
    std::unique_ptr<VideoCoder> coder_;
    std::string why_;
};
#endif

} // namespace

std::span<const VideoFormat> video_formats() { return formats; }

const VideoFormat* video_format_of(const std::string& path)
{
    for (const VideoFormat& f : formats)
        if (ends_with(path, f.extension))
            return &f;
    return nullptr;
}

std::string unknown_video_format()
{
    std::string names;
    // With three formats the separators are nothing, ", " and " or ", giving ".gif, .webm or
    // .mp4".
    for (std::size_t i = 0; i < formats.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].extension;
    return "the video file name must end in " + names;
}

std::unique_ptr<VideoEncoder> open_video(const std::string& path, const VideoSettings& settings, std::string& why,
                                         VideoFailure& failure)
{
    // Stands for every early return below, and also after success, so it means something only when
    // null is returned.
    failure = VideoFailure::encoder;
    const VideoFormat* format = video_format_of(path);
    if (format == nullptr) {
        why = unknown_video_format();
        return nullptr;
    }
    const std::string extension = format->extension;
#if FRACSHOW_VIDEO_MODULE
    std::unique_ptr<VideoCoder> coder;
    if (extension != ".gif") {
        const VideoModule* module = video_module(why);
        if (module == nullptr)
            return nullptr;
        coder = module->make(extension, settings, why);
        if (!coder)
            return nullptr;
    }
#endif
#if !FRACSHOW_GIF
    if (extension == ".gif") {
        why = "this build has no GIF encoder";
        return nullptr;
    }
#endif
#if !FRACSHOW_VIDEO_MODULE
    if (extension != ".gif") {
        why = std::string("this build has no ") + format->name + " encoder";
        return nullptr;
    }
#endif
    // The file is opened only once the coder exists, so a missing module or encoder is reported
    // before path is touched.
    auto file = std::make_unique<SafeFile>();
    if (!file->open(path, why)) {
        failure = VideoFailure::write;
        return nullptr;
    }
#if FRACSHOW_VIDEO_MODULE
    // For ".gif" coder is still null, and control goes on to the GIF encoder.
    if (coder)
        return std::make_unique<ModuleVideo>(std::move(file), std::move(coder));
#endif
#if FRACSHOW_GIF
    auto gif = open_gif_video(std::move(file), settings, why);
    if (!gif)
        failure = VideoFailure::write;
    return gif;
#else
    return nullptr;
#endif
}

} // namespace fracshow
