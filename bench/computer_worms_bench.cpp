// How strong and how cheap the computer worms are, on the headless host:
// each skill alone on each shipped level (foods eaten before the first life is
// lost, and how often it clears level 1), head-to-head games, and what the
// look of four hard worms costs the game at each tick. Prints figures; fails
// nothing. Run from anywhere:
//   bench_computer_worms [GAMES]   (default 200 a skill and level)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "game.h"
#include "hosts/headless_host.h"
#include "computer/computer_worms.h"
#include "level_file.h"
#include "play.h"
#include "services/runtime.h"

namespace {

using platform::Skill;

constexpr int longestGame = 20'000;  // ticks

void startGame(std::array<Skill, 4> skills, int16_t players, int16_t level, uint32_t seed) {
  platform::RunSettings settings;
  settings.computerSkills = skills;
  settings.firstLevel = level;
  settings.seed = seed;
  auto host = std::make_unique<platform::HeadlessHost>();
  host->setIdleLimit(int64_t(1) << 60);
  platform::installHost(std::move(host), settings);
  openGraphics(vgaDriver, vgaHighMode, "");
  game = GameState{};
  game.playerCount = players;
  prepareGame();
  beginPlay();
}

struct Alone {
  int foods = 0;      // before the first life lost
  bool cleared = false;
};

Alone playAlone(Skill skill, int16_t level, uint32_t seed) {
  startGame({skill, Skill::none, Skill::none, Skill::none}, 1, level, seed);
  Alone result;
  int16_t score = 0;
  for (int tick = 0; tick < longestGame; ++tick) {
    const bool over = playTick();
    if (game.worms[1].lives < 4) break;
    if (game.worms[1].score != score) {
      score = game.worms[1].score;
      ++result.foods;
    }
    if (game.level > 1 || game.food.number >= 10) {
      result.cleared = true;
      break;
    }
    if (over) break;
  }
  return result;
}

// 1 when player 1 wins, -1 when player 2 does, 0 for a draw: the higher score
// once both are out, the level is cleared, or the game runs long.
int headToHead(Skill first, Skill second, uint32_t seed) {
  startGame({first, second, Skill::none, Skill::none}, 2, 1, seed);
  for (int tick = 0; tick < longestGame && !playTick() && game.level == 1; ++tick) {
  }
  const int16_t a = game.worms[1].score, b = game.worms[2].score;
  return a > b ? 1 : a < b ? -1 : 0;
}

double winShare(Skill stronger, Skill weaker, int games) {
  int wins = 0, decided = 0;
  for (int g = 0; g < games; ++g) {
    // Half the games each way round: the lower number steps first.
    const bool swapped = g % 2 == 1;
    const int outcome = swapped ? -headToHead(weaker, stronger, uint32_t(7919 * g + 1))
                                : headToHead(stronger, weaker, uint32_t(7919 * g + 1));
    if (outcome != 0) ++decided;
    if (outcome > 0) ++wins;
  }
  return decided ? 100.0 * wins / decided : 0;
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

double average(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// What the looks of some ticks cost, in us: the whole look, and the screen
// read alone.
struct LookCosts {
  std::vector<double> looks, screenReads;
};

// The run's own source, its tick's looks at the keys timed: the computer
// worms' look, on the game's screen and along the game's own path to it. One
// look in eight comes after the quiet tick's 20 ms wait, as in a window, where
// what it reads has left the cache in the meantime; the others come back to
// back, as on the headless host. Some of each kind read the screen alone
// first, in a view of their own, and count that instead of their look.
class TimedLooks final : public platform::SourceAround {
 public:
  TimedLooks(std::unique_ptr<Source> run, LookCosts& afterWait, LookCosts& backToBack)
      : SourceAround(std::move(run)), afterWait_(afterWait), backToBack_(backToBack) {}

  void keysAsked(bool look) override {
    if (!look) return inner().keysAsked(false);
    const int n = int(looks_++ % 16);
    const bool waited = n % 8 == 0, screenAlone = n == 0 || n == 1;
    LookCosts& costs = waited ? afterWait_ : backToBack_;
    if (waited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (screenAlone) {
      const Clock::time_point start = Clock::now();
      platform::viewArena(platform::runtime().screen);
      costs.screenReads.push_back(microsSince(start));
    }
    const Clock::time_point start = Clock::now();
    inner().keysAsked(true);
    if (!screenAlone) costs.looks.push_back(microsSince(start));
  }

 private:
  // A steady clock, not processor time: that is read by a system call, which
  // after a wait adds several us to what it times.
  using Clock = std::chrono::steady_clock;
  static double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

  LookCosts &afterWait_, &backToBack_;
  long looks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 200;
  std::filesystem::current_path(SHIPPED_DATA_DIR);
  int levels = 0;
  while (std::filesystem::exists(levelFileName(int16_t(levels + 1)))) ++levels;
  std::printf("computer worms alone, %d seeded games a skill and level of %d shipped levels\n", games, levels);
  for (const Skill skill : {Skill::easy, Skill::normal, Skill::hard}) {
    std::printf("%-7s foods before the first life lost, by level:", std::string(platform::skillName(skill)).c_str());
    int clearedFirst = 0;
    for (int16_t level = 1; level <= levels; ++level) {
      long foods = 0;
      for (int g = 0; g < games; ++g) {
        const Alone result = playAlone(skill, level, uint32_t(104729 * g + level));
        foods += result.foods;
        if (level == 1 && result.cleared) ++clearedFirst;
      }
      std::printf(" %.1f", double(foods) / games);
    }
    std::printf("; clears level 1 in %.0f %%\n", 100.0 * clearedFirst / games);
  }
  std::printf("head to head on level 1, %d games each (draws left out): hard beats normal in %.0f %%, normal beats easy in "
              "%.0f %%\n",
              games, winShare(Skill::hard, Skill::normal, games), winShare(Skill::normal, Skill::easy, games));

  // The look of four hard worms at the ticks of whole games, every level,
  // as the run's own computer players look.
  constexpr int lookGames = 4;
  LookCosts afterWait, backToBack;
  int ticks = 0;
  for (uint32_t seed = 1; seed <= lookGames; ++seed) {
    const std::array<Skill, 4> hard{Skill::hard, Skill::hard, Skill::hard, Skill::hard};
    startGame(hard, 4, 1, seed);
    platform::useSource(
        std::make_unique<TimedLooks>(std::move(platform::runtime().source), afterWait, backToBack));
    for (int tick = 0; tick < longestGame; ++tick) {
      ++ticks;
      if (playTick()) break;
    }
  }
  std::printf("the look of four hard worms, over %d ticks of %d whole games:\n", ticks, lookGames);
  for (const auto& [costs, when] : {std::pair{&afterWait, "after the tick's wait, as in a window"},
                                    std::pair{&backToBack, "back to back"}})
    std::printf("  %-38s %6.1f us on average, %6.1f at the median, %6.1f at the 99th percentile (the screen read "
                "%.1f us); %.2f %% of a core at 50 ticks a second\n",
                when, average(costs->looks), percentile(costs->looks, 0.5), percentile(costs->looks, 0.99),
                average(costs->screenReads), average(costs->looks) * 50 / 1e4);
}
