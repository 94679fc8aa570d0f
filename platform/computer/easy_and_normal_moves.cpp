#include "computer/easy_and_normal_moves.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// Of equal room, the way that keeps clear of other heads.
int16_t mostRoom(const Passage& passage, Cell from, int16_t heading, uint64_t hash, int enough) {
  int16_t best = heading;
  std::pair<int, bool> bestRoom{-1, false};
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    if (turnsBack(heading, d)) continue;
    const Cell next = moved(from, d);
    const std::pair<int, bool> r{room(passage, next, 1, enough, Flood::contested), !has(passage.nearHeads[2], next)};
    if (r > bestRoom) {
      bestRoom = r;
      best = d;
    }
  }
  return best;
}

}  // namespace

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

int roomToEat(const WormSight& me) { return std::max<int>(me.length, me.cells + 1) + growth + 1; }

int16_t normalMove(const Survey& survey, size_t me, uint64_t hash) {
  const WormSight& worm = survey.worms[me];
  const int enough = roomToEat(worm);
  // The shortest way to the food, where the worm, grown, still has room.
  if (survey.arena.food && room(survey.passage, *survey.arena.food, 0, enough) >= enough) {
    const auto& toFood = survey.toFoodBeside[me];
    int16_t best = 0;
    for (int16_t d = 1; d <= 4; ++d)
      if (!turnsBack(worm.heading, d) && toFood[size_t(d)] >= 0 &&
          (best == 0 || toFood[size_t(d)] < toFood[size_t(best)]))
        best = d;
    if (best != 0) return best;
  }
  return awayFromHarm(survey.passage, worm, hash, enough);
}

int16_t easyMove(const ArenaView& arena, Cell from, int16_t heading, uint64_t hash, uint32_t tick) {
  // A turn now and then, chosen by the hash, where it is not fatal: a slip of
  // the hand, not of the eye.
  if (hash % 40 == 0) {
    const int16_t d = int16_t(hash / 40 % 4 + 1);
    if (!turnsBack(heading, d) && arena.open(moved(from, d))) return d;
  }
  // Looks only every few ticks, while the way ahead is open.
  if (tick % 3 != 0 && arena.open(moved(from, heading))) return heading;
  int16_t best = heading;
  int bestDistance = 1 << 30;
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    const Cell next = moved(from, d);
    if (turnsBack(heading, d) || !arena.open(next)) continue;
    const int toFood = arena.food ? distance(next, *arena.food) : 0;
    if (toFood < bestDistance) {
      bestDistance = toFood;
      best = d;
    }
  }
  return best;
}

}  // namespace platform
