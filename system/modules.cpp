/*
 * Finds a shared object by file name in one of two folders, loads it and looks up one symbol. The
 * running program's folder is the base, and module_dir is applied to it as text, without asking
 * the file system. Failures return null with the reason in why.
 */
#include "system/modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace fracshow {

namespace {

// The folder of the running program, its links resolved (the screensaver
// daemon's link in its folder of modules runs the installed program).
std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating null, so the length comes from n.
    const std::string p(path, static_cast<std::size_t>(n));
    const std::size_t slash = p.rfind('/');
    // A program directly under the root keeps the slash: /prog gives /, while /usr/bin/prog gives
    // /usr/bin.
    return slash == std::string::npos ? std::string{} : p.substr(0, slash == 0 ? 1 : slash);
}

// folder/relative, each leading ../ of relative taken off folder's end.
std::string joined(std::string folder, std::string relative)
{
    while (relative.rfind("../", 0) == 0) {
        const std::size_t slash = folder.rfind('/');
        // /usr/bin with ../lib/x becomes /usr, then /usr/lib/x; going up from the root stays
        // there.
        folder = slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
        relative.erase(0, 3);
    }
    if (relative.empty() || relative == ".")
        return folder;
    return folder + (folder.back() == '/' ? "" : "/") + relative;
}

} // namespace

const void* load_module(const char* file, const char* module_dir, const char* symbol, const char* what,
                        std::string& path, std::string& why)
{
    const std::string folder = program_folder();
    if (folder.empty()) {
        why = std::string("cannot find the ") + what + " " + file + ": the program's own path is unknown";
        return nullptr;
    }
    const std::string installed = joined(folder, module_dir);
    path.clear();
    struct stat st{};
    // The first folder holding the file wins; if that file then fails to load, the other is not
    // tried.
    for (const std::string& dir : {folder, installed})
        if (path.empty() && stat((dir + "/" + file).c_str(), &st) == 0)
            path = dir + "/" + file;
    if (path.empty()) {
        why = std::string("the ") + what + " " + file + " is not installed (not in " + installed + ")";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's message, without the path it starts with.
        const char* message = dlerror();
        std::string error = message != nullptr ? message : "";
        if (error.rfind(path + ": ", 0) == 0)
            error.erase(0, path.size() + 2);
        why = std::string("cannot load the ") + what + " " + path + ": " + (error.empty() ? "unknown error" : error);
        return nullptr;
    }
    const void* entry = dlsym(handle, symbol);
    // path stays set on this failure, so only the returned pointer tells success.
    if (entry == nullptr)
        why = std::string("the ") + what + " " + path + " is not one of fracshow's";
    return entry;
}

} // namespace fracshow
