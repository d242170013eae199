#include "display/present.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "display/frame_rate.h"
#include "platform/screen.h"

namespace fracshow {

void ChangeDetector::reset(int width, int height)
{
    width_ = width;
    height_ = height;
    shown_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    tile_rows_.clear();
    boxes_.clear();
    spans_.clear();
}

void ChangeDetector::take_all(const Screen& screen) { std::memcpy(shown_.data(), screen.data(), shown_.size()); }

namespace {

// Whether n bytes at a and b differ.  A whole tile is compared eight bytes at
// a time, inline: called for every tile of a changed row, a library call
// per tile costs more than the comparison itself.
inline bool differ(const std::uint8_t* a, const std::uint8_t* b, int n)
{
    if (n != ChangeDetector::tile)
        return std::memcmp(a, b, static_cast<std::size_t>(n)) != 0;
    std::uint64_t d = 0;
    for (int i = 0; i < ChangeDetector::tile; i += 8) {
        std::uint64_t u = 0, v = 0;
        std::memcpy(&u, a + i, 8);
        std::memcpy(&v, b + i, 8);
        d |= u ^ v;
    }
    return d != 0;
}

// The first and one past the last byte where n bytes at a and b differ,
// which they do somewhere.  A whole tile is taken eight bytes at a time on a
// little-endian host, where the first differing byte of a word is its lowest.
inline std::pair<int, int> changed_span(const std::uint8_t* a, const std::uint8_t* b, int n)
{
    if (std::endian::native == std::endian::little && n == ChangeDetector::tile) {
        constexpr int words = ChangeDetector::tile / 8;
        std::uint64_t d[words];
        for (int i = 0; i < words; ++i) {
            std::uint64_t u = 0, v = 0;
            std::memcpy(&u, a + 8 * i, 8);
            std::memcpy(&v, b + 8 * i, 8);
            d[i] = u ^ v;
        }
        int first = 0, last = words - 1;
        while (d[first] == 0)
            ++first;
        while (d[last] == 0)
            --last;
        return {8 * first + std::countr_zero(d[first]) / 8, 8 * last + 8 - std::countl_zero(d[last]) / 8};
    }
    int x0 = 0, x1 = n;
    while (a[x0] == b[x0])
        ++x0;
    while (a[x1 - 1] == b[x1 - 1])
        --x1;
    return {x0, x1};
}

} // namespace

const std::vector<Box>& ChangeDetector::update(const Screen& screen, int box_cost)
{
    const int W = width_, H = height_, T = tile;
    const int tiles = (W + T - 1) / T;
    const std::uint8_t* now = screen.data();
    std::uint8_t* shown = shown_.data();
    boxes_.clear();
    spans_.clear();
    tile_rows_.resize(static_cast<std::size_t>(tiles));
    for (int top = 0; top < H; top += T) {
        const int bottom = std::min(H, top + T);
        // Which rows of each tile differ, in one pass over each row that
        // does: the tiles' boxes are then grown from these rows alone.
        std::fill(tile_rows_.begin(), tile_rows_.end(), 0);
        bool any = false;
        for (int y = top; y < bottom; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
            if (std::memcmp(now + at, shown + at, static_cast<std::size_t>(W)) == 0)
                continue;
            any = true;
            const std::uint32_t bit = std::uint32_t{1} << (y - top);
            for (int t = 0, left = 0; t < tiles; ++t, left += T)
                if (differ(now + at + static_cast<std::size_t>(left), shown + at + static_cast<std::size_t>(left), std::min(T, W - left)))
                    tile_rows_[static_cast<std::size_t>(t)] |= bit;
        }
        if (!any)
            continue;
        for (int t = 0, left = 0; t < tiles; ++t, left += T) {
            const int tw = std::min(T, W - left);
            // The box being grown, empty while oy0 == oy1.
            int ox0 = 0, oy0 = 0, ox1 = 0, oy1 = 0;
            for (std::uint32_t rows = tile_rows_[static_cast<std::size_t>(t)]; rows != 0; rows &= rows - 1) {
                const int y = top + std::countr_zero(rows);
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(left);
                const auto [a, b] = changed_span(now + at, shown + at, tw);
                std::memcpy(shown + at + a, now + at + a, static_cast<std::size_t>(b - a));
                const int x0 = left + a, x1 = left + b;
                spans_.push_back(Box{x0, y, x1, y + 1});
                if (oy0 != oy1) {
                    const int ux0 = std::min(ox0, x0), ux1 = std::max(ox1, x1);
                    const int apart = (ox1 - ox0) * (oy1 - oy0) + (x1 - x0) + box_cost;
                    if ((ux1 - ux0) * (y + 1 - oy0) <= apart) {
                        ox0 = ux0;
                        ox1 = ux1;
                        oy1 = y + 1;
                        continue;
                    }
                    boxes_.push_back(Box{ox0, oy0, ox1, oy1});
                }
                ox0 = x0;
                oy0 = y;
                ox1 = x1;
                oy1 = y + 1;
            }
            if (oy0 != oy1)
                boxes_.push_back(Box{ox0, oy0, ox1, oy1});
        }
    }
    return boxes_;
}

void join_boxes(std::vector<Box>& boxes, int box_cost)
{
    const auto area = [](const Box& b) { return static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0); };
    // update hands the boxes over tile row by tile row and none crosses a
    // tile row: only boxes of one tile row share rows.  Each box joins the
    // first box of its tile row kept so far that it pays to join; the box
    // they make is tried against the others again, as one more new box.
    std::size_t kept = 0, row_start = 0;
    for (std::size_t next = 0; next < boxes.size(); ++next) {
        Box b = boxes[next];
        if (kept > row_start && boxes[row_start].y0 / ChangeDetector::tile != b.y0 / ChangeDetector::tile)
            row_start = kept;
        for (std::size_t i = row_start; i < kept;) {
            const Box& k = boxes[i];
            const Box u{std::min(k.x0, b.x0), std::min(k.y0, b.y0), std::max(k.x1, b.x1), std::max(k.y1, b.y1)};
            if (k.y0 < b.y1 && b.y0 < k.y1 && area(u) <= area(k) + area(b) + box_cost) {
                b = u;
                boxes[i] = boxes[--kept];
                i = row_start;
            } else {
                ++i;
            }
        }
        boxes[kept++] = b;
    }
    boxes.resize(kept);
}

