// Long four-player games on the headless host, typed by a seeded random source,
// with what must always hold checked after every tick: a million ticks through
// the shipped levels and game after game, and arenas with no room for food.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "arena.h"
#include "game.h"
#include "graphics.h"
#include "hosts/headless_host.h"
#include "level_files.h"
#include "play.h"
#include "services/fonts.h"
#include "services/runtime.h"
#include "shipped_data.h"
#include "test_support.h"

namespace {

constexpr int16_t players = 4;
constexpr int16_t highestScore = 32760;
constexpr uint8_t escape = 27;
constexpr int16_t foodColour = 15;

// Column and row steps of the headings 1 up, 2 right, 3 down, 4 left.
constexpr int columnStep[5] = {0, 0, 1, 0, -1};
constexpr int rowStep[5] = {0, -1, 0, 1, 0};
constexpr int16_t opposite(int16_t heading) { return (heading + 1) % 4 + 1; }

// Each player's keys for up, right, down and left; player 3's are the second
// codes of extended keys.
constexpr std::array<std::array<uint8_t, 4>, players + 1> steeringKeys{{
    {},
    {'W', 'D', 'S', 'A'},
    {'[', 13, '\'', ';'},
    {72, 77, 80, 75},
    {'8', '6', '5', '4'},
}};

struct Cell {
  int16_t column, row;
  bool operator==(const Cell&) const = default;
};

uint8_t pixel(int x, int y) { return currentScreen().pixel(x, y); }

uint8_t cellColour(int column, int row) {
  const PixelPoint p = samplePixel(static_cast<int16_t>(column), static_cast<int16_t>(row));
  return pixel(p.x, p.y);
}

bool inFood(int column, int row) {
  const Food& f = game.food;
  return f.column != foodNowhere && column >= f.column && column <= f.column + 1 && row >= f.row &&
         row <= f.row + 1;
}

// Keys from a seeded source: mostly one player's turn each tick, often the
// turn a player would make (towards the food, away from what is in the way),
// now and then any key at all, and rarely Escape.
class RandomPlayers {
 public:
  RandomPlayers(uint32_t seed, platform::HeadlessHost& host, double sense)
      : random_(seed), host_(host), sense_(sense) {}

  void typeForNextTick() {
    const double roll = chance_(random_);
    if (roll < 0.00001) return type(escape);
    if (roll < 0.05) return typeAnyKey();
    const int16_t p = playerToSteer();
    const int16_t heading = chance_(random_) < sense_ ? sensibleHeading(p) : below(4) + 1;
    typeHeading(p, heading);
  }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void type(uint8_t code) { host_.key(host_.nowMicros(), code); }

  void typeAnyKey() {
    if (below(4) == 0) return host_.extendedKey(host_.nowMicros(), static_cast<uint8_t>(1 + below(255)));
    uint8_t code = static_cast<uint8_t>(1 + below(255));
    if (code == escape) code = ' ';
    type(code);
  }

  void typeHeading(int16_t player, int16_t heading) {
    const uint8_t key = steeringKeys[player][heading - 1];
    if (player == 3) return host_.extendedKey(host_.nowMicros(), key);
    // Player 1's letters work in either case.
    type(player == 1 && below(2) ? static_cast<uint8_t>(key + ('a' - 'A')) : key);
  }

  bool free(int column, int row) const { return cellColour(column, row) == 0 || inFood(column, row); }

  // Where the head is after the next tick's step: a key typed now turns the
  // worm only after that step.
  static std::pair<int, int> nextHead(const Worm& w) {
    return {w.column[1] + columnStep[w.heading], w.row[1] + rowStep[w.heading]};
  }

  // A worm about to run into something first, else any worm in play.
  int16_t playerToSteer() {
    std::vector<int16_t> inDanger, inPlay;
    for (int16_t p = 1; p <= players; ++p) {
      const Worm& w = game.worms[p];
      if (w.lives <= 0 || w.heading < 1 || w.heading > 4) continue;
      inPlay.push_back(p);
      const auto [c, r] = nextHead(w);
      if (!free(c + columnStep[w.heading], r + rowStep[w.heading])) inDanger.push_back(p);
    }
    const std::vector<int16_t>& from = inDanger.empty() ? inPlay : inDanger;
    return from.empty() ? static_cast<int16_t>(1 + below(players)) : from[below(static_cast<int>(from.size()))];
  }

