// The layer shell (zwlr_layer_shell_v1) of the wlroots compositors and
// KWin: a surface on one output, anchored to its four edges over the panels
// (exclusive zone -1), in the overlay layer (a screensaver: the keyboard
// taken, any key, button or pointer movement past a few pixels ends it) or
// the background layer (a live wallpaper: no keyboard, an empty input
// region, so that clicks reach the desktop).
//
// One process draws on one output, the one whose global name the
// environment gives (layer_output_variable), as the screensaver daemon runs
// one module per monitor: each has its own clock set ahead by its output's
// place, and so its own pictures.  The keeper (run_on_every_output, below)
// starts a copy of the program for every output, another for an output
// plugged in, and ends the one of an output removed.
//
// The surface's buffer has the output's own pixels (its logical size times
// its scale, with that buffer scale), so that a screen of the output's size
// shows one for one, sharp at scale 2.  Two shared-memory buffers take turns:
// the picture is drawn into an image of the process's own, and a commit
// copies into the free buffer the boxes it has not yet had.  A commit waits
// for the frame callback of the one before: an output that is off or a
// surface that is hidden gets no frame, and after a second without one the
// show waits too, asleep until the compositor draws it again.
#include "display/displays.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/present.h"
#include "platform/screen.h"
#include "system/stop_signals.h"
// The protocol names a request's argument namespace, a word of C++'s.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"

namespace fracshow {

namespace {

// Pointer movement further than this, in the surface's pixels either way,
// ends the overlay; less is a desk's tremor.
constexpr double pointer_slack = 8;
// Without a frame for this long, the surface is not being drawn (the output
// is off, or the surface hidden): the show waits for the next frame.
constexpr std::int64_t unseen_ns = 1'000'000'000;

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string no_compositor()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name == nullptr || *name == '\0' ? std::string("no Wayland compositor (WAYLAND_DISPLAY is not set)")
                                            : std::string("cannot connect to the Wayland compositor '") + name + "'";
}

// The keeper's pid, for its copies: a copy's end by input is told to it alone.
constexpr const char* keeper_variable = "FRACSHOW_LAYER_KEEPER";

const char* const no_layer_shell =
    "the Wayland compositor has no layer shell (zwlr_layer_shell_v1, which GNOME lacks): run fracshow --fullscreen instead";

class LayerSurface final : public Display {
public:
    explicit LayerSurface(const DisplayConfig& config) : config_(config)
    {
        if (config_.show_fps)
            presenter_.show_frame_rate();
    }
    ~LayerSurface() override { close(); }

    bool open(int width, int height, std::string& why) override;
    // The output's own pixels: its logical size times its scale.
    bool native_size(int& width, int& height, std::string& why) override;
    void resize_screen(int width, int height) override;
    void close() override;
    void pump(std::deque<int>& keys, bool& closed) override;
    void wait(int timeout_ms) override;
    void sleep(std::int64_t ns) override;
    void present(const Screen& screen) override;
    // As often as the daemon's window is shown (x11_display.cpp): the compositor
    // copies each frame's damage as that server does.
    double refresh_rate() const override { return 20; }
    std::optional<ScreenPoint> position() const override { return ScreenPoint{output_x_, output_y_}; }

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint8_t* pixels = nullptr;
        bool busy = false;                // the compositor holds it
        std::vector<PixelRect> missing;   // boxes drawn since it was last filled
        bool whole = true;                // it misses everything
    };

    bool connect(std::string& why);
    // Reads and handles what the compositor sent, without waiting.
    void dispatch();
    // Waits up to timeout_ms for the compositor or a stop signal, then dispatches.
    void poll_events(int timeout_ms);
    bool make_buffers(std::string& why);
    void free_buffers();
    PixelImage image() { return PixelImage{image_.data(), std::ptrdiff_t{buffer_w_} * 4, buffer_w_, buffer_h_, 4}; }
    void note(const std::vector<PixelRect>& boxes);
    // Commits what was drawn since the last commit, if the last frame was shown.
    void commit();

