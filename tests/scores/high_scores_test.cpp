/*
 * Checks the high score table as a plain value, from a score that asks for a place to the listing
 * a player reads. Small helpers build scores and a full table; the tests pass these through
 * qualifying, inserting, writing as text, parsing and listing. The saved form is a string
 * throughout, so no file is opened. The tests share no state, and they hold the table to one
 * order: best first, and of equal scores the older first. Expected texts are spelled out, so a
 * changed format or message fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scores/high_scores.h"

namespace {

using namespace std::chrono_literals;
using platform::HighScore;
using platform::HighScores;

// A day in December 2026: day(19) is 2026-12-19. The date is not checked, so day(32) would build
// one that does not exist.
constexpr std::chrono::year_month_day day(int d) { return 2026y / 12 / d; }

// The fields in order are score, speed in per cent, level, date and name. Speed 100 and level 1
// are fixed here; tests that need others write the fields out.
HighScore scoreOf(int16_t score, const std::string& name = "Anna", int d = 1) { return {score, 100, 1, day(d), name}; }

// Keeps the table's order, so one comparison shows both who is in it and where.
std::vector<std::string> namesOf(const HighScores& scores) {
  std::vector<std::string> names;
  for (const HighScore& s : scores) names.push_back(s.name);
  return names;
}

// Ten scores 1000, 900, ... 100, named by their score.
HighScores fullTable() {
  HighScores scores;
  // Filled directly rather than with insertHighScore, so the tests of inserting start from a table
  // that does not depend on it.
  for (int16_t s = 1000; s >= 100; s -= 100) scores.push_back(scoreOf(s, std::to_string(s)));
  return scores;
}

TEST(HighScores, AScoreQualifiesAboveZeroAndAboveTheTenthOfAFullTable) {
  const HighScores full = fullTable();
  // The full table's tenth score is 100, so 101 gets in and an equal 100 does not. With room left,
  // 1 is enough, but 0 and below are refused.
  const struct {
    // The cases with full share one table; a {} makes an empty temporary that lives as long as
    // cases does.
    const HighScores& scores;
    int16_t score;
    bool qualifies;
  } cases[] = {
      {{}, 1, true},       {{}, 0, false},         {{}, -50, false},
      {full, 101, true},   {full, 100, false},     {full, 32760, true},
      {full, 99, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::qualifies(c.scores, c.score), c.qualifies) << c.scores.size() << " kept, " << c.score;
}

TEST(HighScores, AScoreGoesBelowEveryOneAtLeastAsHighAndTheEleventhFallsOff) {
  HighScores scores = fullTable();
  // 1000 to 600 take indexes 0 to 4 and the older 500 has 5, so the new one lands at 6 and the 100
  // falls off.
  EXPECT_EQ(platform::insertHighScore(scores, scoreOf(500, "new 500")), 6u);
  EXPECT_EQ(namesOf(scores), (std::vector<std::string>{"1000", "900", "800", "700", "600", "500", "new 500", "400",
                                                       "300", "200"}));
  EXPECT_EQ(platform::insertHighScore(scores, scoreOf(2000, "best")), 0u);
  EXPECT_EQ(scores.size(), platform::highScoreCount);
  // The second insertion pushed out the 200, which leaves 300 as the score to beat.
  EXPECT_EQ(scores.back().name, "300");
  // Equal to the tenth: the older stays ahead, and the newer has no place.
  EXPECT_EQ(platform::insertHighScore(scores, scoreOf(300, "late")), std::nullopt);
  EXPECT_EQ(scores.back().name, "300");
}

// A name is stored on a single line of ASCII text, so a line end, a tab, a DEL and the two bytes
// of an a-umlaut are dropped. Spaces at either end are kept.
TEST(HighScores, ANameIsCutToTwelvePrintableCharacters) {
  const struct {
    std::string typed, kept;
  } cases[] = {
      {"Twelve chars", "Twelve chars"},
      {"Thirteen char", "Thirteen cha"},
      {"", ""},
      {" spaced out ", " spaced out "},
      {"line\nend", "lineend"},
      {"tab\tand \x7f\xc3\xa4", "taband "},
  };
  for (const auto& c : cases) {
    HighScores scores;
    platform::insertHighScore(scores, scoreOf(10, c.typed));
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].name, c.kept) << testing::PrintToString(c.typed);
    // The name as kept must also survive being written and parsed, the empty one and the one with
    // outer spaces included.
    EXPECT_EQ(platform::parseHighScores(platform::highScoresText(scores)).scores, scores)
        << testing::PrintToString(c.typed);
  }
}

TEST(HighScoresFile, TablesReadBackAsTheyWereWritten) {
  // Equal neighbours must be accepted on reading: a row is out of order when its score is above
  // the one before it, not when it is the same.
  HighScores equal = {scoreOf(700, "older", 2), scoreOf(700, "newer", 9)};
  // Values at the ends of their ranges: the highest score and level, speeds 400 and 10, a leap day
  // and an empty name.
  HighScores varied = {{32767, 400, 32767, 9999y / 12 / 31, "Twelve chars"},
                       {1, 10, 1, 2024y / 2 / 29, ""}};
  for (const HighScores& scores : {HighScores{}, fullTable(), equal, varied}) {
    const std::string text = platform::highScoresText(scores);
    const platform::HighScoresRead read = platform::parseHighScores(text);
    EXPECT_EQ(read.problem, "") << text;
    EXPECT_EQ(read.scores, scores) << text;
  }
  // The row with an empty name still has the space after its date. Without that space it would
  // have four fields and be refused.
  EXPECT_EQ(platform::highScoresText(varied),
            "zigwurm scores 1\n"
            "# score, speed in per cent, level reached, date, name: best first, of equal scores the older first\n"
            "32767 400 32767 9999-12-31 Twelve chars\n"
            "1 10 1 2024-02-29 \n");
}

TEST(HighScoresFile, ADamagedTableIsOneLineNamingTheLineAndTheFault) {
  const std::string header = "zigwurm scores 1\n", row = "500 100 3 2026-12-19 Anna\n";
  std::string eleven = header;
  for (int i = 0; i < 11; ++i) eleven += row;
  const struct {
    std::string text, problem;
  } cases[] = {
      {"", "line 1: not a zigwurm scores file"},
      {"\x89PNG\r\n", "line 1: not a zigwurm scores file"},
      {"zigwurm scores 2\n", "line 1: a scores file of another version, which this zigwurm does not read"},
      {"zigwurm scores 1", "line 1: cut short: the last line has no end"},
      {header + "500 100 3 2026-12-19 Annabel\n500 100 3 2026-12-19 An",
       "line 3: cut short: the last line has no end"},
      {header + "500 100 3 2026-12-19\n", "line 2: a row is a score, a speed, a level, a date and a name"},
      {header + "\n", "line 2: a row is a score, a speed, a level, a date and a name"},
      {header + "0 100 3 2026-12-19 Anna\n", "line 2: the score is not a whole number from 1 to 32767"},
      {header + "-5 100 3 2026-12-19 Anna\n", "line 2: the score is not a whole number from 1 to 32767"},
      {header + "32768 100 3 2026-12-19 Anna\n", "line 2: the score is not a whole number from 1 to 32767"},
      {header + "5x0 100 3 2026-12-19 Anna\n", "line 2: the score is not a whole number from 1 to 32767"},
      {header + "500  100 3 2026-12-19 Anna\n", "line 2: the speed is not a whole number of per cent from 10 to 400"},
      {header + "500 9 3 2026-12-19 Anna\n", "line 2: the speed is not a whole number of per cent from 10 to 400"},
      {header + "500 401 3 2026-12-19 Anna\n", "line 2: the speed is not a whole number of per cent from 10 to 400"},
      {header + "500 100 0 2026-12-19 Anna\n", "line 2: the level is not a whole number from 1 to 32767"},
      {header + "500 100 3 2026-02-29 Anna\n", "line 2: the date is not a day written as YYYY-MM-DD"},
      {header + "500 100 3 2026-13-01 Anna\n", "line 2: the date is not a day written as YYYY-MM-DD"},
      {header + "500 100 3 19.12.2026 Anna\n", "line 2: the date is not a day written as YYYY-MM-DD"},
      {header + "500 100 3 2026-12-19 Thirteen char\n",
       "line 2: the name is not at most 12 printable ASCII characters"},
      {header + "500 100 3 2026-12-19 Anna\r\n", "line 2: the name is not at most 12 printable ASCII characters"},
      {header + "500 100 3 2026-12-19 J\xc3\xbcrgen\n",
       "line 2: the name is not at most 12 printable ASCII characters"},
      {header + row + "600 100 3 2026-12-19 Bob\n", "line 3: a score above the one before it"},
      {eleven, "line 12: more than ten scores"},
  };
  for (const auto& c : cases) {
    const platform::HighScoresRead read = platform::parseHighScores(c.text);
    EXPECT_EQ(read.problem, c.problem) << testing::PrintToString(c.text);
    // One fault discards the whole table, even the good rows before it.
    EXPECT_TRUE(read.scores.empty()) << testing::PrintToString(c.text);
  }
}

TEST(HighScoresFile, CommentLinesAreSkipped) {
  // A # makes a comment at the start of a line, not inside a row. The name runs from the fourth
  // space to the line's end, so "#1 Anna" keeps its own space.
  const platform::HighScoresRead read =
      platform::parseHighScores("zigwurm scores 1\n# mine\n500 100 3 2026-12-19 #1 Anna\n#\n");
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.scores, (HighScores{{500, 100, 3, 2026y / 12 / 19, "#1 Anna"}}));
}

TEST(HighScoresListing, RowsArePlacedAndScoresAtAnotherSpeedMarked) {
  EXPECT_EQ(platform::highScoresListing({}), "No scores kept yet.\n");
  const HighScores scores = {{4520, 100, 6, 2026y / 12 / 19, "Anna"},
                             {3100, 150, 14, 2026y / 12 / 18, "Bob the Worm"},
                             {3100, 100, 2, 2026y / 12 / 19, ""},
                             {10, 50, 1, 2026y / 1 / 2, "x"}};
  // Places count rows, so the two scores of 3100 are 2 and 3. An empty name still fills its
  // column, and a speed of 100 gets no mark.
  EXPECT_EQ(platform::highScoresListing(scores),
            "     Score  Name          Level  Date\n"
            " 1.   4520  Anna              6  2026-12-19\n"
            " 2.   3100  Bob the Worm     14  2026-12-18  at 150 % speed\n"
            " 3.   3100                    2  2026-12-19\n"
            " 4.     10  x                 1  2026-01-02  at 50 % speed\n");
  // The two-digit place takes up the space that stands before the others. The leading \n ties the
  // match to the start of a line.
  EXPECT_NE(platform::highScoresListing(fullTable()).find("\n10.    100  100               1  2026-12-01\n"),
            std::string::npos);
}

}  // namespace
