// bare_compositor: a Wayland compositor with nothing but shared memory and
// surfaces, no shells, as a desktop without the layer shell (GNOME's) looks
// to a client.  It prints its socket's name (in XDG_RUNTIME_DIR) on a line
// of its own once clients can connect, and runs until a signal.
#include <wayland-server.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace {

void bind_compositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id)
{
    // The surfaces' requests are never made by the program under test,
    // which stops at the registry: a resource without an implementation
    // is enough.
    wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
}

int stop(int, void* data)
{
    wl_display_terminate(static_cast<wl_display*>(data));
    return 0;
}

} // namespace

int main()
{
    wl_display* display = wl_display_create();
    const char* socket = display != nullptr ? wl_display_add_socket_auto(display) : nullptr;
    if (socket == nullptr) {
        std::fprintf(stderr, "bare_compositor: cannot make a socket (is XDG_RUNTIME_DIR set?)\n");
        return 1;
    }
    wl_display_init_shm(display);
    wl_global_create(display, &wl_compositor_interface, 4, nullptr, bind_compositor);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    wl_event_source* term = wl_event_loop_add_signal(loop, SIGTERM, stop, display);
    wl_event_source* intr = wl_event_loop_add_signal(loop, SIGINT, stop, display);
    std::printf("%s\n", socket);
    std::fflush(stdout);
    wl_display_run(display);
    wl_event_source_remove(term);
    wl_event_source_remove(intr);
    wl_display_destroy(display);
    return 0;
}
