// make_display: each kind of window is a module of its own, loaded the first
// time a display of its kind is made, so that a headless run, --version or a
// gallery's worker loads no windowing system at all, and someone else's
// window loads Xlib but not SDL.  A module, once loaded, stays loaded: the
// displays it made, and what its libraries set up, live as long as the
// process.
#include "display/displays.h"

#include "system/modules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#ifndef FRACSHOW_MODULE_DIR
#error "FRACSHOW_MODULE_DIR: the folder of the display modules, relative to the program's"
#endif

namespace fracshow {

namespace {

// A display whose module could not be loaded: it opens nowhere, and says why.
class Unloadable final : public Display {
public:
    explicit Unloadable(std::string why) : why_(std::move(why)) {}
    bool open(int /*width*/, int /*height*/, std::string& why) override { return fail(why); }
    bool native_size(int& /*width*/, int& /*height*/, std::string& why) override { return fail(why); }
    void resize_screen(int /*width*/, int /*height*/) override {}
    void close() override {}
    void pump(std::deque<int>& /*keys*/, bool& closed) override { closed = true; }
    void wait(int /*timeout_ms*/) override {}
    void present(const Screen& /*screen*/) override {}
    double refresh_rate() const override { return 1; }

private:
    bool fail(std::string& why) const
    {
        why = why_;
        return false;
    }
    std::string why_;
};

struct Loaded {
    const DisplayModule* module = nullptr;
    std::string why; // why there is none
};

// The module of that file name: beside the program (the build tree), else
// in the installed folder of modules.
Loaded load(const char* file)
{
    std::string path, why;
    const auto* module =
        static_cast<const DisplayModule*>(load_module(file, FRACSHOW_MODULE_DIR, "fracshow_display_module", "display module", path, why));
    if (module == nullptr)
        return {nullptr, why};
    if (module->version == nullptr || std::strcmp(module->version, FRACSHOW_VERSION) != 0)
        return {nullptr, "the display module " + path + " is of fracshow " + (module->version ? module->version : "?") +
                             ", not of this program (" FRACSHOW_VERSION ")"};
    return {module, {}};
}

// A display of the module in that file, loaded the first time (and never
// closed); a module that failed to load is tried again the next time.
std::unique_ptr<Display> made_by(const char* file, const DisplayModule*& module, const DisplayConfig& config)
{
    if (module == nullptr) {
        Loaded l = load(file);
        if (l.module == nullptr)
            return std::make_unique<Unloadable>(l.why);
        module = l.module;
    }
    return module->make(config);
}

} // namespace

const DisplayModule* layer_module = nullptr;
constexpr const char* layer_file = "fracshow-display-layer.so";

std::unique_ptr<Display> make_display(const DisplayConfig& config)
{
    static const DisplayModule* sdl = nullptr;
    static const DisplayModule* x11 = nullptr;
    switch (config.kind) {
    case DisplayKind::none: return nullptr;
    case DisplayKind::window: return made_by("fracshow-display-sdl.so", sdl, config);
    case DisplayKind::foreign: return made_by("fracshow-display-x11.so", x11, config);
    case DisplayKind::layer: return made_by(layer_file, layer_module, config);
    }
    return nullptr;
}

int run_on_every_output(const DisplayConfig& config, char** argv)
{
    if (layer_module == nullptr) {
        Loaded l = load(layer_file);
        if (l.module == nullptr || l.module->every_output == nullptr) {
            std::fprintf(stderr, "fracshow: cannot open the graphics screen: %s\n",
                         l.module == nullptr ? l.why.c_str() : "the layer shell's module has no keeper of outputs");
            return 1;
        }
        layer_module = l.module;
    }
    return layer_module->every_output(config, argv);
}

bool layer_output_named()
{
    const char* name = std::getenv(layer_output_variable);
    return name != nullptr && *name != '\0';
}

} // namespace fracshow
