#include "computer/computer_worms.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "controls/key_bindings.h"

namespace platform {
namespace {

constexpr uint8_t borderColour = 2, foodColour = 15, firstWormColour = 11;
constexpr int16_t startLength = 10, growth = 7, longestToGrow = 63;
constexpr int16_t firstColumn = 2, lastColumn = 79, firstRow = 4, lastRow = 57;  // of the playfield
constexpr int never = 1 << 14;  // moves, more than any way takes
constexpr size_t players = 4;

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

bool isWormColour(uint8_t colour) { return colour >= firstWormColour && colour < firstWormColour + players; }

bool inBlock(Cell c, std::optional<Cell> food) {
  return food && c.column >= food->column && c.column <= food->column + 1 && c.row >= food->row &&
         c.row <= food->row + 1;
}

// A set of playfield cells: a word for each column, a bit for each row, so
// that a word's shifts and its neighbours' words are a column's neighbours.
using Cells = std::array<uint64_t, ArenaView::columns>;
constexpr Cells nowhere{};

bool has(const Cells& cells, Cell c) {
  return ArenaView::inPlayfield(c) && (cells[size_t(c.column)] >> c.row & 1) != 0;
}
void put(Cells& cells, Cell c) {
  if (ArenaView::inPlayfield(c)) cells[size_t(c.column)] |= uint64_t(1) << c.row;
}

// Which cells a worm may enter, and from which move on: the open ones at
// once, a body's once its tail has gone by, the closed ones never.
struct Passage {
  struct Freed {
    int16_t move;
    Cell cell;
  };
  // A body's cells in the order its tail leaves them.
  struct Body {
    std::array<Freed, 128> cells;
    int16_t count = 0;
  };
  Cells open{}, closed{};
  Cells bodyCells{};  // the bodies' cells together
  std::array<Body, players> bodies;
  // Where other heads may be after none to three moves: none, the cells they
  // are bound for. A worm's first moves keep out of where they may be by
  // then, so that no two heads come face to face and both need the one key
  // of a tick to turn.
  std::array<Cells, 4> nearHeads{};

  // Whether a way may ever come to `c`.
  bool mayOpen(Cell c) const { return has(open, c) || (has(bodyCells, c) && !has(closed, c)); }
  void close(Cell c) {
    put(closed, c);
    if (ArenaView::inPlayfield(c)) open[size_t(c.column)] &= ~(uint64_t(1) << c.row);
  }
};

// A flood's newest cells, and the columns they lie in.
struct Front {
  Cells cells{};
  int16_t low = lastColumn + 1, high = firstColumn - 1;

