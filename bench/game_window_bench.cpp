// The pace of a real game in a real window: four worms, each going round a
// square of its own, ticks timed with the steady clock for some seconds, at the
// speeds of 50, 100 and 200 %. Prints the median and the 99th percentile of the
// quiet ticks (nobody ate or lost a life, so the tick waited its 20 ms, scaled
// by the speed). Target at 100 %: under 20.5 ms and 21.5 ms; at 50 and 200 %
// the same margins over 40 and 10 ms. Also how long openGraphics takes to
// bring up the window (target: 100 ms).
// Run by bench/game_window_bench.sh under Xvfb:
//   bench_game_window [seconds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/common/level_files.h"
#include "console.h"
#include "game.h"
#include "graphics.h"
#include "play.h"
#include "program.h"
#include "runtime.h"

namespace {

constexpr int16_t side = 20;  // cells along each side of a square: room for a worm of 66
constexpr int16_t squareLeft[] = {0, 8, 48, 8, 48};
constexpr int16_t squareTop[] = {0, 8, 8, 33, 33};

// Clockwise round each player's square.
void steerRoundSquares() {
  for (int16_t p = 1; p <= maxPlayers; ++p) {
    Worm& w = game.worms[p];
    const int16_t c = w.column[1], r = w.row[1];
    const int16_t left = squareLeft[p], top = squareTop[p], right = left + side, bottom = top + side;
    if (r == top && c == right) w.heading = down;
    if (r == bottom && c == right) w.heading = ::left;
    if (r == bottom && c == left) w.heading = up;
    if (r == top && c == left) w.heading = ::right;
  }
}

int eventsSoFar() {
  int total = 0;
  for (int16_t p = 1; p <= maxPlayers; ++p) total += game.worms[p].score + game.worms[p].lives;
  return total;
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Plays a game from its start in the current folder, which holds the level of squares.
std::vector<double> timeQuietTicks(double seconds, int& eventTicks) {
  game.playerCount = maxPlayers;
  prepareGame();
  beginPlay();

  std::vector<double> quiet;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    const int before = eventsSoFar();
    const auto start = Clock::now();
    const bool over = playTick();
    const double ms = millisecondsSince(start);
    if (over) break;
    steerRoundSquares();
    if (eventsSoFar() == before)
      quiet.push_back(ms);
    else
      ++eventTicks;
  }
  return quiet;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  startPlatform("zigwurm bench");
  ScratchDirectory dir;
  std::string starts;
  for (int p = 1; p <= maxPlayers; ++p) starts += numberLines({squareLeft[p], squareTop[p], right});
  writeFile(levelFileName(1), levelGrid() + starts);
  const auto opening = Clock::now();
  openGraphics(vgaDriver, vgaHighMode, "");
  std::printf("openGraphics: the window up in %.1f ms\n", millisecondsSince(opening));
  useGraphicsConsole();
  for (const int speed : {100, 50, 200}) {
    platform::runtime().settings.speedPercent = speed;
    int eventTicks = 0;
    const std::vector<double> quiet = timeQuietTicks(seconds / 3, eventTicks);
    if (quiet.empty()) {
      std::fputs("no quiet tick was timed\n", stderr);
      haltProgram(1);
    }
    std::printf("speed %d %%: %zu quiet ticks, %d with an event; period median %.3f ms, 99th percentile %.3f ms, "
                "longest %.3f ms (the wait alone: %.1f ms)\n",
                speed, quiet.size(), eventTicks, percentile(quiet, 0.5), percentile(quiet, 0.99),
                percentile(quiet, 1.0), 20.0 * 100 / speed);
  }
  closeGraphics();
  haltProgram(0);
}
