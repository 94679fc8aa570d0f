#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "arena.h"
#include "bad_files.h"
#include "editor.h"
#include "editor_script.h"
#include "graphics.h"
#include "level_file.h"
#include "mouse.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

constexpr int16_t lightRed = 12, white = 15;
const char* const runtimeErrorLine = "Runtime error %03d at 0002:[0-9A-F]{4}\\.\n";

std::string errorLine(int code) {
  char line[64];
  std::snprintf(line, sizeof line, runtimeErrorLine, code);
  return line;
}

// Four answers that each give a different column, row and heading.
const std::vector<StartAnswer> someAnswers{
    {100, 200, {rightKey}},  // column 12, row 25: painting there fills cell (13, 24)
    {0, 0, {upKey}},         // in the tool strip
    {639, 479, {downKey}},
    {320, 16, {leftKey}},
};
const std::string someStarts = numberLines({12, 25, 2, 0, 0, 1, 79, 59, 3, 40, 2, 4});

void expectLevelFile(const std::string& expected) {
  const std::string actual = fileBytes("LEV.DAT");
  EXPECT_TRUE(actual == expected) << "LEV.DAT: " << describeLevel(actual)
                                  << "\nexpected: " << describeLevel(expected);
  auto others = folderContents();
  others.erase("LEV.DAT");
  EXPECT_EQ(others, (std::map<std::string, std::string>{}));
}

class Save : public ::testing::Test {
 protected:
  ScratchDirectory directory;
};

