// The SDL window.  It shows the screen scaled by a whole factor, nearest
// neighbour, centred on black.
//
// The picture goes through the window surface.  Under X11 that is the plain
// framebuffer SDL shares with the server (MIT-SHM), not a renderer: a texture
// upload and a full-window swap per frame would cost far more than the few
// pixels that change, and on a server without a GPU the renderer would be
// software GL.  The display keeps its own copy of the colour indices it last
// sent (shown_).  A present compares the screen with it, whole rows first and
// then tile by tile in the rows that differ (microseconds when little has
// changed), converts just the pixels that changed (the surface keeps the rest),
// and sends a few boxes around them per tile; an expose or resize redraws the
// whole window from the copy, so a static picture (a held screen) survives
// without the screen.
#include "platform/backends.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/palette.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

// The screen is compared and sent in tiles of T x T pixels; the last tile of
// a row or column may be smaller.
constexpr int T = 32;

// What one more rectangle costs the X server, in window pixels copied:
// handling a shared-memory put costs about as much as copying this many
// (measured on a framebuffer server, where both are plain CPU work).
constexpr int request_pixels = 512;

// The largest whole factor s >= 1 with a W x H screen, scaled by s, inside w x h.
int fit_factor(int W, int H, int w, int h) { return std::max(1, std::min(w / W, h / H)); }

// The second code of an extended key (the first is 0), or 0 when the key is
// not one.  Without NumLock the keypad is the cursor block, as on a PC.
int extended_code(SDL_Keycode key, Uint16 mod)
{
    switch (key) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F1: return 59;
    case SDLK_F2: return 60;
    case SDLK_F3: return 61;
    case SDLK_F4: return 62;
    case SDLK_F5: return 63;
    case SDLK_F6: return 64;
    case SDLK_F7: return 65;
    case SDLK_F8: return 66;
    case SDLK_F9: return 67;
    case SDLK_F10: return 68;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default: break;
    }
    if ((mod & KMOD_NUM) != 0)
        return 0;
    switch (key) {
    case SDLK_KP_8: return 72;
    case SDLK_KP_2: return 80;
    case SDLK_KP_4: return 75;
    case SDLK_KP_6: return 77;
    case SDLK_KP_7: return 71;
    case SDLK_KP_1: return 79;
    case SDLK_KP_9: return 73;
    case SDLK_KP_3: return 81;
    case SDLK_KP_0: return 82;
    case SDLK_KP_PERIOD: return 83;
    default: return 0;
    }
}

// The one code of a key press that gives no text, or -1.  Printable keys
// arrive as text instead, so that Shift and the keyboard layout apply.
int plain_code(SDL_Keycode key, Uint16 mod)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: break;
    }
    if ((mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0 && key >= SDLK_a && key <= SDLK_z)
        return static_cast<int>(key - SDLK_a) + 1;
    return -1;
}