    // The compositor's events.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    static void global_remove(void*, wl_registry*, std::uint32_t) {}
    static void configure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial, std::uint32_t w, std::uint32_t h);
    static void closed(void* data, zwlr_layer_surface_v1*);
    static void frame_done(void* data, wl_callback* callback, std::uint32_t);
    static void released(void* data, wl_buffer* buffer);
    static void seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps);

    DisplayConfig config_;
    std::uint32_t output_name_ = 0;
    wl_display* wl_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* shell_ = nullptr;
    wl_output* output_ = nullptr;
    zxdg_output_manager_v1* xdg_outputs_ = nullptr; // the outputs' places in the desktop's layout
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wl_callback* frame_ = nullptr; // the frame callback awaited
    std::int64_t frame_asked_ns_ = 0;

    int output_x_ = 0, output_y_ = 0, scale_ = 1, pending_scale_ = 1;
    int logical_w_ = 0, logical_h_ = 0; // the configured size
    bool configured_ = false;
    std::uint32_t serial_ = 0;
    bool ack_due_ = false;
    bool closed_ = false; // by the compositor, or input over the overlay
    bool pointer_seen_ = false;
    double pointer_x0_ = 0, pointer_y0_ = 0;

    int buffer_w_ = 0, buffer_h_ = 0, buffer_scale_ = 1;
    int pool_fd_ = -1;
    std::size_t pool_bytes_ = 0;
    void* pool_map_ = nullptr;
    Buffer buffers_[2];
    std::vector<std::uint8_t> image_; // what the buffers show, drawn by the presenter
    std::vector<PixelRect> damage_;   // drawn since the last commit
    bool damage_whole_ = false;

    int W = 0, H = 0; // the screen's size
    Presenter presenter_;

    // Input over the overlay: the surface closes, and the keeper (the parent
    // that named itself in the environment) is told, which ends every copy.
    void input_ended()
    {
        if (!closed_)
            if (const char* keeper = std::getenv(keeper_variable); keeper != nullptr && std::to_string(getppid()) == keeper)
                kill(getppid(), SIGUSR1);
        closed_ = true;
    }

    friend struct Listeners;
};

struct Listeners {
    static constexpr wl_registry_listener registry{LayerSurface::global, LayerSurface::global_remove};
    static constexpr wl_output_listener output{
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, const char*,
           const char*, std::int32_t) {
            auto* self = static_cast<LayerSurface*>(data);
            self->output_x_ = x;
            self->output_y_ = y;
        },
        [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
        [](void* data, wl_output*) {
            auto* self = static_cast<LayerSurface*>(data);
            self->scale_ = self->pending_scale_;
        },
        [](void* data, wl_output*, std::int32_t factor) { static_cast<LayerSurface*>(data)->pending_scale_ = std::max(1, factor); },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
        [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {},
#endif
    };
    // The output's place: wl_output's geometry says 0, 0 under wlroots.
    static constexpr zxdg_output_v1_listener xdg_output{
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            auto* self = static_cast<LayerSurface*>(data);
            self->output_x_ = x;
            self->output_y_ = y;
        },
        [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
        [](void*, zxdg_output_v1*) {},
        [](void*, zxdg_output_v1*, const char*) {},
        [](void*, zxdg_output_v1*, const char*) {},
    };
    static constexpr zwlr_layer_surface_v1_listener layer{LayerSurface::configure, LayerSurface::closed};
    static constexpr wl_callback_listener frame{LayerSurface::frame_done};
    static constexpr wl_buffer_listener buffer{LayerSurface::released};
    static constexpr wl_seat_listener seat{LayerSurface::seat_capabilities, [](void*, wl_seat*, const char*) {}};
    // Any key pressed, any button, ends the overlay.
    static void end(void* data) { static_cast<LayerSurface*>(data)->input_ended(); }
    static constexpr wl_keyboard_listener keyboard{
        [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); },
        [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
        [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
                end(data);
        },
        [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
        [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
    };
    // The pointer's first place over the surface is where it rests; an
    // enter or a motion further from there, by any pointer, is a movement.
    static void pointer_at(void* data, wl_fixed_t x, wl_fixed_t y)
    {
        auto* self = static_cast<LayerSurface*>(data);
        if (!self->pointer_seen_) {
            self->pointer_seen_ = true;
            self->pointer_x0_ = wl_fixed_to_double(x);
            self->pointer_y0_ = wl_fixed_to_double(y);
        } else if (std::abs(wl_fixed_to_double(x) - self->pointer_x0_) > pointer_slack ||
                   std::abs(wl_fixed_to_double(y) - self->pointer_y0_) > pointer_slack) {
            end(data);
        }
    }
    static constexpr wl_pointer_listener pointer{
        [](void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) { pointer_at(data, x, y); },
        [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) { pointer_at(data, x, y); },
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
            if (state == WL_POINTER_BUTTON_STATE_PRESSED)
                end(data);
        },
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
        [](void*, wl_pointer*) {},
        [](void*, wl_pointer*, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
#endif
    };
};

void LayerSurface::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto* self = static_cast<LayerSurface*>(data);
    const std::string is = interface;
    if (is == wl_compositor_interface.name && version >= 4)
        self->compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (is == zxdg_output_manager_v1_interface.name)
        self->xdg_outputs_ = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 2)));
    else if (is == wl_shm_interface.name)
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (is == zwlr_layer_shell_v1_interface.name)
        self->shell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<std::uint32_t>(version, 3)));
    else if (is == wl_output_interface.name && name == self->output_name_ && self->output_ == nullptr) {
        self->output_ = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
        wl_output_add_listener(self->output_, &Listeners::output, self);
    } else if (is == wl_seat_interface.name && self->seat_ == nullptr && self->config_.layer == Layer::overlay) {
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
        wl_seat_add_listener(self->seat_, &Listeners::seat, self);
    }
}

