#include "inputs/computer_worms.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "inputs/key_bindings.h"

namespace platform {
namespace {

constexpr uint8_t borderColour = 2, foodColour = 15, firstWormColour = 11;
constexpr int16_t startLength = 10, growth = 7, longestToGrow = 63;
constexpr int16_t firstColumn = 2, lastColumn = 79;  // of the playfield
constexpr int never = 1 << 14;                       // moves, more than any way takes

// The four directions in the game's numbering, 1 to 4.
constexpr Cell stepOf[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};

Cell moved(Cell c, int16_t direction) {
  return {int16_t(c.column + stepOf[direction].column), int16_t(c.row + stepOf[direction].row)};
}

int16_t reverseOf(int16_t direction) { return int16_t(direction == 0 ? 0 : (direction + 1) % 4 + 1); }

int distance(Cell a, Cell b) { return std::abs(a.column - b.column) + std::abs(a.row - b.row); }

uint64_t mixed(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

std::array<Cell, 4> foodBlock(Cell f) {
  return {f, Cell{int16_t(f.column + 1), f.row}, Cell{f.column, int16_t(f.row + 1)},
          Cell{int16_t(f.column + 1), int16_t(f.row + 1)}};
}

bool inBlock(Cell c, std::optional<Cell> food) {
  return food && c.column >= food->column && c.column <= food->column + 1 && c.row >= food->row &&
         c.row <= food->row + 1;
}

// A set of playfield cells: a word for each column, a bit for each row, so
// that a word's shifts and its neighbours' words are a column's neighbours.
using Cells = std::array<uint64_t, ArenaView::columns>;

bool has(const Cells& cells, Cell c) {
  return ArenaView::inPlayfield(c) && (cells[size_t(c.column)] >> c.row & 1) != 0;
}
void put(Cells& cells, Cell c) {
  if (ArenaView::inPlayfield(c)) cells[size_t(c.column)] |= uint64_t(1) << c.row;
}

// Which cells a worm may enter, and from which move on: the open ones at
// once, a body's once its tail has gone by, the closed ones never.
struct Passage {
  struct Left {
    int16_t move;
    Cell cell;
  };
  // A body's cells in the order its tail leaves them.
  struct Body {
    std::array<Left, 128> cells;
    int16_t count = 0;
  };
  Cells open{}, closed{};
  Cells bodyCells{};  // the bodies' cells together
  std::array<Body, 4> bodies;

  // Whether a way may ever come to `c`.
  bool mayOpen(Cell c) const { return has(open, c) || (has(bodyCells, c) && !has(closed, c)); }
  void close(Cell c) {
    put(closed, c);
    if (ArenaView::inPlayfield(c)) open[size_t(c.column)] &= ~(uint64_t(1) << c.row);
  }
};

// A breadth-first flood over a passage, a layer of cells a move. From a
// worm's next cell it keeps each first move's way apart, so that a cell
// reached tells the first move of a shortest way there; a cell two ways reach
// at once goes to the way tried first.
class Flood {
 public:
  // From a worm's next cell, entered now: its first move is never back
  // against `heading`, and `heading` is tried first, so that of equal ways the
  // straight one wins and costs no key.
  Flood(const Passage& passage, Cell from, int16_t heading) : passage_(passage), open_(passage.open) {
    put(seen_, from);
    release(moves_ = 1);
    for (int16_t k = 0; k < 4; ++k) {
      const int16_t d = int16_t((heading + k + 3) % 4 + 1);
      if (d != reverseOf(heading)) add(moved(from, d), d);
    }
  }
  // From `starts` together, entered at move `moves`; `counting` the cells
  // reached, which only some floods need.
  Flood(const Passage& passage, std::span<const Cell> starts, int moves, bool counting = false)
      : passage_(passage), open_(passage.open), counting_(counting) {
    release(moves_ = moves);
    for (const Cell c : starts) add(c, 0);
  }

  // The next layer; false when there is none.
  bool spread();
  int moves() const { return moves_; }
  int count() const { return count_; }  // when counting
  bool reached(Cell c) const { return has(seen_, c) && wayTo(c); }
  // The first move of the way that reached `c`.
  int16_t firstMoveTo(Cell c) const { return wayTo(c) ? wayTo(c)->firstMove : 0; }

 private:
  struct Way {
    int16_t firstMove = 0;
    Cells reached{}, frontier{};
    int16_t low = lastColumn + 1, high = firstColumn - 1;  // the frontier's columns
  };

  void release(int moves);
  void add(Cell c, int16_t firstMove);
  const Way* wayTo(Cell c) const {
    for (int w = 0; w < wayCount_; ++w)
      if (has(ways_[size_t(w)].reached, c)) return &ways_[size_t(w)];
    return nullptr;
  }

  const Passage& passage_;
  Cells open_, seen_{};
  std::array<Way, 4> ways_;
  int wayCount_ = 0;
  std::array<int16_t, 4> released_{};  // of each body's cells
  int moves_ = 0, count_ = 0;
  bool counting_ = false;
};

void Flood::release(int moves) {
  for (size_t b = 0; b < passage_.bodies.size(); ++b) {
    const Passage::Body& body = passage_.bodies[b];
    for (int16_t& next = released_[b]; next < body.count && body.cells[size_t(next)].move <= moves; ++next)
      if (!has(passage_.closed, body.cells[size_t(next)].cell)) put(open_, body.cells[size_t(next)].cell);
  }
}

void Flood::add(Cell c, int16_t firstMove) {
  if (!has(open_, c) || has(seen_, c)) return;
  if (wayCount_ == 0 || ways_[size_t(wayCount_ - 1)].firstMove != firstMove) ways_[size_t(wayCount_++)].firstMove = firstMove;
  Way& way = ways_[size_t(wayCount_ - 1)];
  put(way.frontier, c);
  put(way.reached, c);
  put(seen_, c);
  way.low = std::min(way.low, c.column);
  way.high = std::max(way.high, c.column);
  ++count_;
}

bool Flood::spread() {
  release(moves_ + 1);
  bool grew = false;
  for (int w = 0; w < wayCount_; ++w) {
    Way& way = ways_[size_t(w)];
    if (way.low > way.high) continue;
    const int low = std::max<int>(firstColumn, way.low - 1), high = std::min<int>(lastColumn, way.high + 1);
    way.low = lastColumn + 1;
    way.high = firstColumn - 1;
    // Each column's new cells from the frontier as it was, kept as it goes.
    uint64_t left = way.frontier[size_t(low - 1)], here = way.frontier[size_t(low)];
    for (int c = low; c <= high; ++c) {
      const uint64_t right = way.frontier[size_t(c + 1)];
      const uint64_t fresh = (here | here << 1 | here >> 1 | left | right) & open_[size_t(c)] & ~seen_[size_t(c)];
      way.frontier[size_t(c)] = fresh;
      seen_[size_t(c)] |= fresh;
      way.reached[size_t(c)] |= fresh;
      if (counting_) count_ += std::popcount(fresh);
      if (fresh != 0) {
        way.low = std::min<int16_t>(way.low, int16_t(c));
        way.high = int16_t(c);
      }
      left = here;
      here = right;
    }
    grew = grew || way.low <= way.high;
  }
  if (grew) ++moves_;
  return grew;
}

// A cell as a flood reached it: after how many moves (-1 not), by which first move.
struct Way {
  int moves = -1;
  int16_t firstMove = 0;
};

// Spreads `flood` until it has reached each of `cells` that a way may reach.
template <size_t n>
std::array<Way, n> waysTo(Flood& flood, const std::array<Cell, n>& cells, const Passage& passage) {
  std::array<Way, n> ways;
  size_t left = 0;
  for (const Cell c : cells) left += passage.mayOpen(c) ? 1 : 0;
  do {
    for (size_t i = 0; i < n; ++i)
      if (ways[i].moves < 0 && flood.reached(cells[i])) {
        ways[i] = {flood.moves(), flood.firstMoveTo(cells[i])};
        --left;
      }
  } while (left > 0 && flood.spread());
  return ways;
}

// The cells a worm entering `from` at move `moves` can reach, counted up to
// `enough`.
int room(const Passage& passage, Cell from, int moves, int enough) {
  Flood flood(passage, {&from, 1}, moves, true);
  while (flood.count() < enough && flood.spread()) {
  }
  return std::min(flood.count(), enough);
}

// What every computer worm reads from one look, worked out once for all.
struct Survey {
  const ArenaView& arena;
  std::span<const WormSight> worms;
  // Bodies as walls, and the cells heads are bound for as theirs already.
  Passage passage;
  // For each worm, the moves to the food from each cell beside its next one;
  // -1 never.
  std::array<std::array<int16_t, 5>, 4> toFoodBeside;
  // Free cells in each column and row, where the next food may come.
  std::array<int, ArenaView::columns> freeInColumn{};
  std::array<int, ArenaView::rows> freeInRow{};

  Survey(const ArenaView& a, std::span<const WormSight> w);
};

Survey::Survey(const ArenaView& a, std::span<const WormSight> w) : arena(a), worms(w) {
  for (int16_t c = firstColumn; c <= lastColumn; ++c)
    for (int16_t r = 4; r <= 57; ++r)
      if (arena.open({c, r})) {
        put(passage.open, {c, r});
        ++freeInColumn[size_t(c)];
        ++freeInRow[size_t(r)];
      }
  for (const WormSight& worm : worms)
    if (worm.committed()) passage.close(*worm.committed());
  for (auto& beside : toFoodBeside) beside.fill(-1);
  if (!arena.food) return;
  std::array<Cell, 16> cells{};
  for (size_t i = 0; i < worms.size(); ++i)
    for (int16_t d = 1; d <= 4 && worms[i].committed(); ++d) cells[4 * i + size_t(d - 1)] = moved(*worms[i].committed(), d);
  const auto block = foodBlock(*arena.food);
  Flood fromFood(passage, block, 0);
  const auto ways = waysTo(fromFood, cells, passage);
  for (size_t i = 0; i < worms.size(); ++i)
    for (int16_t d = 1; d <= 4; ++d) toFoodBeside[i][size_t(d)] = int16_t(ways[4 * i + size_t(d - 1)].moves);
}

// Moves until worm `i`'s head enters the food, by the survey: 0 when it is
// bound there; -1 when it cannot.
int movesToFood(const Survey& survey, size_t i) {
  const WormSight& worm = survey.worms[i];
  if (survey.arena.isFood(*worm.committed())) return 0;
  int best = -1;
  for (int16_t d = 1; d <= 4; ++d) {
    const int steps = survey.toFoodBeside[i][size_t(d)];
    if (d != reverseOf(worm.heading) && steps >= 0 && (best < 0 || steps + 1 < best)) best = steps + 1;
  }
  return best;
}

int16_t mostRoom(const Passage& passage, Cell from, int16_t heading, uint64_t hash, int enough) {
  int16_t best = heading;
  int bestRoom = -1;
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    if (d == reverseOf(heading)) continue;
    const int r = room(passage, moved(from, d), 1, enough);
    if (r > bestRoom) {
      bestRoom = r;
      best = d;
    }
  }
  return best;
}

// 0 when no way has room.
int16_t towardsMiddle(const Passage& passage, Cell from, int16_t heading, int enough) {
  constexpr Cell middle{40, 30};
  int16_t best = 0;
  int bestDistance = never;
  for (int16_t d = 1; d <= 4; ++d) {
    const Cell next = moved(from, d);
    if (d == reverseOf(heading) || room(passage, next, 1, enough) < enough) continue;
    if (distance(next, middle) < bestDistance) {
      bestDistance = distance(next, middle);
      best = d;
    }
  }
  return best;
}

// Its own tail, which moves on ahead of it; else the way with the most room.
int16_t awayFromHarm(const Passage& passage, const WormSight& me, uint64_t hash, int enough) {
  const Cell from = *me.committed();
  if (me.trail.size() > 1) {
    std::array<Cell, 4> besideTail;
    for (int16_t d = 1; d <= 4; ++d) besideTail[size_t(d - 1)] = moved(me.trail.front(), d);
    Flood flood(passage, from, me.heading);
    const auto reached = [&flood](Cell c) { return flood.reached(c); };
    while (std::none_of(besideTail.begin(), besideTail.end(), reached) && flood.spread()) {
    }
    for (const Cell c : besideTail)
      if (flood.reached(c) && room(passage, c, flood.moves(), enough / 2) >= enough / 2) return flood.firstMoveTo(c);
  }
  return mostRoom(passage, from, me.heading, hash, enough * 4);
}

// Room the worm needs where it eats: its length, grown.
int roomToEat(const WormSight& me) { return std::max<int>(me.length, me.cells + 1) + growth + 1; }

int16_t normalMove(const Survey& survey, size_t me, uint64_t hash) {
  const WormSight& worm = survey.worms[me];
  const int enough = roomToEat(worm);
  // The shortest way to the food, where the worm, grown, still has room.
  if (survey.arena.food && room(survey.passage, *survey.arena.food, 0, enough) >= enough) {
    const auto& toFood = survey.toFoodBeside[me];
    int16_t best = 0;
    for (int16_t d = 1; d <= 4; ++d)
      if (d != reverseOf(worm.heading) && toFood[size_t(d)] >= 0 && (best == 0 || toFood[size_t(d)] < toFood[size_t(best)]))
        best = d;
    if (best != 0) return best;
  }
  return awayFromHarm(survey.passage, worm, hash, enough);
}

// The passage as a hard worm sees it: every body's cells free once its tail
// has gone by, and the cells another head may enter next closed.
Passage hardPassage(const Survey& survey, size_t me) {
  Passage passage = survey.passage;
  const WormSight& mine = survey.worms[me];
  for (size_t i = 0; i < survey.worms.size(); ++i) {
    const WormSight& worm = survey.worms[i];
    if (i != me && (worm.committed() || worm.head))
      for (int16_t d = 1; d <= 4; ++d) passage.close(moved(worm.committed() ? *worm.committed() : *worm.head, d));
  }
  for (size_t i = 0; i < survey.worms.size() && i < passage.bodies.size(); ++i) {
    const WormSight& worm = survey.worms[i];
    // A tail still to grow stays where it is, and the tail of a worm that
    // steps before this one goes a move sooner; one move more for all that
    // is guessed.
    const int unseen = worm.cells + 1 - int(worm.trail.size());
    const int toGrow = std::max(0, worm.length - 1 - worm.cells);
    const int later = unseen + toGrow + (worm.player < mine.player ? 0 : 1);
    const uint8_t colour = uint8_t(firstWormColour + worm.player - 1);
    Passage::Body& body = passage.bodies[i];
    for (size_t k = 0; k < worm.trail.size() && size_t(body.count) < body.cells.size(); ++k) {
      const Cell c = worm.trail[k];
      if (!ArenaView::inPlayfield(c) || survey.arena.at(c) != colour) continue;
      body.cells[size_t(body.count++)] = {int16_t(std::max(1, int(k) + later)), c};
      put(passage.bodyCells, c);
    }
  }
  return passage;
}

// Out of a race it cannot win, the worm makes for the side of the food with
// the most room beyond it, as near the food as the race leaves it: the winner
// is left at the food, and the next food, anywhere, is then more often nearer
// this worm. These are the places, two on each side, level with the block.
std::array<Cell, 8> besideFood(Cell food, int behind) {
  std::array<Cell, 8> places;
  for (int16_t across = 0; across <= 1; ++across) {
    places[size_t(across)] = {int16_t(food.column + across), int16_t(food.row - behind)};
    places[size_t(2 + across)] = {int16_t(food.column + 1 + behind), int16_t(food.row + across)};
    places[size_t(4 + across)] = {int16_t(food.column + across), int16_t(food.row + 1 + behind)};
    places[size_t(6 + across)] = {int16_t(food.column - behind), int16_t(food.row + across)};
  }
  return places;
}

// The free cells beyond the food on one side, by more than `by`.
int roomBeyond(const Survey& survey, int16_t side, int by) {
  const Cell food = *survey.arena.food;
  int cells = 0;
  for (int r = 4; r <= 57; ++r)
    if ((side == 1 && r < food.row - by) || (side == 3 && r > food.row + 1 + by)) cells += survey.freeInRow[size_t(r)];
  for (int c = firstColumn; c <= lastColumn; ++c)
    if ((side == 4 && c < food.column - by) || (side == 2 && c > food.column + 1 + by))
      cells += survey.freeInColumn[size_t(c)];
  return cells;
}

// Two cells clear of the other heads.
Passage wary(const Survey& survey, const Passage& passage, size_t me) {
  Passage clear = passage;
  for (size_t i = 0; i < survey.worms.size(); ++i)
    if (const auto bound = survey.worms[i].committed(); bound && i != me)
      for (int16_t dc = -2; dc <= 2; ++dc)
        for (int16_t dr = int16_t(std::abs(dc) - 2); dr <= 2 - std::abs(dc); ++dr)
          clear.close({int16_t(bound->column + dc), int16_t(bound->row + dr)});
  return clear;
}

// The hard worm's way with the food: 0 when none has room.
int16_t forTheFood(const Survey& survey, const Passage& passage, size_t me, int enough) {
  const WormSight& worm = survey.worms[me];
  const Cell from = *worm.committed();
  // The race: moves to the food and, at the same tick, the players' order.
  int theirs = never, firstOfThem = 0;
  for (size_t i = 0; i < survey.worms.size(); ++i) {
    if (i == me || !survey.worms[i].committed()) continue;
    const int moves = movesToFood(survey, i);
    if (moves >= 0 && (moves < theirs || (moves == theirs && survey.worms[i].player < firstOfThem))) {
      theirs = moves;
      firstOfThem = survey.worms[i].player;
    }
  }
  // The places beside the food are as far from it as the worm is likely to be
  // behind: reckoned from the survey, before its own search.
  const int behind = std::max(2, movesToFood(survey, me) - theirs);
  std::array<Cell, 12> cells;
  const auto block = foodBlock(*survey.arena.food);
  const auto places = besideFood(*survey.arena.food, behind);
  std::copy(block.begin(), block.end(), cells.begin());
  if (theirs < never) std::copy(places.begin(), places.end(), cells.begin() + 4);
  Flood flood(passage, from, worm.heading);
  const auto ways = waysTo(flood, cells, passage);
  size_t food = 4;
  for (size_t i = 0; i < 4; ++i)
    if (ways[i].moves >= 0 && (food == 4 || ways[i].moves < ways[food].moves)) food = i;
  if (food == 4) return 0;
  const int steps = ways[food].moves;
  if (steps < theirs || (steps == theirs && worm.player < firstOfThem))
    return room(passage, block[food], steps, enough) >= enough ? ways[food].firstMove : 0;

  std::optional<size_t> best;
  int bestRoom = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const Way& way = ways[4 + i];
    const int moves = places[i] == from ? 0 : way.moves;
    if (moves < 0) continue;
    // Late there, it is that much further from the food when the next comes.
    const int late = std::max(0, moves - theirs);
    const int cells = roomBeyond(survey, int16_t(i / 2 + 1), (behind + late) / 2);
    if (cells > bestRoom) {
      bestRoom = cells;
      best = i;
    }
  }
  if (best && places[*best] != from) {
    const int16_t move = ways[4 + *best].firstMove;
    if (room(passage, moved(from, move), 1, enough) >= enough) return move;
  }
  // Else on to the food clear of the other heads, if that leaves a way; else
  // to the middle, where the next food is nearest on the whole.
  const Passage clear = wary(survey, passage, me);
  Flood around(clear, from, worm.heading);
  const auto aroundWays = waysTo(around, block, clear);
  for (size_t i = 0; i < block.size(); ++i)
    if (aroundWays[i].moves >= 0 && room(clear, block[i], aroundWays[i].moves, enough) >= enough)
      return aroundWays[i].firstMove;
  return towardsMiddle(passage, from, worm.heading, enough);
}

int16_t hardMove(const Survey& survey, size_t me, uint64_t hash) {
  const WormSight& worm = survey.worms[me];
  const Cell from = *worm.committed();
  const int enough = roomToEat(worm);
  const Passage passage = hardPassage(survey, me);
  int16_t move = 0;
  // Bound for the food, it eats next: where the next comes is not known yet.
  if (survey.arena.isFood(from)) move = towardsMiddle(passage, from, worm.heading, enough);
  else if (survey.arena.food) move = forTheFood(survey, passage, me, enough);
  return move != 0 ? move : awayFromHarm(passage, worm, hash, enough);
}

int16_t easyMove(const ArenaView& arena, Cell from, int16_t heading, uint64_t hash, uint32_t tick) {
  // A turn now and then, chosen by the hash, where it is not fatal: a slip of
  // the hand, not of the eye.
  if (hash % 40 == 0) {
    const int16_t d = int16_t(hash / 40 % 4 + 1);
    if (d != reverseOf(heading) && arena.open(moved(from, d))) return d;
  }
  // Looks only every few ticks, while the way ahead is open.
  if (tick % 3 != 0 && arena.open(moved(from, heading))) return heading;
  int16_t best = heading;
  int bestDistance = 1 << 30;
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    const Cell next = moved(from, d);
    if (d == reverseOf(heading) || !arena.open(next)) continue;
    const int toFood = arena.food ? distance(next, *arena.food) : 0;
    if (toFood < bestDistance) {
      bestDistance = toFood;
      best = d;
    }
  }
  return best;
}

