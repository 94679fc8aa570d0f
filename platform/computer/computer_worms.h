// Computer worms: a source of keys beside the keyboard, pads and replays. Each
// looks at the screen as a player would (the cells' colours read back as the
// game reads them, and the food's digit), decides where its worm goes, and
// types its player's own keys into the key queue. Its choices depend only on
// the screen, the tick and a hash of the run's seed with its player number,
// so the same seed plays the same game, and a recording, which holds the
// keys, replays without it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "computer/arena_sight.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "settings/skill.h"

namespace platform {

// The move the computer makes for `worms[me]`: a direction (1 up, 2 right,
// 3 down, 4 left), never straight back. `worms` are the players' (four at
// most, those not seen included); `hash` chooses between equals and, at
// easy, the occasional mistake.
int16_t chooseMove(const ArenaView& arena, std::span<const WormSight> worms, size_t me, Skill skill, uint64_t hash,
                   uint32_t tick);

// The players the computer steers in one run, and what they have seen of it:
// a new run, or an online game, starts with new ones.
class ComputerPlayers {
 public:
  ComputerPlayers() = default;  // none
  explicit ComputerPlayers(const std::array<Skill, 4>& skills) : skills_(skills) {}

  bool any() const;
  // At each of the game's looks at the keyboard: every computer worm in play
  // decides and, to turn, types its key.
  void look(const IndexedScreen& screen, uint32_t seed, KeyQueue& keys);

 private:
  std::array<Skill, 4> skills_{};
  std::array<WormSight, 4> sights_;
  uint32_t looks_ = 0;
  std::optional<Cell> foodBefore_;  // at the last look
  std::array<uint32_t, 4> turnWanted_{};  // the look since which each has wanted to turn; 0 none
};

}  // namespace platform