namespace {

template <int Bytes>
inline void store(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (Bytes == 4) {
        std::memcpy(p, &v, 4);
    } else if constexpr (Bytes == 2) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        if constexpr (std::endian::native == std::endian::little) {
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        } else {
            p[0] = static_cast<std::uint8_t>(v >> 16);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v);
        }
    } else {
        *p = static_cast<std::uint8_t>(v);
    }
}

// One image row from the source indices src[0..]: image pixels [dx0, dx1),
// where image x shows source pixel (x - ox) / f, and (dx0 - ox) / f is the
// first source pixel.
template <int Bytes>
void scale_row(std::uint8_t* row, const std::uint8_t* src, int dx0, int dx1, int ox, int f, const std::uint32_t* pixel)
{
    const int rel = dx0 - ox;
    int repeat = f - rel % f; // copies left of the first source pixel
    std::uint8_t* p = row + static_cast<std::ptrdiff_t>(dx0) * Bytes;
    for (int x = dx0; x < dx1;) {
        const std::uint32_t v = pixel[*src++];
        const int n = std::min(repeat, dx1 - x);
        for (int i = 0; i < n; ++i, p += Bytes)
            store<Bytes>(p, v);
        x += n;
        repeat = f;
    }
}

template <int Bytes>
void draw_box_as(const PixelImage& image, const Placement& at, const std::uint8_t* indices, int W, const Box& box,
                 const std::uint32_t* pixel)
{
    const PixelRect d = destination(image, at, box);
    if (d.w == 0 || d.h == 0)
        return;
    const int f = at.factor;
    const int dx0 = d.x, dx1 = d.x + d.w, dy0 = d.y, dy1 = d.y + d.h;
    if (at.shrunk_w != 0) {
        // Shrunk: each pixel the first lit one of its block (a small
        // window, such as a settings dialog's preview, shows few).
        const auto start = [](int d, int whole, int shrunk) {
            return static_cast<int>(static_cast<std::int64_t>(d) * whole / shrunk);
        };
        for (int dy = dy0; dy < dy1; ++dy) {
            const int sy0 = start(dy - at.y, at.screen_h, at.shrunk_h), sy1 = start(dy - at.y + 1, at.screen_h, at.shrunk_h);
            std::uint8_t* p = image.pixels + dy * image.pitch + static_cast<std::ptrdiff_t>(dx0) * Bytes;
            for (int dx = dx0; dx < dx1; ++dx, p += Bytes) {
                const int sx0 = start(dx - at.x, at.screen_w, at.shrunk_w), sx1 = start(dx - at.x + 1, at.screen_w, at.shrunk_w);
                std::uint8_t lit = 0;
                for (int sy = sy0; sy < sy1 && lit == 0; ++sy)
                    for (int sx = sx0; sx < sx1 && lit == 0; ++sx)
                        lit = indices[static_cast<std::ptrdiff_t>(sy) * W + sx];
                store<Bytes>(p, pixel[lit]);
            }
        }
        return;
    }
    if (f == 1) {
        // Unscaled, as at a monitor's own size: a pixel for each index, no
        // divisions (a present draws many boxes a few pixels wide).
        for (int dy = dy0; dy < dy1; ++dy) {
            const std::uint8_t* src = indices + static_cast<std::ptrdiff_t>(dy - at.y) * W + (dx0 - at.x);
            std::uint8_t* p = image.pixels + dy * image.pitch + static_cast<std::ptrdiff_t>(dx0) * Bytes;
            for (int x = dx0; x < dx1; ++x, p += Bytes)
                store<Bytes>(p, pixel[*src++]);
        }
        return;
    }
    const int first_x = (dx0 - at.x) / f;
    const std::size_t bytes = static_cast<std::size_t>(dx1 - dx0) * Bytes;
    for (int dy = dy0; dy < dy1;) {
        const int sy = (dy - at.y) / f;
        const int end = std::min(dy1, at.y + (sy + 1) * f); // the rows that show source row sy
        std::uint8_t* first = image.pixels + dy * image.pitch;
        scale_row<Bytes>(first, indices + static_cast<std::size_t>(sy) * static_cast<std::size_t>(W) + static_cast<std::size_t>(first_x),
                         dx0, dx1, at.x, f, pixel);
        for (int y = dy + 1; y < end; ++y)
            std::memcpy(image.pixels + y * image.pitch + static_cast<std::ptrdiff_t>(dx0) * Bytes, first + static_cast<std::ptrdiff_t>(dx0) * Bytes,
                        bytes);
        dy = end;
    }
}

