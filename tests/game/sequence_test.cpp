#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console.h"
#include "game.h"
#include "program_fixture.h"
#include "services/fonts.h"
#include "services/runtime.h"

namespace {

const std::string beforeGames = "init, choose, volumes 255 255 255 255";
const std::string startCall = "start 3 10000 0 4 DIDAZOV.AVI";

class GameSequence : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    game = GameState{};
  }

  // The program as main runs it.
  static void runProgram() {
    zigwurmMain();
    haltProgram(0);
  }

  int64_t callTime(size_t index) const { return musicRecorder::calls().at(index).micros; }

  // Whether console row 1 starts with the text in white.
  static bool topLineShows(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t* glyph = platform::glyphs8x16[static_cast<uint8_t>(text[i])];
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
          if (currentScreen().pixel(int(i) * 8 + x, y) != ((glyph[y] & (0x80 >> x)) ? 15 : 0)) return false;
    }
    return true;
  }
};

TEST_F(GameSequence, EscapeOnTheFirstTitleReadsNoLevelAndStartsNoMusic) {
  // No files at all: reading LEV1.DAT would end the program.
  host->key(2 * second, 27);
  game.playerCount = 3;
  zigwurmMain();
  EXPECT_EQ(musicRecorder::log(), beforeGames);
  EXPECT_EQ(game.playerCount, 3);
  EXPECT_FALSE(host->windowOpen());
}

TEST_F(GameSequence, MissingModuleEndsTheProgramNormallyWithItsLine) {
  copyShippedData({"DIDAZOV.AVI"});
  host->key(2 * second, '1');
  EXPECT_EXIT(runProgram(), testing::ExitedWithCode(0), "^Problem loading MOD file\\.\n$");
}

TEST_F(GameSequence, MissingModuleLineIsWrittenOnTheLevelScreenAndNoGameIsPlayed) {
  copyShippedData({"DIDAZOV.AVI"});
  host->key(2 * second, '1');
  zigwurmMain();
  EXPECT_EQ(musicRecorder::log(), beforeGames + ", " + startCall);
  EXPECT_TRUE(quitRequested);
  EXPECT_TRUE(topLineShows("Problem loading MOD file."));
  EXPECT_EQ(currentScreen().pixel(0, 479), 2);  // the level screen's border
  for (const int colour : {11, 15}) EXPECT_EQ(countColour(0, 32, 639, 479, colour), 0) << "no worm, no food";
}

TEST_F(GameSequence, TwoGamesInARowEachStartTheMusicAfreshAndStopItForTheTitle) {
  copyShippedData();
  platform::IndexedScreen firstTitle, secondTitle;
  host->at(1'500'000, [&](platform::Input&) { firstTitle = currentScreen(); });
  host->key(2 * second, '1');
  host->key(3 * second, 27);   // ends the first game
  host->key(4 * second, ' ');  // leaves its final scores
  host->at(4'500'000, [&](platform::Input&) { secondTitle = currentScreen(); });
  host->key(5 * second, '2');
  host->key(6 * second, 27);
  host->key(7 * second, ' ');
  host->key(8 * second, 27);  // leaves the program
  zigwurmMain();

  EXPECT_EQ(musicRecorder::log(), beforeGames + ", " + startCall + ", stop, " + startCall + ", stop");
  ASSERT_EQ(musicRecorder::calls().size(), 7u);
  EXPECT_GE(callTime(3), 2 * second);  // after the title, once the level screen is up
  EXPECT_GE(callTime(4), 4 * second);  // after the key that leaves the final scores,
  EXPECT_LT(callTime(4), 4'500'000);   // before the title comes back
  EXPECT_GE(callTime(5), 5 * second);
  EXPECT_GE(callTime(6), 7 * second);
  EXPECT_EQ(game.playerCount, 2);
  for (int y = 0; y < platform::screenHeight; ++y)
    ASSERT_TRUE(std::equal(firstTitle.row(y), firstTitle.row(y) + platform::screenWidth, secondTitle.row(y)))
        << "the title screens differ in row " << y;
}

