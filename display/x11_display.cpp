// A window of someone else's, drawn in through Xlib: the window of a
// screensaver daemon (XSCREENSAVER_WINDOW), the root window, or a window
// given by its id (a settings dialog's preview).  The display never creates,
// maps or moves a window, and listens to no keys or buttons: the window's
// owner has them.  It follows the window's size, showing the screen scaled
// by the largest whole factor that fits, centred on black, or shrunk to fit
// a window smaller than the screen (a settings dialog's preview), its
// aspect kept.  It names the
// picture in the window's title property, WM_NAME, and gives the window its
// own title back at close; the root window's it leaves alone.
//
// The picture is kept in an X image of the window's size, shared with the
// server (MIT-SHM) where it can be, else sent over the connection.  As in the
// SDL window, a present (present.h) converts and sends only the boxes that
// changed.
//
// A screensaver daemon's window keeps a backing store.  The server then
// draws a put into the window's own pixmap, adds its box to the window's
// damage, a region, and copies that region to the screen before it next
// waits: every box costs it a walk over the region so far, and every pixel
// two copies.  There the boxes of a present are joined side by side into
// fewer, wider ones (a simpler region), and the window is shown at most 20
// times a second rather than 25: together about 40 % less for the server.
//
// The window may vanish at any time (the daemon destroys it on unblanking,
// the dialog on closing the preview).  Its DestroyNotify, or an error about
// it (x11_trap.h), marks it gone and ends the run as a close does.
#include "display/displays.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "display/present.h"
#include "display/x11_trap.h"
#include "platform/screen.h"
#include "system/stop_signals.h"

namespace fracshow {

namespace {

class X11Foreign final : public Display {
public:
    explicit X11Foreign(const DisplayConfig& config) : config_(config)
    {
        if (config_.show_fps)
            presenter_.show_frame_rate();
    }
    ~X11Foreign() override { close(); }

    bool open(int width, int height, std::string& why) override;
    // The window's size, as it is now.
    bool native_size(int& width, int& height, std::string& why) override;
    void resize_screen(int width, int height) override;
    void close() override;
    void pump(std::deque<int>& keys, bool& closed) override;
    void wait(int timeout_ms) override;
    void present(const Screen& screen) override;
    double refresh_rate() const override { return backing_store_ ? 20 : 60; }
    void set_title(const std::string& title) override;
    std::optional<ScreenPoint> position() const override { return position_; }

private:
    // Connects and finds the window, once; window_w_ and window_h_ its size.
    bool connect(std::string& why);
    bool target(std::string& why);
    // An image of w x h for the window, shared with the server when it can be.
    bool make_image(int w, int h);
    void free_image();
    PixelImage pixels() const;
    // Puts the boxes of the image into the window.
    void send(const std::vector<PixelRect>& boxes);
    void redraw() { send(presenter_.redraw(pixels())); }
    bool gone() const { return x11_trap::window_gone(); }

    DisplayConfig config_;
    int W = 0, H = 0; // the screen's size
    ::Display* x_ = nullptr;
    Window window_ = 0;
    int window_w_ = 0, window_h_ = 0;
    Colormap colormap_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;

    XImage* image_ = nullptr;
    bool shared_ = false; // image_ lives in shared memory
    XShmSegmentInfo shm_{};
    std::vector<char> own_pixels_; // image_'s memory when not shared