TEST_F(Save, EmptyArenaGivesAZeroGridAndTheClickedStartsAsPixelsDivEight) {
  auto& host = startEditor();
  answerSave(host, 1'000, someAnswers);
  saveLevel();
  expectLevelFile(levelGrid() + someStarts);
  EXPECT_TRUE(platform::runtime().cursor.visible);
}

TEST_F(Save, TheToolStripIsBlankedAndTheLastPromptStays) {
  auto& host = startEditor();
  answerSave(host, 1'000, someAnswers);
  saveLevel();
  EXPECT_EQ(countColour(0, 0, 639, 31, 0) + countColour(0, 0, 639, 31, white), 640 * 32);
  // "Select starting direction using cursor keys." is 44 console cells on the first row.
  EXPECT_GT(countColour(0, 0, 7, 15, white), 0);
  EXPECT_GT(countColour(43 * 8, 0, 44 * 8 - 1, 15, white), 0);
  EXPECT_EQ(countColour(44 * 8, 0, 639, 31, white), 0);
  EXPECT_EQ(countColour(0, 16, 639, 31, white), 0);

  // Only the indicator and the buttons come back: the palette offers only colour 0.
  host.mouse(host.nowMicros() + 1'000, 15, 15, leftButton);
  currentColour = lightRed;
  editorPass();
  EXPECT_EQ(currentColour, 0);
  EXPECT_EQ(countColour(0, 0, 399, 31, lightRed), 0);
}

TEST_F(Save, PaintedCellsLandAtTheirGridOffsets) {
  auto& host = startEditor();
  click(host, 1'000, 15, 15);    // pick 12
  click(host, 3'000, 8, 41);     // grid (1, 1)
  click(host, 5'000, 631, 471);  // grid (78, 54)
  click(host, 7'000, 100, 200);  // cell (13, 24): grid (12, 21)
  runPassesUntil(host, 9'000);
  answerSave(host, host.nowMicros() + 1'000, someAnswers);
  saveLevel();
  std::string grid = levelGrid();
  for (const int offset : {0, 78 * 53 + 77, 78 * 20 + 11}) grid[offset] = lightRed;
  expectLevelFile(grid + someStarts);
}

TEST_F(Save, TheGameReadsBackTheWallsAndStartsThatWereSaved) {
  auto& host = startEditor();
  click(host, 1'000, 15, 15);
  click(host, 3'000, 8, 41);
  click(host, 5'000, 100, 200);
  runPassesUntil(host, 7'000);
  answerSave(host, host.nowMicros() + 1'000, someAnswers);
  saveLevel();
  std::filesystem::rename("LEV.DAT", "LEV1.DAT");

  startHeadless();
  const StartRecords starts = readLevelFile(1, true);
  const StartRecord saved[] = {{}, {12, 25, 2}, {0, 0, 1}, {79, 59, 3}, {40, 2, 4}};
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(starts[p].column, saved[p].column);
    EXPECT_EQ(starts[p].row, saved[p].row);
    EXPECT_EQ(starts[p].heading, saved[p].heading);
  }
  EXPECT_EQ(countColour(8, 40, 15, 47, lightRed), 64);
  EXPECT_EQ(countColour(96, 200, 103, 207, lightRed), 64);
  EXPECT_EQ(countColour(0, 0, 639, 479, lightRed), 2 * 64);
}

TEST_F(Save, OnlyTheArrowKeysGiveADirection) {
  auto& host = startEditor();
  const std::vector<platform::PcKey> ignored{
      {'a', 0x1E}, {13, 0x1C}, {27, 0x01}, {0, 59} /* F1 */, {0, 71} /* Home */, {0, 0x1E} /* Alt A */};
  std::vector<platform::PcKey> keys = ignored;
  keys.push_back(leftKey);
  answerSave(host, 1'000, {{8, 8, keys}, {8, 8, {upKey}}, {8, 8, {rightKey}}, {8, 8, {downKey}}});
  saveLevel();
  expectLevelFile(levelGrid() + numberLines({1, 1, 4, 1, 1, 1, 1, 1, 2, 1, 1, 3}));
}

TEST_F(Save, ASecondSaveReplacesTheFirst) {
  auto& host = startEditor();
  answerSave(host, 1'000, someAnswers);
  saveLevel();
  drawCell(2, 4, lightRed);
  answerSave(host, host.nowMicros() + 1'000,
             {{16, 48, {upKey}}, {24, 56, {upKey}}, {32, 64, {upKey}}, {40, 72, {upKey}}});
  saveLevel();
  std::string grid = levelGrid();
  grid[0] = lightRed;
  expectLevelFile(grid + numberLines({2, 6, 1, 3, 7, 1, 4, 8, 1, 5, 9, 1}));
}

// However long it lasts, the press on Save is no one's start, with or without
// a level file named: player 1's is the next press.
TEST_F(Save, TheSavePressIsNoStartHoweverLongItIsHeld) {
  const struct {
    const char* name;
    int64_t held;  // µs
    const char* levelFile;
  } cases[] = {
      {"held 300 ms", 300'000, ""},
      {"held 300 ms, a level file named", 300'000, "mine.lev"},
      {"let go at once", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& host = startEditor(nullptr, c.levelFile);
    host.mouse(1'000, 420, 15, leftButton);
    host.mouse(1'000 + c.held / 2, 423, 17, leftButton);  // a hand moves a little
    host.mouse(1'000 + c.held, 423, 17, 0);
    answerSave(host, c.held + 10'000, someAnswers);
    editorPass();
    EXPECT_EQ(fileBytes(*c.levelFile ? c.levelFile : "LEV.DAT"), levelGrid() + someStarts);
    std::filesystem::remove(*c.levelFile ? c.levelFile : "LEV.DAT");
  }
}

TEST_F(Save, AReadOnlyLevelFileIsRuntimeError5) {
  // In a folder where anyone may make files, only LEV.DAT stands in the way.
  chmod(".", 0777);
  writeFile("LEV.DAT", "old level");
  chmod("LEV.DAT", 0444);
  const auto before = folderContents();
  EXPECT_EXIT(
      {
        badFiles::becomeNobody();  // root writes read-only files
        auto& host = startEditor();
        answerSave(host, 1'000, someAnswers);
        saveLevel();
      },
      testing::ExitedWithCode(5), errorLine(5));
  EXPECT_EQ(folderContents(), before);
}

void reportEnd() {
  std::fprintf(stderr, "last driver call %s\n", mouseRegisters.ax == 0xFFFF ? "reset" : "not reset");
}

TEST_F(Save, ALevelFileNoOneCanWriteIsRuntimeError5AfterTheMouseShutDown) {
  std::filesystem::create_directory("LEV.DAT");
  const auto before = folderContents();
  EXPECT_EXIT(
      {
        auto& host = startEditor(reportEnd);
        answerSave(host, 1'000, someAnswers);
        saveLevel();
      },
      testing::ExitedWithCode(5), "^last driver call reset\n" + errorLine(5) + "$");
  EXPECT_EQ(folderContents(), before);
}

TEST_F(Save, ClosingTheWindowMidSaveKeepsTheOldFile) {
  writeFile("LEV.DAT", "old level");
  const auto before = folderContents();
  EXPECT_EXIT(
      {
        auto& host = startEditor();
        answerSave(host, 1'000, someAnswers);
        host.closeWindowAt(15'000);  // while waiting for player 2's click
        saveLevel();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(folderContents(), before);
}

void expectTheFirstWriteThatDoesNotFitEndsTheSave(void (*limitTheDisk)()) {
  const auto before = folderContents();
  EXPECT_EXIT(
      {
        auto& host = startEditor();
        limitTheDisk();
        answerSave(host, 1'000, someAnswers);
        saveLevel();
      },
      testing::ExitedWithCode(101), errorLine(101));
  EXPECT_EQ(folderContents(), before);
}

TEST_F(Save, AWriteCutShortIsRuntimeError101AndKeepsTheOldFile) {
  writeFile("LEV.DAT", "old level");
  // The file size limit cuts a write short, as a full disk does: 1000 bytes is
  // no whole number of 128-byte buffers, so one write is cut, not refused.
  expectTheFirstWriteThatDoesNotFitEndsTheSave([] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1'000, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
}

TEST_F(Save, AFullFileSystemIsRuntimeError101AndKeepsTheOldFile) {
  badFiles::TinyFileSystem tiny;
  if (!tiny.whyNot.empty())
    GTEST_SKIP() << "cannot mount a file system here (" << tiny.whyNot
                 << "); the file size limit still cuts a write short";
  ASSERT_EQ(chdir("tiny"), 0);
  writeFile("LEV.DAT", "old level");  // takes the one page there is
  expectTheFirstWriteThatDoesNotFitEndsTheSave([] {});
}

}  // namespace

namespace {

// leveledit FILE: the level's walls, in their colours, on the empty arena;
// the save goes back to that file, beside which nothing else stays; the
// prompt row says so and the tool strip is whole again. A FILE not there yet
// starts empty and is made.
TEST_F(Save, ANamedLevelOpensWithItsWallsAndIsSavedBackThere) {
  std::filesystem::create_directory("mylevels");
  std::string grid = levelGrid();
  grid[0] = 9;                       // grid (1, 1): cell (2, 4)
  grid[78 * 53 + 77] = lightRed;     // grid (78, 54): cell (79, 57)
  writeFile("mylevels/first.lev", grid + numberLines({2, 4, 2, 3, 4, 2, 4, 4, 2, 5, 4, 2}));
  for (const char* name : {"mylevels/first.lev", "mylevels/new.lev"}) {
    SCOPED_TRACE(name);
    const bool existed = std::filesystem::exists(name);
    auto& host = startEditor(nullptr, name);
    const auto cellColour = [](int column, int row) { return currentScreen().pixel(8 * column - 4, 8 * row + 12); };
    EXPECT_EQ(cellColour(2, 4), existed ? 9 : 0);
    EXPECT_EQ(cellColour(79, 57), existed ? lightRed : 0);
    answerSave(host, 1'000, someAnswers);
    saveLevel();
    std::string expected = existed ? grid : levelGrid();
    EXPECT_EQ(fileBytes(name), expected + someStarts);
    EXPECT_FALSE(std::filesystem::exists(std::string(name) + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists("LEV.DAT"));
    // "Saved as mylevels/....lev." in white from console column 7, where the
    // help line was, and nothing else of the prompt row but the palette box.
    const int end = 6 + int(std::string("Saved as .").size() + std::string(name).size());
    EXPECT_GT(countColour(48, 0, 55, 15, white), 0);
    EXPECT_GT(countColour((end - 1) * 8, 0, end * 8 - 1, 15, white), 0);
    EXPECT_EQ(countColour(end * 8, 0, 639, 31, white), 0);
    EXPECT_EQ(countColour(0, 0, 6, 31, white) + countColour(39, 0, 47, 31, white), 0);
    EXPECT_EQ(countColour(0, 16, 639, 31, white), 32 + 2 * 8);  // the box below the prompt row
    EXPECT_EQ(countColour(8, 8, 23, 23, lightRed), 256);
    // The palette offers light red again.
    host.mouse(host.nowMicros() + 1'000, 15, 15, leftButton);
    editorPass();
    EXPECT_EQ(currentColour, lightRed);
  }
}

// What a player sees of the named level's save: each start chosen marked on
// the cell its worm will start in, in its colour with its number, over a
// wall, the border or another mark alike; after the save the arena as it was,
// so that a second save writes the same file.
TEST_F(Save, ANamedLevelsStartsAreMarkedWhileSavingAndGoneAfter) {
  auto& host = startEditor(nullptr, "mine.lev");
  click(host, 1'000, 15, 15);    // pick 12
  click(host, 3'000, 88, 208);   // cell (12, 25): player 1's and 2's start below
  runPassesUntil(host, 5'000);
  const auto arena = [] {
    std::vector<uint8_t> pixels;
    for (int y = 32; y < 480; ++y)
      for (int x = 0; x < 640; ++x) pixels.push_back(currentScreen().pixel(x, y));
    return pixels;
  };
  const std::vector<uint8_t> before = arena();
  const std::vector<StartAnswer> answers{
      {100, 200, {upKey}},  // (12, 25), on the wall
      {100, 200, {upKey}},  // the same cell
      {8, 40, {rightKey}},  // (1, 5), the border
      {320, 240, {downKey}},  // (40, 30), free
  };
  const StartRecord starts[] = {{}, {12, 25, 1}, {12, 25, 1}, {1, 5, 2}, {40, 30, 3}};
  // Each mark as the direction is asked: its player's colour, and the digit in 0.
  std::array<std::pair<int, int>, 5> markColours{};
  const int64_t t = host.nowMicros() + 1'000;
  for (int p = 1; p <= 4; ++p)
    host.at(t + (p - 1) * 10'000 + 1'500, [&markColours, &starts, p](platform::Input&) {
      const int x = cellLeft(starts[p].column), y = cellTop(starts[p].row);
      markColours[p] = {countColour(x, y, x + 7, y + 7, 10 + p), countColour(x, y, x + 7, y + 7, 0)};
    });
  answerSave(host, t, answers);
  saveLevel();
  const std::string first = fileBytes("mine.lev");
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_GT(markColours[p].first, 32);
    EXPECT_GT(markColours[p].second, 5);
    EXPECT_EQ(markColours[p].first + markColours[p].second, 64);
  }
  EXPECT_TRUE(arena() == before) << "a mark is left on the arena";
  answerSave(host, host.nowMicros() + 1'000, answers);
  saveLevel();
  EXPECT_EQ(describeLevel(fileBytes("mine.lev")), describeLevel(first));
  std::string grid = levelGrid();
  grid[78 * 21 + 10] = lightRed;  // grid (11, 22)
  EXPECT_EQ(first, grid + numberLines({12, 25, 1, 12, 25, 1, 1, 5, 2, 40, 30, 3}));
}

// Only with a level file named, and only until the first press, the prompt
// row says how the editor is used.
TEST_F(Save, TheHelpLineShowsWithALevelFileUntilTheFirstPress) {
  for (const char* name : {"", "mine.lev"}) {
    SCOPED_TRACE(name);
    auto& host = startEditor(nullptr, name);
    const int helpInk = countColour(40, 0, 399, 15, white);
    if (*name) {
      EXPECT_GT(countColour(48, 0, 55, 15, white), 0);
      EXPECT_EQ(countColour(384, 0, 399, 31, white), 0);  // short of the Save button
    } else {
      EXPECT_EQ(helpInk, 0);
    }
    EXPECT_EQ(countColour(8, 8, 23, 23, lightRed), 256);
    EXPECT_EQ(countColour(7, 7, 38, 7, white), 32);
    click(host, 1'000, 38, 10);  // nothing there
    runPassesUntil(host, 3'000);
    EXPECT_EQ(countColour(40, 0, 399, 31, white), 0);
  }
}

}  // namespace