  int16_t sensibleHeading(int16_t player) {
    const Worm& w = game.worms[player];
    if (w.heading < 1 || w.heading > 4) return static_cast<int16_t>(1 + below(4));
    const auto [c, r] = nextHead(w);
    int16_t best = w.heading;
    int bestCost = 1 << 30;
    for (int16_t heading = 1; heading <= 4; ++heading) {
      if (heading == opposite(w.heading)) continue;
      const int tc = c + columnStep[heading], tr = r + rowStep[heading];
      int cost = distanceToFood(tc, tr) * 8 + below(8);
      if (!free(tc, tr)) cost += 1'000'000;
      int way = 0;  // free cells onward, so as not to turn into a dead end
      for (int16_t onward = 1; onward <= 4; ++onward)
        way += free(tc + columnStep[onward], tr + rowStep[onward]);
      if (way <= 1) cost += 100'000;
      if (cost < bestCost) best = heading, bestCost = cost;
    }
    return best;
  }

  int distanceToFood(int column, int row) {
    const Food& f = game.food;
    if (f.column == foodNowhere) return 0;
    if (f.column != mappedFood_.column || f.row != mappedFood_.row || game.level != mappedLevel_) mapWayToFood();
    return column < 0 || column >= mapColumns || row < 0 || row >= mapRows ? unreachable : way_[row * mapColumns + column];
  }

  // Steps from each cell to the food round the level's walls (read from its
  // file: walls and worm 2 share colour 12 on screen), ignoring the worms.
  void mapWayToFood() {
    const Food& f = game.food;
    mappedFood_ = {f.column, f.row};
    mappedLevel_ = game.level;
    std::string grid(levelGridBytes, '\0');
    std::ifstream(levelFileName(game.level), std::ios::binary).read(grid.data(), levelGridBytes);
    const auto open = [&](int column, int row) {
      return column >= 2 && column <= 79 && row >= 4 && row <= 57 && grid[78 * (row - 4) + column - 2] == 0;
    };
    way_.fill(unreachable);
    std::vector<Cell> queue;
    for (const Cell cell : {Cell{f.column, f.row}, Cell{int16_t(f.column + 1), f.row}, Cell{f.column, int16_t(f.row + 1)},
                            Cell{int16_t(f.column + 1), int16_t(f.row + 1)}}) {
      way_[cell.row * mapColumns + cell.column] = 0;
      queue.push_back(cell);
    }
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const Cell from = queue[next];
      for (int16_t heading = 1; heading <= 4; ++heading) {
        const int c = from.column + columnStep[heading], r = from.row + rowStep[heading];
        if (!open(c, r) || way_[r * mapColumns + c] != unreachable) continue;
        way_[r * mapColumns + c] = way_[from.row * mapColumns + from.column] + 1;
        queue.push_back({static_cast<int16_t>(c), static_cast<int16_t>(r)});
      }
    }
  }

  static constexpr int mapColumns = 81, mapRows = 59, unreachable = 10'000;

  std::mt19937 random_;
  std::uniform_real_distribution<double> chance_{0.0, 1.0};
  std::array<int, mapColumns * mapRows> way_;
  Cell mappedFood_{foodNowhere, foodNowhere};
  int16_t mappedLevel_ = 0;
  platform::HeadlessHost& host_;
  double sense_;
};

// Whether any pixel of the rows has any of the bits set; eight pixels at a
// time, as this runs over the whole screen after every tick.
bool anyBits(int firstRow, int lastRow, uint8_t bits) {
  const uint8_t* from = currentScreen().row(firstRow);  // the rows follow each other
  const std::size_t bytes = std::size_t(lastRow - firstRow + 1) * platform::screenWidth;
  uint64_t seen = 0;
  for (std::size_t i = 0; i < bytes; i += sizeof seen) {
    uint64_t eight;
    std::memcpy(&eight, from + i, sizeof eight);
    seen |= eight;
  }
  return (seen & (bits * 0x0101010101010101ull)) != 0;
}

// What the screen must show of a number at (x, y) inside its clearing box:
// the first four characters exactly, the rest of the box blank.
bool statusNumberShown(int x, int y, const std::string& text, uint8_t colour) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t* glyph = platform::glyphs8x8[i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' '];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (pixel(x + 8 * i + col, y + row) != ((glyph[row] & (0x80 >> col)) ? colour : 0)) return false;
  }
  return true;
}

