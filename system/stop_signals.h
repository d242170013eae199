// SIGTERM, SIGINT and SIGHUP as a request to stop, for modes in which a
// window of someone else's (a screensaver daemon's) is drawn in and no key
// ever comes: the rotation then ends as after a key.  The handler only sets
// a flag and wakes a waiting display through a pipe; the platform looks at
// the flag in its slow poll path.
#pragma once

namespace fracshow {

// From now on the three signals request a stop instead of ending the process.
void catch_stop_signals();
// Whether one of them has come since catch_stop_signals.
bool stop_requested();
// Once the program has shut down cleanly: when SIGTERM stopped it, ends the
// process by that signal, the end whoever sent it expects (a screensaver
// daemon logs only that as a normal exit, any exit status as abnormal);
// returns otherwise.  SIGINT and SIGHUP end with the program's own status.
void end_as_terminated();
// Ends the process by whichever of the three signals requested the stop, as
// its default action would have; returns when none came.
void end_by_stop_signal();
// A descriptor that becomes readable when a stop is requested, for a display
// to wait on beside its own; -1 before catch_stop_signals.
int stop_signal_fd();

} // namespace fracshow
