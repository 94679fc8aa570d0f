#include "services/runtime.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "console.h"
#include "hosts/screenshot.h"
#include "online/net_play.h"
#include "replay/replay.h"
#include "settings/options.h"

ExitStep exitProc = nullptr;

namespace platform {
namespace {

// At most one present per display refresh.
constexpr int64_t presentIntervalMicros = 16'667;
// Longest rest of an idle poll: the host wakes at once on input anyway.

volatile std::sig_atomic_t interrupted = 0, closeAsked = 0;

void onInterrupt(int) { interrupted = 1; }
// Asked to end by the system (a logout, kill): as when the window is closed.
void onClose(int) { closeAsked = 1; }

}  // namespace

Runtime theRuntime;

void installHost(std::unique_ptr<Host> host, RunSettings settings) {
  Runtime& rt = theRuntime;
  rt.host.reset();
  rt.settings = std::move(settings);
  rt.screen = IndexedScreen{};
  rt.input = Input{};
  rt.graphics = GraphicsState{};
  rt.console = ConsoleState{};
  rt.cursor = CursorImage{};
  rt.cursorChanged = false;
  rt.cursorLevel = -1;
  rt.pressLatch = {};
  rt.idlePolls = 0;
  rt.lastPresent = rt.lastPoll = -1'000'000;
  rt.host = std::move(host);
  rt.computerPlayers = ComputerPlayers(rt.settings.computer);
  interrupted = 0;
  closeAsked = 0;
  exitProc = nullptr;
  stopReplays();
}

void installInterruptHandler() {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onClose);
  std::signal(SIGHUP, onClose);
}

namespace {

// Between a replay's games the screen is not shown: the title flashes by.
bool presentPending(const Runtime& rt) {
  return rt.graphics.open && !replayHidesScreen() &&
         (rt.screen.changed() || rt.cursorChanged || rt.host->needsPresent());
}

}  // namespace

int64_t presentDue() {
  const Runtime& rt = theRuntime;
  return presentPending(rt) ? rt.lastPresent + presentIntervalMicros : std::numeric_limits<int64_t>::max();
}

void presentIfDue() {
  Runtime& rt = theRuntime;
  const int64_t now = rt.host->nowMicros();
  if (now < presentDue()) return;
  rt.host->present(rt.screen, rt.cursor);
  rt.cursorChanged = false;
  rt.lastPresent = now;
}

void serviceHost(bool idle) {
  Runtime& rt = theRuntime;
  presentIfDue();
  const int64_t now = rt.host->nowMicros();
  int64_t restUntil = now;
  // The first empty poll after other work may be a game's once-a-tick look at
  // the keyboard and must not rest; polls in a row are a wait for input.
  if (idle && ++rt.idlePolls >= 2) restUntil = std::min(now + rt.longestRestMicros, presentDue());
  if (!idle) rt.idlePolls = 0;
  rt.host->pollInput(rt.input, restUntil);
  rt.lastPoll = now;
  pollOnline();
  if (rt.input.screenshotWanted) {
    rt.input.screenshotWanted = false;
    if (const auto name = takeScreenshot(rt.screen, rt.settings.programName, std::time(nullptr)))
      rt.host->showNotice("saved " + *name);
  }
  if (interrupted) rt.input.breakPressed = true;
  if (closeAsked) rt.input.quit = true;
  if (rt.input.quit) haltProgram(0);
}

void checkBreak() {
  Runtime& rt = theRuntime;
  if (interrupted) rt.input.breakPressed = true;
  if (!rt.input.breakPressed) return;
  rt.input.breakPressed = false;
  interrupted = 0;
  rt.input.keys.clear();
  if (rt.console.onGraphics) std::fputs("^C\n", stderr);
  consoleWriteLine("^C");
  haltProgram(255);
}

void startRun(const char* programName, const Options& options, std::unique_ptr<Host> host) {
  RunSettings settings;
  settings.programName = programName;
  settings.speedPercent = options.speedPercent;
  settings.firstLevel = options.firstLevel;
  settings.levelFolder = options.levelFolder;
  settings.levelFile = options.levelFile;
  settings.soundDevice = options.sound.value_or(-1);
  settings.keys = options.keys;
  settings.computer = options.computer;
  installHost(std::move(host), std::move(settings));
  installInterruptHandler();
  startOnline(programName, options);
  startReplays(programName, options);
}

}  // namespace platform

void runExitSteps() {
  platform::finishReplay();
  while (exitProc != nullptr) {
    const ExitStep step = exitProc;
    exitProc = nullptr;
    step();
  }
  platform::endOnline();
}

void haltProgram(int status) {
  runExitSteps();
  status = platform::endReplays(status);
  std::fflush(stdout);
  platform::runtime().host.reset();
  std::exit(status);
}
