// The name under which a best score is kept, asked on a screen of its own
// after the final scores: typed at the keyboard, or spelt letter by letter
// with a pad, whose buttons reach the program only as its player's keys.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// After the final scores of a game whose score enters the table: the player
// gives a name of at most twelve characters, at the keyboard or, byPad, with
// the pad that steers them. Returns the name, which may be empty; the screen
// is left as it is, for the caller to clear.
std::string askHighScoreName(int16_t player, int16_t score, bool byPad);

}  // namespace platform
