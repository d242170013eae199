// The capture's PCX file: the whole screen as the PCX format writes it
// (files/pcx_encode.h).
#pragma once

#include <string>

namespace fracshow {

// Writes the whole screen of the installed platform as a 16-colour PCX file,
// whatever the viewport, in the colours getpalette gives; the drawing state
// and the pixels are left as they were.  The file appears whole or not at
// all: it is written beside its place and renamed into it, so an earlier file
// of that name survives a failure.  False, with the reason in why, on
// failure.
bool write_pcx_file(const std::string& path, std::string& why);

} // namespace fracshow
