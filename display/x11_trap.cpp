/*
 * Sorts X errors by the resource they name, through one handler for the process and a few flags
 * shared by these functions. An error on the watched window sets gone, even while catching; others
 * set caught or go to previous. install clears the watch, so watch comes after it.
 */
#include "display/x11_trap.h"

#include <X11/Xlib.h>

namespace fracshow::x11_trap {

namespace {

bool installed = false;
Window watched = 0;
XErrorHandler previous = nullptr;
bool gone = false;
bool catching = false;
bool caught = false;

extern "C" int on_error(::Display* display, XErrorEvent* e)
{
    if (watched != 0 && e->resourceid == watched) {
        gone = true;
        return 0;
    }
    if (catching) {
        caught = true;
        return 0;
    }
    return previous != nullptr ? previous(display, e) : 0;
}

} // namespace

void install()
{
    if (installed)
        return;
    installed = true;
    watched = 0;
    gone = catching = caught = false;
    previous = XSetErrorHandler(on_error);
}

void watch(unsigned long window)
{
    watched = window;
    gone = false;
}

void uninstall()
{
    if (!installed)
        return;
    XSetErrorHandler(previous);
    installed = false;
    watched = 0;
    previous = nullptr;
}

bool window_gone() { return gone; }

void mark_gone() { gone = true; }

void catch_begin()
{
    caught = false;
    catching = true;
}

bool catch_end(_XDisplay* display)
{
    // The round trip brings in errors of requests already sent on this connection while catching
    // is still true; cleared first, they would reach previous.
    XSync(display, False);
    catching = false;
    return caught;
}

} // namespace fracshow::x11_trap
