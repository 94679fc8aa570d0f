// The table of the ten best on the setup screen, in the words of the listing
// that zigwurm --scores prints.
#pragma once

#include <cstdint>

#include "scores/high_scores.h"

namespace platform {

// Its top at pixel row `top`: eleven lines 16 pixels apart, 168 pixels high.
void drawHighScores(const HighScores& scores, int16_t top);

}  // namespace platform
