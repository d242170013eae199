// The trap's part for an SDL window (x11_trap.h): the X11 window under it is
// watched, and its DestroyNotify, which comes to SDL's connection, marks it
// gone.  Only the SDL window's module holds this file: the X11 one loads no
// SDL.
#include "display/x11_trap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace fracshow::x11_trap {

namespace {

::Display* sdl_connection = nullptr; // SDL's, while its window is watched
Window sdl_window = 0;

// Sees each event as SDL queues it; the pump that queues the window's
// DestroyNotify then finds it gone.
extern "C" int SDLCALL on_sdl_event(void* /*unused*/, SDL_Event* e)
{
    if (e->type == SDL_SYSWMEVENT && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && sdl_window != 0 && x.xdestroywindow.window == sdl_window)
            mark_gone();
    }
    return 1;
}

} // namespace

void watch_sdl_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    sdl_connection = info.info.x11.display;
    sdl_window = info.info.x11.window;
    watch(sdl_window);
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
    sdl_window = 0;
}

} // namespace fracshow::x11_trap
