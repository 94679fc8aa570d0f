/*
 * Turns what the screen shows into at most one typed key a look. The four sights are brought up to
 * date first, one survey is built from them, each steered worm with a committed cell gets a
 * direction, and the most pressing turn is typed. Sights, look count and waiting turns carry over
 * to the next look.
 */
#include "computer/computer_worms.h"

#include <algorithm>

#include "computer/easy_and_normal_moves.h"
#include "computer/hard_move.h"
#include "computer/searches.h"
#include "controls/steering.h"

namespace platform {
namespace {

uint64_t mixed(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

// The worm must have a committed cell: the moves start from it and dereference it unchecked.
int16_t decide(const Survey& survey, size_t me, Skill skill, uint64_t hash, uint32_t tick) {
  const WormSight& worm = survey.worms[me];
  switch (skill) {
    case Skill::easy: return easyMove(survey.arena, *worm.committed(), worm.heading, hash, tick);
    case Skill::normal: return normalMove(survey, me, hash);
    default: return hardMove(survey, me, hash);
  }
}

}  // namespace

int16_t chooseMove(const ArenaView& arena, std::span<const WormSight> worms, size_t me, Skill skill, uint64_t hash,
                   uint32_t tick) {
  return decide(Survey(arena, worms), me, skill, hash, tick);
}

bool ComputerPlayers::any() const {
  return std::any_of(skills_.begin(), skills_.end(), [](Skill s) { return s != Skill::none; });
}

void ComputerPlayers::look(const IndexedScreen& screen, uint32_t seed, KeyQueue& keys) {
  if (!any()) return;
  const ArenaView arena = viewArena(screen);
  if (!arena.shown) {
    for (WormSight& sight : sights_) sight = WormSight{};
    return;
  }
  ++looks_;
  for (int p = 0; p < 4; ++p) {
    WormSight& sight = sights_[size_t(p)];
    sight.see(arena.wormCells[size_t(p)], skills_[size_t(p)] != Skill::none, foodBefore_);
    // Set after see(), which resets the whole sight, player included, when no cell of the colour
    // is seen.
    sight.player = int16_t(p + 1);
  }
  foodBefore_ = arena.food;
  const Survey survey(arena, sights_);
  // Every computer worm chooses; but one key a tick is taken, whoever typed
  // it, so the turn that cannot wait (going on is fatal) goes first, then the
  // one that has waited longest, so that none is kept waiting for ever; the
  // others go on one more cell, knowing it.
  const auto fatalAhead = [&survey](const WormSight& worm) {
    return !has(survey.passage.open, moved(*worm.committed(), worm.heading));
  };
  const auto before = [&](int p, int q) {
    const WormSight &a = sights_[size_t(p)], &b = sights_[size_t(q)];
    if (fatalAhead(a) != fatalAhead(b)) return fatalAhead(a);
    return turnWanted_[size_t(p)] < turnWanted_[size_t(q)];
  };
  std::array<int16_t, 4> moves{};
  int first = -1;
  for (int p = 0; p < 4; ++p) {
    const Skill skill = skills_[size_t(p)];
    const WormSight& me = sights_[size_t(p)];
    moves[size_t(p)] = me.heading;
    if (skill != Skill::none && me.committed()) {
      // The player number fits the low byte: seed 5 and player 2 give 1282 before mixing.
      const uint64_t hash = mixed(mixed(uint64_t(seed) << 8 | uint64_t(p + 1)) ^ looks_);
      moves[size_t(p)] = decide(survey, size_t(p), skill, hash, looks_);
    }
    if (moves[size_t(p)] == me.heading) {
      turnWanted_[size_t(p)] = 0;
      continue;
    }
    // Keeps the look at which an unbroken wish to turn began: 7 goes before 9. Looks count from 1,
    // leaving 0 for none.
    if (turnWanted_[size_t(p)] == 0) turnWanted_[size_t(p)] = looks_;
    if (first < 0 || before(p, first)) first = p;
  }
  if (first >= 0 && !keys.waiting()) {
    keys.push(steeringCodes[size_t(first)][size_t(moves[size_t(first)] - 1)]);
    // see() keeps a steered worm's known heading, so the turn is recorded here. The bound cell
    // stays as it is: the turn counts from there on.
    sights_[size_t(first)].heading = moves[size_t(first)];
    turnWanted_[size_t(first)] = 0;
  }
}

}  // namespace platform
