// Saving the screen as a PCX file, with the file name typed on the screen.
#pragma once

namespace fracshow {

// Asks for a file name in a strip along the bottom of the screen and saves
// the whole screen under it, with the extension forced to "pcx".  The strip
// is cleared before the screen is read, so it is empty in the file and on
// the screen afterwards; the viewport is then the whole screen and the
// current position (0, 0).  When the file cannot be written, the reason is
// shown in the strip (and on standard error) until a key is pressed, and
// the result is false.  When the keyboard closes while the name is typed
// (the window is closed, or the process is asked to end), nothing is saved.
bool savecpcx();

// Reads one line typed at the keyboard into line (len bytes, terminator
// included), echoing it at the current position.  Printable codes 32..126
// are stored and drawn; backspace erases the last one in colour 0 and goes
// on in colour 15; an extended key (0 and a second code) is dropped whole;
// the codes 9..13 end the input unread into line; any other code is ignored.
// Input also ends, without a key, once len - 1 characters are stored.
void intext(char* line, int len);

// Writes '.' and ext over the first '.' of the file's name in name, the part
// after its last '/' (or at its end when that has none), followed by a
// terminator.  The caller provides the room: the position of that '.' plus
// the length of ext plus 2 characters.
void fixext(char* name, const char* ext);

} // namespace fracshow
