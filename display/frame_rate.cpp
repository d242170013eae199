/*
 * Counts presents and, about once a second, turns the count and the CPU time used into two lines
 * of text. render turns those lines into colour indices when the object is made and whenever the
 * figures change, so draw only has to scale the finished box into the image at each present.
 */
#include "display/frame_rate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/graphics.h"

namespace fracshow {

namespace {

constexpr std::int64_t second_ns = 1'000'000'000;
constexpr std::uint8_t paper = 0, ink = 15;

} // namespace

FrameRate::FrameRate() : fps_line_("FPS: -"), load_line_("Load: -")
{
    render();
}

void FrameRate::count()
{
    using namespace std::chrono;
    const auto now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    const auto cpu = static_cast<std::int64_t>(static_cast<double>(std::clock()) * 1e9 / CLOCKS_PER_SEC);
    count(now, cpu);
}

void FrameRate::count(std::int64_t now_ns, std::int64_t cpu_ns)
{
    // The first present only sets the starting point and is not counted: 25 more presents in
    // exactly one second then give 25.0.
    if (since_ns_ < 0) {
        since_ns_ = now_ns;
        since_cpu_ns_ = cpu_ns;
        return;
    }
    ++presents_;
    const std::int64_t passed = now_ns - since_ns_;
    if (passed < second_ns)
        return;
    const double seconds = static_cast<double>(passed) / second_ns;
    const double load = 100.0 * static_cast<double>(cpu_ns - since_cpu_ns_) / static_cast<double>(passed);
    char line[32];
    // The upper limits here and below keep the text within the 12 columns that render draws:
    // "Load: 999.9%" fills them exactly.
    std::snprintf(line, sizeof line, "FPS: %.1f", std::min(9999.9, static_cast<double>(presents_) / seconds));
    fps_line_ = line;
    std::snprintf(line, sizeof line, "Load: %.1f%%", std::clamp(load, 0.0, 999.9));
    load_line_ = line;
    since_ns_ = now_ns;
    since_cpu_ns_ = cpu_ns;
    presents_ = 0;
    render();
}

void FrameRate::render()
{
    indices_.assign(static_cast<std::size_t>(width) * height, paper);
    int top = 2;
    for (const std::string* line : {&fps_line_, &load_line_}) {
        const int n = std::min(static_cast<int>(line->size()), columns);
        for (int i = 0; i < n; ++i) {
            const Glyph8x8* glyph = font8x8_glyph(static_cast<unsigned char>((*line)[static_cast<std::size_t>(i)]));
            if (glyph == nullptr)
                continue;
            // The highest bit of a glyph row is its leftmost pixel.
            for (int row = 0; row < 8; ++row)
                for (int col = 0; col < 8; ++col)
                    if (((*glyph)[static_cast<std::size_t>(row)] >> (7 - col)) & 1)
                        indices_[static_cast<std::size_t>(top + row) * width + static_cast<std::size_t>(2 + 8 * i + col)] = ink;
        }
        top += 10;
    }
}

PixelRect FrameRate::draw(const PixelImage& image, const PixelPalette& pixel) const
{
    const int scale = image.height >= 720 ? 2 : 1;
    // In an image 720 high the scale is 2 and the box starts at row 720 - 44 = 676. In an image
    // lower than the box this is negative, and destination cuts off the top.
    const Placement at{scale, 0, image.height - height * scale};
    const Box all{0, 0, width, height};
    draw_box(image, at, indices_.data(), width, all, pixel);
    return destination(image, at, all);
}

} // namespace fracshow
