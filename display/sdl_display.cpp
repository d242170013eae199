// The SDL window.  It shows the screen scaled by a whole factor, nearest
// neighbour, centred on black.
//
// The picture goes through the window surface.  Under X11 that is the plain
// framebuffer SDL shares with the server (MIT-SHM), not a renderer: a texture
// upload and a full-window swap per frame would cost far more than the few
// pixels that change, and on a server without a GPU the renderer would be
// software GL.  A present (present.h) converts just the pixels that changed
// (the surface keeps the rest) and sends the boxes around them; an expose or
// resize redraws the whole window from what was last shown.
//
// Under X11 the window may be destroyed without a close request (xdotool
// windowclose): its DestroyNotify, or an error about it, ends the run as a
// close does, instead of Xlib's error exit.  The X11 room watches for that
// (x11_trap.h): this file holds no X11 of its own.
#include "display/displays.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "display/key_codes.h"
#include "display/present.h"
#include "display/x11_frame.h"
#include "display/x11_trap.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

// The neutral description of a key press.  SDL names a printable key by
// the character it types without Shift, in the keyboard's layout.
PressedKey key_press(SDL_Keycode key, Uint16 mod)
{
    PressedKey k;
    k.shift = (mod & KMOD_SHIFT) != 0;
    k.ctrl = (mod & KMOD_CTRL) != 0;
    k.alt = (mod & KMOD_ALT) != 0;
    k.num_lock = (mod & KMOD_NUM) != 0;
    if (key >= ' ' && key <= '~') {
        k.key = KeyName::character;
        k.ch = static_cast<char>(key);
        return k;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        k.key = static_cast<KeyName>(static_cast<int>(KeyName::f1) + (key - SDLK_F1));
        return k;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        k.key = static_cast<KeyName>(static_cast<int>(KeyName::kp_1) + (key - SDLK_KP_1));
        return k;
    }
    switch (key) {
    case SDLK_RETURN: k.key = KeyName::enter; break;
    case SDLK_KP_ENTER: k.key = KeyName::kp_enter; break;
    case SDLK_BACKSPACE: k.key = KeyName::backspace; break;
    case SDLK_TAB: k.key = KeyName::tab; break;
    case SDLK_ESCAPE: k.key = KeyName::escape; break;
    case SDLK_UP: k.key = KeyName::up; break;
    case SDLK_DOWN: k.key = KeyName::down; break;
    case SDLK_LEFT: k.key = KeyName::left; break;
    case SDLK_RIGHT: k.key = KeyName::right; break;
    case SDLK_HOME: k.key = KeyName::home; break;
    case SDLK_END: k.key = KeyName::end; break;
    case SDLK_PAGEUP: k.key = KeyName::page_up; break;
    case SDLK_PAGEDOWN: k.key = KeyName::page_down; break;
    case SDLK_INSERT: k.key = KeyName::insert; break;
    case SDLK_DELETE: k.key = KeyName::del; break;
    case SDLK_KP_0: k.key = KeyName::kp_0; break;
    case SDLK_KP_PERIOD: k.key = KeyName::kp_period; break;
    case SDLK_KP_DIVIDE: k.key = KeyName::kp_divide; break;
    case SDLK_KP_MULTIPLY: k.key = KeyName::kp_multiply; break;
    case SDLK_KP_MINUS: k.key = KeyName::kp_minus; break;
    case SDLK_KP_PLUS: k.key = KeyName::kp_plus; break;
    default: break;
    }
    return k;
}

class SdlDisplay final : public Display {
public:
    explicit SdlDisplay(const DisplayConfig& config) : config_(config)
    {
        if (config_.show_fps)
            presenter_.show_frame_rate();
    }
    ~SdlDisplay() override { close(); }

    bool open(int width, int height, std::string& why) override;
    bool native_size(int& width, int& height, std::string& why) override;
    // The space the desktop leaves a window of ours, less the window
    // manager's frame: false when SDL cannot tell.
    bool room_for_window(SDL_Rect& r);
    void resize_screen(int width, int height) override;
    void close() override;
    void pump(std::deque<int>& keys, bool& closed) override;
    void wait(int timeout_ms) override;
    void present(const Screen& screen) override;
    double refresh_rate() const override;
    void set_title(const std::string& title) override
    {
        if (window_ != nullptr)
            SDL_SetWindowTitle(window_, title.c_str());
    }
    void toggle_fullscreen() override;

private:
    // Starts SDL's video on a real display server, once.
    bool start_video(std::string& why);
    bool visible() const;
    // The window surface, its colours mapped to it; null when it cannot be had.
    SDL_Surface* surface();
    // The surface, locked when it must be, as pixel memory; false when it cannot be drawn in.
    bool lock(SDL_Surface* s, PixelImage& image);
    void redraw();
    // Unlocks the surface and shows its boxes in the window.
    void send(SDL_Surface* s, const std::vector<PixelRect>& boxes);

