// The SDL window.  It shows the screen scaled by a whole factor, nearest
// neighbour, centred on black.
//
// The picture goes through the window surface.  Under X11 that is the plain
// framebuffer SDL shares with the server (MIT-SHM), not a renderer: a texture
// upload and a full-window swap per frame would cost far more than the few
// pixels that change, and on a server without a GPU the renderer would be
// software GL.  A present converts just the pixels the change detector finds
// changed (the surface keeps the rest) and sends the boxes around them; an
// expose or resize redraws the whole window from the detector's copy, so a
// static picture (a held screen) survives without the screen.
//
// Under X11 the window may be destroyed without a close request (xdotool
// windowclose): its DestroyNotify, or an error about it (x11_trap.h), ends
// the run as a close does, instead of Xlib's error exit.
#include "display/displays.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/changes.h"
#include "display/key_codes.h"
#include "display/scaled_image.h"
#include "display/x11_trap.h"
#include "platform/palette.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

// The neutral description of a key press.
PressedKey key_press(SDL_Keycode key, Uint16 mod)
{
    PressedKey k;
    k.ctrl = (mod & KMOD_CTRL) != 0;
    k.alt = (mod & KMOD_ALT) != 0;
    k.num_lock = (mod & KMOD_NUM) != 0;
    if (key >= SDLK_a && key <= SDLK_z) {
        k.key = KeyName::letter;
        k.letter = static_cast<char>('a' + (key - SDLK_a));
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
    default: break;
    }
    return k;
}

class SdlDisplay final : public Display {
public:
    explicit SdlDisplay(const DisplayConfig& config) : config_(config) {}
    ~SdlDisplay() override { close(); }

    bool open(int width, int height, std::string& why) override;
    bool native_size(int& width, int& height, std::string& why) override;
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

private:
    // Starts SDL's video on a real display server, once.
    bool start_video(std::string& why);
    bool visible() const;
    // The window surface, with colours and layout for it; null when it cannot be had.
    SDL_Surface* surface();
    void redraw();
    // The surface as pixel memory; locked while drawn, when it must be.
    PixelImage image(SDL_Surface* s) const;
    void send(SDL_Surface* s);

    DisplayConfig config_;
    int W = 0, H = 0;    // the screen's size
    bool video_ = false; // this display started SDL's video
    SDL_Window* window_ = nullptr;
    // Under X11: the connection and the window, trapped while the window is open.
    bool trapping_ = false;
    _XDisplay* x11_ = nullptr;
    unsigned long x11_window_ = 0;

    // The surface the layout below was made for.
    SDL_Surface* laid_out_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    Placement at_;
    std::array<std::uint32_t, 16> pixel_{}; // index_rgb(i) in the surface's format

    bool redraw_needed_ = true;
    bool key_gave_code_ = false; // the last key press was taken as codes: its text, if any, is not a second key
    ChangeDetector changes_;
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
    } else if (SDL_GetDisplayUsableBounds(0, &r) != 0) {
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
    changes_.reset(W, H);
    laid_out_ = nullptr; // a new layout at the next present
    redraw_needed_ = true;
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
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = SDL_Rect{0, 0, W, H};
        factor = fit_factor(W, H, usable.w, usable.h);
    }
    // The factor is taken from the surface's size (see surface()).  Under
    // Wayland on an output of scale 2 or more the surface has the window's
    // logical size, stretched to the drawable's pixels (see start_video).
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config_.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("fracshow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W * factor, H * factor, flags);
    if (window_ == nullptr) {
        why = std::string("cannot create the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, W, H);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        x11_ = info.info.x11.display;
        x11_window_ = info.info.x11.window;
        x11_trap::watch(x11_window_);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    if (surface() == nullptr) {
        why = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_StartTextInput();
    changes_.reset(W, H);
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
        // The errors of destroying a window already gone come now, to the trap.
        if (x11_ != nullptr)
            XSync(x11_, False);
    }
    laid_out_ = nullptr;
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
    x11_ = nullptr;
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
    if (s != laid_out_ || s->w != surface_w_ || s->h != surface_h_) {
        laid_out_ = s;
        surface_w_ = s->w;
        surface_h_ = s->h;
        at_ = Placement::centred(W, H, s->w, s->h);
        for (int i = 0; i < 16; ++i) {
            const Rgb c = index_rgb(i);
            pixel_[static_cast<std::size_t>(i)] = SDL_MapRGB(s->format, c.r, c.g, c.b);
        }
        redraw_needed_ = true;
    }
    return s;
}

PixelImage SdlDisplay::image(SDL_Surface* s) const
{
    return PixelImage{static_cast<std::uint8_t*>(s->pixels), s->pitch, s->w, s->h, s->format->BytesPerPixel};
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
    const PixelImage im = image(s);
    fill_image(im, pixel_[0]);
    draw_box(im, at_, changes_.shown(), W, Box{0, 0, W, H}, pixel_);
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
        changes_.take_all(screen);
        redraw();
        return;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    const PixelImage im = image(s);
    const auto& boxes = changes_.update(screen, box_cost(at_.factor));
    draw_changes(im, at_, changes_, pixel_);
    for (const Box& box : boxes)
        if (const PixelRect d = destination(im, at_, box); d.w > 0 && d.h > 0)
            rects_.push_back(SDL_Rect{d.x, d.y, d.w, d.h});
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
            key_gave_code_ = key_codes(key_press(e.key.keysym.sym, e.key.keysym.mod), keys);
            break;
        }
        case SDL_SYSWMEVENT:
            if (e.syswm.msg->subsystem == SDL_SYSWM_X11 && e.syswm.msg->msg.x11.event.type == DestroyNotify &&
                e.syswm.msg->msg.x11.event.xdestroywindow.window == x11_window_)
                x11_trap::mark_gone();
            break;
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
    if (x11_ != nullptr && x11_trap::window_gone())
        closed = true;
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
