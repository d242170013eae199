// make_display: each kind of window is a module of its own, loaded the first
// time a display of its kind is made, so that a headless run, --version or a
// gallery's worker loads no windowing system at all, and someone else's
// window loads Xlib but not SDL.  A module, once loaded, stays loaded: the
// displays it made, and what its libraries set up, live as long as the
// process.
#include "display/displays.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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

// The folder of the running program, its links resolved (the screensaver
// daemon's link in its folder of modules runs the installed program).
std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string p(path, static_cast<std::size_t>(n));
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string{} : p.substr(0, slash == 0 ? 1 : slash);
}

// folder/relative, each leading ../ of relative taken off folder's end.
std::string joined(std::string folder, std::string relative)
{
    while (relative.rfind("../", 0) == 0) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
        relative.erase(0, 3);
    }
    if (relative.empty() || relative == ".")
        return folder;
    return folder + (folder.back() == '/' ? "" : "/") + relative;
}

bool exists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

struct Loaded {
    const DisplayModule* module = nullptr;
    std::string why; // why there is none
};

// The module of that file name: beside the program (the build tree), else
// in the installed folder of modules.
Loaded load(const char* file)
{
    const std::string folder = program_folder();
    if (folder.empty())
        return {nullptr, std::string("cannot find the display module ") + file + ": the program's own path is unknown"};
    const std::string installed = joined(folder, FRACSHOW_MODULE_DIR);
    std::string path;
    for (const std::string& dir : {folder, installed}) {
        if (exists(dir + "/" + file)) {
            path = dir + "/" + file;
            break;
        }
    }
    if (path.empty())
        return {nullptr, std::string("the display module ") + file + " is not installed (not in " + installed + ")"};
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's message, without the path it starts with.
        const char* message = dlerror();
        std::string error = message != nullptr ? message : "";
        if (error.rfind(path + ": ", 0) == 0)
            error.erase(0, path.size() + 2);
        return {nullptr, "cannot load the display module " + path + ": " + (error.empty() ? "unknown error" : error)};
    }
    const auto* module = static_cast<const DisplayModule*>(dlsym(handle, "fracshow_display_module"));
    if (module == nullptr)
        return {nullptr, "the display module " + path + " is not one of fracshow's"};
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
