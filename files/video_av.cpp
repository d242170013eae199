// The video module (video_module.h): WebM with VP9 (real time, constant
// quality, each finished picture a key frame) and MP4 with H.264 (lossless),
// through libavcodec and libavformat, both in 4:4:4 so that a single lit
// pixel keeps its colour, in BT.601's limited range, which decoders take
// when a file says nothing else.  One thread, and libavcodec's bit-exact
// flags: the same frames give the same bytes.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cstring>

#include "files/video_module.h"

namespace fracshow {

namespace {

std::string av_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

struct Yuv {
    std::uint8_t y, u, v;
};

// BT.601, limited range, in integers.
Yuv yuv(Rgb c)
{
    const int r = c.r, g = c.g, b = c.b;
    return Yuv{static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
               static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
               static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

class AvCoder final : public VideoCoder {
public:
    ~AvCoder() override
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        if (format_ != nullptr) {
            if (format_->pb != nullptr) {
                av_freep(&format_->pb->buffer);
                avio_context_free(&format_->pb);
            }
            avformat_free_context(format_);
        }
    }

    bool open(const std::string& extension, const VideoSettings& s, std::string& why)
    {
        settings_ = s;
        for (int i = 0; i < 16; ++i)
            colours_[static_cast<std::size_t>(i)] = yuv(vga_rgb(s.palette[static_cast<std::size_t>(i)]));
        const bool webm = extension == ".webm";
        const char* encoder_name = webm ? "libvpx-vp9" : "libx264";
        const AVCodec* encoder = avcodec_find_encoder_by_name(encoder_name);
        if (encoder == nullptr) {
            why = std::string("this machine's libavcodec has no ") + encoder_name + " encoder";
            return false;
        }
        const AVOutputFormat* container = av_guess_format(webm ? "webm" : "mp4", nullptr, nullptr);
        if (container == nullptr || avformat_alloc_output_context2(&format_, container, nullptr, nullptr) < 0) {
            why = std::string("this machine's libavformat cannot write ") + (webm ? "WebM" : "MP4");
            return false;
        }
        format_->flags |= AVFMT_FLAG_BITEXACT;
        if (!s.text.name.empty())
            av_dict_set(&format_->metadata, "title", s.text.name.c_str(), 0);
        if (!s.text.command.empty())
            av_dict_set(&format_->metadata, "comment", s.text.command.c_str(), 0);

        codec_ = avcodec_alloc_context3(encoder);
        stream_ = avformat_new_stream(format_, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (codec_ == nullptr || stream_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
            why = "out of memory";
            return false;
        }
        codec_->width = s.width;
        codec_->height = s.height;
        codec_->pix_fmt = AV_PIX_FMT_YUV444P;
        codec_->time_base = AVRational{1, s.fps};
        codec_->framerate = AVRational{s.fps, 1};
        codec_->gop_size = s.fps * 10;
        codec_->thread_count = 1;
        codec_->color_range = AVCOL_RANGE_MPEG;
        codec_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_->color_primaries = AVCOL_PRI_SMPTE170M;
        codec_->color_trc = AVCOL_TRC_SMPTE170M;
        codec_->flags |= AV_CODEC_FLAG_BITEXACT;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (webm) {
            // The real-time mode (the others take ten times as long) at a
            // constant quality: 44 dB or more on a sparse picture, 40 on the
            // densest at 1920x1080 once finished (a key frame).  4:2:0 would
            // halve the time and lose a lone pixel's colour (17 dB).
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "crf", "32", 0);
            key_when_finished_ = true;
            codec_->bit_rate = 0;
        } else {
            // Lossless: for pictures of lone pixels smaller than a lossy
            // H.264 of 40 dB (crf 4), and as fast.
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "qp", "0", 0);
        }
        int error = avcodec_open2(codec_, encoder, &options);
        av_dict_free(&options);
        if (error < 0) {
            why = std::string("cannot open the ") + encoder_name + " encoder: " + av_text(error);
            return false;
        }
        if ((error = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0) {
            why = "cannot set up the stream: " + av_text(error);
            return false;
        }
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;

        // The container's bytes in memory, where the muxer may seek back
        // (to write the sizes and the index once they are known).
        constexpr int buffer_size = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
        format_->pb = buffer != nullptr ? avio_alloc_context(buffer, buffer_size, 1, this, nullptr, &AvCoder::write, &AvCoder::seek) : nullptr;
        if (format_->pb == nullptr) {
            av_free(buffer);
            why = "out of memory";
            return false;
        }
        format_->pb->seekable = AVIO_SEEKABLE_NORMAL;
        if ((error = avformat_write_header(format_, nullptr)) < 0) {
            why = "cannot start the file: " + av_text(error);
            return false;
        }
        frame_->format = codec_->pix_fmt;
        frame_->width = s.width;
        frame_->height = s.height;
        frame_->color_range = codec_->color_range;
        frame_->colorspace = codec_->colorspace;
        if ((error = av_frame_get_buffer(frame_, 0)) < 0) {
            why = "out of memory";
            return false;
        }
        return true;
    }

    bool add(const std::uint8_t* pixels, std::int64_t count, bool finished, std::string& why) override
    {
        if (count <= 0)
            return true;
        int error = av_frame_make_writable(frame_);
        if (error < 0) {
            why = "out of memory";
            return false;
        }
        fill(pixels);
        for (std::int64_t i = 0; i < count; ++i) {
            // The encoder may hold the frame sent last: a copy is written.
            if (i > 0 && (error = av_frame_make_writable(frame_)) < 0) {
                why = "out of memory";
                return false;
            }
            frame_->pts = pts_++;
            // A finished picture stays: VP9 codes it afresh, at the quality
            // a key frame has, rather than as a change to the blurred
            // frames before it.  (H.264 here is lossless.)
            frame_->pict_type = finished && i == 0 && key_when_finished_ ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            if (!send(frame_, why))
                return false;
        }
        return true;
    }

    bool finish(std::vector<std::uint8_t>& out, std::string& why) override
    {
        if (!send(nullptr, why))
            return false;
        const int error = av_write_trailer(format_);
        if (error < 0) {
            why = "cannot finish the file: " + av_text(error);
            return false;
        }
        avio_flush(format_->pb);
        out.swap(bytes_);
        return true;
    }

private:
    // The frame's planes from the pixels.
    void fill(const std::uint8_t* pixels)
    {
        const int w = settings_.width, h = settings_.height;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* py = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
            std::uint8_t* pu = frame_->data[1] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[1];
            std::uint8_t* pv = frame_->data[2] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[2];
            if (settings_.kind == PixelKind::indices) {
                const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                for (int x = 0; x < w; ++x) {
                    const Yuv c = colours_[in[x] & 0x0F];
                    py[x] = c.y;
                    pu[x] = c.u;
                    pv[x] = c.v;
                }
            } else {
                const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
                for (int x = 0; x < w; ++x) {
                    const Yuv c = yuv(Rgb{in[3 * x], in[3 * x + 1], in[3 * x + 2]});
                    py[x] = c.y;
                    pu[x] = c.u;
                    pv[x] = c.v;
                }
            }
        }
    }

    // Sends a frame (null: the end) and writes the packets it gives.
    bool send(AVFrame* frame, std::string& why)
    {
        int error = avcodec_send_frame(codec_, frame);
        if (error < 0) {
            why = "cannot encode a frame: " + av_text(error);
            return false;
        }
        for (;;) {
            error = avcodec_receive_packet(codec_, packet_);
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return true;
            if (error < 0) {
                why = "cannot encode a frame: " + av_text(error);
                return false;
            }
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            error = av_interleaved_write_frame(format_, packet_);
            if (error < 0) {
                why = "cannot write a frame: " + av_text(error);
                return false;
            }
        }
    }

    static int write(void* opaque, std::uint8_t* data, int size) // libavformat 59 passes it unconst
    {
        auto* self = static_cast<AvCoder*>(opaque);
        const auto end = self->at_ + static_cast<std::size_t>(size);
        if (end > self->bytes_.size())
            self->bytes_.resize(end);
        std::memcpy(self->bytes_.data() + self->at_, data, static_cast<std::size_t>(size));
        self->at_ = end;
        return size;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<AvCoder*>(opaque);
        const auto size = static_cast<std::int64_t>(self->bytes_.size());
        std::int64_t to = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = static_cast<std::int64_t>(self->at_) + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return -1;
        }
        if (to < 0)
            return -1;
        self->at_ = static_cast<std::size_t>(to);
        return to;
    }

    VideoSettings settings_;
    std::array<Yuv, 16> colours_{};
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::int64_t pts_ = 0;
    bool key_when_finished_ = false;
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::unique_ptr<VideoCoder> make(const std::string& extension, const VideoSettings& settings, std::string& why)
{
    av_log_set_level(AV_LOG_QUIET); // its reasons come back as one line
    auto coder = std::make_unique<AvCoder>();
    if (!coder->open(extension, settings, why))
        return nullptr;
    return coder;
}

} // namespace

} // namespace fracshow

extern "C" const fracshow::VideoModule fracshow_video_module = {FRACSHOW_VERSION, fracshow::make};