int16_t decide(const Survey& survey, size_t me, Skill skill, uint64_t hash, uint32_t tick) {
  const WormSight& worm = survey.worms[me];
  switch (skill) {
    case Skill::easy: return easyMove(survey.arena, *worm.committed(), worm.heading, hash, tick);
    case Skill::normal: return normalMove(survey, me, hash);
    default: return hardMove(survey, me, hash);
  }
}

}  // namespace

std::optional<Skill> skillNamed(std::string_view name) {
  if (name == "easy") return Skill::easy;
  if (name == "normal") return Skill::normal;
  if (name == "hard") return Skill::hard;
  return std::nullopt;
}

std::string_view skillName(Skill skill) {
  switch (skill) {
    case Skill::easy: return "easy";
    case Skill::normal: return "normal";
    case Skill::hard: return "hard";
    default: return "";
  }
}

bool ArenaView::isFood(Cell c) const {
  return food && c.column >= food->column && c.column <= food->column + 1 && c.row >= food->row &&
         c.row <= food->row + 1;
}

ArenaView viewArena(const IndexedScreen& screen) {
  ArenaView arena;
  for (int16_t r = 3; r <= 58; ++r) {
    const uint8_t* samples = screen.row(8 * r + 12);
    for (int16_t c = 1; c <= 80; ++c) {
      const uint8_t colour = samples[8 * c - 4];
      arena.colour[size_t(r * ArenaView::columns + c)] = colour;
      if (colour >= firstWormColour && colour < firstWormColour + 4 && r >= 4 && r <= 57 && c >= 2 && c <= 79)
        arena.wormCells[colour - firstWormColour].push_back({c, r});
    }
  }
  arena.shown = arena.at({1, 3}) == borderColour && arena.at({80, 58}) == borderColour && arena.at({40, 3}) == borderColour;
  if (!arena.shown) return arena;
  // The digit: the colour of food in a cell that it does not fill, as a wall
  // of that colour would.
  int top = -1, left = screenWidth;
  for (int y = 40; y <= 471; ++y) {
    const uint8_t* row = screen.row(y);
    for (const uint8_t* p = row + 8; (p = static_cast<const uint8_t*>(std::memchr(p, foodColour, size_t(row + 632 - p))));) {
      const int x = int(p - row);
      const Cell cell{int16_t(x / 8 + 1), int16_t((y - 8) / 8)};
      bool filled = true;
      for (int yy = 8 * cell.row + 8; yy < 8 * cell.row + 16 && filled; ++yy)
        for (int xx = 8 * cell.column - 8; xx < 8 * cell.column && filled; ++xx) filled = screen.pixel(xx, yy) == foodColour;
      if (!filled) {
        if (top < 0) top = y;
        left = std::min(left, x);
      }
      p = row + 8 * cell.column;  // on to the next cell
      if (p >= row + 632) break;
    }
  }
  if (top >= 0) arena.food = Cell{int16_t(left / 8 + 1), int16_t((top - 8) / 8)};
  return arena;
}

