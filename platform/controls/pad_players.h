// Pads as players, whoever delivers their events: the SDL host's game
// controllers or a test's script. A pad steers the player whose number it took
// when it was plugged in, typing that player's steering keys into the PC key
// queue, so the program cannot tell a pad from the keyboard.
#pragma once

#include <cstdint>
#include <vector>

#include "services/keyboard.h"

namespace platform {

// The buttons that mean something: the D-pad in the game's order of
// directions, then A, B, Back (or Select) and Start.
enum class PadButton { up, right, down, left, a, b, back, start };
enum class PadAxis { x, y };  // the left stick's, -32768 .. 32767, y down

// What the buttons type. Back is Escape. A and B are the digits 1 and 0: they
// choose on the device menu and end the final scores, and steer no one. Start
// is Alt plus the key whose scan code is the digit of the highest pad player
// (Alt+N for 1 .. Alt+. for 4): its first code, 0, is ignored by the title,
// and its second code is read there as that digit; in a game it steers no one.
inline constexpr PcKey padEscape{27, 0x01}, padA{'1', 0x02}, padB{'0', 0x0B};
constexpr PcKey padStart(int highestPlayer) { return PcKey{0, uint8_t('0' + highestPlayer)}; }

class PadPlayers {
 public:
  static constexpr int maxPads = 4;  // players, and so highest Start
  // Of the stick's full throw: nearer the middle it points nowhere.
  static constexpr int deadZone = 16'000;
  // Near a diagonal the direction it points in stays until the other axis is
  // this much stronger, so a stick held half-way never flips between two.
  static constexpr int switchMargin = 4'000;

  // `pad` is the host's name for it, unique while it is plugged in. It takes
  // the first free seat; a pad without one does nothing.
  void plug(int32_t pad);
  // The players that pads steer, a seat each, first come first seated: at
  // first players 1 to 4. Pads already plugged in take them anew in the order
  // they came; the same player may sit in several seats.
  void seat(const std::vector<int>& players);
  void unplug(int32_t pad);
  void press(int32_t pad, PadButton button, KeyQueue& keys) const;
  // The stick sends a direction once, when it starts pointing there.
  void moveStick(int32_t pad, PadAxis axis, int value, KeyQueue& keys);

  // 0 for a pad without a player (or not plugged in).
  int playerOf(int32_t pad) const;

 private:
  struct Pad {
    int32_t id;
    size_t seat;  // its place in seats_, or seats_.size() for none
    int player;
    int x = 0, y = 0;
    int pointing = 0;  // the stick's direction, 0 none
  };
  const Pad* find(int32_t pad) const;

  std::vector<Pad> pads_;
  std::vector<int> seats_{1, 2, 3, 4};
};

}  // namespace platform
