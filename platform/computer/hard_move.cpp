#include "computer/hard_move.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "computer/easy_and_normal_moves.h"

namespace platform {
namespace {

constexpr int never = 1 << 14;  // moves, more than any way takes

// Where the next food is nearest on the whole, clear of other heads if it
// can be; 0 when no way has room.
int16_t towardsMiddle(const Passage& passage, Cell from, int16_t heading, int enough) {
  constexpr Cell middle{40, 30};
  int16_t best = 0;
  std::pair<bool, int> bestPlace{true, never};
  for (int16_t d = 1; d <= 4; ++d) {
    const Cell next = moved(from, d);
    if (turnsBack(heading, d) || room(passage, next, 1, enough, Flood::contested) < enough) continue;
    const std::pair<bool, int> place{has(passage.nearHeads[2], next), distance(next, middle)};
    if (place < bestPlace) {
      bestPlace = place;
      best = d;
    }
  }
  return best;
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
    const uint8_t colour = uint8_t(wormColour(worm.player));
    Passage::Body& body = passage.bodies[i];
    for (size_t k = 0; k < worm.trail.size() && size_t(body.count) < body.cells.size(); ++k) {
      const Cell c = worm.trail[k];
      if (!inPlayfield(c) || survey.arena.at(c) != colour) continue;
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
  const int cuts[6] = {firstPlayfieldColumn, a, a + 1, b, b + 1, lastPlayfieldColumn + 1};
  for (int i = 0, from = firstPlayfieldColumn; i < 5; ++i) {
    const int to = cuts[i + 1] - 1;
    from = std::max(from, cuts[i]);
    if (from > to) continue;
    const int turns = columnBehind(eater, eaterHeading, from) - columnBehind(place, heading, from);
    if (count > 0 && stretches[count - 1].turns == turns) stretches[count - 1].to = to;
    else stretches[count++] = {from, to, turns};
    from = to + 1;
  }
  const auto reachedFirst = [&](int r, int firstCounted, int endCounted) {
    const int k = std::abs(r - eater.row) - std::abs(r - place.row) - late + (first ? 1 : 0) +
                  rowBehind(eater, eaterHeading, r) - rowBehind(place, heading, r);
    int cells = 0;
    for (size_t i = 0; i < count; ++i)
      cells += free.between(firstCounted, endCounted,
                            nearerColumns(place.column, eater.column, k + stretches[i].turns, stretches[i].from,
                                          stretches[i].to));
    return cells;
  };
  // Above both worms, and below them, every row is as far from each of them
  // as the next, and turns back alike: one block each.
  const int top = std::min(place.row, eater.row), bottom = std::max(place.row, eater.row);
  const int middle = FreeCells::rowsBefore(top), below = FreeCells::rowsBefore(bottom + 1);
  int cells = reachedFirst(firstPlayfieldRow, 0, middle) + reachedFirst(lastPlayfieldRow, below, FreeCells::rows);
  for (int i = middle; i < below; ++i) cells += reachedFirst(FreeCells::rowOf(i), i, i + 1);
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
  const FreeCells& free = survey.freeCells();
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
      if (!inPlayfield(c)) break;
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
    constexpr int width = lastPlayfieldColumn - firstPlayfieldColumn + 1;
    constexpr int height = lastPlayfieldRow - firstPlayfieldRow + 1;
    switch (heading) {
      case 1: return (food.row - firstPlayfieldRow) * width;
      case 2: return (lastPlayfieldColumn - food.column) * height;
      case 3: return (lastPlayfieldRow - food.row) * width;
      default: return (food.column - firstPlayfieldColumn) * height;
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
        move != 0 && !turnsBack(worm.heading, move) && survey.toFoodBeside[me][size_t(move)] == steps - 1 &&
        roomy(passage, from, move, enough))
      return move;
    return roomy(passage, from, ways[food].firstMove, enough) ? ways[food].firstMove : 0;
  }
  if (place && ways[4].moves > 0 && roomy(passage, from, ways[4].firstMove, enough)) return ways[4].firstMove;
  return towardsMiddle(passage, from, worm.heading, enough);
}

}  // namespace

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

}  // namespace platform