// A food cell shows its part of the digit (glyph pixels 15, the rest 0), or
// holds a worm whole (a worm reset onto its start cell inside the block is
// drawn over it), or is blank after such a worm left it.
bool foodCellSound(int cellX, int cellY) {
  const Food& f = game.food;
  const uint8_t* glyph = platform::glyphs8x8[static_cast<uint8_t>('0' + f.number)];
  const int left = 8 * f.column - 8, top = 8 * f.row + 8;
  bool digit = true, uniform = true;
  const uint8_t first = pixel(left + 8 * cellX, top + 8 * cellY);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int gx = 8 * cellX + x, gy = 8 * cellY + y;  // in the 16 x 16 digit
      const uint8_t seen = pixel(left + gx, top + gy);
      digit = digit && seen == ((glyph[gy / 2] & (0x80 >> (gx / 2))) ? foodColour : 0);
      uniform = uniform && seen == first;
    }
  return digit || (uniform && (first == 0 || first > 10));
}

// After a tick in which nobody lost a life or ate, the worms' cells on screen
// are what the worm steps drew, replayed here in player order from the cells
// as they stood before the tick: each worm in play found its head cell free,
// erased its tail cell if a worm was there, then drew cells 1..length-1 (now
// its cells 2..length; the head has moved on and is drawn in the next tick).
// So a worm's cell shows its colour unless a higher-numbered worm drew over it
// or, leaving it, erased it: worms overlap like that for a while after one is
// put back on a start cell that another is crossing.
class DrawingReplay {
 public:
  // Before the tick: the colours of the cells the worms in play stand on.
  void remember() {
    touched_.clear();
    for (int16_t p = 1; p <= players; ++p) {
      const Worm& w = game.worms[p];
      if (w.lives <= 0) continue;
      for (int16_t j = 1; j <= w.length; ++j) {
        const int at = indexOf(w.column[j], w.row[j]);
        if (at < 0 || expected_[at] >= 0) continue;
        expected_[at] = cellColour(w.column[j], w.row[j]);
        touched_.push_back(at);
      }
    }
  }

  // After the tick.
  void check(const GameState& before, std::ostringstream& why) {
    for (int16_t p = 1; p <= players; ++p) {
      const Worm& w = before.worms[p];
      if (w.lives <= 0) continue;
      const int head = indexOf(w.column[1], w.row[1]), tail = indexOf(w.column[w.length], w.row[w.length]);
      if (head < 0 || tail < 0) return;  // reported as a cell out of place
      if (expected_[head] != 0) why << "player " << p << " lived through a head test on colour " << expected_[head] << "; ";
      if (expected_[tail] > 10) expected_[tail] = 0;
      for (int16_t j = 1; j < w.length; ++j)
        if (const int at = indexOf(w.column[j], w.row[j]); at >= 0) expected_[at] = static_cast<int16_t>(10 + p);
    }
    for (const int at : touched_) {
      const int column = at % columns, row = at / columns;
      if (cellColour(column, row) != expected_[at])
        why << "cell (" << column << ", " << row << ") shows " << int(cellColour(column, row)) << ", not "
            << expected_[at] << "; ";
    }
  }

  // Forgets the colours for the next tick.
  void clear() {
    for (const int at : touched_) expected_[at] = -1;
  }

 private:
  static constexpr int columns = 81, rows = 59;  // the arena, 1..80 by 3..58, and what lies above it
  static int indexOf(int column, int row) {
    return column < 0 || column >= columns || row < 0 || row >= rows ? -1 : row * columns + column;
  }

  std::array<int16_t, columns * rows> expected_ = [] {
    std::array<int16_t, columns * rows> unknown;
    unknown.fill(-1);
    return unknown;
  }();
  std::vector<int> touched_;
};