  bool empty() const { return low > high; }
  void add(Cell c) {
    put(cells, c);
    low = std::min(low, c.column);
    high = std::max(high, c.column);
  }
  // A move on, into the cells `open` or `alsoOpen` holds and neither
  // `taken` nor `kept` does; `claim` is given each column's new cells.
  template <typename Claim>
  void advance(const Cells& open, const Cells& alsoOpen, const Cells& taken, const Cells& kept, Claim claim) {
    if (empty()) return;
    const int from = std::max<int>(firstColumn, low - 1), to = std::min<int>(lastColumn, high + 1);
    // Kept in locals: the claims write where the compiler cannot tell they
    // do not alias these.
    int newLow = lastColumn + 1, newHigh = firstColumn - 1;
    // Each column's new cells come from the front as it was, kept as it goes.
    uint64_t left = cells[size_t(from - 1)], here = cells[size_t(from)];
    for (int c = from; c <= to; ++c) {
      const uint64_t right = cells[size_t(c + 1)];
      const uint64_t fresh =
          (here | here << 1 | here >> 1 | left | right) & (open[size_t(c)] | alsoOpen[size_t(c)]) & ~taken[size_t(c)] &
          ~kept[size_t(c)];
      cells[size_t(c)] = fresh;
      claim(c, fresh);
      if (fresh != 0) {
        newLow = std::min(newLow, c);
        newHigh = c;
      }
      left = here;
      here = right;
    }
    low = int16_t(newLow);
    high = int16_t(newHigh);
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
  // straight one wins and costs no key. Its first moves keep clear of other
  // heads.
  Flood(const Passage& passage, Cell from, int16_t heading)
      : passage_(passage), open_(passage.open), clearOfHeads_(true) {
    put(taken_, from);
    release(moves_ = 1);
    for (int16_t k = 0; k < 4; ++k) {
      const int16_t d = int16_t((heading + k + 3) % 4 + 1);
      if (d != reverseOf(heading)) add(moved(from, d), d);
    }
  }
  // How a flood from cells at once goes: `counted`, counting the cells it
  // reaches; `contested`, counted too, with the other heads of the passage
  // flooding from now, and what they reach first, or at once, theirs.
  enum Kind { plain, counted, contested };
  // From `starts` together, entered at move `moves`.
  Flood(const Passage& passage, std::span<const Cell> starts, int moves, Kind kind = plain)
      : passage_(passage), open_(passage.open), counting_(kind != plain), contested_(kind == contested) {
    if (contested_)
      for (int16_t c = firstColumn; c <= lastColumn; ++c)
        for (uint64_t rows = passage.nearHeads[0][size_t(c)]; rows != 0; rows &= rows - 1)
          rivals_.add({c, int16_t(std::countr_zero(rows))});
    for (int m = 1; m <= moves; ++m) {
      release(m);
      advanceRivals(m);
    }
    moves_ = moves;
    for (const Cell c : starts) add(c, 0);
  }

  // The next layer; false when there is none.
  bool spread();
  int moves() const { return moves_; }
  int count() const { return count_; }
  bool reached(Cell c) const { return wayTo(c) != nullptr; }
  // The first move of the way that reached `c`.
  int16_t firstMoveTo(Cell c) const { return wayTo(c) ? wayTo(c)->firstMove : 0; }

 private:
  struct Way {
    int16_t firstMove = 0;
    Cells reached{};
    Front front;
  };

  void release(int moves);
  void advanceRivals(int moves);
  void add(Cell c, int16_t firstMove);
  const Way* wayTo(Cell c) const {
    for (int w = 0; w < wayCount_; ++w)
      if (has(ways_[size_t(w)].reached, c)) return &ways_[size_t(w)];
    return nullptr;
  }
  const Cells& nearHeads(int moves) const {
    const bool near = clearOfHeads_ && moves < int(passage_.nearHeads.size());
    return near ? passage_.nearHeads[size_t(moves)] : nowhere;
  }

  const Passage& passage_;
  Cells open_, taken_{};
  std::array<Way, 4> ways_;
  int wayCount_ = 0;
  Front rivals_;
  std::array<int16_t, players> released_{};  // of each body's cells
  int moves_ = 0, count_ = 0;
  bool counting_ = false, clearOfHeads_ = false, contested_ = false;
};

void Flood::release(int moves) {
  for (size_t b = 0; b < passage_.bodies.size(); ++b) {
    const Passage::Body& body = passage_.bodies[b];
    for (int16_t& next = released_[b]; next < body.count && body.cells[size_t(next)].move <= moves; ++next)
      if (!has(passage_.closed, body.cells[size_t(next)].cell)) put(open_, body.cells[size_t(next)].cell);
  }
}

// The other heads go where this worm may not, the cells closed beside them.
void Flood::advanceRivals(int moves) {
  if (contested_ && moves > 0)
    rivals_.advance(open_, passage_.closed, taken_, nowhere,
                    [this](int c, uint64_t fresh) { taken_[size_t(c)] |= fresh; });
}

void Flood::add(Cell c, int16_t firstMove) {
  if (!has(open_, c) || has(taken_, c) || has(nearHeads(moves_), c)) return;
  if (wayCount_ == 0 || ways_[size_t(wayCount_ - 1)].firstMove != firstMove)
    ways_[size_t(wayCount_++)].firstMove = firstMove;
  Way& way = ways_[size_t(wayCount_ - 1)];
  way.front.add(c);
  put(way.reached, c);
  put(taken_, c);
  ++count_;
}

bool Flood::spread() {
  release(moves_ + 1);
  advanceRivals(moves_ + 1);
  bool grew = false;
  for (int w = 0; w < wayCount_; ++w) {
    Way& way = ways_[size_t(w)];
    way.front.advance(open_, nowhere, taken_, nearHeads(moves_ + 1), [this, &way](int c, uint64_t fresh) {
      taken_[size_t(c)] |= fresh;
      way.reached[size_t(c)] |= fresh;
      if (counting_) count_ += std::popcount(fresh);
    });
    grew = grew || !way.front.empty();
  }
  if (grew) ++moves_;
  return grew;
}

// How a flood came to a cell: after how many moves (-1 it did not), by which
// first move.
struct Arrival {
  int moves = -1;
  int16_t firstMove = 0;
};

// Spreads `flood` until it has reached each of `cells` that a way may reach.
template <size_t n>
std::array<Arrival, n> arrivals(Flood& flood, const std::array<Cell, n>& cells, const Passage& passage) {
  std::array<Arrival, n> ways;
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
int room(const Passage& passage, Cell from, int moves, int enough, Flood::Kind kind = Flood::counted) {
  Flood flood(passage, {&from, 1}, moves, kind);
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
  std::array<std::array<int16_t, 5>, players> toFoodBeside;

  Survey(const ArenaView& a, std::span<const WormSight> w);
};

Survey::Survey(const ArenaView& a, std::span<const WormSight> w)
    : arena(a), worms(w.first(std::min(w.size(), players))) {
  for (int16_t c = firstColumn; c <= lastColumn; ++c)
    for (int16_t r = firstRow; r <= lastRow; ++r)
      if (arena.at({c, r}) == 0) passage.open[size_t(c)] |= uint64_t(1) << r;
  // The food may be drawn on a worm, whose cells are drawn again over it:
  // those stay the worm's, which they are again once the food is eaten.
  if (arena.food)
    for (const Cell c : foodBlock(*arena.food))
      if (!isWormColour(arena.at(c))) put(passage.open, c);
  for (const WormSight& worm : worms)
    if (worm.committed()) passage.close(*worm.committed());
  for (auto& beside : toFoodBeside) beside.fill(-1);
  if (!arena.food) return;
  std::array<Cell, 4 * players> cells{};
  for (size_t i = 0; i < worms.size(); ++i)
    for (int16_t d = 1; d <= 4 && worms[i].committed(); ++d)
      cells[4 * i + size_t(d - 1)] = moved(*worms[i].committed(), d);
  const auto block = foodBlock(*arena.food);
  Flood fromFood(passage, block, 0);
  const auto ways = arrivals(fromFood, cells, passage);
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

// Of equal room, the way that keeps clear of other heads.
int16_t mostRoom(const Passage& passage, Cell from, int16_t heading, uint64_t hash, int enough) {
  int16_t best = heading;
  std::pair<int, bool> bestRoom{-1, false};
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    if (d == reverseOf(heading)) continue;
    const Cell next = moved(from, d);
    const std::pair<int, bool> r{room(passage, next, 1, enough, Flood::contested), !has(passage.nearHeads[2], next)};
    if (r > bestRoom) {
      bestRoom = r;
      best = d;
    }
  }
  return best;
}

// Where the next food is nearest on the whole, clear of other heads if it
// can be; 0 when no way has room.
int16_t towardsMiddle(const Passage& passage, Cell from, int16_t heading, int enough) {
  constexpr Cell middle{40, 30};
  int16_t best = 0;
  std::pair<bool, int> bestPlace{true, never};
  for (int16_t d = 1; d <= 4; ++d) {
    const Cell next = moved(from, d);
    if (d == reverseOf(heading) || room(passage, next, 1, enough, Flood::contested) < enough) continue;
    const std::pair<bool, int> place{has(passage.nearHeads[2], next), distance(next, middle)};
    if (place < bestPlace) {
      bestPlace = place;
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
      if (d != reverseOf(worm.heading) && toFood[size_t(d)] >= 0 &&
          (best == 0 || toFood[size_t(d)] < toFood[size_t(best)]))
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
    if (i == me || !(worm.committed() || worm.head)) continue;
    const Cell head = worm.committed() ? *worm.committed() : *worm.head;
    for (int16_t d = 1; d <= 4; ++d) passage.close(moved(head, d));
    for (int reach = 0; reach < int(passage.nearHeads.size()); ++reach)
      for (int dc = -reach; dc <= reach; ++dc)
        for (int dr = std::abs(dc) - reach; dr <= reach - std::abs(dc); ++dr)
          put(passage.nearHeads[size_t(reach)], {int16_t(head.column + dc), int16_t(head.row + dr)});
  }
  for (size_t i = 0; i < survey.worms.size() && i < passage.bodies.size(); ++i) {
    const WormSight& worm = survey.worms[i];
    // A tail still to grow stays where it is, as it will for a worm bound
    // for the food; the tail of a worm that steps before this one goes a
    // move sooner; one move more for all that is guessed.
    const int unseen = worm.cells + 1 - int(worm.trail.size());
    const bool eats = worm.committed() && survey.arena.isFood(*worm.committed()) && worm.length <= longestToGrow;
    const int toGrow = std::max(0, worm.length - 1 - worm.cells) + (eats ? growth : 0);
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

// The columns of [low, high] where |c - p| - |c - f| < k: a range, for the
// difference only falls with c where p > f, and only rises where p < f.
std::pair<int, int> nearerColumns(int p, int f, int k, int low, int high) {
  if (k > std::abs(p - f)) return {low, high};
  if (k <= -std::abs(p - f)) return {1, 0};
  if (p > f) return {std::max(low, (p + f - k) / 2 + 1), high};
  return {low, std::min(high, (p + f + k + 1) / 2 - 1)};
}

// The free cells of every other row, counted from the left: where the next
// food may come.
class FreeCells {
 public:
  explicit FreeCells(const Cells& open) {
    for (size_t r = firstRow; r <= lastRow; r += 2)
      for (size_t c = 0; c < ArenaView::columns; ++c) before_[r][c + 1] = int16_t(before_[r][c] + (open[c] >> r & 1));
  }
  int between(int row, std::pair<int, int> columns) const {
    const auto& before = before_[size_t(row)];
    return columns.first <= columns.second ? before[size_t(columns.second + 1)] - before[size_t(columns.first)] : 0;
  }

 private:
  std::array<std::array<int16_t, ArenaView::columns + 1>, ArenaView::rows> before_{};
};

// Two moves more for a worm going `heading` from `at` to reach a row or
// column behind it: it cannot turn straight back.
int rowBehind(Cell at, int16_t heading, int row) {
  return (heading == 1 && row > at.row) || (heading == 3 && row < at.row) ? 2 : 0;
}
int columnBehind(Cell at, int16_t heading, int column) {
  return (heading == 2 && column < at.column) || (heading == 4 && column > at.column) ? 2 : 0;
}

// How many of the free cells a worm at `place`, going `heading`, reaches
// before the eater, which eats at `eater` going `eaterHeading` while the worm
// is `late` moves from there; `first` when it steps first. Every other row
// is enough to tell places apart, at half the cost.
int firstToNextFood(const FreeCells& free, Cell place, int16_t heading, int late, Cell eater, int16_t eaterHeading,
                    bool first) {
  // Along a row the turns back change only at the two worms' columns: the
  // stretches between and at them are a range each, merged where alike.
  struct Stretch {
    int from, to, turns;
  };
  std::array<Stretch, 5> stretches;
  size_t count = 0;
  const int a = std::min(place.column, eater.column), b = std::max(place.column, eater.column);
  const int cuts[6] = {firstColumn, a, a + 1, b, b + 1, lastColumn + 1};
  for (int i = 0, from = firstColumn; i < 5; ++i) {
    const int to = cuts[i + 1] - 1;
    from = std::max(from, cuts[i]);
    if (from > to) continue;
    const int turns = columnBehind(eater, eaterHeading, from) - columnBehind(place, heading, from);
    if (count > 0 && stretches[count - 1].turns == turns) stretches[count - 1].to = to;
    else stretches[count++] = {from, to, turns};
    from = to + 1;
  }
  int cells = 0;
  for (int r = firstRow; r <= lastRow; r += 2) {
    const int k = std::abs(r - eater.row) - std::abs(r - place.row) - late + (first ? 1 : 0) +
                  rowBehind(eater, eaterHeading, r) - rowBehind(place, heading, r);
    for (size_t i = 0; i < count; ++i)
      cells += free.between(r, nearerColumns(place.column, eater.column, k + stretches[i].turns, stretches[i].from,
                                             stretches[i].to));
  }
  return cells;
}

// The way a worm going `heading` from `from` is going when it comes to `to`:
// straight on first, as its search prefers, and the other way last.
int16_t arrivingHeading(Cell from, int16_t heading, Cell to) {
  const int16_t across = to.column > from.column ? 2 : 4, along = to.row > from.row ? 3 : 1;
  if (to.column == from.column) return to.row == from.row ? heading : along;
  if (to.row == from.row) return across;
  return heading == 2 || heading == 4 ? along : across;
}

// Out of a race it cannot win, the worm makes for the place from which it
// reaches most of the places the next food may come before the eater does:
// the best along sixteen rays from the food, as near it as the worm gets in
// time, then the best beside that.
std::optional<Cell> waitingPlace(const Survey& survey, const Passage& passage, size_t me, size_t eater, int theirs) {
  const WormSight& worm = survey.worms[me];
  const Cell from = *worm.committed(), bound = *survey.worms[eater].committed();
  Cell at = *survey.arena.food;
  for (const Cell c : foodBlock(*survey.arena.food))
    if (distance(c, bound) < distance(at, bound)) at = c;
  // The way the eater comes in: along the line it is on, else either way.
  const int16_t across = at.column > bound.column ? 2 : 4, along = at.row > bound.row ? 3 : 1;
  const bool first = worm.player < survey.worms[eater].player;
  const FreeCells free(survey.passage.open);
  const auto worth = [&](Cell place) {
    if (place == from || !passage.mayOpen(place)) return -1;
    const int late = std::max(0, distance(from, place) - theirs);
    const int16_t heading = arrivingHeading(from, worm.heading, place);
    const auto reached = [&](int16_t eaterHeading) {
      return firstToNextFood(free, place, heading, late, at, eaterHeading, first);
    };
    if (at.column == bound.column) return 2 * reached(along);
    if (at.row == bound.row) return 2 * reached(across);
    return reached(along) + reached(across);
  };
  std::optional<Cell> best;
  int bestWorth = -1;
  const auto consider = [&](Cell place) {
    if (const int w = worth(place); w > bestWorth) {
      bestWorth = w;
      best = place;
    }
  };
  constexpr Cell rays[16] = {{1, 0},  {2, 1},   {1, 1},   {1, 2},  {0, 1},  {-1, 2}, {-1, 1}, {-2, 1},
                             {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2}, {0, -1}, {1, -2}, {1, -1}, {2, -1}};
  for (const Cell ray : rays) {
    // The first place on the ray the worm reaches in time, else the nearest to it.
    std::optional<Cell> place;
    for (int16_t k = 1;; ++k) {
      const Cell c{int16_t(at.column + k * ray.column), int16_t(at.row + k * ray.row)};
      if (!ArenaView::inPlayfield(c)) break;
      if (distance(c, at) < 2) continue;
      if (!place || distance(from, c) < distance(from, *place)) place = c;
      if (distance(from, c) <= theirs) break;
    }
    if (place) consider(*place);
  }
  if (best)
    for (int16_t d = 1; d <= 4; ++d) consider(moved(*best, d));
  return best;
}

// The passage once worm `i` eats after `moves`: its tail stays while it grows.
Passage grownBy(const Passage& passage, size_t i, int moves) {
  Passage grown = passage;
  Passage::Body& body = grown.bodies[i];
  for (int k = 0; k < body.count; ++k)
    if (body.cells[size_t(k)].move > moves) body.cells[size_t(k)].move = int16_t(body.cells[size_t(k)].move + growth);
  return grown;
}

// Whether a move leaves the worm the room it needs, reached before any other
// head can take it.
bool roomy(const Passage& passage, Cell from, int16_t move, int enough) {
  return move != 0 && room(passage, moved(from, move), 1, enough, Flood::contested) >= enough;
}

// Of the ways to `food` that go straight there, across first or along
// first, the first move of the one that arrives going towards the roomier
// side: after eating, the next food is then more often ahead than behind,
// where turning back costs two moves. 0 when the food is in line.
int16_t towardsRoomierSide(Cell from, Cell food) {
  if (food.column == from.column || food.row == from.row) return 0;
  const int16_t across = food.column > from.column ? 2 : 4, along = food.row > from.row ? 3 : 1;
  const auto ahead = [food](int16_t heading) {
    constexpr int width = lastColumn - firstColumn + 1, height = lastRow - firstRow + 1;
    switch (heading) {
      case 1: return (food.row - firstRow) * width;
      case 2: return (lastColumn - food.column) * height;
      case 3: return (lastRow - food.row) * width;
      default: return (food.column - firstColumn) * height;
    }
  };
  // Arriving along, it goes across first.
  return ahead(along) > ahead(across) ? across : along;
}

// The hard worm's way with the food: 0 when none has room.
int16_t forTheFood(const Survey& survey, const Passage& passage, size_t me, int enough) {
  const WormSight& worm = survey.worms[me];
  const Cell from = *worm.committed();
  // The race: moves to the food and, at the same tick, the players' order.
  int theirs = never, firstOfThem = 0;
  size_t eater = me;
  for (size_t i = 0; i < survey.worms.size(); ++i) {
    if (i == me || !survey.worms[i].committed()) continue;
    const int moves = movesToFood(survey, i);
    if (moves >= 0 && (moves < theirs || (moves == theirs && survey.worms[i].player < firstOfThem))) {
      theirs = moves;
      firstOfThem = survey.worms[i].player;
      eater = i;
    }
  }
  const auto block = foodBlock(*survey.arena.food);
  // Where to wait should the race be lost, chosen by the survey's reckoning
  // before the worm's own search.
  const std::optional<Cell> place = eater != me && movesToFood(survey, me) >= theirs
                                        ? waitingPlace(survey, passage, me, eater, theirs)
                                        : std::nullopt;
  std::array<Cell, 5> cells{};
  std::copy(block.begin(), block.end(), cells.begin());
  if (place) cells[4] = *place;
  Flood flood(passage, from, worm.heading);
  const auto ways = arrivals(flood, cells, passage);
  size_t food = 4;
  for (size_t i = 0; i < 4; ++i)
    if (ways[i].moves >= 0 && (food == 4 || ways[i].moves < ways[food].moves)) food = i;
  if (food == 4) return 0;
  const int steps = ways[food].moves;
  if (steps < theirs || (steps == theirs && worm.player < firstOfThem)) {
    if (room(grownBy(passage, me, steps), block[food], steps, enough) < enough) return 0;
    // Where that way is as short, as the survey tells.
    if (const int16_t move = towardsRoomierSide(from, block[food]);
        move != 0 && move != reverseOf(worm.heading) && survey.toFoodBeside[me][size_t(move)] == steps - 1 &&
        roomy(passage, from, move, enough))
      return move;
    return roomy(passage, from, ways[food].firstMove, enough) ? ways[food].firstMove : 0;
  }
  if (place && ways[4].moves > 0 && roomy(passage, from, ways[4].firstMove, enough)) return ways[4].firstMove;
  return towardsMiddle(passage, from, worm.heading, enough);
}

int16_t hardMove(const Survey& survey, size_t me, uint64_t hash) {
  const WormSight& worm = survey.worms[me];
  const Cell from = *worm.committed();
  const int enough = roomToEat(worm);
  const Passage passage = hardPassage(survey, me);
  int16_t move = 0;
  // Bound for the food, it eats next: where the next comes is not known yet,
  // so to the middle.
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

bool ArenaView::isFood(Cell c) const { return inBlock(c, food); }

ArenaView viewArena(const IndexedScreen& screen) {
  ArenaView arena;
  for (int16_t r = 3; r <= 58; ++r) {
    const uint8_t* samples = screen.row(8 * r + 12);
    for (int16_t c = 1; c <= 80; ++c) {
      const uint8_t colour = samples[8 * c - 4];
      arena.colour[size_t(r * ArenaView::columns + c)] = colour;
      if (isWormColour(colour) && ArenaView::inPlayfield({c, r}))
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
  std::array<uint32_t, 4> turnWanted{};  // the look since which each has wanted to turn; 0 none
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
    WormSight& sight = computer.sights[size_t(p)];
    sight.see(arena.wormCells[size_t(p)], computer.skills[size_t(p)] != Skill::none, computer.food);
    sight.player = int16_t(p + 1);
  }
  computer.food = arena.food;
  const Survey survey(arena, computer.sights);
  // Every computer worm chooses; but one key a tick is taken, whoever typed
  // it, so the turn that cannot wait (going on is fatal) goes first, then the
  // one that has waited longest, so that none is kept waiting for ever; the
  // others go on one more cell, knowing it.
  const auto fatalAhead = [&survey](const WormSight& worm) {
    return !has(survey.passage.open, moved(*worm.committed(), worm.heading));
  };
  const auto before = [&](int p, int q) {
    const WormSight &a = computer.sights[size_t(p)], &b = computer.sights[size_t(q)];
    if (fatalAhead(a) != fatalAhead(b)) return fatalAhead(a);
    return computer.turnWanted[size_t(p)] < computer.turnWanted[size_t(q)];
  };
  std::array<int16_t, 4> moves{};
  int first = -1;
  for (int p = 0; p < 4; ++p) {
    const Skill skill = computer.skills[size_t(p)];
    const WormSight& me = computer.sights[size_t(p)];
    moves[size_t(p)] = me.heading;
    if (skill != Skill::none && me.committed()) {
      const uint64_t hash = mixed(mixed(uint64_t(seed) << 8 | uint64_t(p + 1)) ^ computer.looks);
      moves[size_t(p)] = decide(survey, size_t(p), skill, hash, computer.looks);
    }
    if (moves[size_t(p)] == me.heading) {
      computer.turnWanted[size_t(p)] = 0;
      continue;
    }
    if (computer.turnWanted[size_t(p)] == 0) computer.turnWanted[size_t(p)] = computer.looks;
    if (first < 0 || before(p, first)) first = p;
  }
  if (first >= 0 && !keys.waiting()) {
    keys.push(steeringCodes[size_t(first)][size_t(moves[size_t(first)] - 1)]);
    computer.sights[size_t(first)].heading = moves[size_t(first)];
    computer.turnWanted[size_t(first)] = 0;
  }
}

}  // namespace platform
