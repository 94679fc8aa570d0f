// What a game ended with, read as the program said (readScoresWith): each
// player's final score, player 1 first, and the level it ended on. Empty and
// 0 before the program has said.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

std::vector<int16_t> finalScoresShown();
int16_t levelReached();

}  // namespace platform