struct Figures {
  int64_t ticks = 0, quietTicks = 0, games = 0, levelChanges = 0, foodsEaten = 0, livesLost = 0;
  int64_t ticksWithFood = 0, ticksWithoutFood = 0, gamesPastTheLastLevel = 0;
  int16_t highestLevel = 0;
  std::vector<int64_t> gamesReaching = std::vector<int64_t>(1);  // by level
  int16_t highestScoreSeen = 0;
};

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    host = &startHeadless();
    game = GameState{};
  }

  // As runGames starts a game of four.
  void startGame() {
    game.playerCount = players;
    prepareGame();
    beginPlay();
    ++figures.games;
    noteLevel();
  }

  void noteLevel() {
    if (static_cast<int>(figures.gamesReaching.size()) <= game.level) figures.gamesReaching.resize(game.level + 1);
    ++figures.gamesReaching[game.level];
    figures.highestLevel = std::max(figures.highestLevel, game.level);
  }

  // The final scores, dismissed by a key, as the game's end shows them.
  void endGame() {
    host->key(host->nowMicros(), ' ');
    showFinalScores();
  }

  // One tick with a key typed before it; returns whether the game is over.
  // Fails the test at the first broken rule.
  bool tick(RandomPlayers& typist) {
    const GameState before = game;
    replay.remember();
    typist.typeForNextTick();
    const bool over = playTick();
    ++figures.ticks;
    const std::string problem = brokenRule(before, over);
    replay.clear();
    if (!problem.empty()) {
      broken = true;
      ADD_FAILURE() << "tick " << figures.ticks << ", game " << figures.games << ", level " << game.level
                    << ": " << problem << " (the screen is in " << saveScreen("soak-failure") << ")";
      return true;
    }
    return over;
  }

  // Empty when everything holds after the tick.
  std::string brokenRule(const GameState& before, bool over) {
    std::ostringstream why;
    const bool levelChanged = game.level != before.level;
    if (levelChanged) {
      ++figures.levelChanges;
      noteLevel();
    }
    bool livesLost = false;
    for (int16_t p = 1; p <= players; ++p) {
      const Worm& w = game.worms[p];
      const Worm& was = before.worms[p];
      if (w.length < 10 || w.length > 66 || (w.length - 10) % 7 != 0) why << "player " << p << " length " << w.length << "; ";
      if (w.lives < -1 || w.lives > 4) why << "player " << p << " lives " << w.lives << "; ";
      if (w.lives > 0 && (w.heading < 1 || w.heading > 4)) why << "player " << p << " heading " << w.heading << "; ";
      if (w.score < 0 || w.score > highestScore || w.score % 10 != 0) why << "player " << p << " score " << w.score << "; ";
      if (!levelChanged && w.score < was.score) why << "player " << p << " score fell to " << w.score << "; ";
      figures.highestScoreSeen = std::max(figures.highestScoreSeen, w.score);
      if (!levelChanged && w.lives < was.lives) {
        livesLost = true;
        figures.livesLost += was.lives - w.lives;
      }
      if (w.lives > 0) {
        for (int16_t j = 2; j <= w.length; ++j)
          if (w.column[j] < 2 || w.column[j] > 79 || w.row[j] < 4 || w.row[j] > 57)
            why << "player " << p << " cell " << j << " at (" << w.column[j] << ", " << w.row[j] << "); ";
        if (w.column[1] < 1 || w.column[1] > 80 || w.row[1] < 3 || w.row[1] > 58)
          why << "player " << p << " head at (" << w.column[1] << ", " << w.row[1] << "); ";
      }
      const int numbersLeft = 104 + 160 * (p - 1);
      if (!statusNumberShown(numbersLeft, 0, std::to_string(w.score), static_cast<uint8_t>(10 + p)) ||
          !statusNumberShown(numbersLeft, 8, std::to_string(w.lives), static_cast<uint8_t>(10 + p)))
        why << "player " << p << " status numbers not shown; ";
    }
    const Food& f = game.food;
    const bool foodMoved = f.number != before.food.number || f.column != before.food.column || f.row != before.food.row;
    if (foodMoved && !levelChanged) figures.foodsEaten += f.number > before.food.number ? f.number - before.food.number : 1;
    if (over && f.number >= 10) ++figures.gamesPastTheLastLevel;
    if (!over) {
      (f.column == foodNowhere ? figures.ticksWithoutFood : figures.ticksWithFood) += 1;
      if (f.column != foodNowhere && onlyFoodPlace && Cell{f.column, f.row} != *onlyFoodPlace)
        why << "food at (" << f.column << ", " << f.row << "), where there is no room; ";
      if (f.number < 1 || f.number > 9) why << "food number " << f.number << "; ";
      if ((f.column == foodNowhere) != (f.row == foodNowhere)) why << "food half placed; ";
      if (f.column != foodNowhere) {
        if (f.column < 2 || f.column > 77 || f.row < 4 || f.row > 55) why << "food at (" << f.column << ", " << f.row << "); ";
        else if (f.number <= 9)
          for (int cell = 0; cell < 4; ++cell)
            if (!foodCellSound(cell % 2, cell / 2)) why << "food cell " << cell << " not sound; ";
      }
    }
    if (!over && !levelChanged && !livesLost && !foodMoved) {
      ++figures.quietTicks;
      replay.check(before, why);
    }
    // The status bar's lower strip is never drawn on, and every pixel is one
    // of the 16 colours.
    if (anyBits(17, 31, 0xFF)) why << "drawing in the strip below the status bar; ";
    if (anyBits(0, platform::screenHeight - 1, 0xF0)) why << "a pixel holds a colour above 15; ";
    return why.str();
  }

  void printFigures(const char* run, std::clock_t startedAt) {
    const double seconds = double(std::clock() - startedAt) / CLOCKS_PER_SEC;
    std::printf("%s: %lld ticks (%lld quiet, %lld without food), %lld games, %lld level changes, highest level %d, "
                "%lld foods, %lld lives lost, highest score %d, %.1f s CPU (%.0f ticks a second)\n",
                run, (long long)figures.ticks, (long long)figures.quietTicks, (long long)figures.ticksWithoutFood,
                (long long)figures.games, (long long)figures.levelChanges, figures.highestLevel,
                (long long)figures.foodsEaten, (long long)figures.livesLost, figures.highestScoreSeen, seconds,
                figures.ticks / seconds);
    std::printf("  games past the last level: %lld; games that reached each level:",
                (long long)figures.gamesPastTheLastLevel);
    for (std::size_t level = 1; level < figures.gamesReaching.size(); ++level)
      std::printf(" %zu: %lld", level, (long long)figures.gamesReaching[level]);
    std::printf("\n");
  }

  // Games of four, one after another, until at least `ticks` have run.
  void soak(const char* run, int64_t ticks, uint32_t seed, double sense) {
    useSeed(seed);
    RandomPlayers typist(seed, *host, sense);
    const std::clock_t startedAt = std::clock();
    startGame();
    while (figures.ticks < ticks) {
      if (!tick(typist)) continue;
      if (broken) break;
      endGame();
      startGame();
    }
    printFigures(run, startedAt);
  }

  platform::HeadlessHost* host = nullptr;
  ScratchDirectory dir;
  Figures figures;
  bool broken = false;  // a rule broke: the soak stops there
  DrawingReplay replay;
  std::optional<Cell> onlyFoodPlace;  // the one block with room for food, if that is all
};

