// What a desktop user gets to see of an error that ends a program before its
// window or instead of it. Started from a menu, a program's stderr goes to a
// log that nobody reads, so there the error also comes in a message box.
#pragma once

#include <string>

namespace platform {

// Whether an error written on stderr is also worth a box: not when a terminal
// shows stderr already, and only when a display is named to show the box on.
bool errorWantsBox(bool stderrIsTerminal, const char* display, const char* waylandDisplay);

// libwayland, which SDL tries when X11 fails, writes a line on stderr when it
// has neither a socket given nor a runtime folder to look in; it cannot
// connect then anyway, so SDL need not try it.
bool waylandOutOfReach(const char* waylandSocket, const char* waylandDisplay, const char* runtimeDir);

// How an attempt at a window went: the displays named, the video driver the
// user asked SDL for (SDL_VIDEODRIVER), the one SDL started (empty if none),
// whether that one shows windows, and SDL's error.
struct WindowAttempt {
  const char* display = nullptr;
  const char* waylandDisplay = nullptr;
  const char* driverAsked = nullptr;
  std::string driverStarted;
  bool driverShowsWindows = false;
  std::string sdlError;
};

// Why no window opened, in a user's words. SDL falls back on a driver that
// shows nothing when no display answers, and its error then says nothing.
std::string noWindowReason(const WindowAttempt& attempt);

}  // namespace platform
