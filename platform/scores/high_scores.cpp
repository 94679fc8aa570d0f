/*
 * Keeps the table of best scores in order and turns it into text and back. A new score goes
 * through `qualifies` and `insertHighScore`, which clean the name and hold the table to its size.
 * `highScoresText` writes the rows that `parseHighScores` takes, and parsing checks the same order
 * and limits again, since the text may have been changed by hand. The listing for people is built
 * separately and is never parsed.
 */
#include "scores/high_scores.h"

#include <algorithm>
#include <cstdio>

#include "run/kept_file.h"
#include "settings/config_file.h"

namespace platform {
namespace {

// Kind and version go both into the header that is written and into the check when reading, so
// they change together.
constexpr std::string_view kind = "scores";
constexpr int version = 1;
constexpr std::string_view columns =
    "# score, speed in per cent, level reached, date, name: best first, of equal scores the older first\n";

// Scores and levels are held in 16 bits, so a larger number is refused, not wrapped.
constexpr int16_t highestNumber = INT16_MAX;

std::optional<std::chrono::year_month_day> dateOf(std::string_view text) {
  // The fixed length and dashes make the fixed cuts below valid and demand leading zeros: 2024-5-1
  // is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = wholeNumber(text.substr(0, 4), 1, 9999), month = wholeNumber(text.substr(5, 2), 1, 12),
             day = wholeNumber(text.substr(8, 2), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                         std::chrono::day(unsigned(*day))};
  // The ranges alone let 2023-02-30 through; the calendar refuses it.
  if (!date.ok()) return std::nullopt;
  return date;
}

// The next field of a row, up to its space; the rest stays in `row`.
std::string_view field(std::string_view& row) {
  // Without a space the whole rest is taken and `row` becomes empty. Two spaces in a row give an
  // empty field.
  const size_t space = row.find(' ');
  const std::string_view taken = row.substr(0, space);
  row.remove_prefix(space == std::string_view::npos ? row.size() : space + 1);
  return taken;
}

// A row's problem, or nothing and the row in `entry`.
std::optional<std::string> readRow(std::string_view row, HighScore& entry) {
  // At least four spaces, not exactly four: the name is whatever follows the fourth, so it may be
  // empty or hold spaces itself. Each `field` call below eats one column, so their order is the
  // order of the file.
  if (std::count(row.begin(), row.end(), ' ') < 4) return "a row is a score, a speed, a level, a date and a name";
  const auto score = wholeNumber(field(row), 1, highestNumber);
  if (!score) return "the score is not a whole number from 1 to 32767";
  const auto speed = wholeNumber(field(row), slowestSpeed, fastestSpeed);
  if (!speed) return "the speed is not a whole number of per cent from 10 to 400";
  const auto level = wholeNumber(field(row), 1, highestNumber);
  if (!level) return "the level is not a whole number from 1 to 32767";
  const auto date = dateOf(field(row));
  if (!date) return "the date is not a day written as YYYY-MM-DD";
  if (row.size() > longestHighScoreName || !std::all_of(row.begin(), row.end(), printable))
    return "the name is not at most 12 printable ASCII characters";
  // Set only when every column is good, so a refused row leaves `entry` untouched.
  entry = {*score, *speed, *level, *date, std::string(row)};
  return std::nullopt;
}

}  // namespace

std::string dateText(std::chrono::year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
  return text;
}

bool qualifies(const HighScores& scores, int16_t score) {
  // The size is tested first, so `back` is not asked of an empty table.
  return score > 0 && (scores.size() < highScoreCount || score > scores.back().score);
}

std::optional<size_t> insertHighScore(HighScores& scores, HighScore entry) {
  if (!qualifies(scores, entry.score)) return std::nullopt;
  // Whatever the name came from, the file's row stays one line that reads back.
  std::erase_if(entry.name, [](char c) { return !printable(c); });
  if (entry.name.size() > longestHighScoreName) entry.name.resize(longestHighScoreName);
  // The first strictly lower score marks the place, so equal ones stay above: 700 put into 900,
  // 700, 500 gets index 2.
  const auto place = std::find_if(scores.begin(), scores.end(),
                                  [&entry](const HighScore& kept) { return kept.score < entry.score; });
  const size_t index = size_t(place - scores.begin());
  scores.insert(place, std::move(entry));
  // The one that falls off is never the new entry, which had to beat the last of a full table.
  if (scores.size() > highScoreCount) scores.pop_back();
  return index;
}

// All or nothing: a fault in one row drops the rows read before it.
HighScoresRead parseHighScores(std::string_view text) {
  HighScores scores;
  const auto readScore = [&scores](std::string_view row) -> std::optional<std::string> {
    HighScore entry;
    if (const auto fault = readRow(row, entry)) return fault;
    if (scores.size() == highScoreCount) return "more than ten scores";
    // Equal neighbours are allowed, since the older stands first. `insertHighScore` relies on this
    // order.
    if (!scores.empty() && entry.score > scores.back().score) return "a score above the one before it";
    scores.push_back(std::move(entry));
    return std::nullopt;
  };
  if (std::string problem = readKeptLines(text, kind, version, readScore); !problem.empty())
    return {{}, std::move(problem)};
  return {std::move(scores), ""};
}

std::string highScoresText(const HighScores& scores) {
  std::string text = keptFileHeader(kind, version) + "\n" + std::string(columns);
  // The name comes last because it may hold spaces; anywhere else it would break the columns.
  for (const HighScore& s : scores)
    text += std::to_string(s.score) + " " + std::to_string(s.speedPercent) + " " + std::to_string(s.level) + " " +
            dateText(s.date) + " " + s.name + "\n";
  return text;
}

std::string highScoreRow(size_t place, const HighScore& score) {
  char row[96];
  // The widths match `highScoresHeading`, so both change together. Places count from 0 inside and
  // from 1 on the screen.
  std::snprintf(row, sizeof row, "%2zu.  %5d  %-12s  %5d  %s", place + 1, score.score, score.name.c_str(), score.level,
                dateText(score.date).c_str());
  if (score.speedPercent == 100) return row;
  return row + ("  at " + std::to_string(score.speedPercent) + " % speed");
}

std::string highScoresListing(const HighScores& scores) {
  if (scores.empty()) return std::string(noHighScoresLine) + "\n";
  std::string listing = std::string(highScoresHeading) + "\n";
  for (size_t i = 0; i < scores.size(); ++i) listing += highScoreRow(i, scores[i]) + "\n";
  return listing;
}

}  // namespace platform