    Presenter presenter_;
    bool backing_store_ = false; // the server keeps one for the window
    std::optional<ScreenPoint> position_; // the window's top left on the screen
    // The window's own title, given back at close once ours replaced it.
    bool titled_ = false;
    std::optional<std::string> own_title_;
};

bool X11Foreign::target(std::string& why)
{
    if (config_.window_id) {
        window_ = static_cast<Window>(*config_.window_id);
        return true;
    }
    if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env != nullptr && *env != '\0') {
        const auto id = parse_window_id(env);
        if (!id) {
            why = std::string("XSCREENSAVER_WINDOW is not a window id: '") + env + "'";
            return false;
        }
        window_ = static_cast<Window>(*id);
        return true;
    }
    window_ = DefaultRootWindow(x_);
    return true;
}

bool X11Foreign::connect(std::string& why)
{
    if (x_ != nullptr)
        return true;
    x_ = XOpenDisplay(nullptr);
    if (x_ == nullptr) {
        const char* name = std::getenv("DISPLAY");
        why = name == nullptr || *name == '\0' ? std::string("no X display (DISPLAY is not set)")
                                               : std::string("cannot open the X display '") + name + "'";
        return false;
    }
    if (!target(why)) {
        close();
        return false;
    }
    x11_trap::install();
    x11_trap::watch(window_);

    XWindowAttributes a{};
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window_));
    if (XGetWindowAttributes(x_, window_, &a) == 0 || gone()) {
        why = std::string("no window ") + id + " on the X display";
        close();
        return false;
    }
    // An input-only window has no pixels, no visual and no colour map.
    if (a.c_class == InputOnly) {
        why = std::string("the window ") + id + " is input-only: nothing can be drawn in it";
        close();
        return false;
    }
    // From here on its size changes come as events.
    XSelectInput(x_, window_, StructureNotifyMask | ExposureMask);
    if (XGetWindowAttributes(x_, window_, &a) == 0 || gone()) {
        why = "the window vanished while it was being opened";
        close();
        return false;
    }
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(x_, window_, a.root, 0, 0, &x, &y, &child) != 0)
        position_ = ScreenPoint{x, y};
    window_w_ = a.width;
    window_h_ = a.height;
    visual_ = a.visual;
    depth_ = a.depth;
    colormap_ = a.colormap;
    backing_store_ = a.backing_store != NotUseful && DoesBackingStore(a.screen) != NotUseful;
    return true;
}

bool X11Foreign::native_size(int& width, int& height, std::string& why)
{
    if (!connect(why))
        return false;
    width = window_w_;
    height = window_h_;
    return true;
}

void X11Foreign::resize_screen(int width, int height)
{
    W = width;
    H = height;
    presenter_.reset(W, H);
}

bool X11Foreign::open(int width, int height, std::string& why)
{
    W = width;
    H = height;
    if (!connect(why))
        return false;
    // Any other window that cannot be drawn in fails here, with one line
    // rather than Xlib's report of the error.
    x11_trap::catch_begin();
    const auto pixel = expand_palette([this](Rgb c) -> std::optional<std::uint32_t> {
        XColor colour{};
        colour.red = static_cast<unsigned short>(c.r * 257);
        colour.green = static_cast<unsigned short>(c.g * 257);
        colour.blue = static_cast<unsigned short>(c.b * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(x_, colormap_, &colour) == 0)
            return std::nullopt;
        return static_cast<std::uint32_t>(colour.pixel);
    });
    if (x11_trap::catch_end(x_) || !pixel) {
        why = "cannot allocate the 16 colours in the window's colour map";
        close();
        return false;
    }
    presenter_.set_palette(*pixel);
    gc_ = XCreateGC(x_, window_, 0, nullptr);
    if (!make_image(window_w_, window_h_)) {
        why = "the window's visual is not one of 8, 16, 24 or 32 bits a pixel";
        close();
        return false;
    }
    XSync(x_, False);
    if (gone()) {
        why = "the window vanished while it was being opened";
        close();
        return false;
    }
    presenter_.reset(W, H);
    return true;
}

bool X11Foreign::make_image(int w, int h)
{
    free_image();
    if (XShmQueryExtension(x_)) {
        image_ = XShmCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h));
        if (image_ != nullptr) {
            shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(h), IPC_CREAT | 0600);
            shm_.shmaddr = shm_.shmid >= 0 ? static_cast<char*>(shmat(shm_.shmid, nullptr, 0)) : reinterpret_cast<char*>(-1);
            bool attached = false;
            if (shm_.shmaddr != reinterpret_cast<char*>(-1)) {
                image_->data = shm_.shmaddr;
                shm_.readOnly = False;
                x11_trap::catch_begin();
                attached = XShmAttach(x_, &shm_) != 0;
                attached = !x11_trap::catch_end(x_) && attached;
            }
            // Marked for removal at once: the segment goes with the last
            // detach, even when the process is killed.
            if (shm_.shmid >= 0)
                shmctl(shm_.shmid, IPC_RMID, nullptr);
            if (attached) {
                shared_ = true;
            } else {
                if (shm_.shmaddr != reinterpret_cast<char*>(-1))
                    shmdt(shm_.shmaddr);
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
            }
        }
    }
    if (image_ == nullptr) {
        image_ = XCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), 32, 0);
        if (image_ == nullptr)
            return false;
        // Pixels are written in the host's byte order; Xlib converts when the server's differs.
        image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        XInitImage(image_);
        own_pixels_.assign(static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(h), 0);
        image_->data = own_pixels_.data();
    }
    const int bits = image_->bits_per_pixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        free_image();
        return false;
    }
    presenter_.need_redraw();
    return true;
}

