#include "files/gif_encode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/file_service.h"

namespace fracshow {

namespace {

// The hundredths of a second at which frame n begins: a frame lasts the
// hundredths from its start to the next one's (3, 3, 4, 3, 3, 4... at 30 a
// second), so that the file's time is the frames' time.
std::int64_t centiseconds(std::int64_t frame, int fps) { return frame * 100 / fps; }

class GifVideo final : public VideoEncoder {
public:
    GifVideo(std::unique_ptr<SafeFile> file, const VideoSettings& settings) : file_(std::move(file)), settings_(settings)
    {
        const std::size_t bytes = static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height);
        shown_.assign(bytes, 0);
        pending_.assign(bytes, 0);
        row_.resize(static_cast<std::size_t>(settings.width));
    }
    ~GifVideo() override
    {
        if (gif_ != nullptr)
            EGifCloseFile(gif_, nullptr);
    }

    bool start(std::string& why)
    {
        int error = 0;
        gif_ = EGifOpen(this, &GifVideo::output, &error);
        if (gif_ == nullptr) {
            why = std::string("cannot start the GIF file: ") + GifErrorString(error);
            return false;
        }
        EGifSetGifVersion(gif_, true);
        GifColorType colours[16];
        for (int i = 0; i < 16; ++i) {
            const Rgb c = vga_rgb(settings_.palette[static_cast<std::size_t>(i)]);
            colours[i] = GifColorType{c.r, c.g, c.b};
        }
        ColorMapObject* map = GifMakeMapObject(16, colours);
        bool ok = map != nullptr && EGifPutScreenDesc(gif_, settings_.width, settings_.height, 8, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        // Looping for ever: the application extension that browsers read.
        static const GifByteType loop[3] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif_) == GIF_OK;
        // One comment (readers keep one): the picture's name, and the
        // command on a line of its own.
        const ImageText& t = settings_.text;
        const std::string text = t.name + (t.name.empty() || t.command.empty() ? "" : "\n") + t.command;
        if (ok && !text.empty())
            ok = comment(text);
        if (!ok) {
            fail(gif_->Error);
            why = why_;
        }
        return ok;
    }

    bool add(const std::uint8_t* pixels, std::int64_t count, bool /*finished: every frame is exact*/) override
    {
        if (failed_ || count <= 0)
            return !failed_;
        const std::size_t bytes = pending_.size();
        if (frames_ > pending_start_ && std::memcmp(pixels, pending_.data(), bytes) == 0) {
            frames_ += count; // the same picture: the frame before lasts longer
            return true;
        }
        if (frames_ > pending_start_ && !put_pending())
            return false;
        std::memcpy(pending_.data(), pixels, bytes);
        pending_start_ = frames_;
        frames_ += count;
        return true;
    }

    bool finish(std::string& why) override
    {
        if (!failed_ && frames_ > pending_start_)
            put_pending();
        int error = 0;
        const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
        gif_ = nullptr;
        if (!failed_ && !closed)
            fail(error);
        if (failed_) {
            why = why_;
            return false;
        }
        return file_->commit(why);
    }

private:
    static int output(GifFileType* gif, const GifByteType* data, int size)
    {
        auto* self = static_cast<GifVideo*>(gif->UserData);
        if (self->file_->write(data, static_cast<std::size_t>(size)))
            return size;
        self->write_failed_ = true;
        return 0;
    }

    // The first error: a write's, whose reason the file service gives (a
    // full disk, say), or giflib's.  The file is then never put in place.
    void fail(int error)
    {
        if (failed_)
            return;
        failed_ = true;
        if (write_failed_ && !file_->commit(why_)) // refused after the write error: its reason
            return;
        why_ = std::string("cannot encode the GIF file: ") + GifErrorString(error);
    }

    bool comment(const std::string& text)
    {
        // A comment block holds 255 bytes: longer text goes on in more.
        if (EGifPutExtensionLeader(gif_, COMMENT_EXT_FUNC_CODE) != GIF_OK)
            return false;
        for (std::size_t at = 0; at < text.size(); at += 255)
            if (EGifPutExtensionBlock(gif_, static_cast<int>(std::min<std::size_t>(255, text.size() - at)),
                                      text.data() + at) != GIF_OK)
                return false;
        return EGifPutExtensionTrailer(gif_) == GIF_OK;
    }

