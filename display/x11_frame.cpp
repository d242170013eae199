// The window manager's frame, asked with _NET_REQUEST_FRAME_EXTENTS
// (x11_frame.h), on a connection of its own, closed again at once.
#include "display/x11_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace fracshow::x11_frame {

namespace {

// Whether the window manager lists atom among what it supports.
bool supported(::Display* x, Atom atom)
{
    // XGetWindowProperty fills these four even when the property is missing: type is then None and
    // the type test below fails.
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // With only_if_exists False the atom is made if the server lacks it, so an absent window
    // manager shows up as a missing property, not as atom 0.
    const Atom net_supported = XInternAtom(x, "_NET_SUPPORTED", False);
    if (XGetWindowProperty(x, DefaultRootWindow(x), net_supported, 0, 4096, False, XA_ATOM, &type, &format, &n, &after, &data) !=
            Success ||
        data == nullptr)
        return false;
    bool found = false;
    // Xlib hands out format 32 data as an array of C longs, 8 bytes each on 64-bit Linux, so the
    // list is read as Atom and not as a 32-bit type.
    if (type == XA_ATOM && format == 32)
        for (unsigned long i = 0; i < n && !found; ++i)
            found = reinterpret_cast<Atom*>(data)[i] == atom;
    // Xlib allocated the data, so it goes back through XFree, whether or not its type was the
    // expected one.
    XFree(data);
    return found;
}

// The window's _NET_FRAME_EXTENTS, once set.
std::optional<Extents> extents_of(::Display* x, Window w, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, w, property, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) != Success ||
        data == nullptr)
        return std::nullopt;
    std::optional<Extents> e;
    // The four longs stand in the order left, right, top, bottom, the same as the fields of
    // Extents: 1, 1, 24, 1 is a 24 pixel title bar with thin borders. A list of another length or
    // type counts as no answer.
    if (type == XA_CARDINAL && format == 32 && n == 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        e = Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    }
    XFree(data);
    return e;
}

} // namespace

std::optional<Extents> frame_extents(int wait_ms)
{
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return std::nullopt;
    const Atom request = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom property = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    std::optional<Extents> found;
    // Without this test a window manager that ignores the request would cost the caller the whole
    // of wait_ms.
    if (supported(x, request)) {
        XSetWindowAttributes a{};
        // The mask is set as the window is made, before the request goes out, so the
        // PropertyNotify of a quick answer is not missed.
        a.event_mask = PropertyChangeMask;
        const Window w = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 640, 480, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWEventMask, &a);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = request;
        e.xclient.format = 32;
        // Sent to the root window with the substructure masks, since that is where a window
        // manager listens; the window it is about travels inside the event.
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
        XFlush(x);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        // Events already in Xlib's own queue do not make the socket readable, so the queue is
        // emptied before each poll.
        while (!found) {
            while (!found && XPending(x) > 0) {
                XEvent got;
                XNextEvent(x, &got);
                if (got.type == PropertyNotify && got.xproperty.window == w && got.xproperty.atom == property)
                    found = extents_of(x, w, property);
            }
            // Worked out anew each round, so unrelated events do not stretch the wait: with
            // wait_ms 200 and a wakeup after 50, the next poll gets at most 150.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (found || left <= 0)
                break;
            pollfd fd{ConnectionNumber(x), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
        XDestroyWindow(x, w);
    }
    XCloseDisplay(x);
    return found;
}

} // namespace fracshow::x11_frame
