/*
 * Turns pad events into PC key codes on the caller's queue. Plugging in a pad gives it a seat and,
 * through the seat, a player number; presses and stick moves use that number and type nothing
 * while it is 0. Reseating renumbers the pads already plugged in. A stick event carries one axis,
 * so both axes and the last direction are kept per pad between events.
 */
#include "controls/pad_players.h"

#include <algorithm>
#include <cstdlib>

#include "controls/key_bindings.h"

namespace platform {
namespace {

// One more than the matching PadButton value, which leaves 0 for no direction; steeringCodes
// counts from 0.
constexpr int up = 1, right = 2, down = 3, left = 4;

// The direction the stick points in, given the one it pointed in before.
int stickDirection(int x, int y, int before) {
  const int across = std::abs(x), along = std::abs(y);
  if (std::max(across, along) < PadPlayers::deadZone) return 0;
  const int horizontal = x > 0 ? right : left, vertical = y > 0 ? down : up;
  // A stick pointing right at x = 20000 stays right at y = 22000 and turns down once y reaches
  // 24000.
  if (before == horizontal && across >= PadPlayers::deadZone && along < across + PadPlayers::switchMargin)
    return before;
  if (before == vertical && along >= PadPlayers::deadZone && across < along + PadPlayers::switchMargin)
    return before;
  return across > along ? horizontal : vertical;
}

}  // namespace

const PadPlayers::Pad* PadPlayers::find(int32_t pad) const {
  for (const Pad& p : pads_)
    if (p.id == pad) return &p;
  return nullptr;
}

void PadPlayers::plug(int32_t pad) {
  if (find(pad)) return;
  size_t seat = 0;
  // Takes the lowest seat no pad holds, so a seat freed by unplugging is used again. A pad that
  // finds none gets player 0 and keeps it until seat() or a new plug.
  while (seat < seats_.size() && std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.seat == seat; }))
    ++seat;
  pads_.push_back(Pad{pad, seat, seat < seats_.size() ? seats_[seat] : 0});
}

void PadPlayers::seat(const std::vector<int>& players) {
  seats_ = players;
  for (size_t i = 0; i < pads_.size(); ++i) {
    pads_[i].seat = std::min(i, seats_.size());
    pads_[i].player = i < seats_.size() ? seats_[i] : 0;
  }
}

void PadPlayers::unplug(int32_t pad) {
  std::erase_if(pads_, [&](const Pad& p) { return p.id == pad; });
}

int PadPlayers::playerOf(int32_t pad) const {
  const Pad* p = find(pad);
  return p ? p->player : 0;
}

void PadPlayers::press(int32_t pad, PadButton button, KeyQueue& keys) const {
  const int player = playerOf(pad);
  if (player == 0) return;
  switch (button) {
    case PadButton::up:
    case PadButton::right:
    case PadButton::down:
    case PadButton::left:
      keys.push(steeringCodes[player - 1][int(button)]);
      break;
    case PadButton::a: keys.push(padA); break;
    case PadButton::b: keys.push(padB); break;
    case PadButton::back: keys.push(padEscape); break;
    case PadButton::start: {
      // The highest player among all plugged pads counts, whichever pad was pressed: with players
      // 1 and 3 seated, both type padStart(3).
      int highest = 0;
      for (const Pad& p : pads_) highest = std::max(highest, p.player);
      keys.push(padStart(highest));
      break;
    }
  }
}

void PadPlayers::moveStick(int32_t pad, PadAxis axis, int value, KeyQueue& keys) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == pad; });
  if (it == pads_.end() || it->player == 0) return;
  (axis == PadAxis::x ? it->x : it->y) = value;
  const int now = stickDirection(it->x, it->y, it->pointing);
  if (now != 0 && now != it->pointing) keys.push(steeringCodes[it->player - 1][now - 1]);
  // Stored even when 0, so a stick that returns to the middle can type the same direction again.
  it->pointing = now;
}

}  // namespace platform
