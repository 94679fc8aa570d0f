/*
 * Checks the replay encoder and decoder against each other in memory, with no file on disk.
 * Helpers build a finished game full of edge values, turn games into bytes, and decode bytes to an
 * error text. The tests then cover a full round trip, files with a flaw put in and the exact
 * message each must give, and files that stop early yet still decode. The flaw test patches bytes
 * at fixed offsets, so a change to the header layout or to the start of a game must be carried
 * over there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/replay_file.h"

namespace {

using platform::FileStep;
using platform::RecordedGame;

RecordedGame finishedGame() {
  RecordedGame g;
  g.players = 2;
  g.looks = 300;
  // The last key falls on look 300, equal to looks, which a finished game needs: the flaw test
  // drops this entry and expects a refusal. The middle entry puts two codes on one look.
  g.keys = {{1, {'S'}}, {200, {0, 72}}, {300, {' '}}};
  // Each pair is a bound and the number drawn, which must stay below it: 75 is the highest allowed
  // for 76, and 0 the lowest for 52.
  g.draws = {{76, 75}, {52, 0}, {3040, 1234}};
  // A failed open has no bytes, while a failed read keeps the two bytes it got beside its error.
  // Names must differ, or the decoder refuses the game.
  g.files = {{"LEV1.DAT", {0, 12, 26, 13, 10}, FileStep::none, 0},
             {"LEV2.DAT", {}, FileStep::open, 2},
             {"LEV3.DAT", {1, 2}, FileStep::read, 5}};
  // Two checkpoints may share a look, here 50, and the last may sit on the final look. The hash of
  // all ones shows that no bits are lost.
  g.checkpoints = {{1, 0x1111}, {50, 0x2222}, {50, 0x3333}, {300, 0xFFFFFFFFFFFFFFFF}};
  g.finished = true;
  g.scores = {32760, 0};
  g.screenHash = 0x0123456789ABCDEF;
  return g;
}

// Passing false for ended leaves out the end mark, which the decoder reports as cutShort instead
// of an error.
std::vector<uint8_t> fileOf(const std::vector<RecordedGame>& games, bool ended = true, int16_t speed = 25) {
  std::vector<uint8_t> bytes;
  platform::encodeHeader(bytes, 0xDEADBEEF, speed, 7);
  for (const RecordedGame& g : games) platform::encodeGame(bytes, g);
  if (ended) platform::encodeEnd(bytes);
  return bytes;
}

std::string errorOf(const std::vector<uint8_t>& bytes) {
  try {
    platform::decodeReplay(bytes);
  } catch (const platform::ReplayFileError& error) {
    return error.what();
  }
  // No error text equals this word, so a flawed file that decodes after all shows up as a
  // mismatch.
  return "read";
}

TEST(ReplayFile, ReadsBackWhatWasWritten) {
  RecordedGame cut;
  cut.players = 4;
  cut.looks = 7;
  // The unfinished game has to come last, since the decoder refuses a game that follows one cut
  // short.
  const auto replay = platform::decodeReplay(fileOf({finishedGame(), cut}));
  EXPECT_EQ(replay.seed, 0xDEADBEEFu);
  EXPECT_EQ(replay.speedPercent, 25);
  EXPECT_EQ(replay.firstLevel, 7);
  // This flag is about the file, not its games: the end mark is there, so it stays false although
  // the second game is unfinished.
  EXPECT_FALSE(replay.cutShort);
  ASSERT_EQ(replay.games.size(), 2u);
  const RecordedGame& g = replay.games[0];
  const RecordedGame expected = finishedGame();
  EXPECT_EQ(g.players, 2);
  EXPECT_EQ(g.looks, 300u);
  ASSERT_EQ(g.keys.size(), 3u);
  EXPECT_EQ(g.keys[1].look, 200u);
  EXPECT_EQ(g.keys[1].codes, (std::vector<uint8_t>{0, 72}));
  ASSERT_EQ(g.draws.size(), 3u);
  EXPECT_EQ(g.draws[2].below, 3040);
  EXPECT_EQ(g.draws[2].value, 1234);
  ASSERT_EQ(g.files.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g.files[i].name, expected.files[i].name);
    EXPECT_EQ(g.files[i].bytes, expected.files[i].bytes);
    EXPECT_EQ(g.files[i].failedStep, expected.files[i].failedStep);
    EXPECT_EQ(g.files[i].error, expected.files[i].error);
  }
  ASSERT_EQ(g.checkpoints.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g.checkpoints[i].look, expected.checkpoints[i].look);
    EXPECT_EQ(g.checkpoints[i].hash, expected.checkpoints[i].hash);
  }
  EXPECT_TRUE(g.finished);
  EXPECT_EQ(g.scores, (std::vector<int16_t>{32760, 0}));
  EXPECT_EQ(g.screenHash, 0x0123456789ABCDEFu);
  EXPECT_FALSE(replay.games[1].finished);
  EXPECT_EQ(replay.games[1].players, 4);
}

TEST(ReplayFile, EveryFlawIsNamed) {
  const std::vector<uint8_t> good = fileOf({finishedGame()});
  // Works on a fresh copy, so flaws don't add up from case to case.
  const auto changed = [&good](size_t at, uint8_t value) {
    auto bytes = good;
    bytes.at(at) = value;
    return bytes;
  };
  // Offsets into the encoded file. Speed is stored low byte first: 25 fits in the byte at 13, so
  // overwriting that byte alone with 9 gives a speed of 9 %.
  constexpr size_t version = 8, speed = 13, firstLevel = 15, firstMark = 17, players = 18, looks = 19;
  auto withPlayers = [](int16_t n) {
    RecordedGame g = finishedGame();
    g.players = n;
    // The scores follow the player count, so that the count is the only thing wrong. The clamp
    // keeps a negative count from becoming a huge size.
    g.scores.resize(size_t(std::max<int16_t>(n, 0)));
    return g;
  };
  RecordedGame keyPastTheEnd = finishedGame();
  // One look beyond the game's 300, the smallest step out of range.
  keyPastTheEnd.keys.back().look = 301;
  RecordedGame noFinalKey = finishedGame();
  noFinalKey.keys.pop_back();
  RecordedGame drawOutOfRange = finishedGame();
  drawOutOfRange.draws[0].value = 76;
  RecordedGame sameFileTwice = finishedGame();
  sameFileTwice.files[1].name = "LEV1.DAT";
  RecordedGame checkpointPastTheEnd = finishedGame();
  checkpointPastTheEnd.checkpoints.back().look = 301;
  RecordedGame cut;
  cut.looks = 7;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> huge = good;
  // Keeps everything up to the player count, then puts eleven 0xFF bytes where the number of looks
  // belongs, more than the decoder accepts for one number.
  huge.resize(looks);
  for (int i = 0; i < 11; ++i) huge.push_back(0xFF);

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "not a replay file"},
      {"another magic", changed(0, 'z'), "not a replay file"},
      {"version 0", changed(version, 0), "not a replay file"},
      {"a newer version", changed(version, 3), "made by a newer zigwurm (replay version 3)"},
      {"an older version", changed(version, 1),
       "made by an older zigwurm (replay version 1), which this one cannot play"},
      {"the header cut", std::vector<uint8_t>(good.begin(), good.begin() + speed), "truncated"},
      {"a speed of 0", changed(speed, 0), "inconsistent: a speed of 0 %"},
      {"a speed of 9", changed(speed, 9), "inconsistent: a speed of 9 %"},
      {"a first level of 0", changed(firstLevel, 0), "inconsistent: a first level of 0"},
      {"a foreign mark", changed(firstMark, 'X'), "inconsistent: no game where one should start"},
      {"a game after one cut short", fileOf({cut, finishedGame()}), "inconsistent: game 2 follows one cut short"},
      {"0 players", fileOf({withPlayers(0)}), "inconsistent: 0 players in game 1"},
      {"5 players", changed(players, 5), "inconsistent: 5 players in game 1"},
      {"keys past the end", fileOf({keyPastTheEnd}), "inconsistent: keys past the end in game 1"},
      {"finished without a key", fileOf({noFinalKey}), "inconsistent: no key leaves the final scores in game 1"},
      {"a draw out of range", fileOf({drawOutOfRange}), "inconsistent: a number drawn out of its range in game 1"},
      {"a file twice", fileOf({sameFileTwice}), "inconsistent: a file without a name, or twice in game 1"},
      {"a checkpoint past the end", fileOf({checkpointPastTheEnd}), "inconsistent: a checkpoint past the end in game 1"},
      {"bytes after the end", trailing, "inconsistent: bytes after the end"},
      {"a number of 11 bytes", huge, "inconsistent: a number too large"},
  };
  // The label tells which row failed, as the loop carries on after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.bytes), c.error) << c.what;
}

// A run killed at once leaves no end mark, perhaps half a game: the whole
// games before the cut are read, and the file says it was cut short.
TEST(ReplayFile, AFileCutShortGivesItsWholeGames) {
  const std::vector<uint8_t> two = fileOf({finishedGame(), finishedGame()}, false);
  const std::vector<uint8_t> one = fileOf({finishedGame()}, false);
  // With no games and no end mark only the header remains, so this size is where game 1 starts.
  const size_t header = fileOf({}, false).size();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t games;
    bool cutShort;
  } cases[] = {
      {"ended", fileOf({finishedGame(), finishedGame()}), 2, false},
      {"no end mark", two, 2, true},
      {"the header alone", std::vector<uint8_t>(two.begin(), two.begin() + long(header)), 0, true},
      {"cut in game 2", std::vector<uint8_t>(two.begin(), two.end() - 9), 1, true},
      {"cut after game 2's mark", std::vector<uint8_t>(two.begin(), two.begin() + long(one.size()) + 1), 1, true},
      {"cut in game 1", std::vector<uint8_t>(two.begin(), two.begin() + long(header) + 20), 0, true},
  };
  for (const auto& c : cases) {
    const platform::Replay replay = platform::decodeReplay(c.bytes);
    EXPECT_EQ(replay.games.size(), c.games) << c.what;
    EXPECT_EQ(replay.cutShort, c.cutShort) << c.what;
  }
}

}  // namespace