    DisplayConfig config_;
    int W = 0, H = 0;    // the screen's size
    bool video_ = false; // this display started SDL's video
    SDL_Window* window_ = nullptr;
    bool trapping_ = false; // X11's errors are trapped (x11_trap.h)
    std::optional<x11_frame::Extents> frame_; // the window manager's frame, once asked

    // The surface the colours were mapped to.
    SDL_Surface* mapped_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;

    bool key_gave_code_ = false; // the last key press was taken as codes: its text, if any, is not a second key
    Presenter presenter_;
    std::vector<SDL_Rect> rects_;
};

bool SdlDisplay::start_video(std::string& why)
{
    if (video_)
        return true;
    // The compositor stays on for an ordinary window.  The environment still
    // overrides this hint and the next two.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The show is what an idle desktop shows: it must not hold the idleness
    // off, as SDL's windows do by default (under Wayland an idle inhibitor,
    // which also keeps the idle daemon from seeing the user come back and
    // ending the show, and from its later steps: locking, powering down).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without WAYLAND_DISPLAY only X11 is tried: SDL would otherwise go on to
    // Wayland when X11 fails, whose library prints its own complaints.
    const char* x_display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr; // SDL_VIDEODRIVER names a driver
    const bool x11_only = !chosen && (wayland == nullptr || *wayland == '\0');
    if (x11_only)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Before SDL's video starts (see x11_trap.h); harmless for other drivers.
    x11_trap::install();
    trapping_ = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (!x11_only)
            why = std::string("no video device (") + SDL_GetError() + ")";
        else if (x_display == nullptr || *x_display == '\0')
            why = "DISPLAY is not set";
        else
            why = "no X server answers on DISPLAY=" + std::string(x_display);
        SDL_Quit();
        return false;
    }
    video_ = true;
    // With no display server SDL falls back to a driver that draws nowhere;
    // that is a window only when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0)) {
        why = "no display server answers (on DISPLAY or WAYLAND_DISPLAY)";
        close();
        return false;
    }
    // X11's shared-memory framebuffer, not a texture (see above).  Other
    // drivers (Wayland) have only the texture.  Read when the first window
    // surface is made.
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Under Wayland the window surface is that texture, in the window's
    // logical size, and the renderer stretches it to the drawable's pixels on
    // an output of scale 2 or more: nearest neighbour keeps every pixel a
    // sharp block, whatever SDL_RENDER_SCALE_QUALITY says.  Read when the
    // texture is made.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    return true;
}

