// Feeds arbitrary bytes to the reader of the best scores' file and checks
// that it either refuses them in one line and no table, or reads a table that
// holds what a table may hold, that the writer writes back as the same table,
// and that a score entered into it, under a name made of any bytes, still
// leaves a file that reads back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scores/high_scores.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "scores reader: %s\n", what);
  std::abort();
}

bool printable(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

void checkTable(const platform::HighScores& scores) {
  if (scores.size() > platform::highScoreCount) fault("more than ten scores");
  for (size_t i = 0; i < scores.size(); ++i) {
    const platform::HighScore& s = scores[i];
    if (s.score <= 0 || s.level <= 0 || s.speedPercent < 10 || s.speedPercent > 400 || !s.date.ok())
      fault("a field out of its bounds");
    if (s.name.size() > platform::longestHighScoreName || !printable(s.name)) fault("a name no one can type");
    if (i > 0 && s.score > scores[i - 1].score) fault("a score above the one before it");
  }
}

void checkReadsBack(const platform::HighScores& scores) {
  const std::string text = platform::highScoresText(scores);
  const platform::HighScoresRead again = platform::parseHighScores(text);
  if (!again.problem.empty()) fault("a table written is refused");
  if (again.scores != scores) fault("a table written and read back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::HighScoresRead read = platform::parseHighScores(bytes);
  if (!read.problem.empty()) {
    if (!read.scores.empty()) fault("a refused file with scores");
    if (!read.problem.starts_with("line ") || read.problem.find('\n') != std::string::npos)
      fault("a refusal that is not one line naming its line");
    return 0;
  }
  checkTable(read.scores);
  checkReadsBack(read.scores);
  const auto score = static_cast<int16_t>(1 + size % 32767);
  const bool qualified = platform::qualifies(read.scores, score);
  using namespace std::chrono_literals;
  const platform::HighScore entry{score, 100, 1, 2026y / 12 / 19, std::string(bytes.substr(size > 16 ? size - 16 : 0))};
  if (platform::insertHighScore(read.scores, entry).has_value() != qualified) fault("a score that qualified not entered");
  checkTable(read.scores);
  checkReadsBack(read.scores);
  return 0;
}
