#include "hosts/desktop_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::WindowAttempt;

TEST(DesktopErrors, ABoxOnlyWhereNoTerminalShowsStderrAndADisplayIsNamed) {
  struct Case {
    bool terminal;
    const char *display, *wayland;
    bool box;
  };
  const Case cases[] = {
      {false, ":0", nullptr, true},           // started from an X11 desktop's menu
      {false, nullptr, "wayland-0", true},    // from a Wayland desktop's
      {false, ":0", "wayland-0", true},
      {true, ":0", nullptr, false},           // a terminal shows it already
      {true, nullptr, "wayland-0", false},
      {false, nullptr, nullptr, false},       // a service, a pipe in a script
      {false, "", "", false},                 // set empty is not set
      {true, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "terminal " << c.terminal << ", DISPLAY " << (c.display ? c.display : "unset")
                                    << ", WAYLAND_DISPLAY " << (c.wayland ? c.wayland : "unset"));
    EXPECT_EQ(platform::errorWantsBox(c.terminal, c.display, c.wayland), c.box);
  }
}

// libwayland connects to WAYLAND_SOCKET, or to WAYLAND_DISPLAY (wayland-0 if
// unset) in XDG_RUNTIME_DIR unless it is absolute; only the runtime folder
// and an absolute display must be absolute paths.
TEST(DesktopErrors, WaylandIsOutOfReachWithNoSocketAndNoRuntimeFolder) {
  struct Case {
    const char *socket, *display, *runtimeDir;
    bool outOfReach;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true},
      {nullptr, "wayland-0", nullptr, true},
      {nullptr, nullptr, "", true},
      {nullptr, nullptr, "run/user/1000", true},
      {nullptr, "wayland-0", "relative", true},
      {nullptr, nullptr, "/run/user/1000", false},
      {nullptr, "wayland-1", "/run/user/1000", false},
      {nullptr, "/run/user/1000/wayland-0", nullptr, false},
      {"7", nullptr, nullptr, false},
      {"", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "WAYLAND_SOCKET " << (c.socket ? c.socket : "unset") << ", WAYLAND_DISPLAY "
                                    << (c.display ? c.display : "unset") << ", XDG_RUNTIME_DIR "
                                    << (c.runtimeDir ? c.runtimeDir : "unset"));
    EXPECT_EQ(platform::waylandOutOfReach(c.socket, c.display, c.runtimeDir), c.outOfReach);
  }
}

TEST(DesktopErrors, WhyNoWindowOpened) {
  // SDL 2's last resort shows nothing, and leaves a stale error behind.
  const std::string stale = "devindex (-2) must not be negative.";
  struct Case {
    WindowAttempt attempt;
    std::string reason;
  };
  const Case cases[] = {
      {{nullptr, nullptr, nullptr, "offscreen", false, stale}, "no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
      {{"", "", nullptr, "offscreen", false, stale}, "no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
      {{":99", nullptr, nullptr, "offscreen", false, stale}, "no display answers (DISPLAY=:99)"},
      {{nullptr, "wayland-1", nullptr, "offscreen", false, stale}, "no display answers (WAYLAND_DISPLAY=wayland-1)"},
      {{":99", "wayland-1", nullptr, "offscreen", false, stale},
       "no display answers (DISPLAY=:99, WAYLAND_DISPLAY=wayland-1)"},
      {{":99", nullptr, nullptr, "", false, "No available video device"},
       "no display answers (DISPLAY=:99): No available video device"},
      {{nullptr, nullptr, nullptr, "", false, "No available video device"},
       "no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
      // The user's own choice of driver.
      {{":0", nullptr, "dummy", "dummy", false, stale}, "SDL_VIDEODRIVER=dummy shows no window"},
      {{":0", nullptr, "nosuch", "", false, "nosuch not available"}, "nosuch not available"},
      // A display answered, and the window itself failed.
      {{":0", nullptr, nullptr, "x11", true, "Couldn't create window"}, "Couldn't create window"},
      {{":0", nullptr, "x11", "x11", true, "Couldn't create window"}, "Couldn't create window"},
  };
  for (const Case& c : cases) {
    const WindowAttempt& a = c.attempt;
    SCOPED_TRACE(testing::Message() << "DISPLAY " << (a.display ? a.display : "unset") << ", WAYLAND_DISPLAY "
                                    << (a.waylandDisplay ? a.waylandDisplay : "unset") << ", asked "
                                    << (a.driverAsked ? a.driverAsked : "none") << ", started '" << a.driverStarted
                                    << "'");
    EXPECT_EQ(platform::noWindowReason(a), c.reason);
  }
}

}  // namespace
