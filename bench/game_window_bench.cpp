// The pace of a real game in a real window: four worms, each going round a
// square of its own, ticks timed with the steady clock for some seconds. Prints
// the median and the 99th percentile of the quiet ticks (nobody ate or lost a
// life, so the tick waited its 20 ms). Target: under 20.5 ms and 21.5 ms.
// Also how long openGraphics takes to bring up the window (target: 100 ms).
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

// Plays in a scratch directory that holds the level of squares.
std::vector<double> timeQuietTicks(double seconds, int& eventTicks) {
  ScratchDirectory dir;
  std::string starts;
  for (int p = 1; p <= maxPlayers; ++p) starts += numberLines({squareLeft[p], squareTop[p], right});
  writeFile(levelFileName(1), levelGrid() + starts);

  const auto opening = Clock::now();
  openGraphics(vgaDriver, vgaHighMode, "");
  std::printf("openGraphics: the window up in %.1f ms\n", millisecondsSince(opening));
  useGraphicsConsole();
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
  closeGraphics();
  return quiet;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  startPlatform("zigwurm bench");
  int eventTicks = 0;
  const std::vector<double> quiet = timeQuietTicks(seconds, eventTicks);
  if (quiet.empty()) {
    std::fputs("no quiet tick was timed\n", stderr);
    haltProgram(1);
  }
  std::printf("game ticks in a real window: %zu quiet, %d with an event\n", quiet.size(), eventTicks);
  std::printf("quiet tick period: median %.3f ms, 99th percentile %.3f ms, longest %.3f ms\n",
              percentile(quiet, 0.5), percentile(quiet, 0.99), percentile(quiet, 1.0));
  haltProgram(0);
}
