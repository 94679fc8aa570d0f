// The best scores of the games played here: the table, the text of its file
// (docs/scores.md) and the listing that --scores prints.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr size_t highScoreCount = 10;
inline constexpr size_t longestHighScoreName = 12;

struct HighScore {
  int16_t score = 0;
  int16_t speedPercent = 100;  // the pace it was played at
  int16_t level = 1;           // the level the game ended on
  std::chrono::year_month_day date;
  std::string name;  // at most 12 printable ASCII characters, spaces too; may be empty
  bool operator==(const HighScore&) const = default;
};

// Best first, of equal scores the older first; ten at most.
using HighScores = std::vector<HighScore>;

// Whether the score would enter the table: above zero, and above the tenth
// of a full one (an equal newer score stays below it, and so falls off).
bool qualifies(const HighScores& scores, int16_t score);

// Enters the score below every one at least as high, its name cut to twelve
// characters of printable ASCII, and lets the eleventh fall off. Its place
// from 0, or nothing if it does not qualify. Its speed is the run's (10 to
// 400) and its level one of the game's (1 or more), as the file holds them.
std::optional<size_t> insertHighScore(HighScores& scores, HighScore entry);

// A table, or why the text is none: "line N: " and the problem, one line.
struct HighScoresRead {
  HighScores scores;
  std::string problem;
};
HighScoresRead parseHighScores(std::string_view text);
std::string highScoresText(const HighScores& scores);

// The date as the file and the listing write it: YYYY-MM-DD.
std::string dateText(std::chrono::year_month_day date);

// The table for people, in the words of every place that shows it: a
// heading over a row a score with its place, name, level and date, those not
// played at 100 % marked with their speed; one line if empty.
inline constexpr std::string_view highScoresHeading = "     Score  Name          Level  Date";
inline constexpr std::string_view noHighScoresLine = "No scores kept yet.";
// The row of the score at its place from 0, without a line end.
std::string highScoreRow(size_t place, const HighScore& score);
// The heading and the rows, or the one line, each ending in a line end.
std::string highScoresListing(const HighScores& scores);

}  // namespace platform