bool SdlDisplay::room_for_window(SDL_Rect& r)
{
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        return false;
    // Under X11 the window manager's frame goes around the window, within
    // that space too: asked once, before the first window.
    if (!frame_ && std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11")
        frame_ = x11_frame::frame_extents(500).value_or(x11_frame::Extents{});
    if (frame_) {
        r.w = std::max(1, r.w - frame_->left - frame_->right);
        r.h = std::max(1, r.h - frame_->top - frame_->bottom);
    }
    return true;
}

bool SdlDisplay::native_size(int& width, int& height, std::string& why)
{
    if (!start_video(why))
        return false;
    // Full screen: the desktop's mode, in pixels.  A window: the space the
    // desktop leaves it, the largest a window can be without covering panels.
    SDL_Rect r{0, 0, 0, 0};
    SDL_DisplayMode mode{};
    if (config_.fullscreen && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        r.w = mode.w;
        r.h = mode.h;
    } else if (!room_for_window(r)) {
        why = std::string("cannot tell the desktop's size (") + SDL_GetError() + ")";
        return false;
    }
    width = r.w;
    height = r.h;
    return true;
}

void SdlDisplay::resize_screen(int width, int height)
{
    W = width;
    H = height;
    presenter_.reset(W, H);
}

bool SdlDisplay::open(int width, int height, std::string& why)
{
    W = width;
    H = height;
    if (!start_video(why))
        return false;

    int factor = config_.scale;
    if (factor <= 0) {
        SDL_Rect usable{0, 0, W, H};
        if (!room_for_window(usable))
            usable = SDL_Rect{0, 0, W, H};
        factor = fit_factor(W, H, usable.w, usable.h);
    }
    // The factor is taken from the surface's size (see surface()).  Under
    // Wayland on an output of scale 2 or more the surface has the window's
    // logical size, stretched to the drawable's pixels (see start_video).
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config_.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Centred with its frame: a window manager places the frame's corner
    // where a new window asks to be (its gravity the default, north-west).
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (SDL_Rect usable{}; frame_ && !config_.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        x = usable.x + std::max(0, (usable.w - W * factor - frame_->left - frame_->right) / 2);
        y = usable.y + std::max(0, (usable.h - H * factor - frame_->top - frame_->bottom) / 2);
    }
    window_ = SDL_CreateWindow("fracshow", x, y, W * factor, H * factor, flags);
    if (window_ == nullptr) {
        why = std::string("cannot create the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, W, H);
    x11_trap::watch_sdl_window(window_);
    if (surface() == nullptr) {
        why = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_StartTextInput();
    presenter_.reset(W, H);
    key_gave_code_ = false;
    return true;
}

void SdlDisplay::toggle_fullscreen()
{
    if (window_ == nullptr)
        return;
    // The desktop's own mode, as --fullscreen opens it: no mode switch.  The
    // size change comes back as a window event, which redraws.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presenter_.need_redraw();
}

void SdlDisplay::close()
{
    if (window_ != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        x11_trap::sdl_window_destroyed();
    }
    mapped_ = nullptr;
    if (video_) {
        video_ = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing else of SDL in use, let it free its hints and globals too.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
    // SDL's connections are closed: no error about the window can still come.
    if (trapping_) {
        x11_trap::uninstall();
        trapping_ = false;
    }
}

bool SdlDisplay::visible() const
{
    return window_ != nullptr && !x11_trap::window_gone() && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

SDL_Surface* SdlDisplay::surface()
{
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s == nullptr)
        return nullptr;
    if (s != mapped_ || s->w != surface_w_ || s->h != surface_h_) {
        mapped_ = s;
        surface_w_ = s->w;
        surface_h_ = s->h;
        presenter_.set_palette(*expand_palette([s](Rgb c) { return SDL_MapRGB(s->format, c.r, c.g, c.b); }));
    }
    return s;
}

bool SdlDisplay::lock(SDL_Surface* s, PixelImage& image)
{
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return false;
    image = PixelImage{static_cast<std::uint8_t*>(s->pixels), s->pitch, s->w, s->h, s->format->BytesPerPixel};
    return true;
}

void SdlDisplay::send(SDL_Surface* s, const std::vector<PixelRect>& boxes)
{
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    rects_.clear();
    for (const PixelRect& r : boxes)
        rects_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
    if (!rects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void SdlDisplay::redraw()
{
    SDL_Surface* s = surface();
    PixelImage image;
    if (s != nullptr && lock(s, image))
        send(s, presenter_.redraw(image));
}

void SdlDisplay::present(const Screen& screen)
{
    if (window_ == nullptr || !visible())
        return; // what changed meanwhile is sent when the window shows again
    SDL_Surface* s = surface();
    PixelImage image;
    if (s != nullptr && lock(s, image))
        send(s, presenter_.present(screen, image, BoxShape::tight));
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
            case SDL_WINDOWEVENT_SIZE_CHANGED: presenter_.need_redraw(); break;
            default: break;
            }
            break;
        case SDL_KEYDOWN: {
            key_gave_code_ = key_codes(key_press(e.key.keysym.sym, e.key.keysym.mod), keys);
            break;
        }
        case SDL_TEXTINPUT:
            if (key_gave_code_) {
                key_gave_code_ = false;
                break;
            }
            text_codes(e.text.text, keys);
            break;
        default: break;
        }
    }
    if (x11_trap::window_gone())
        closed = true;
    if (presenter_.redraw_needed() && visible())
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

// What the program's make_display looks up in this module (displays.h).
extern "C" const fracshow::DisplayModule fracshow_display_module{FRACSHOW_VERSION, fracshow::make_sdl_window, nullptr};
