/*
 * Holds two function pointers that readScoresWith sets, and calls them afresh at every question; a
 * null one gives no scores, or level 0.
 */
#include "run/final_scores.h"

#include "program.h"

namespace platform {
namespace {

std::vector<int16_t> (*scoreReader)() = nullptr;
int16_t (*levelReader)() = nullptr;

}  // namespace

std::vector<int16_t> finalScoresShown() { return scoreReader ? scoreReader() : std::vector<int16_t>{}; }
int16_t levelReached() { return levelReader ? levelReader() : 0; }

}  // namespace platform

void readScoresWith(std::vector<int16_t> (*finalScores)(), int16_t (*finalLevel)()) {
  platform::scoreReader = finalScores;
  platform::levelReader = finalLevel;
}
