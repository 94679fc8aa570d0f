// How strong and how cheap the computer worms are, on the headless host:
// each skill alone on each shipped level (foods eaten before the first life is
// lost, and how often it clears level 1), head-to-head games, and the cost of
// a decision. Prints figures; fails nothing. Run from anywhere:
//   bench_computer_worms [GAMES]   (default 200 a skill and level)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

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

  // A decision: the screen read back, the worms seen, the move chosen. Its
  // cost depends on the position, so it is taken at many, in several games of
  // four hard worms, and in processor time, which other work on the machine
  // does not lengthen.
  constexpr int positionGames = 10, looks = 200;
  double total = 0, worst = 0;
  int positions = 0;
  for (uint32_t seed = 1; seed <= positionGames; ++seed)
    for (int ticks = 30; ticks <= 330; ticks += 60) {
      const std::array<Skill, 4> hard{Skill::hard, Skill::hard, Skill::hard, Skill::hard};
      startGame(hard, 4, 1, seed);
      // Players that see the game as the run's own do, tick by tick.
      platform::ComputerPlayers players(hard);
      platform::KeyQueue keys;
      bool over = false;
      for (int tick = 0; tick < ticks && !over; ++tick) {
        players.look(platform::runtime().screen, seed, keys);
        keys.clear();
        over = playTick();
      }
      if (over) continue;
      const std::clock_t start = std::clock();
      for (int i = 0; i < looks; ++i) {
        players.look(platform::runtime().screen, seed, keys);
        keys.clear();
      }
      const double micros = 1e6 * double(std::clock() - start) / CLOCKS_PER_SEC / looks / 4;
      total += micros;
      worst = std::max(worst, micros);
      ++positions;
    }
  std::printf("a decision of a hard worm among four, over %d positions of %d games: %.1f us on average, %.1f us at "
              "the dearest\n",
              positions, positionGames, total / positions, worst);
}
