// Xlib reports errors to one handler per process, and its default one prints
// the error and ends the process.  A window we draw in may vanish under us
// (destroyed by its owner, or by a tool such as xdotool windowclose) with
// requests about it still on their way, on any of the connections that use
// it; their errors must end the run as a close does, quietly.  While the
// trap is installed, errors about the watched window mark it gone; errors
// about anything else go to the handler that was there before, unless they
// are being caught (around a request that may fail harmlessly), when they
// are only counted.
//
// An SDL window sees X11 only through here: watch_sdl_window finds the X11
// window under it and watches it for the same end.  Those two calls are in
// x11_trap_sdl.cpp, which only the SDL window's module holds; the rest is in
// x11_trap.cpp, which both modules hold, each its own copy.
#pragma once

struct _XDisplay;
struct SDL_Window;

namespace fracshow::x11_trap {

// Installs the trap, watching nothing yet.  SDL keeps the handler it finds
// when its video starts and puts it back before it closes its connections,
// so for an SDL window the trap goes in first and stays until SDL is done.
void install();
// Errors about window (an X window id) from now on mark it gone.
void watch(unsigned long window);
// Puts the previous handler back; errors still on their way go to it.
void uninstall();
bool window_gone();
void mark_gone();

// Catches errors about other resources from now until catch_end, which
// syncs display and says whether one came.
void catch_begin();
bool catch_end(_XDisplay* display);

// With the trap installed and the SDL window made: when it is an X11
// window, watches it, and its DestroyNotify (which comes to SDL's
// connection) marks it gone too.  Nothing for a window of another driver.
void watch_sdl_window(SDL_Window* window);
// After SDL destroyed the watched window: the errors of destroying a window
// already gone come now, to the trap, which stays until uninstall.
void sdl_window_destroyed();

} // namespace fracshow::x11_trap
