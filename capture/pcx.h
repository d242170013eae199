// The PCX writer shared by the capture prompt and by screenshots.
#pragma once

#include <string>

namespace fracshow {

// Writes the whole screen of the installed platform as a 16-colour PCX file.
// The file appears whole or not at all; false, with the reason in why, on failure.
bool write_pcx_file(const std::string& path, std::string& why);

} // namespace fracshow