template <int Bytes>
void fill_as(const PixelImage& image, std::uint32_t value)
{
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* p = image.pixels + y * image.pitch;
        for (int x = 0; x < image.width; ++x, p += Bytes)
            store<Bytes>(p, value);
    }
}

// The box around the spans of each tile row, which come tile row by tile row.
void bands_of(const std::vector<Box>& spans, std::vector<Box>& bands)
{
    bands.clear();
    for (const Box& s : spans) {
        if (!bands.empty() && bands.back().y0 / ChangeDetector::tile == s.y0 / ChangeDetector::tile) {
            Box& b = bands.back();
            b = Box{std::min(b.x0, s.x0), std::min(b.y0, s.y0), std::max(b.x1, s.x1), std::max(b.y1, s.y1)};
        } else {
            bands.push_back(s);
        }
    }
}

} // namespace

int fit_factor(int W, int H, int w, int h) { return std::max(1, std::min(w / W, h / H)); }

Placement Placement::centred(int W, int H, int w, int h)
{
    if ((W > w || H > h) && w > 0 && h > 0) {
        // Width or height decides, whichever leaves the other inside.
        const bool by_width = std::int64_t{w} * H <= std::int64_t{h} * W;
        const int sw = by_width ? w : std::max<int>(1, static_cast<int>(std::int64_t{W} * h / H));
        const int sh = by_width ? std::max<int>(1, static_cast<int>(std::int64_t{H} * w / W)) : h;
        return Placement{1, (w - sw) / 2, (h - sh) / 2, sw, sh, W, H};
    }
    const int f = fit_factor(W, H, w, h);
    return Placement{f, (w - W * f) / 2, (h - H * f) / 2};
}

int box_cost(int factor) { return std::max(1, 512 / (factor * factor)); }

int joined_box_cost(int factor) { return std::max(1, 4096 / (factor * factor)); }

