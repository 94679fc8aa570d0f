// How the programs meet the X server's failures.
#pragma once

namespace platform {

// SDL wakes its own wait for events by sending an event to the window through
// a second X connection. When the window closes right after such a wait, the
// server may take that event after the window is gone and answer BadWindow;
// Xlib's default handler then ends the program with status 1 as SDL closes
// the connection. Lets exactly that error pass; call before the video starts.
void tolerateLateWakeups();

// A lost X server (killed, a dropped remote session) ends the program with
// status 1 at once.
void endWhenTheDisplayIsLost();

}  // namespace platform
