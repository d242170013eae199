// virtual_pointer MOVES...: a pointer of the compositor's own
// (zwlr_virtual_pointer_v1), for tests of what input does to a surface.
// Each word is a move "DX,DY" (relative, in pixels), "click" (the left
// button pressed and released), or "line", which waits for a line on
// standard input (the test's go-ahead); between words it waits for the
// compositor to have handled the last, and says so on standard output, a
// line with the word.  The one pointer lasts the whole run:
// a client takes the seat's new pointer only once it is told of it.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener listener{global, global_remove};

} // namespace

int main(int argc, char** argv)
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_pointer: no Wayland compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
    wl_display_roundtrip(display);
    if (manager == nullptr) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointer\n");
        return 77;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    std::uint32_t time = 1;
    for (int i = 1; i < argc; ++i, time += 10) {
        const std::string word = argv[i];
        if (word == "line") {
            char line[256];
            if (std::fgets(line, sizeof line, stdin) == nullptr)
                return 1;
            continue;
        }
        if (word == "click") {
            zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, time + 5, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            double dx = 0, dy = 0;
            if (std::sscanf(word.c_str(), "%lf,%lf", &dx, &dy) != 2) {
                std::fprintf(stderr, "virtual_pointer: expected DX,DY or click, got '%s'\n", word.c_str());
                return 2;
            }
            zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        // The compositor has handled it: a line for the test that waits on it.
        std::printf("%s\n", word.c_str());
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
