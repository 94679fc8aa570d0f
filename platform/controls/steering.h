// Which players a key steers, and where to: the game's own tests of a key, as
// the platform's key sources must foresee them. The game tests a key's codes
// in turn (player 4 by the code, player 3 by an extended key's second code,
// players 1 and 2 by the code tested last, in either case), so keys that
// steer nobody by the table steer all the same: F7's second code is player
// 1's "A".
#pragma once

#include <array>
#include <cstdint>

#include "controls/key_bindings.h"

namespace platform {

// Directions in the game's numbering: 1 up, 2 right, 3 down, 4 left.
struct Steering {
  std::array<int16_t, steeringPlayers> direction{};  // of player p at p - 1; 0 where it does not steer

  bool steers(int player) const { return direction[size_t(player - 1)] != 0; }
};

Steering steeringOf(PcKey key);

// A worm never turns straight back onto itself: its heading stays.
constexpr bool turnsBack(int16_t heading, int16_t wanted) { return heading == (wanted + 1) % 4 + 1; }

}  // namespace platform