void LayerSurface::seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps)
{
    // A device that goes takes its capability along (a virtual keyboard or
    // pointer closed): its object is released, and the next one's made.
    auto* self = static_cast<LayerSurface*>(data);
    const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0, pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keyboard && self->keyboard_ == nullptr) {
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &Listeners::keyboard, self);
    } else if (!keyboard && self->keyboard_ != nullptr) {
        wl_keyboard_destroy(self->keyboard_);
        self->keyboard_ = nullptr;
    }
    if (pointer && self->pointer_ == nullptr) {
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &Listeners::pointer, self);
    } else if (!pointer && self->pointer_ != nullptr) {
        wl_pointer_destroy(self->pointer_);
        self->pointer_ = nullptr;
    }
}

void LayerSurface::configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h)
{
    auto* self = static_cast<LayerSurface*>(data);
    self->serial_ = serial;
    self->ack_due_ = true;
    self->logical_w_ = static_cast<int>(w);
    self->logical_h_ = static_cast<int>(h);
    self->configured_ = true;
}

void LayerSurface::closed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerSurface*>(data)->closed_ = true; }

void LayerSurface::frame_done(void* data, wl_callback* callback, std::uint32_t)
{
    auto* self = static_cast<LayerSurface*>(data);
    wl_callback_destroy(callback);
    if (self->frame_ == callback)
        self->frame_ = nullptr;
}

void LayerSurface::released(void* data, wl_buffer* buffer)
{
    auto* self = static_cast<LayerSurface*>(data);
    for (Buffer& b : self->buffers_)
        if (b.buffer == buffer)
            b.busy = false;
}

bool LayerSurface::connect(std::string& why)
{
    if (wl_ != nullptr)
        return true;
    const char* named = std::getenv(layer_output_variable);
    char* end = nullptr;
    const unsigned long output = named != nullptr ? std::strtoul(named, &end, 10) : 0;
    if (named == nullptr || end == named || *end != '\0' || output == 0 || output > UINT32_MAX) {
        why = std::string(layer_output_variable) + " does not name an output";
        return false;
    }
    output_name_ = static_cast<std::uint32_t>(output);
    wl_ = wl_display_connect(nullptr);
    if (wl_ == nullptr) {
        why = no_compositor();
        return false;
    }
    registry_ = wl_display_get_registry(wl_);
    wl_registry_add_listener(registry_, &Listeners::registry, this);
    // The globals, then the output's and the seat's first events.
    wl_display_roundtrip(wl_);
    wl_display_roundtrip(wl_);
    if (shell_ == nullptr || compositor_ == nullptr || shm_ == nullptr) {
        why = shell_ == nullptr ? no_layer_shell : "the Wayland compositor lacks wl_compositor 4 or wl_shm";
        close();
        return false;
    }
    if (output_ == nullptr) {
        why = "the output " + std::to_string(output_name_) + " is gone";
        close();
        return false;
    }
    if (xdg_outputs_ != nullptr) {
        zxdg_output_v1* place = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, output_);
        zxdg_output_v1_add_listener(place, &Listeners::xdg_output, this);
        wl_display_roundtrip(wl_);
        zxdg_output_v1_destroy(place);
    }
    surface_ = wl_compositor_create_surface(compositor_);
    const bool overlay = config_.layer == Layer::overlay;
    layer_ = zwlr_layer_shell_v1_get_layer_surface(shell_, surface_, output_,
                                                   overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                   "fracshow");
    zwlr_layer_surface_v1_add_listener(layer_, &Listeners::layer, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, overlay ? 1 : 0);
    if (!overlay) {
        wl_region* nowhere = wl_compositor_create_region(compositor_);
        wl_surface_set_input_region(surface_, nowhere);
        wl_region_destroy(nowhere);
    }
    wl_surface_commit(surface_);
    while (!configured_ && !closed_)
        if (wl_display_dispatch(wl_) < 0)
            break;
    if (!configured_ || logical_w_ <= 0 || logical_h_ <= 0) {
        why = closed_ ? "the compositor closed the surface at once" : "the compositor gave the surface no size";
        close();
        return false;
    }
    return true;
}