void WormSight::see(const std::vector<Cell>& cellsSeen, bool steeredHere, std::optional<Cell> foodBefore) {
  std::vector<Cell> mine = cellsSeen;
  cells = int16_t(mine.size());
  if (mine.empty()) {
    *this = WormSight{};
    return;
  }
  const auto among = [](const std::vector<Cell>& cells, Cell c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); };
  // The head drawn this tick: where the last one was bound for, else the one
  // cell of its colour that was not there at the last look.
  std::optional<Cell> next;
  if (bound && among(mine, *bound)) {
    next = bound;
  } else {
    Cells before{};
    for (const Cell c : previous) put(before, c);
    std::vector<Cell> fresh;
    for (const Cell c : mine)
      if (!has(before, c)) fresh.push_back(c);
    if (fresh.size() == 1) next = fresh.front();
    else if (mine.size() == 1) next = mine.front();
  }
  previous = std::move(mine);
  if (!next) return;
  int16_t moveSeen = 0;
  for (int16_t d = 1; d <= 4 && head; ++d)
    if (moved(*head, d) == *next) moveSeen = d;
  // A worm put back at its start: a trail of its own again, and its way not
  // known until it moves.
  if (moveSeen == 0) {
    trail.clear();
    heading = 0;
    length = startLength;
  } else if (!steeredHere || heading == 0) {
    // Another's next move can only be guessed: the way it went.
    heading = moveSeen;
  }
  if (moveSeen != 0 && inBlock(*next, foodBefore) && length <= longestToGrow) length += growth;
  head = next;
  trail.push_back(*next);
  while (trail.size() > size_t(cells) + 1) trail.pop_front();
  bound = heading == 0 ? std::nullopt : std::optional<Cell>(moved(*head, heading));
}

