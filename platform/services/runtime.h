// The one running program's platform state, and how the services reach the host.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hosts/host.h"
#include "run/source.h"
#include "services/fonts.h"
#include "services/overlay.h"
#include "services/screen.h"
#include "settings/run_settings.h"

namespace platform {

struct GraphicsState {
  bool open = false;
  uint8_t colour = 15;
  FillPattern fillPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t fillColour = 15;
  Font font = bitmapFont;
  int16_t fontSize = 1;
  TextAlign horizontal = leftText, vertical = topText;
  std::optional<StrokedFont> sans;  // loaded on first use; nullopt also when missing
  bool sansLoaded = false;
};

struct ConsoleState {
  bool onGraphics = false;
  int column = 1, row = 1;
  uint8_t colour = 7, background = 0;
};

// A press that the mouse driver's status calls go on reporting, with its place.
struct PressLatch {
  uint8_t buttons = 0;
  int16_t x = 0, y = 0;
  int callsLeft = 0;
};

struct Runtime {
  std::unique_ptr<Host> host;
  RunSettings settings;
  IndexedScreen screen;
  Input input;
  GraphicsState graphics;
  ConsoleState console;
  CursorImage cursor;
  bool cursorChanged = false;  // the host must show the cursor anew
  int cursorLevel = -1;        // shown while 0; drivers count hides below it
  PressLatch pressLatch;
  std::unique_ptr<Source> source;  // where the run's answers come from
  // While set, the host shows this in place of the screen: the screen with
  // something over it that the game must never read back, as a paused
  // game's notice.
  IndexedScreen* shownInstead = nullptr;
  // Else, while one is shown, the screen under an online session's words.
  Overlay overlay;
  OverlaidPicture overlaid;
  // The game began a tick, or a new picture, and has not yet looked at the keys.
  bool lookDue = false;
  int idlePolls = 0;  // polls in a row that found nothing and did nothing else
  int64_t lastPresent = -1'000'000, lastPoll = -1'000'000;
};

extern Runtime theRuntime;

inline Runtime& runtime() { return theRuntime; }

inline Source& source() { return *theRuntime.source; }

// Starts the platform anew on this host: blank screen, default graphics and
// console settings, and the run as it happens (liveSource).
void installHost(std::unique_ptr<Host> host, RunSettings settings = {});
// From here the run's answers come from `source`, which may hold the one
// before it.
void useSource(std::unique_ptr<Source> source);

// Called by every service that waits or polls: shows what changed, takes input,
// ends the program on a closed window. `idle` says the program is polling and
// found nothing, so the host may rest a little.
void serviceHost(bool idle);
// When the changes waiting to be shown may be presented, on the host's clock;
// never when nothing waits.
int64_t presentDue();
// The part of serviceHost that shows what changed, without looking for input.
void presentIfDue();
// Shows what changed now, due or not.
void presentNow();
// A service did some work; polling after it is not idle.
inline void noteActivity() { runtime().idlePolls = 0; }

// Ctrl-Break: if it was pressed, drop waiting keys, write "^C" and end with 255.
void checkBreak();

// Set from a signal handler; SIGINT counts as Ctrl-Break.
void installInterruptHandler();

}  // namespace platform