    // Writes the pending frame: the rectangle in which it differs from what
    // the file shows so far (the first frame whole), the pixels there that
    // stay as they were transparent, in an index that none of the changed
    // pixels has (when all 16 change, none is transparent).
    bool put_pending()
    {
        const int w = settings_.width, h = settings_.height;
        const auto row = [&](const std::vector<std::uint8_t>& v, int y) { return v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w); };
        int top = 0, bottom = h - 1, left = 0, right = w - 1;
        const bool first = pending_start_ == 0;
        if (!first) {
            while (top < h && std::memcmp(row(pending_, top), row(shown_, top), static_cast<std::size_t>(w)) == 0)
                ++top;
            if (top == h) { // nothing changed after all
                bottom = top = 0;
                right = left = 0;
            } else {
                while (std::memcmp(row(pending_, bottom), row(shown_, bottom), static_cast<std::size_t>(w)) == 0)
                    --bottom;
                left = w, right = -1;
                for (int y = top; y <= bottom; ++y) {
                    const std::uint8_t *a = row(pending_, y), *b = row(shown_, y);
                    int x = 0;
                    while (x < left && a[x] == b[x])
                        ++x;
                    left = std::min(left, x);
                    int r = w - 1;
                    while (r > right && a[r] == b[r])
                        --r;
                    right = std::max(right, r);
                }
            }
        }
        unsigned used = 0;
        for (int y = top; y <= bottom; ++y) {
            const std::uint8_t *a = row(pending_, y), *b = row(shown_, y);
            for (int x = left; x <= right; ++x)
                if (first || a[x] != b[x])
                    used |= 1u << (a[x] & 0x0F);
        }
        int transparent = NO_TRANSPARENT_COLOR;
        if (!first)
            for (int i = 0; i < 16 && transparent == NO_TRANSPARENT_COLOR; ++i)
                if ((used & (1u << i)) == 0)
                    transparent = i;

        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(centiseconds(frames_, settings_.fps) - centiseconds(pending_start_, settings_.fps));
        control.TransparentColor = transparent;
        GifByteType extension[4];
        const std::size_t size = EGifGCBToExtension(&control, extension);
        const int width = right - left + 1;
        bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) == GIF_OK &&
                  EGifPutImageDesc(gif_, left, top, width, bottom - top + 1, false, nullptr) == GIF_OK;
        for (int y = top; ok && y <= bottom; ++y) {
            const std::uint8_t *a = row(pending_, y) + left, *b = row(shown_, y) + left;
            for (int x = 0; x < width; ++x)
                row_[static_cast<std::size_t>(x)] =
                    transparent != NO_TRANSPARENT_COLOR && a[x] == b[x] ? static_cast<GifPixelType>(transparent) : (a[x] & 0x0F);
            ok = EGifPutLine(gif_, row_.data(), width) == GIF_OK;
        }
        if (!ok) {
            fail(gif_->Error);
            return false;
        }
        shown_.swap(pending_);
        return true;
    }

    std::unique_ptr<SafeFile> file_;
    VideoSettings settings_;
    GifFileType* gif_ = nullptr;
    std::vector<std::uint8_t> shown_, pending_; // what the file shows so far; the frame not yet written
    std::vector<GifPixelType> row_;
    std::int64_t frames_ = 0;        // the frames added
    std::int64_t pending_start_ = 0; // the first frame the pending one stands for
    bool failed_ = false, write_failed_ = false;
    std::string why_;
};

} // namespace

std::unique_ptr<VideoEncoder> open_gif_video(std::unique_ptr<SafeFile> file, const VideoSettings& settings,
                                             std::string& why)
{
    if (settings.kind != PixelKind::indices) {
        why = "a GIF file holds 16 colour indices, not RGB";
        return nullptr;
    }
    auto video = std::make_unique<GifVideo>(std::move(file), settings);
    if (!video->start(why))
        return nullptr;
    return video;
}

} // namespace fracshow