TEST_F(Soak, AMillionTicksThroughEveryShippedLevelAndManyGames) {
  copyShippedData();
  soak("shipped levels", 1'000'000, 20240611, 0.9);
  int16_t shippedLevels = 0;
  while (std::filesystem::exists(levelFileName(shippedLevels + 1))) ++shippedLevels;
  EXPECT_EQ(figures.highestLevel, shippedLevels);
  EXPECT_GT(figures.gamesPastTheLastLevel, 0);
  EXPECT_GT(figures.games, 100);
}

// Walls everywhere but four lines, one for each worm to start on: no 2 x 2
// block is ever free. Or with one free block at the end of player 4's line.
std::string arenaOfLines(bool withOneBlock) {
  std::string grid = levelGrid(12);
  for (int line = 0; line < 4; ++line)
    for (int column = 10; column <= 59; ++column) setGridCell(grid, column - 1, 10 * (line + 1) - 3, 0);
  if (withOneBlock)
    for (const Cell cell : {Cell{60, 40}, Cell{61, 40}, Cell{60, 41}, Cell{61, 41}})
      setGridCell(grid, cell.column - 1, cell.row - 3, 0);
  return grid + numberLines({10, 10, right, 59, 20, left, 10, 30, right, 10, 40, right});
}

TEST_F(Soak, ArenasWithoutRoomForFoodNeitherHangNorPutFoodOnAWall) {
  writeFile("LEV1.DAT", arenaOfLines(false));
  soak("no room for food", 100'000, 7, 0.7);
  EXPECT_EQ(figures.ticksWithFood, 0);

  figures = Figures{};
  onlyFoodPlace = Cell{60, 40};
  writeFile("LEV1.DAT", arenaOfLines(true));
  soak("room for one food", 100'000, 8, 0.9);
  // Eating erases the block before the next food is placed, so the block is
  // always found again, also under the worm that ate there.
  EXPECT_EQ(figures.ticksWithoutFood, 0);
  EXPECT_GT(figures.foodsEaten, 0);
}

}  // namespace
