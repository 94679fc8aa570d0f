/*
 * Swallows the BadWindow error of a SendEvent to a window that is gone, and passes other X errors
 * to the handler installed before.
 */
#include "x11_wakeups.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace platform {
namespace {

XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  return previousHandler(display, error);
}

}  // namespace

void tolerateLateWakeups() {
  // Installing twice would make onXError its own predecessor, and an error passed on would recurse
  // without end.
  if (previousHandler == nullptr) previousHandler = XSetErrorHandler(onXError);
}

}  // namespace platform
