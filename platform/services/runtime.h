// The one running program's platform state, and how the services reach the host.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "hosts/host.h"
#include "computer/computer_worms.h"
#include "controls/key_bindings.h"
#include "services/fonts.h"
#include "services/screen.h"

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

// What the program was started with, beyond its host.
struct RunSettings {
  std::string programName = "zigwurm";  // names its screenshots
  int speedPercent = 100;               // the pace of the quiet game tick
  int16_t firstLevel = 1;               // the level file a game begins with
  std::string levelFolder;              // the one folder of level files, or none
  std::string levelFile;                // the editor's own, or none: LEV.DAT
  int16_t soundDevice = -1;             // the music's output without the menu, or -1
  KeyBindings keys;                     // who steers with which key, for the title's chart
  std::array<Skill, 4> computer{};      // the players the computer steers, and how well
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
  std::mt19937 random{1};
  uint32_t seed = 1;  // the random source's, which computer worms take their own from
  ComputerPlayers computerPlayers;  // those of settings.computer, as they have seen this run
  int idlePolls = 0;          // polls in a row that found nothing and did nothing else
  // The longest a wait for input rests at once, and a timed wait sleeps at
  // once. Packets from other machines do not wake the host, so an online
  // session keeps them short.
  int64_t longestRestMicros = 100'000, waitSliceMicros = 50'000;
  int64_t lastPresent = -1'000'000, lastPoll = -1'000'000;
};

extern Runtime theRuntime;

inline Runtime& runtime() { return theRuntime; }

// A number from 0 to n - 1, every one as likely, from a generator whose
// sequence the standard fixes: the same seed draws the same numbers with any
// standard library on any machine. The library's own distributions differ.
inline int16_t numberBelow(std::mt19937& random, int16_t n) {
  const uint64_t range = static_cast<uint64_t>(n), outcomes = uint64_t{1} << 32;
  // The largest multiple of n that the generator's 32 bits reach; draws past
  // it would favour the small numbers, and are drawn again.
  const uint64_t fair = outcomes - outcomes % range;
  for (;;) {
    const uint64_t draw = random();
    if (draw < fair) return static_cast<int16_t>(draw % range);
  }
}

// Starts the platform anew on this host: blank screen, default graphics and
// console settings.
void installHost(std::unique_ptr<Host> host, RunSettings settings = {});

// Called by every service that waits or polls: shows what changed, takes input,
// ends the program on a closed window. `idle` says the program is polling and
// found nothing, so the host may rest a little.
void serviceHost(bool idle);
// When the changes waiting to be shown may be presented, on the host's clock;
// never when nothing waits.
int64_t presentDue();
// The part of serviceHost that shows what changed, without looking for input.
void presentIfDue();
// A service did some work; polling after it is not idle.
inline void noteActivity() { runtime().idlePolls = 0; }

// Ctrl-Break: if it was pressed, drop waiting keys, write "^C" and end with 255.
void checkBreak();

// Set from a signal handler; SIGINT counts as Ctrl-Break.
void installInterruptHandler();

struct Options;
// A program's run as its command line asks, on this host: its settings, the
// signals, an online session and a recording or replay.
void startRun(const char* programName, const Options& options, std::unique_ptr<Host> host);

}  // namespace platform