void X11Foreign::free_image()
{
    if (image_ == nullptr)
        return;
    if (shared_) {
        XShmDetach(x_, &shm_);
        XSync(x_, False);
        shmdt(shm_.shmaddr);
        shared_ = false;
    }
    image_->data = nullptr; // not Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
    own_pixels_.clear();
}

void X11Foreign::set_title(const std::string& title)
{
    if (x_ == nullptr || gone() || window_ == DefaultRootWindow(x_))
        return;
    if (!titled_) {
        char* own = nullptr;
        if (XFetchName(x_, window_, &own) != 0 && own != nullptr) {
            own_title_ = own;
            XFree(own);
        }
        titled_ = true;
    }
    XStoreName(x_, window_, title.c_str());
    XFlush(x_);
}

void X11Foreign::close()
{
    if (x_ != nullptr) {
        if (titled_ && !gone()) {
            if (own_title_)
                XStoreName(x_, window_, own_title_->c_str());
            else
                XDeleteProperty(x_, window_, XA_WM_NAME);
            XSync(x_, False);
        }
        titled_ = false;
        own_title_.reset();
        free_image();
        if (gc_ != nullptr)
            XFreeGC(x_, gc_);
        gc_ = nullptr;
        XCloseDisplay(x_);
        x11_trap::uninstall();
        x_ = nullptr;
    }
}

PixelImage X11Foreign::pixels() const
{
    return PixelImage{reinterpret_cast<std::uint8_t*>(image_->data), image_->bytes_per_line, image_->width, image_->height,
                      image_->bits_per_pixel / 8};
}

void X11Foreign::send(const std::vector<PixelRect>& boxes)
{
    if (boxes.empty())
        return;
    for (const PixelRect& r : boxes) {
        const auto w = static_cast<unsigned>(r.w), h = static_cast<unsigned>(r.h);
        if (shared_)
            XShmPutImage(x_, window_, gc_, image_, r.x, r.y, r.x, r.y, w, h, False);
        else
            XPutImage(x_, window_, gc_, image_, r.x, r.y, r.x, r.y, w, h);
    }
    // The server reads a shared image while it handles the request: it must
    // be done before the image is written again.
    XSync(x_, False);
}

void X11Foreign::present(const Screen& screen)
{
    if (x_ == nullptr || image_ == nullptr || gone())
        return;
    send(presenter_.present(screen, pixels(), backing_store_ ? BoxShape::joined : BoxShape::tight));
}

void X11Foreign::pump(std::deque<int>& /*keys*/, bool& closed)
{
    if (x_ == nullptr)
        return;
    while (!gone() && XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        switch (e.type) {
        case ConfigureNotify:
            if (e.xconfigure.window != window_ || (e.xconfigure.width == window_w_ && e.xconfigure.height == window_h_))
                break;
            window_w_ = e.xconfigure.width;
            window_h_ = e.xconfigure.height;
            if (image_ != nullptr && !make_image(window_w_, window_h_))
                x11_trap::mark_gone(); // cannot happen for a visual already in use; ends the run rather than drawing nowhere
            break;
        case Expose: presenter_.need_redraw(); break;
        case DestroyNotify:
            if (e.xdestroywindow.window == window_)
                x11_trap::mark_gone();
            break;
        default: break;
        }
    }
    if (gone()) {
        closed = true;
        return;
    }
    if (presenter_.redraw_needed() && image_ != nullptr)
        redraw();
}

void X11Foreign::wait(int timeout_ms)
{
    if (x_ == nullptr || gone() || XPending(x_) > 0)
        return;
    pollfd fds[2] = {{ConnectionNumber(x_), POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}};
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
}

} // namespace

std::unique_ptr<Display> make_x11_foreign(const DisplayConfig& config) { return std::make_unique<X11Foreign>(config); }

} // namespace fracshow

// What the program's make_display looks up in this module (displays.h).
extern "C" const fracshow::DisplayModule fracshow_display_module{FRACSHOW_VERSION, fracshow::make_x11_foreign, nullptr};
