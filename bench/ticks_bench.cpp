// Headless ticks per second of a four-player game whose worms are all at their
// full length of 66, each going round its own loop in a quarter of the arena.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/support/level_files.h"
#include "game.h"
#include "graphics.h"
#include "hosts/headless_host.h"
#include "play.h"
#include "services/runtime.h"

namespace {

// Each loop is 22 x 17 cells, 74 cells round: longer than a worm of 66.
constexpr int16_t loopWidth = 21, loopHeight = 16;
constexpr int16_t loopLeft[] = {0, 5, 45, 5, 45};
constexpr int16_t loopTop[] = {0, 8, 8, 35, 35};

// Turns each worm at the corners of its loop, as its player would.
void steerAlongLoops() {
  for (int16_t p = 1; p <= maxPlayers; ++p) {
    Worm& w = game.worms[p];
    const int16_t left = loopLeft[p], top = loopTop[p];
    const int16_t right = left + loopWidth, bottom = top + loopHeight;
    const int16_t c = w.column[1], r = w.row[1];
    if (c == right && r == top) w.heading = down;
    if (c == right && r == bottom) w.heading = ::left;
    if (c == left && r == bottom) w.heading = up;
    if (c == left && r == top) w.heading = ::right;
  }
}

void fourFullLengthWorms(benchmark::State& state) {
  ScratchDirectory dir;
  std::string lines;
  for (int p = 1; p <= maxPlayers; ++p) lines += numberLines({loopLeft[p], loopTop[p], right});
  writeFile(levelFileName(1), levelGrid() + lines);

  platform::installHost(std::make_unique<platform::HeadlessHost>());
  openGraphics(vgaDriver, vgaHighMode, "");
  game = GameState{};
  game.playerCount = maxPlayers;
  prepareGame();
  beginPlay();
  for (int16_t p = 1; p <= maxPlayers; ++p)
    while (game.worms[p].length < 66) growWorm(p);
  // Let the worms unfold to their full length before timing.
  for (int t = 0; t < 100; ++t) {
    playTick();
    steerAlongLoops();
  }

  for (auto _ : state) {
    playTick();
    steerAlongLoops();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  int lost = 0;
  for (int16_t p = 1; p <= maxPlayers; ++p) lost += startLives - game.worms[p].lives;
  state.counters["lives lost"] = lost;
}
BENCHMARK(fourFullLengthWorms);

}  // namespace

BENCHMARK_MAIN();
