/*
 * Turns a physical key press into the PC key the game reads. pressKey() keeps F12 for itself and
 * asks translate() about any other key, which looks through the moved steering keys before it
 * falls back on the common keymap.
 */
#include "controls/key_bindings.h"

namespace platform {

const SteeringTable<PcKey> steeringCodes{{
    {{{'w', 0x11}, {'d', 0x20}, {'s', 0x1F}, {'a', 0x1E}}},
    {{{'[', 0x1A}, {13, 0x1C}, {'\'', 0x28}, {';', 0x27}}},
    {{{0, 72}, {0, 77}, {0, 80}, {0, 75}}},
    {{{'8', 0x48}, {'6', 0x4D}, {'5', 0x4C}, {'4', 0x4B}}},
}};

namespace {
constexpr int letter(char c) { return usb::a + (c - 'a'); }
constexpr int keypadDigit(int n) { return usb::keypad1 + n - 1; }
}  // namespace

const SteeringTable<int> defaultSteeringKeys{{
    {letter('w'), letter('d'), letter('s'), letter('a')},
    {usb::leftBracket, usb::enter, usb::apostrophe, usb::semicolon},
    {usb::up, usb::right, usb::down, usb::left},
    {keypadDigit(8), keypadDigit(6), keypadDigit(5), keypadDigit(4)},
}};

std::optional<PcKey> KeyBindings::translate(int usage, KeyModifiers modifiers) const {
  bool vacated = false;
  for (int p = 0; p < steeringPlayers; ++p) {
    for (int d = 0; d < 4; ++d) {
      // Unmoved keys are left to translateKey(), where the modifiers still count.
      if (keys_[p][d] == defaultSteeringKeys[p][d]) continue;
      if (keys_[p][d] == usage) return steeringCodes[p][d];
      // Only noted, since a later entry may have taken the key over: with player 1's up moved off
      // W and player 2's up moved onto it, W must give player 2's code.
      if (defaultSteeringKeys[p][d] == usage) vacated = true;
    }
  }
  if (vacated) return std::nullopt;
  return translateKey(usage, modifiers);
}

void pressKey(Input& input, const KeyBindings& bindings, int usage, KeyModifiers modifiers,
              bool repeated) {
  if (usage == usb::f12) {
    if (!repeated) input.screenshotWanted = true;
    return;
  }
  if (auto key = bindings.translate(usage, modifiers)) input.keys.push(*key);
}

}  // namespace platform
