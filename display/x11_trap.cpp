/*
 * Turns X errors and DestroyNotify events about one watched window into a flag that callers poll,
 * and holds back other errors between catch_begin and catch_end. The state is shared by the whole
 * process, so one window is watched at a time. install must come before watch, because it clears
 * the watched window; the flag keeps its value after uninstall.
 */
#include "display/x11_trap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace fracshow::x11_trap {

namespace {

bool installed = false;
Window watched = 0;
XErrorHandler previous = nullptr;
bool gone = false;
bool catching = false;
bool caught = false;
::Display* sdl_connection = nullptr; // SDL's, while its window is watched

extern "C" int on_error(::Display* display, XErrorEvent* e)
{
    // Tested before catching, so an error about the watched window inside a catch sets gone and
    // catch_end does not report it.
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

// Sees each event as SDL queues it; the pump that queues the window's
// DestroyNotify then finds it gone.
extern "C" int SDLCALL on_sdl_event(void* /*unused*/, SDL_Event* e)
{
    if (e->type == SDL_SYSWMEVENT && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && watched != 0 && x.xdestroywindow.window == watched)
            gone = true;
    }
    return 1;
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
    // Errors arrive later than their requests; this round trip brings them in while catching is
    // still set.
    XSync(display, False);
    catching = false;
    return caught;
}

void watch_sdl_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL fills in info only when told which version of the struct the caller was built with.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    sdl_connection = info.info.x11.display;
    watch(info.info.x11.window);
    // SDL leaves these events off by default, and the watch would see none.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(on_sdl_event, nullptr);
}

void sdl_window_destroyed()
{
    if (sdl_connection == nullptr)
        return;
    SDL_DelEventWatch(on_sdl_event, nullptr);
    XSync(sdl_connection, False);
    sdl_connection = nullptr;
}

} // namespace fracshow::x11_trap