bool LayerSurface::native_size(int& width, int& height, std::string& why)
{
    if (!connect(why))
        return false;
    width = logical_w_ * scale_;
    height = logical_h_ * scale_;
    return true;
}

void LayerSurface::resize_screen(int width, int height)
{
    W = width;
    H = height;
    presenter_.reset(W, H);
}

bool LayerSurface::open(int width, int height, std::string& why)
{
    W = width;
    H = height;
    if (!connect(why))
        return false;
    // Pixels in the compositor's XRGB8888, which every wl_shm has.
    const auto pixel = expand_palette([](Rgb c) -> std::optional<std::uint32_t> {
        return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
    });
    presenter_.set_palette(*pixel);
    presenter_.reset(W, H);
    if (!make_buffers(why)) {
        close();
        return false;
    }
    return true;
}

bool LayerSurface::make_buffers(std::string& why)
{
    free_buffers();
    buffer_scale_ = scale_;
    buffer_w_ = logical_w_ * buffer_scale_;
    buffer_h_ = logical_h_ * buffer_scale_;
    const std::size_t one = std::size_t(buffer_w_) * 4 * std::size_t(buffer_h_);
    pool_bytes_ = 2 * one;
    pool_fd_ = memfd_create("fracshow-layer", MFD_CLOEXEC);
    if (pool_fd_ < 0 || ftruncate(pool_fd_, static_cast<off_t>(pool_bytes_)) != 0) {
        why = std::string("cannot make the surface's buffers: ") + std::strerror(errno);
        return false;
    }
    pool_map_ = mmap(nullptr, pool_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, pool_fd_, 0);
    if (pool_map_ == MAP_FAILED) {
        pool_map_ = nullptr;
        why = std::string("cannot map the surface's buffers: ") + std::strerror(errno);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, pool_fd_, static_cast<std::int32_t>(pool_bytes_));
    for (int i = 0; i < 2; ++i) {
        Buffer& b = buffers_[i];
        b.pixels = static_cast<std::uint8_t*>(pool_map_) + one * static_cast<std::size_t>(i);
        b.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one * static_cast<std::size_t>(i)), buffer_w_,
                                             buffer_h_, buffer_w_ * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &Listeners::buffer, this);
        b.busy = false;
        b.whole = true;
        b.missing.clear();
    }
    wl_shm_pool_destroy(pool);
    image_.assign(one, 0);
    damage_.clear();
    damage_whole_ = true;
    presenter_.need_redraw();
    wl_surface_set_buffer_scale(surface_, buffer_scale_);
    return true;
}

