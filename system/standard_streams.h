// The three standard descriptors, 0 to 2, before the program opens anything.
// A descriptor its starter closed (2>&-) would otherwise go to the first file,
// pipe or X connection the program opens, and a line meant for standard error
// would land in it: in a picture, or in the X protocol stream, which then
// stalls for good.
#pragma once

namespace fracshow {

// Opens /dev/null on each of 0, 1 and 2 that is closed, leaving open ones as
// they are, and ignores SIGPIPE: a line written into a closed pipe is a
// write error (the program's status then 1), its files still written.
// False when one stays closed (no /dev/null to open).  Call it first, before
// anything opens a descriptor.
bool open_standard_streams();

} // namespace fracshow
