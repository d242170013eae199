// The video formats and the recording's timeline: the GIF file as giflib
// reads it back (the palette, each frame's changed rectangle with the
// unchanged pixels transparent in a colour no changed pixel has, the delays
// in hundredths that add up to the frames' time, unchanged frames merged,
// the loop), and the polls at which a recording takes its frames.
#include <gtest/gtest.h>
#if FRACSHOW_GIF_TEST
#include <gif_lib.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/video.h"
#include "files/video_format.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

using testing_support::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

// The frames an encoder was given, each with its count.
struct Taken {
    std::vector<std::pair<Bytes, std::int64_t>> frames;
    std::vector<bool> finished;
};
class TakingEncoder final : public VideoEncoder {
public:
    TakingEncoder(Taken& taken, std::size_t bytes) : taken_(taken), bytes_(bytes) {}
    bool add(const std::uint8_t* pixels, std::int64_t count, bool finished) override
    {
        taken_.finished.push_back(finished);
        taken_.frames.emplace_back(Bytes(pixels, pixels + bytes_), count);
        return true;
    }
    bool finish(std::string&) override { return true; }

private:
    Taken& taken_;
    std::size_t bytes_;
};

TEST(VideoRecording, TakesEachFrameAtItsPollOfThePace)
{
    struct Case {
        std::int64_t pace;
        int fps;
        std::vector<std::int64_t> reports; // the poll counts the platform reports at, each the last one's answer
        std::vector<std::int64_t> counts;  // the frames taken at each
    };
    // 20000 a second at 30 frames: polls 1, 667, 1334, 2000; a pace slower
    // than the frames: several frames at one poll.
    const std::vector<Case> cases = {
        {20000, 30, {1, 667, 1334, 2000, 2667}, {1, 1, 1, 1, 1}},
        {10, 30, {1, 2, 3}, {4, 3, 3}},
        {7 * 20000, 30, {1, 4667, 9334, 14000}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Screen screen(4, 3);
        Taken taken;
        VideoRecording video(std::make_unique<TakingEncoder>(taken, 12), c.fps, 1);
        const std::int64_t start = 1000; // the polls before the show
        video.begin(start, c.pace);
        std::int64_t at = start + 1;
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            ASSERT_EQ(at, start + c.reports[i]) << "pace " << c.pace << ", report " << i;
            const std::size_t before = taken.frames.size();
            at += video.at(at, screen);
            ASSERT_EQ(taken.frames.size(), before + 1);
            EXPECT_EQ(taken.frames.back().second, c.counts[i]) << "pace " << c.pace << ", report " << i;
        }
        // A report that comes early (another countdown's end) takes nothing.
        const std::size_t before = taken.frames.size();
        EXPECT_EQ(video.at(at - 1, screen), 1);
        EXPECT_EQ(taken.frames.size(), before);
    }
    // The finished screen, then a stay of 5 seconds at 30 frames, 1.49 s rounded.
    Screen screen(4, 3);
    Taken taken;
    VideoRecording video(std::make_unique<TakingEncoder>(taken, 12), 30, 1);
    video.end(screen);
    video.still(screen, 5000);
    video.still(screen, 1490);
    ASSERT_EQ(taken.frames.size(), 3u);
    EXPECT_EQ(taken.frames[1].second, 150);
    EXPECT_EQ(taken.frames[2].second, 45);
    EXPECT_EQ(video.frames(), 196);
    EXPECT_EQ(taken.finished, (std::vector<bool>{true, false, false})); // the show's last frame, a key frame
}

TEST(VideoFormat, ChoosesByExtensionAndSaysWhyNot)
{
    EXPECT_STREQ(video_format_of("a.gif")->name, "GIF");
    EXPECT_STREQ(video_format_of("dir.webm/a.webm")->name, "WebM");
    EXPECT_STREQ(video_format_of("a.mp4")->name, "MP4");
    EXPECT_EQ(video_format_of("a.GIF"), nullptr);
    EXPECT_EQ(video_format_of("a.png"), nullptr);
    EXPECT_EQ(unknown_video_format(), "the video file name must end in .gif, .webm or .mp4");

    ScratchDir dir;
    std::string why;
    VideoFailure failure = VideoFailure::none;
    VideoSettings s;
    s.width = 4;
    s.height = 3;
    EXPECT_EQ(open_video((dir.path() / "a.avi").string(), s, why, failure), nullptr);
    EXPECT_EQ(failure, VideoFailure::encoder);
    EXPECT_EQ(open_video((dir.path() / "no" / "a.gif").string(), s, why, failure), nullptr);
    EXPECT_EQ(failure, VideoFailure::write);
    s.kind = PixelKind::rgb;
    EXPECT_EQ(open_video((dir.path() / "a.gif").string(), s, why, failure), nullptr);
    EXPECT_TRUE(dir.files().empty());
}