void LayerSurface::free_buffers()
{
    for (Buffer& b : buffers_) {
        if (b.buffer != nullptr)
            wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    if (pool_map_ != nullptr)
        munmap(pool_map_, pool_bytes_);
    pool_map_ = nullptr;
    if (pool_fd_ >= 0)
        ::close(pool_fd_);
    pool_fd_ = -1;
}

void LayerSurface::close()
{
    if (wl_ == nullptr)
        return;
    free_buffers();
    if (frame_ != nullptr)
        wl_callback_destroy(frame_);
    frame_ = nullptr;
    if (layer_ != nullptr)
        zwlr_layer_surface_v1_destroy(layer_);
    if (surface_ != nullptr)
        wl_surface_destroy(surface_);
    if (keyboard_ != nullptr)
        wl_keyboard_destroy(keyboard_);
    if (pointer_ != nullptr)
        wl_pointer_destroy(pointer_);
    if (xdg_outputs_ != nullptr)
        zxdg_output_manager_v1_destroy(xdg_outputs_);
    xdg_outputs_ = nullptr;
    layer_ = nullptr;
    surface_ = nullptr;
    keyboard_ = nullptr;
    pointer_ = nullptr;
    if (shell_ != nullptr) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(shell_)) >= 3)
            zwlr_layer_shell_v1_destroy(shell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell_));
    }
    if (output_ != nullptr) {
        if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output_);
        else
            wl_output_destroy(output_);
    }
    if (seat_ != nullptr) {
        if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(seat_);
        else
            wl_seat_destroy(seat_);
    }
    if (shm_ != nullptr)
        wl_shm_destroy(shm_);
    if (compositor_ != nullptr)
        wl_compositor_destroy(compositor_);
    if (registry_ != nullptr)
        wl_registry_destroy(registry_);
    wl_display_roundtrip(wl_);
    wl_display_disconnect(wl_);
    wl_ = nullptr;
    registry_ = nullptr;
    compositor_ = nullptr;
    shm_ = nullptr;
    shell_ = nullptr;
    output_ = nullptr;
    seat_ = nullptr;
}

void LayerSurface::dispatch()
{
    if (wl_ == nullptr)
        return;
    while (wl_display_prepare_read(wl_) != 0)
        wl_display_dispatch_pending(wl_);
    wl_display_flush(wl_);
    pollfd fd{wl_display_get_fd(wl_), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0)
        wl_display_read_events(wl_);
    else
        wl_display_cancel_read(wl_);
    if (wl_display_dispatch_pending(wl_) < 0 || wl_display_get_error(wl_) != 0)
        closed_ = true; // the connection is lost
}

void LayerSurface::poll_events(int timeout_ms)
{
    if (wl_ == nullptr || closed_)
        return;
    while (wl_display_prepare_read(wl_) != 0)
        wl_display_dispatch_pending(wl_);
    wl_display_flush(wl_);
    pollfd fds[2] = {{wl_display_get_fd(wl_), POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}};
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    if ((fds[0].revents & POLLIN) != 0)
        wl_display_read_events(wl_);
    else
        wl_display_cancel_read(wl_);
    if (wl_display_dispatch_pending(wl_) < 0 || wl_display_get_error(wl_) != 0)
        closed_ = true;
}

void LayerSurface::note(const std::vector<PixelRect>& boxes)
{
    if (boxes.empty())
        return;
    // Many small boxes cost the copies more than the whole image once.
    constexpr std::size_t too_many = 512;
    const auto add = [&](std::vector<PixelRect>& to, bool& whole) {
        if (whole)
            return;
        to.insert(to.end(), boxes.begin(), boxes.end());
        if (to.size() > too_many) {
            whole = true;
            to.clear();
        }
    };
    add(damage_, damage_whole_);
    for (Buffer& b : buffers_)
        add(b.missing, b.whole);
}

void LayerSurface::commit()
{
    if (wl_ == nullptr || closed_ || frame_ != nullptr || buffers_[0].buffer == nullptr || (damage_.empty() && !damage_whole_))
        return;
    if (ack_due_) {
        zwlr_layer_surface_v1_ack_configure(layer_, serial_);
        ack_due_ = false;
    }
    Buffer* free = !buffers_[0].busy ? &buffers_[0] : !buffers_[1].busy ? &buffers_[1] : nullptr;
    if (free == nullptr)
        return; // the next release brings one
    const std::size_t pitch = std::size_t(buffer_w_) * 4;
    if (free->whole) {
        std::memcpy(free->pixels, image_.data(), image_.size());
    } else {
        for (const PixelRect& r : free->missing)
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memcpy(free->pixels + pitch * std::size_t(y) + std::size_t(r.x) * 4,
                            image_.data() + pitch * std::size_t(y) + std::size_t(r.x) * 4, std::size_t(r.w) * 4);
    }
    free->missing.clear();
    free->whole = false;
    free->busy = true;
    wl_surface_attach(surface_, free->buffer, 0, 0);
    if (damage_whole_)
        wl_surface_damage_buffer(surface_, 0, 0, buffer_w_, buffer_h_);
    else
        for (const PixelRect& r : damage_)
            wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
    damage_.clear();
    damage_whole_ = false;
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &Listeners::frame, this);
    frame_asked_ns_ = now_ns();
    wl_surface_commit(surface_);
    wl_display_flush(wl_);
}

