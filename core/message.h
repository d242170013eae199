// The program's one-line messages on standard error.  The values they echo
// (file names, option values, a display's name) come from the user and may
// hold anything: a newline would break the one line in two, an escape would
// reach the terminal.  They are shown escaped.
#pragma once

#include <string>
#include <string_view>

namespace fracshow {

// text with every control character written as an escape: \n, \r and \t by
// name, the others (C0, DEL and the C1 controls U+0080..U+009F) and every
// byte that is not part of valid UTF-8 as \xHH.  Printable text, UTF-8
// letters included, stays as it is.
std::string printable(std::string_view text);

// Writes "fracshow: " and the printable form of message as one line on
// standard error.
void complain(std::string_view message);

// text as the value of an HTML or XML attribute, or as an element's text:
// & < > and " as their entities.
std::string markup_escaped(std::string_view text);

} // namespace fracshow
