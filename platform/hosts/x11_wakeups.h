// How the programs meet the X server: what a wait for a window's input
// watches of it, and its failures.
#pragma once

struct SDL_Window;
struct _XDisplay;

namespace platform {

// The X connection SDL shows `window` through; nullptr for a window on
// another display.
_XDisplay* x11Display(SDL_Window* window);
// What a wait watches for the window's input: the connection's descriptor.
int x11Descriptor(_XDisplay* display);
// Whether events wait that Xlib has read already, which the descriptor no
// longer shows. What SDL asks of the server it sends at once, or as it looks
// for events: a wait has nothing to send first.
bool x11EventsHeld(_XDisplay* display);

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