void LayerSurface::present(const Screen& screen)
{
    if (wl_ == nullptr || closed_ || buffers_[0].buffer == nullptr)
        return;
    note(presenter_.present(screen, image(), BoxShape::tight));
    commit();
}

void LayerSurface::pump(std::deque<int>& /*keys*/, bool& closed)
{
    dispatch();
    if (ack_due_ && layer_ != nullptr) {
        zwlr_layer_surface_v1_ack_configure(layer_, serial_);
        ack_due_ = false;
    }
    // A new size or scale: buffers of the output's pixels again.
    if (wl_ != nullptr && !closed_ && buffers_[0].buffer != nullptr &&
        (logical_w_ * scale_ != buffer_w_ || logical_h_ * scale_ != buffer_h_ || scale_ != buffer_scale_)) {
        std::string why;
        if (!make_buffers(why))
            closed_ = true;
        else
            note(presenter_.redraw(image()));
    }
    if (presenter_.redraw_needed() && buffers_[0].buffer != nullptr)
        note(presenter_.redraw(image()));
    commit();
    if (closed_)
        closed = true;
}

void LayerSurface::wait(int timeout_ms) { poll_events(timeout_ms); }

void LayerSurface::sleep(std::int64_t ns)
{
    // Unseen for a while: asleep until the compositor draws the surface again.
    while (frame_ != nullptr && !closed_ && wl_ != nullptr && now_ns() - frame_asked_ns_ > unseen_ns && !stop_requested())
        poll_events(-1);
    if (frame_ == nullptr || closed_) {
        Display::sleep(ns);
        return;
    }
    // A frame may come while the show waits: it is taken then.
    const std::int64_t end = now_ns() + ns;
    for (std::int64_t left = ns; left > 0 && !closed_; left = end - now_ns()) {
        poll_events(static_cast<int>((left + 999'999) / 1'000'000));
        if (frame_ == nullptr)
            break;
    }
    if (const std::int64_t left = end - now_ns(); left > 0)
        Display::sleep(left);
}

// ---- The keeper of a copy per output ---------------------------------------

class Keeper {
public:
    Keeper(const DisplayConfig& config, char** argv) : config_(config), argv_(argv) {}
    int run();

private:
    struct Copy {
        pid_t pid = 0;
        bool leaving = false; // its output went: its end is no verdict
    };
    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t);
    static void global_remove(void* data, wl_registry*, std::uint32_t name);
    void start(std::uint32_t output);
    // Handles the copies that ended; the status to end with, once there is one.
    std::optional<int> reap();
    void end_all();

    DisplayConfig config_;
    char** argv_;
    wl_display* wl_ = nullptr;
    bool layer_shell_ = false;
    bool listing_ = true;       // the first roundtrip lists the outputs
    std::vector<std::uint32_t> listed_;
    std::map<std::uint32_t, Copy> copies_; // by output
    int failed_status_ = 0;
};

void Keeper::global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* self = static_cast<Keeper*>(data);
    const std::string is = interface;
    if (is == zwlr_layer_shell_v1_interface.name)
        self->layer_shell_ = true;
    else if (is == wl_output_interface.name) {
        if (self->listing_)
            self->listed_.push_back(name);
        else
            self->start(name);
    }
}

void Keeper::global_remove(void* data, wl_registry*, std::uint32_t name)
{
    auto* self = static_cast<Keeper*>(data);
    if (auto it = self->copies_.find(name); it != self->copies_.end() && !it->second.leaving) {
        it->second.leaving = true;
        kill(it->second.pid, SIGTERM);
    }
}

void Keeper::start(std::uint32_t output)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "fracshow: cannot start the copy for output %u: %s\n", output, std::strerror(errno));
        return;
    }
    if (pid == 0) {
        // The copy ends with the keeper, however the keeper ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int s : {SIGTERM, SIGINT, SIGHUP})
            signal(s, SIG_DFL);
        setenv(layer_output_variable, std::to_string(output).c_str(), 1);
        setenv(keeper_variable, std::to_string(parent).c_str(), 1);
        // The program's own path, so that the copy's name is the program's.
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = '\0';
        execv(n > 0 ? self : "/proc/self/exe", argv_);
        std::fprintf(stderr, "fracshow: cannot run the copy for output %u: %s\n", output, std::strerror(errno));
        _exit(1);
    }
    copies_[output] = Copy{pid, false};
}

