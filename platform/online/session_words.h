// What an online session says in this machine's window, over its picture:
// who this machine is and who is there at the title, whom a game waits for,
// and why the session ended. The game's own screens stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/net_session.h"
#include "services/overlay.h"

namespace platform {

// A joining machine's title: whom it steers, with which keys ("W A S D"),
// and that the host starts the game. Laid over the title's prompt, which is
// the host's to answer.
Overlay joinerTitleWords(uint8_t player, const std::string& keys);
// A watching machine's title, over the prompt as a joiner's.
Overlay spectatorTitleWords();
// The host's title, under its prompt: how others join (this machine's
// addresses, or none known), the machines that have, and how many watch.
Overlay hostTitleWords(uint16_t port, const std::vector<std::string>& addresses,
                       const std::vector<net::Session::Joined>& joined, size_t watching);

// A machine of the game that this one has not heard from for a while, that
// is away from it, or that just came back to its player.
enum class Presence : uint8_t { here, away, back };
struct Absence {
  uint8_t player = 0;
  int64_t silentMicros = 0;
  Presence presence = Presence::here;
};
// In a game: each absence a line, the host a joiner's own (player 1); a
// silence counts down the seconds until the machine is given up; a machine
// far behind the game it watches or comes back to says it catches up. None:
// no words.
Overlay gameWords(bool hosting, const std::vector<Absence>& absences, bool catchingUp = false);

// At the start of a level, over the arena: this machine's worm is the one
// whose first cell has its top left at (x, y).
Overlay ownWormWords(uint8_t player, int x, int y);

// Why the session ended, until a key or a while.
Overlay endWords(const std::string& line);

}  // namespace platform
