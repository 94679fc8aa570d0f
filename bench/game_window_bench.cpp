// A game as it is played, in a real window: four worms of full length, each
// steered round a square of its own by keys in the key queue, the music
// playing on the first output device (SDL's dummy output under
// game_window_bench.sh, which renders it in real time), for some seconds.
// Prints the CPU this process used, all its threads, in % of one core, and the
// median and the 99th percentile of the quiet ticks (nobody ate or lost a life,
// so the tick waited its 20 ms), each beside its target. Also how long
// openGraphics takes to bring up the window (target: 100 ms). Then the tick
// period at the speeds of 50 and 200 %.
// Run by bench/game_window_bench.sh under Xvfb:
//   bench_game_window [seconds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/support/level_files.h"
#include "console.h"
#include "game.h"
#include "graphics.h"
#include "music.h"
#include "play.h"
#include "program.h"
#include "services/runtime.h"

namespace {

constexpr double cpuTarget = 1.0, medianTarget = 20.3, p99Target = 21.0;

constexpr int16_t side = 20;  // cells along each side of a square: room for a worm of 66
constexpr int16_t squareLeft[] = {0, 8, 48, 8, 48};
constexpr int16_t squareTop[] = {0, 8, 8, 33, 33};
// Each worm starts this far along the top of its square, so that no two come
// to a corner in the same tick: the game takes one key a tick.
constexpr int16_t startAlong[] = {0, 0, 5, 10, 15};

// Each player's keys for up, right, down and left, as the key queue holds them.
constexpr platform::PcKey steeringKeys[][4] = {
    {},
    {{'W', 0x11}, {'D', 0x20}, {'S', 0x1F}, {'A', 0x1E}},
    {{'[', 0x1A}, {13, 0x1C}, {'\'', 0x28}, {';', 0x27}},
    {{0, 72}, {0, 77}, {0, 80}, {0, 75}},
    {{'8', 0x09}, {'6', 0x07}, {'5', 0x06}, {'4', 0x05}},
};

// Clockwise round each player's square: the key for a corner goes into the
// queue before the tick whose step reaches it, which takes it at its end.
void typeTurns() {
  for (int16_t p = 1; p <= maxPlayers; ++p) {
    const Worm& w = game.worms[p];
    const int16_t c = w.column[1] + (w.heading == right) - (w.heading == left);
    const int16_t r = w.row[1] + (w.heading == down) - (w.heading == up);
    const int16_t left = squareLeft[p], top = squareTop[p], right = left + side, bottom = top + side;
    int16_t turn = 0;
    if (r == top && c == right) turn = down;
    if (r == bottom && c == right) turn = ::left;
    if (r == bottom && c == left) turn = up;
    if (r == top && c == left) turn = ::right;
    if (turn != 0) platform::runtime().input.keys.push(steeringKeys[p][turn - 1]);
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

// User and system time of every thread of this process.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
  std::vector<double> quiet;  // tick periods in ms
  int eventTicks = 0, lostLives = 0;
  double seconds = 0, cpuPercent = 0;
};

// Plays in a scratch directory that holds the level of squares.
Figures play(double seconds) {
  ScratchDirectory dir;
  std::string starts;
  for (int p = 1; p <= maxPlayers; ++p)
    starts += numberLines({squareLeft[p] + startAlong[p], squareTop[p], right});
  writeFile(levelFileName(1), levelGrid() + starts);

  const auto opening = Clock::now();
  openGraphics(vgaDriver, vgaHighMode, "");
  std::printf("openGraphics: the window up in %.1f ms\n", millisecondsSince(opening));
  useGraphicsConsole();
  musicInit();
  game.playerCount = maxPlayers;
  prepareGame();
  int16_t status = 0;
  musicStart(status, 1, mixRate, slideOption, endMode, SHIPPED_DATA_DIR "/DIDAZOV.AVI");
  if (status != 0) {
    std::fprintf(stderr, "the music does not start: status %d\n", status);
    haltProgram(1);
  }
  // Full length: grown until a worm grows no more.
  for (int16_t p = 1; p <= maxPlayers; ++p)
    for (int16_t length = 0; length != game.worms[p].length;) {
      length = game.worms[p].length;
      growWorm(p);
    }
  beginPlay();

  Figures figures;
  const double cpuBefore = cpuSeconds();
  const auto begin = Clock::now();
  const auto end = begin + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    typeTurns();
    const int before = eventsSoFar();
    const auto start = Clock::now();
    const bool over = playTick();
    const double ms = millisecondsSince(start);
    if (over) break;
    if (eventsSoFar() == before)
      figures.quiet.push_back(ms);
    else
      ++figures.eventTicks;
  }
  figures.seconds = millisecondsSince(begin) / 1000;
  figures.cpuPercent = 100 * (cpuSeconds() - cpuBefore) / figures.seconds;
  int livesLeft = 0;
  for (int16_t p = 1; p <= maxPlayers; ++p) livesLeft += game.worms[p].lives;
  figures.lostLives = maxPlayers * startLives - livesLeft;
  musicStop();
  closeGraphics();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
  startPlatform("zigwurm bench");
  mixRate = 10000;
  endMode = 4;
  const Figures figures = play(seconds);
  if (figures.quiet.empty()) {
    std::fputs("no quiet tick was timed\n", stderr);
    haltProgram(1);
  }
  const double median = percentile(figures.quiet, 0.5), p99 = percentile(figures.quiet, 0.99);
  std::printf("played %.1f s: four worms of %d cells steered by keys, music on device 1\n", figures.seconds,
              game.worms[1].length);
  std::printf("game ticks: %zu quiet, %d with an event (food eaten or a life lost; %d lives lost)\n",
              figures.quiet.size(), figures.eventTicks, figures.lostLives);
  std::printf("CPU of this process while playing: %6.2f %% of one core  (target under %.1f %%)\n",
              figures.cpuPercent, cpuTarget);
  std::printf("quiet tick period, median:         %6.3f ms              (target under %.1f ms)\n", median,
              medianTarget);
  std::printf("quiet tick period, 99th percentile: %5.3f ms              (target under %.1f ms)\n", p99,
              p99Target);
  std::printf("quiet tick period, longest:        %6.3f ms\n", percentile(figures.quiet, 1.0));

  // The speed setting scales the quiet tick's wait and nothing else.
  for (const int speed : {50, 200}) {
    platform::runtime().settings.speedPercent = speed;
    const Figures scaled = play(seconds / 3);
    if (scaled.quiet.empty()) continue;
    std::printf("speed %3d %%: quiet tick period median %.3f ms, 99th percentile %.3f ms (the wait alone: %.1f ms)\n",
                speed, percentile(scaled.quiet, 0.5), percentile(scaled.quiet, 0.99), 20.0 * 100 / speed);
  }
  haltProgram(0);
}
