// SIGTERM, SIGINT and SIGHUP as a request to stop, where no real key ends
// the program: in a window of someone else's (a screensaver daemon's) the
// rotation then ends as after a key, a headless run after its turn, a gallery
// giving up the pictures under way.  The handler only sets a flag and wakes a
// waiting display through a pipe; the platform looks at the flag in its slow
// poll path.
#pragma once

#include <string>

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
// to wait on beside its own; -1 before catch_stop_signals.  It stays readable.
int stop_signal_fd();

// Bounds the shutdown a stop signal asks for, where the program may wait
// for someone who no longer answers (every Xlib call that waits for a
// stopped X server waits with it).  When the process is still there grace_ms
// after the first stop signal, a thread of its own ends it at once: one line
// on standard error, the scratch files removed, and then by that signal, as
// if it had not been caught.  Call it after catch_stop_signals.
void bound_shutdown(int grace_ms);

// The files being written under a temporary name, which an end at once
// removes: name in the folder open as dir (or AT_FDCWD), noted once it is
// created and forgotten once it is renamed into place or removed.  Nothing
// is ever left under a final name either way.
void note_scratch_file(int dir, const std::string& name);
void forget_scratch_file(int dir, const std::string& name);

} // namespace fracshow
