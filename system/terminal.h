// The width of what standard output writes to, for text laid out in
// columns (--help), and of the terminal a progress bar is drawn on.
#pragma once

namespace fracshow {

// The columns of the terminal on standard output.  When standard output is
// not a terminal, or a terminal that does not tell its width, COLUMNS when it
// is a whole number from 1 to 1000, else 80.
int output_columns();
// The columns of the terminal on standard error, where a progress bar is
// drawn; 80 when it does not tell.
int error_columns();

} // namespace fracshow
