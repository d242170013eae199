// The program's run-time modules (the windows, the video encoders): shared
// objects found beside the program (the build tree) or in the installed
// folder of modules, and loaded the first time they are asked for.
#pragma once

#include <string>

namespace fracshow {

// Loads the module file (its what, "display module", names it in the
// messages) from beside the running program, else from module_dir
// relative to the program's folder, and gives its entry symbol, with the
// path it was loaded from.  Null, with one line's reason, when it is not
// there, does not load or has no such symbol.  A module stays loaded.
const void* load_module(const char* file, const char* module_dir, const char* symbol, const char* what,
                        std::string& path, std::string& why);

} // namespace fracshow
