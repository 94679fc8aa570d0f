#include "services/runtime.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "console.h"
#include "hosts/screenshot.h"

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

namespace {
// A platform used before any host is installed (a tool, a test of one
// service) answers as the run as it happens.
[[maybe_unused]] const bool liveFromTheStart =
    (theRuntime.source = liveSource(theRuntime.settings), true);
}  // namespace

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
  rt.lookDue = false;
  rt.idlePolls = 0;
  rt.lastPresent = rt.lastPoll = -1'000'000;
  rt.source.reset();
  rt.source = liveSource(rt.settings);
  rt.shownInstead = nullptr;
  rt.overlay = {};
  rt.overlaid = {};
  rt.host = std::move(host);
  interrupted = 0;
  closeAsked = 0;
  exitProc = nullptr;
}

void useSource(std::unique_ptr<Source> source) { theRuntime.source = std::move(source); }

void installInterruptHandler() {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onClose);
  std::signal(SIGHUP, onClose);
}

namespace {

IndexedScreen& shown(Runtime& rt) { return rt.shownInstead ? *rt.shownInstead : rt.overlaid.shownOver(rt.screen); }

bool presentPending(Runtime& rt) {
  return rt.graphics.open && (shown(rt).changed() || rt.cursorChanged || rt.host->needsPresent()) &&
         !rt.source->terms().hidesScreen;
}

}  // namespace

int64_t presentDue() {
  Runtime& rt = theRuntime;
  return presentPending(rt) ? rt.lastPresent + presentIntervalMicros : std::numeric_limits<int64_t>::max();
}

void presentIfDue() {
  if (theRuntime.host->nowMicros() >= presentDue()) presentNow();
}

void presentNow() {
  Runtime& rt = theRuntime;
  rt.host->present(shown(rt), rt.cursor);
  rt.cursorChanged = false;
  rt.lastPresent = rt.host->nowMicros();
}

void serviceHost(bool idle) {
  Runtime& rt = theRuntime;
  presentIfDue();
  const int64_t now = rt.host->nowMicros();
  int64_t restUntil = now;
  int wake = -1;
  // The first empty poll after other work may be a game's once-a-tick look at
  // the keyboard and must not rest; polls in a row are a wait for input.
  if (idle && ++rt.idlePolls >= 2) {
    const RunTerms terms = rt.source->terms();
    restUntil = std::min(now + terms.longestRestMicros, presentDue());
    wake = terms.wake;
  }
  if (!idle) rt.idlePolls = 0;
  rt.host->pollInput(rt.input, restUntil, wake);
  rt.lastPoll = now;
  rt.source->polled();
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

}  // namespace platform

namespace {

int exitSteps(int status) {
  platform::source().runEnding();
  while (exitProc != nullptr) {
    const ExitStep step = exitProc;
    exitProc = nullptr;
    step();
  }
  return platform::source().runEnded(status);
}

}  // namespace

void runExitSteps() { exitSteps(0); }

void haltProgram(int status) {
  status = exitSteps(status);
  std::fflush(stdout);
  platform::runtime().host.reset();
  std::exit(status);
}
