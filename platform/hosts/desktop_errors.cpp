/*
 * Judges display trouble from values the caller passes in, so nothing here reads the environment
 * itself. Two tests say whether a message box or a Wayland attempt makes sense, and the last
 * function words a failed window attempt.
 */
#include "hosts/desktop_errors.h"

namespace platform {
namespace {

// A variable set to nothing counts as not set.
bool named(const char* value) { return value && value[0] != '\0'; }

}  // namespace

bool errorWantsBox(bool stderrIsTerminal, const char* display, const char* waylandDisplay) {
  return !stderrIsTerminal && (named(display) || named(waylandDisplay));
}

bool waylandOutOfReach(const char* waylandSocket, const char* waylandDisplay, const char* runtimeDir) {
  if (named(waylandSocket)) return false;
  // libwayland's rule: an absolute socket path needs no runtime folder.
  const bool absoluteDisplay = named(waylandDisplay) && waylandDisplay[0] == '/';
  const bool absoluteFolder = named(runtimeDir) && runtimeDir[0] == '/';
  return !absoluteDisplay && !absoluteFolder;
}

std::string noWindowReason(const WindowAttempt& attempt) {
  // A driver able to show windows did start, so the displays are not to blame and SDL's own error
  // is the reason.
  if (!attempt.driverStarted.empty() && attempt.driverShowsWindows) return attempt.sdlError;
  if (named(attempt.driverAsked)) {
    if (attempt.driverStarted.empty()) return attempt.sdlError;
    return "SDL_VIDEODRIVER=" + std::string(attempt.driverAsked) + " shows no window";
  }
  std::string displays;
  if (named(attempt.display)) displays = "DISPLAY=" + std::string(attempt.display);
  if (named(attempt.waylandDisplay))
    displays += (displays.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + attempt.waylandDisplay;
  if (displays.empty()) return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  const std::string reason = "no display answers (" + displays + ")";
  // With DISPLAY=:0 and no driver started this gives "no display answers (DISPLAY=:0): " and SDL's
  // error.
  return attempt.driverStarted.empty() ? reason + ": " + attempt.sdlError : reason;
}

}  // namespace platform