TEST_F(GameSequence, MissingFirstLevelIsRunTimeErrorTwoBeforeAnyMusicStarts) {
  copyShippedData({"LEV1.DAT"});
  host->key(2 * second, '1');
  EXPECT_EXIT(
      {
        musicRecorder::reportAtExit();
        runProgram();
      },
      testing::ExitedWithCode(2),
      "^music: " + beforeGames + ", stop\nRuntime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
}

TEST_F(GameSequence, EveryWayOutDuringAGameStopsTheMusicFirst) {
  const struct {
    const char* name;
    void (platform::HeadlessHost::*event)(int64_t);
    int status;
  } cases[] = {
      {"window closed", &platform::HeadlessHost::closeWindowAt, 0},
      {"Ctrl-Break", &platform::HeadlessHost::ctrlBreak, 255},
  };
  copyShippedData();
  for (const auto& c : cases) {
    SetUp();
    host->key(2 * second, '1');
    (host->*c.event)(2'500'000);
    EXPECT_EXIT(
        {
          musicRecorder::reportAtExit();
          runProgram();
        },
        testing::ExitedWithCode(c.status), "music: " + beforeGames + ", " + startCall + ", stop\n")
        << c.name;
  }
}

// A ring two cells wide round the edge of the playfield, everything inside it
// a wall: player 1 goes round and round and passes every place food can take.
std::string ringLevel() {
  std::string grid = levelGrid(12);
  for (int j = 1; j <= 54; ++j)
    for (int k = 1; k <= 78; ++k)
      if (j <= 2 || j >= 53 || k <= 2 || k >= 77) setGridCell(grid, k, j, 0);
  std::string starts;
  for (int p = 1; p <= 4; ++p) starts += numberLines({2, 4, right});
  return grid + starts;
}

// Clockwise along the outer lane of the ring.
int16_t ringHeading(int16_t column, int16_t row) {
  if (row == 4 && column < 79) return right;
  if (column == 79 && row < 57) return down;
  if (row == 57 && column > 2) return left;
  return up;
}

// At every poll of the host, the key that keeps player 1 on the ring, until
// the level's last food is eaten or the worm is out.
void steerRound(platform::HeadlessHost& host) {
  host.at(host.nowMicros() + 10, [&host](platform::Input& input) {
    const Worm& worm = game.worms[1];
    if (game.food.number >= 10 || worm.lives <= 0) return;
    static constexpr uint8_t keys[] = {0, 'W', 'D', 'S', 'A'};
    const int16_t heading = ringHeading(worm.column[1], worm.row[1]);
    if (heading != worm.heading && !input.keys.waiting()) input.keys.push(platform::PcKey{keys[heading], 0});
    steerRound(host);
  });
}

TEST_F(GameSequence, GamePlayedPastTheLastLevelFileEndsWithTheFinalScores) {
  copyShippedData();
  for (int level = 2; std::filesystem::remove(levelFileName(int16_t(level))); ++level) {
  }
  writeFile("LEV1.DAT", ringLevel());
  host->key(2 * second, '1');
  host->at(2'100'000, [this](platform::Input&) { steerRound(*host); });
  bool finalScoresShown = false;
  host->at(200 * second - 1, [&](platform::Input&) {
    finalScoresShown = countColour(0, 0, 639, 479, 11) > 0 && countColour(0, 0, 639, 479, 12) == 0;
  });
  host->key(200 * second, ' ');
  host->key(201 * second, 27);
  zigwurmMain();

  EXPECT_GE(game.food.number, 10);
  EXPECT_GE(game.worms[1].score, 450);  // foods 1 to 9
  EXPECT_GT(game.worms[1].lives, 0);
  EXPECT_TRUE(finalScoresShown);
  EXPECT_EQ(musicRecorder::log(), beforeGames + ", " + startCall + ", stop");
  EXPECT_GE(callTime(4), 200 * second);
}

}  // namespace