PixelRect destination(const PixelImage& image, const Placement& at, const Box& box)
{
    if (at.shrunk_w != 0) {
        // The image pixels whose blocks hold screen pixels of the box: the
        // block of d starts at d * whole / shrunk, so screen pixel s lies in
        // the block of ((s + 1) * shrunk - 1) / whole.
        const auto block = [](int s, int shrunk, int whole) {
            return static_cast<int>((std::int64_t{s + 1} * shrunk - 1) / whole);
        };
        if (box.x1 <= box.x0 || box.y1 <= box.y0)
            return PixelRect{};
        const int dx0 = std::max(0, at.x + block(box.x0, at.shrunk_w, at.screen_w));
        const int dx1 = std::min(image.width, at.x + block(box.x1 - 1, at.shrunk_w, at.screen_w) + 1);
        const int dy0 = std::max(0, at.y + block(box.y0, at.shrunk_h, at.screen_h));
        const int dy1 = std::min(image.height, at.y + block(box.y1 - 1, at.shrunk_h, at.screen_h) + 1);
        return PixelRect{dx0, dy0, std::max(0, dx1 - dx0), std::max(0, dy1 - dy0)};
    }
    const int f = at.factor;
    const int dx0 = std::max(0, at.x + box.x0 * f);
    const int dx1 = std::min(image.width, at.x + box.x1 * f);
    const int dy0 = std::max(0, at.y + box.y0 * f);
    const int dy1 = std::min(image.height, at.y + box.y1 * f);
    return PixelRect{dx0, dy0, std::max(0, dx1 - dx0), std::max(0, dy1 - dy0)};
}

void draw_box(const PixelImage& image, const Placement& at, const std::uint8_t* indices, int W, const Box& box,
              const PixelPalette& pixel)
{
    switch (image.bytes) {
    case 4: draw_box_as<4>(image, at, indices, W, box, pixel.data()); break;
    case 3: draw_box_as<3>(image, at, indices, W, box, pixel.data()); break;
    case 2: draw_box_as<2>(image, at, indices, W, box, pixel.data()); break;
    default: draw_box_as<1>(image, at, indices, W, box, pixel.data()); break;
    }
}

void fill_image(const PixelImage& image, std::uint32_t value)
{
    switch (image.bytes) {
    case 4: fill_as<4>(image, value); break;
    case 3: fill_as<3>(image, value); break;
    case 2: fill_as<2>(image, value); break;
    default: fill_as<1>(image, value); break;
    }
}

Presenter::Presenter() = default;
Presenter::~Presenter() = default;

void Presenter::show_frame_rate() { frame_rate_ = std::make_unique<FrameRate>(); }

void Presenter::reset(int width, int height)
{
    width_ = width;
    height_ = height;
    changes_.reset(width, height);
    image_w_ = image_h_ = -1; // placed afresh in the next image
    redraw_needed_ = true;
}

void Presenter::set_palette(const PixelPalette& pixel)
{
    pixel_ = pixel;
    redraw_needed_ = true;
}

void Presenter::place(const PixelImage& image)
{
    if (image.width == image_w_ && image.height == image_h_)
        return;
    image_w_ = image.width;
    image_h_ = image.height;
    at_ = Placement::centred(width_, height_, image.width, image.height);
    redraw_needed_ = true;
}

const std::vector<PixelRect>& Presenter::redraw(const PixelImage& image)
{
    place(image);
    fill_image(image, pixel_[0]);
    draw_box(image, at_, changes_.shown(), width_, Box{0, 0, width_, height_}, pixel_);
    if (frame_rate_)
        frame_rate_->draw(image, pixel_);
    redraw_needed_ = false;
    rects_.assign(1, PixelRect{0, 0, image.width, image.height});
    return rects_;
}

const std::vector<PixelRect>& Presenter::present(const Screen& screen, const PixelImage& image, BoxShape shape)
{
    place(image);
    if (frame_rate_)
        frame_rate_->count();
    if (redraw_needed_) {
        changes_.take_all(screen);
        return redraw(image);
    }
    rects_.clear();
    const std::vector<Box>& found = changes_.update(screen, box_cost(at_.factor));
    if (!found.empty()) {
        // The spans cover the changed pixels more tightly than the boxes sent.
        for (const Box& span : changes_.spans())
            draw_box(image, at_, changes_.shown(), width_, span, pixel_);
        const std::vector<Box>* boxes = &found;
        if (shape == BoxShape::joined) {
            boxes_ = found;
            join_boxes(boxes_, joined_box_cost(at_.factor));
            boxes = &boxes_;
        } else if (shape == BoxShape::bands) {
            bands_of(changes_.spans(), boxes_);
            boxes = &boxes_;
        }
        for (const Box& box : *boxes)
            if (const PixelRect d = destination(image, at_, box); d.w > 0 && d.h > 0)
                rects_.push_back(d);
    }
    // The frame rate's box goes over the changes drawn below it, and with them.
    if (frame_rate_)
        if (const PixelRect d = frame_rate_->draw(image, pixel_); d.w > 0 && d.h > 0)
            rects_.push_back(d);
    return rects_;
}

} // namespace fracshow
