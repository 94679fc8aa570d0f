// The hard worm: it races the other worms to the food, counting on their tails
// leaving only when they will and keeping out of their heads' reach, and out
// of a race it cannot win it waits where the next food is likeliest to be
// its own. The dearest of the moves, so its searches are kept to the cells
// that can tell ways apart.
#pragma once

#include <cstdint>

#include "computer/searches.h"

namespace platform {

int16_t hardMove(const Survey& survey, size_t me, uint64_t hash);

}  // namespace platform