// Stores one pixel value of the surface's size.
template <int Bytes>
inline void store(std::uint8_t* p, Uint32 v)
{
    if constexpr (Bytes == 4) {
        const auto w = static_cast<std::uint32_t>(v);
        std::memcpy(p, &w, 4);
    } else if constexpr (Bytes == 2) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        // Three-byte pixels are stored low byte first on little-endian hosts.
        if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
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

// One destination row from the source indices src[0..]: destination pixels
// [dx0, dx1), where destination x shows source pixel (x - ox) / f, and
// (dx0 - ox) / f is the first source pixel.
template <int Bytes>
void scale_row(std::uint8_t* row, const std::uint8_t* src, int dx0, int dx1, int ox, int f, const Uint32* pixel)
{
    int rel = dx0 - ox;
    int repeat = f - rel % f; // copies left of the first source pixel
    std::uint8_t* p = row + static_cast<std::ptrdiff_t>(dx0) * Bytes;
    for (int x = dx0; x < dx1;) {
        const Uint32 v = pixel[*src++];
        const int n = std::min(repeat, dx1 - x);
        for (int i = 0; i < n; ++i, p += Bytes)
            store<Bytes>(p, v);
        x += n;
        repeat = f;
    }
}

class SdlDisplay final : public Display {
public:
    explicit SdlDisplay(const DisplayConfig& config) : config_(config) {}
    ~SdlDisplay() override { close(); }

    bool open(int width, int height, std::string& why) override;
    void close() override;
    void pump(std::deque<int>& keys, bool& closed) override;
    void wait(int timeout_ms) override;
    void present(const Screen& screen) override;
    double refresh_rate() const override;

private:
    bool visible() const;
    // The window surface, with colours and layout for it; null when it cannot be had.
    SDL_Surface* surface();
    void redraw();
    // Converts source pixels [x0, x1) x [y0, y1) of shown_, clipped to the surface.
    void draw_box(SDL_Surface* s, int x0, int y0, int x1, int y1);
    template <int Bytes>
    void draw_box_as(SDL_Surface* s, int x0, int y0, int x1, int y1);
    // Converts what differs between the screen and shown_, updates shown_,
    // and adds the boxes to send to rects_.
    template <int Bytes>
    void update_as(SDL_Surface* s, const Screen& screen);
    // The window pixels that show source pixels [x0, x1) x [y0, y1), clipped
    // to the surface; empty (w or h 0) when none do.
    SDL_Rect destination(const SDL_Surface* s, int x0, int y0, int x1, int y1) const;
    // Adds the destination of source pixels [x0, x1) x [y0, y1) to rects_.
    void add_rect(SDL_Surface* s, int x0, int y0, int x1, int y1);
    void send(SDL_Surface* s);

    DisplayConfig config_;
    int W = 0, H = 0;    // the screen's size
    bool video_ = false; // this display started SDL's video
    SDL_Window* window_ = nullptr;

    // The surface the layout below was made for.
    SDL_Surface* laid_out_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    int factor_ = 1, origin_x_ = 0, origin_y_ = 0;
    std::array<Uint32, 16> pixel_{}; // index_rgb(i) in the surface's format

    bool redraw_needed_ = true;
    bool key_gave_code_ = false; // the last key press was taken as codes: its text, if any, is not a second key
    std::vector<std::uint8_t> shown_;
    std::vector<SDL_Rect> rects_;
    std::vector<bool> row_changed_;
};

bool SdlDisplay::open(int width, int height, std::string& why)
{
    W = width;
    H = height;
    // The compositor stays on for an ordinary window.  The environment still
    // overrides this hint and the next.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no video device (") + SDL_GetError() + ")";
        SDL_Quit();
        return false;
    }
    video_ = true;
    // With no display server SDL falls back to a driver that draws nowhere;
    // that is a window only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0)) {
        why = "no display to open a window on (DISPLAY or WAYLAND_DISPLAY is not set)";
        close();
        return false;
    }
    // X11's shared-memory framebuffer, not a texture (see above).  Other
    // drivers (Wayland) have only the texture.  Read when the first window
    // surface is made.
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    int factor = config_.scale;
    if (factor <= 0) {
        SDL_Rect usable{0, 0, W, H};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = SDL_Rect{0, 0, W, H};
        factor = fit_factor(W, H, usable.w, usable.h);
    }
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (config_.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("fracshow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W * factor, H * factor, flags);
    if (window_ == nullptr) {
        why = std::string("cannot create the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, W, H);
    if (surface() == nullptr) {
        why = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_StartTextInput();
    shown_.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
    redraw_needed_ = true;
    key_gave_code_ = false;
    return true;
}

void SdlDisplay::close()
{
    if (window_ != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    laid_out_ = nullptr;
    if (video_) {
        video_ = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing else of SDL in use, let it free its hints and globals too.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

bool SdlDisplay::visible() const
{
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

SDL_Surface* SdlDisplay::surface()
{
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s == nullptr)
        return nullptr;
    if (s != laid_out_ || s->w != surface_w_ || s->h != surface_h_) {
        laid_out_ = s;
        surface_w_ = s->w;
        surface_h_ = s->h;
        factor_ = fit_factor(W, H, s->w, s->h);
        origin_x_ = (s->w - W * factor_) / 2;
        origin_y_ = (s->h - H * factor_) / 2;
        for (int i = 0; i < 16; ++i) {
            const Rgb c = index_rgb(i);
            pixel_[static_cast<std::size_t>(i)] = SDL_MapRGB(s->format, c.r, c.g, c.b);
        }
        redraw_needed_ = true;
    }
    return s;
}

SDL_Rect SdlDisplay::destination(const SDL_Surface* s, int x0, int y0, int x1, int y1) const
{
    const int f = factor_;
    const int dx0 = std::max(0, origin_x_ + x0 * f);
    const int dx1 = std::min(s->w, origin_x_ + x1 * f);
    const int dy0 = std::max(0, origin_y_ + y0 * f);
    const int dy1 = std::min(s->h, origin_y_ + y1 * f);
    return SDL_Rect{dx0, dy0, std::max(0, dx1 - dx0), std::max(0, dy1 - dy0)};
}

template <int Bytes>
void SdlDisplay::draw_box_as(SDL_Surface* s, int x0, int y0, int x1, int y1)
{
    const SDL_Rect d = destination(s, x0, y0, x1, y1);
    if (d.w == 0 || d.h == 0)
        return;
    const int f = factor_;
    const int dx0 = d.x, dx1 = d.x + d.w, dy0 = d.y, dy1 = d.y + d.h;
    auto* base = static_cast<std::uint8_t*>(s->pixels);
    const int first_x = (dx0 - origin_x_) / f;
    const std::size_t bytes = static_cast<std::size_t>(dx1 - dx0) * Bytes;
    for (int dy = dy0; dy < dy1;) {
        const int sy = (dy - origin_y_) / f;
        const int end = std::min(dy1, origin_y_ + (sy + 1) * f); // the rows that show source row sy
        std::uint8_t* first = base + static_cast<std::ptrdiff_t>(dy) * s->pitch;
        scale_row<Bytes>(first, &shown_[static_cast<std::size_t>(sy) * static_cast<std::size_t>(W) + static_cast<std::size_t>(first_x)], dx0, dx1,
                         origin_x_, f, pixel_.data());
        for (int y = dy + 1; y < end; ++y)
            std::memcpy(base + static_cast<std::ptrdiff_t>(y) * s->pitch + static_cast<std::ptrdiff_t>(dx0) * Bytes,
                        first + static_cast<std::ptrdiff_t>(dx0) * Bytes, bytes);
        dy = end;
    }
}

void SdlDisplay::add_rect(SDL_Surface* s, int x0, int y0, int x1, int y1)
{
    if (const SDL_Rect d = destination(s, x0, y0, x1, y1); d.w > 0 && d.h > 0)
        rects_.push_back(d);
}

template <int Bytes>
void SdlDisplay::update_as(SDL_Surface* s, const Screen& screen)
{
    // The surface still holds what was sent last, so only the pixels that
    // differ from shown_ are converted.  What the server copies is a few
    // boxes per tile: the changed span of each row, grown downwards into one
    // box while the pixels it adds cost less than another request.
    const int f = factor_;
    const int request_cost = std::max(1, request_pixels / (f * f)); // in source pixels
    auto* base = static_cast<std::uint8_t*>(s->pixels);
    const std::uint8_t* now = screen.data();
    row_changed_.resize(static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
        row_changed_[static_cast<std::size_t>(y)] = std::memcmp(now + at, &shown_[at], static_cast<std::size_t>(W)) != 0;
    }
    for (int top = 0; top < H; top += T) {
        const int bottom = std::min(H, top + T);
        const auto band = row_changed_.begin() + top;
        if (std::none_of(band, row_changed_.begin() + bottom, [](bool c) { return c; }))
            continue;
        for (int left = 0; left < W; left += T) {
            const int tw = std::min(T, W - left);
            int bx0 = 0, bx1 = 0, by0 = 0, by1 = 0; // the open box, source pixels, half-open; empty when by0 == by1
            for (int y = top; y < bottom; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(left);
                if (!row_changed_[static_cast<std::size_t>(y)] || std::memcmp(now + at, &shown_[at], static_cast<std::size_t>(tw)) == 0)
                    continue;
                const int dy0 = std::max(0, origin_y_ + y * f);
                const int dy1 = std::min(s->h, origin_y_ + (y + 1) * f);
                int a = tw, b = 0;
                for (int c = 0; c < tw; ++c) {
                    const std::uint8_t v = now[at + static_cast<std::size_t>(c)];
                    if (v == shown_[at + static_cast<std::size_t>(c)])
                        continue;
                    shown_[at + static_cast<std::size_t>(c)] = v;
                    a = std::min(a, c);
                    b = c + 1;
                    const int x = left + c;
                    const int dx0 = std::max(0, origin_x_ + x * f);
                    const int dx1 = std::min(s->w, origin_x_ + (x + 1) * f);
                    const Uint32 value = pixel_[v];
                    for (int dy = dy0; dy < dy1; ++dy) {
                        std::uint8_t* p = base + static_cast<std::ptrdiff_t>(dy) * s->pitch + static_cast<std::ptrdiff_t>(dx0) * Bytes;
                        for (int dx = dx0; dx < dx1; ++dx, p += Bytes)
                            store<Bytes>(p, value);
                    }
                }
                const int x0 = left + a, x1 = left + b;
                if (by0 != by1) {
                    const int ux0 = std::min(bx0, x0), ux1 = std::max(bx1, x1);
                    const int apart = (bx1 - bx0) * (by1 - by0) + (x1 - x0) + request_cost;
                    if ((ux1 - ux0) * (y + 1 - by0) <= apart) {
                        bx0 = ux0;
                        bx1 = ux1;
                        by1 = y + 1;
                        continue;
                    }
                    add_rect(s, bx0, by0, bx1, by1);
                }
                bx0 = x0;
                bx1 = x1;
                by0 = y;
                by1 = y + 1;
            }
            if (by0 != by1)
                add_rect(s, bx0, by0, bx1, by1);
        }
    }
}

void SdlDisplay::draw_box(SDL_Surface* s, int x0, int y0, int x1, int y1)
{
    switch (s->format->BytesPerPixel) {
    case 4: draw_box_as<4>(s, x0, y0, x1, y1); break;
    case 3: draw_box_as<3>(s, x0, y0, x1, y1); break;
    case 2: draw_box_as<2>(s, x0, y0, x1, y1); break;
    default: draw_box_as<1>(s, x0, y0, x1, y1); break;
    }
}

void SdlDisplay::send(SDL_Surface* s)
{
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    if (!rects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    rects_.clear();
}

void SdlDisplay::redraw()
{
    SDL_Surface* s = surface();
    if (s == nullptr)
        return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    draw_box(s, 0, 0, W, H);
    rects_.assign(1, SDL_Rect{0, 0, s->w, s->h});
    send(s);
    redraw_needed_ = false;
}

void SdlDisplay::present(const Screen& screen)
{
    if (window_ == nullptr || !visible())
        return; // what changed meanwhile is sent when the window shows again
    SDL_Surface* s = surface();
    if (s == nullptr)
        return;
    if (redraw_needed_) {
        std::memcpy(shown_.data(), screen.data(), shown_.size()); // the screen's size is the one opened
        redraw();
        return;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    switch (s->format->BytesPerPixel) {
    case 4: update_as<4>(s, screen); break;
    case 3: update_as<3>(s, screen); break;
    case 2: update_as<2>(s, screen); break;
    default: update_as<1>(s, screen); break;
    }
    send(s);
}

void SdlDisplay::pump(std::deque<int>& keys, bool& closed)
{
    if (window_ == nullptr)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT: closed = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: closed = true; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_needed_ = true; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            const Uint16 mod = e.key.keysym.mod;
            key_gave_code_ = true;
            if (const int ext = extended_code(key, mod); ext != 0) {
                keys.push_back(0);
                keys.push_back(ext);
            } else if (const int code = plain_code(key, mod); code >= 0) {
                keys.push_back(code);
            } else {
                key_gave_code_ = false; // a printable key (its text follows), a modifier, or a key without a code
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (key_gave_code_) {
                key_gave_code_ = false;
                break;
            }
            for (const char* c = e.text.text; *c != '\0'; ++c) {
                const auto u = static_cast<unsigned char>(*c);
                if (u >= 32 && u <= 126)
                    keys.push_back(u);
            }
            break;
        default: break;
        }
    }
    if (redraw_needed_ && visible())
        redraw();
}

void SdlDisplay::wait(int timeout_ms)
{
    // A null event only looks: whatever arrives stays queued for pump.
    if (window_ != nullptr)
        SDL_WaitEventTimeout(nullptr, timeout_ms);
}

double SdlDisplay::refresh_rate() const
{
    SDL_DisplayMode mode{};
    const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

} // namespace

std::unique_ptr<Display> make_sdl_window(const DisplayConfig& config) { return std::make_unique<SdlDisplay>(config); }

} // namespace fracshow
