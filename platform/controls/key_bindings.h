// Which physical key steers whom. Each player's four steering keys may be moved
// to other keys; a moved key queues the code of the key it stands in for, so
// the program only ever sees the codes it always knew.
#pragma once

#include <array>
#include <optional>

#include "hosts/host.h"
#include "controls/keymap.h"

namespace platform {

inline constexpr int steeringPlayers = 4;

// A player's four keys in the game's order of directions: up, right, down, left.
template <typename T>
using SteeringTable = std::array<std::array<T, 4>, steeringPlayers>;

// What each player's steering keys queue, as a PC keyboard gave them.
extern const SteeringTable<PcKey> steeringCodes;
// The physical keys that give them (player 4's keypad with Num Lock on).
extern const SteeringTable<int> defaultSteeringKeys;

class KeyBindings {
 public:
  KeyBindings() : keys_(defaultSteeringKeys) {}
  // Every player's steering keys, by USB usage; no key twice.
  explicit KeyBindings(const SteeringTable<int>& keys) : keys_(keys) {}

  const SteeringTable<int>& keys() const { return keys_; }

  // What pressing the key queues: a moved key its steering code, whatever the
  // modifiers; a key whose steering moved away nothing; any other key what
  // the PC gave.
  std::optional<PcKey> translate(int usage, KeyModifiers modifiers) const;

 private:
  SteeringTable<int> keys_;
};

// A physical key went down, or repeats while held: F12 asks for one screenshot
// and is not passed on; any other key queues what the bindings give, as often
// as it repeats.
void pressKey(Input& input, const KeyBindings& bindings, int usage, KeyModifiers modifiers,
              bool repeated = false);

}  // namespace platform
