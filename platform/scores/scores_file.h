// The file that keeps the best scores between runs, in the player's own data
// folder. It is replaced whole or not at all, and a damaged one is set aside
// under a new name, never read over or lost.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "scores/high_scores.h"

namespace platform {

// Ten rows take well under a kilobyte.
inline constexpr size_t largestScoresFile = size_t{64} << 10;

// playerDataFolder()/scores, or empty when there is no such folder.
std::string highScoresPath();

// The local date.
std::chrono::year_month_day today();

// The table kept at `path`: empty when the file is not there (nor `path`).
// A file that cannot be read or is not a table is renamed, beside it, to
// scores.damaged-DATE (-2, -3 ... when that is taken) and the table is empty;
// `problem` is then one line that names the file, the fault and where it went.
HighScoresRead loadHighScores(const std::string& path, std::chrono::year_month_day date);

// Writes the table in place of the file at `path`, making its folders if need
// be: a new file beside it, made durable, then renamed over it. Empty, or one
// line that says why not, the file as it was.
std::string saveHighScores(const std::string& path, const HighScores& scores);

}  // namespace platform