std::optional<Cell> WormSight::committed() const { return bound; }

int16_t chooseMove(const ArenaView& arena, std::span<const WormSight> worms, size_t me, Skill skill, uint64_t hash,
                   uint32_t tick) {
  return decide(Survey(arena, worms), me, skill, hash, tick);
}

namespace {

struct ComputerPlayers {
  std::array<Skill, 4> skills{};
  std::array<WormSight, 4> sights;
  uint32_t looks = 0;
  std::optional<Cell> food;  // at the last look
};
ComputerPlayers computer;

}  // namespace

void startComputerWorms(const std::array<Skill, 4>& skills) {
  computer = ComputerPlayers{};
  computer.skills = skills;
}

void computerWormsLook(const IndexedScreen& screen, uint32_t seed, KeyQueue& keys) {
  if (std::all_of(computer.skills.begin(), computer.skills.end(), [](Skill s) { return s == Skill::none; })) return;
  const ArenaView arena = viewArena(screen);
  if (!arena.shown) {
    for (WormSight& sight : computer.sights) sight = WormSight{};
    return;
  }
  ++computer.looks;
  for (int p = 0; p < 4; ++p) {
    computer.sights[size_t(p)].see(arena.wormCells[size_t(p)], computer.skills[size_t(p)] != Skill::none, computer.food);
    computer.sights[size_t(p)].player = int16_t(p + 1);
  }
  computer.food = arena.food;
  const Survey survey(arena, computer.sights);
  // Every computer worm chooses; but one key a tick is taken, whoever typed
  // it, so the turn that cannot wait (going on is fatal) goes first, and the
  // others go on one more cell, knowing it.
  std::array<int16_t, 4> moves{};
  int first = -1;
  for (int p = 0; p < 4; ++p) {
    const Skill skill = computer.skills[size_t(p)];
    const WormSight& me = computer.sights[size_t(p)];
    if (skill == Skill::none || !me.committed()) continue;
    const uint64_t hash = mixed(mixed(uint64_t(seed) << 8 | uint64_t(p + 1)) ^ computer.looks);
    moves[size_t(p)] = decide(survey, size_t(p), skill, hash, computer.looks);
    if (moves[size_t(p)] == me.heading) continue;
    const bool urgent = !arena.open(moved(*me.committed(), me.heading));
    if (first < 0 || (urgent && arena.open(moved(*computer.sights[size_t(first)].committed(),
                                                   computer.sights[size_t(first)].heading))))
      first = p;
  }
  if (first >= 0 && !keys.waiting()) {
    keys.push(steeringCodes[size_t(first)][size_t(moves[size_t(first)] - 1)]);
    computer.sights[size_t(first)].heading = moves[size_t(first)];
  }
}

}  // namespace platform
