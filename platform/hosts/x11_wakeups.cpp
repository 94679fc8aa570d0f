#include "hosts/x11_wakeups.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  return previousHandler(display, error);
}

// Xlib's own handler calls exit(), whose clean-up closes the window through the
// dead connection and spins there for ever. Nothing can be shown any more:
// end at once, as that handler meant to.
int onConnectionLost(Display* display) {
  std::fprintf(stderr, "X connection to %s broken (explicit kill or server shutdown).\n",
               DisplayString(display));
  _exit(1);
}

}  // namespace

Display* x11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

int x11Descriptor(Display* display) { return ConnectionNumber(display); }

bool x11EventsHeld(Display* display) { return XEventsQueued(display, QueuedAlready) > 0; }

void tolerateLateWakeups() {
  if (previousHandler == nullptr) previousHandler = XSetErrorHandler(onXError);
}

void endWhenTheDisplayIsLost() { XSetIOErrorHandler(onConnectionLost); }

}  // namespace platform