std::optional<int> Keeper::reap()
{
    bool ended_by_itself = false; // the last copy to end, not for its output's going
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            break;
        auto it = std::find_if(copies_.begin(), copies_.end(), [&](const auto& c) { return c.second.pid == pid; });
        if (it == copies_.end())
            continue;
        ended_by_itself = !it->second.leaving;
        copies_.erase(it);
        // A copy that ends well ran its turns (--turns), or had its surface
        // closed by the compositor (its output disabled) or by input, which
        // it told the keeper first.
        if (ended_by_itself && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failed_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The last copy ended by itself: so does the keeper.  One whose output
    // went waits for outputs to come.
    if (copies_.empty() && ended_by_itself)
        return failed_status_;
    return std::nullopt;
}

void Keeper::end_all()
{
    for (auto& [output, copy] : copies_)
        kill(copy.pid, SIGTERM);
    // A copy gets three seconds to end cleanly, then it is killed.
    const std::int64_t deadline = now_ns() + 3'000'000'000;
    while (!copies_.empty()) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            std::erase_if(copies_, [&](const auto& c) { return c.second.pid == pid; });
            continue;
        }
        if (pid < 0)
            break;
        if (now_ns() > deadline) {
            for (auto& [output, copy] : copies_)
                kill(copy.pid, SIGKILL);
        }
        ::poll(nullptr, 0, 20);
    }
    copies_.clear();
}

int Keeper::run()
{
    catch_stop_signals();
    // The copies' ends come as reads of a descriptor.
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigaddset(&child, SIGUSR1);
    sigprocmask(SIG_BLOCK, &child, nullptr);
    const int child_fd = signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
    wl_ = wl_display_connect(nullptr);
    if (wl_ == nullptr) {
        std::fprintf(stderr, "fracshow: cannot open the graphics screen: %s\n", no_compositor().c_str());
        return 1;
    }
    static constexpr wl_registry_listener listener{Keeper::global, Keeper::global_remove};
    wl_registry* registry = wl_display_get_registry(wl_);
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(wl_);
    if (!layer_shell_) {
        std::fprintf(stderr, "fracshow: %s\n", no_layer_shell);
        wl_display_disconnect(wl_);
        return 2;
    }
    listing_ = false;
    for (const std::uint32_t output : listed_)
        start(output);
    std::optional<int> verdict;
    while (!verdict && !stop_requested()) {
        while (wl_display_prepare_read(wl_) != 0)
            wl_display_dispatch_pending(wl_);
        wl_display_flush(wl_);
        pollfd fds[3] = {{wl_display_get_fd(wl_), POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}, {child_fd, POLLIN, 0}};
        ::poll(fds, 3, -1);
        if ((fds[0].revents & POLLIN) != 0)
            wl_display_read_events(wl_);
        else
            wl_display_cancel_read(wl_);
        if (wl_display_dispatch_pending(wl_) < 0) {
            std::fprintf(stderr, "fracshow: the connection to the Wayland compositor is lost\n");
            verdict = 1;
            break;
        }
        if ((fds[2].revents & POLLIN) != 0) {
            signalfd_siginfo info;
            bool input = false;
            while (read(child_fd, &info, sizeof info) == sizeof info)
                input = input || (info.ssi_signo == SIGUSR1 && config_.layer == Layer::overlay &&
                                  std::any_of(copies_.begin(), copies_.end(), [&](const auto& c) {
                                      return c.second.pid == static_cast<pid_t>(info.ssi_pid);
                                  }));
            verdict = reap();
            if (input)
                verdict = 0;
        }
    }
    end_all();
    wl_registry_destroy(registry);
    wl_display_disconnect(wl_);
    end_as_terminated();
    return verdict.value_or(0);
}

int every_output(const DisplayConfig& config, char** argv) { return Keeper(config, argv).run(); }

} // namespace

std::unique_ptr<Display> make_layer_surface(const DisplayConfig& config) { return std::make_unique<LayerSurface>(config); }

} // namespace fracshow

// What the program's make_display looks up in this module (displays.h).
extern "C" const fracshow::DisplayModule fracshow_display_module{FRACSHOW_VERSION, fracshow::make_layer_surface,
                                                                 fracshow::every_output};