#if FRACSHOW_GIF_TEST
TEST(VideoFormat, GifHoldsTheChangedRectanglesOnTheFramesTime)
{
    constexpr int w = 8, h = 6;
    ScratchDir dir;
    const std::string path = (dir.path() / "a.gif").string();
    VideoSettings s;
    s.width = w;
    s.height = h;
    s.fps = 30;
    s.text = ImageText{"name", "program", "the command"};
    std::string why;
    VideoFailure failure = VideoFailure::none;
    auto video = open_video(path, s, why, failure);
    ASSERT_NE(video, nullptr) << why;

    Bytes a(w * h, 1), b = a;
    b[2 * w + 3] = 5; // (3, 2) and (5, 4): the rectangle x 3..5, y 2..4
    b[4 * w + 5] = 7;
    // Then all 16 colours change, in rows 0 to 2: none is left to be transparent.
    Bytes c = b;
    const std::uint8_t rows[2][w] = {{0, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 0}};
    std::memcpy(c.data(), rows, sizeof rows);
    c[2 * w + 3] = 1;
    ASSERT_TRUE(video->add(a.data(), 1));
    ASSERT_TRUE(video->add(b.data(), 2));
    ASSERT_TRUE(video->add(b.data(), 1)); // the same: the frame before lasts longer
    ASSERT_TRUE(video->add(c.data(), 3));
    ASSERT_TRUE(video->finish(why)) << why;

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 16);
    for (int i = 0; i < 16; ++i) {
        const Rgb want = index_rgb(i);
        const GifColorType got = gif->SColorMap->Colors[i];
        EXPECT_EQ((std::array{got.Red, got.Green, got.Blue}), (std::array{want.r, want.g, want.b})) << "colour " << i;
    }
    ASSERT_EQ(gif->ImageCount, 3);
    struct Want {
        int left, top, width, height, delay, transparent;
    };
    // Frames 0, 1-3 and 4-6 begin at 0, 3 and 13 hundredths; 7 ends at 23.
    const Want want[] = {{0, 0, w, h, 3, NO_TRANSPARENT_COLOR}, {3, 2, 3, 3, 10, 0}, {0, 0, w, 3, 10, NO_TRANSPARENT_COLOR}};
    Bytes shown(w * h, 0);
    ASSERT_EQ(gif->SColorMap->BitsPerPixel, 4);
    const Bytes* frames[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        EXPECT_EQ((std::array{d.Left, d.Top, d.Width, d.Height}),
                  (std::array{want[i].left, want[i].top, want[i].width, want[i].height}))
            << "frame " << i;
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, want[i].delay) << "frame " << i;
        EXPECT_EQ(control.TransparentColor, want[i].transparent) << "frame " << i;
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType p = image.RasterBits[y * d.Width + x];
                if (p != control.TransparentColor)
                    shown[static_cast<std::size_t>((d.Top + y) * w + d.Left + x)] = p;
            }
        EXPECT_EQ(shown, *frames[i]) << "frame " << i;
    }
    // The comment, and the loop for ever, before the first frame.
    bool loops = false, named = false;
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& e = first.ExtensionBlocks[i];
        if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 &&
            i + 1 < first.ExtensionBlockCount) {
            const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
            loops = data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
        if (e.Function == COMMENT_EXT_FUNC_CODE)
            named = std::string(reinterpret_cast<const char*>(e.Bytes), static_cast<std::size_t>(e.ByteCount)) ==
                    "name\nthe command";
    }
    EXPECT_TRUE(loops);
    EXPECT_TRUE(named);
    DGifCloseFile(gif, &error);
}
#endif

} // namespace
} // namespace fracshow
