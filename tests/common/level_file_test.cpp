/*
 * Writes level files byte by byte and checks what readLevelFile makes of them. A file is a grid of
 * 54 rows of 78 colour bytes with nothing between the rows, then twelve lines of text with the
 * players' start records. Records are compared as one flat array in file order, and walls by
 * reading pixels back from the headless screen. Files that must end the program are read in death
 * tests, which match the exit status and the error line.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <string>

#include "arena.h"
#include "graphics.h"
#include "level_file.h"
#include "level_files.h"
#include "test_support.h"

namespace {

using Values = std::array<int16_t, 12>;  // column, row, heading of players 1..4

// Players count from 1 and the array from 0, so player p's three values begin at 3(p - 1): player
// 3's heading is v[8].
Values valuesOf(const StartRecords& starts) {
  Values v{};
  for (int p = 1; p <= 4; ++p) {
    v[3 * (p - 1)] = starts[p].column;
    v[3 * (p - 1) + 1] = starts[p].row;
    v[3 * (p - 1) + 2] = starts[p].heading;
  }
  return v;
}

const std::string standardLines =
    numberLines({10, 12, 2, 20, 22, 1, 30, 32, 3, 40, 42, 4});
constexpr Values standardValues{10, 12, 2, 20, 22, 1, 30, 32, 3, 40, 42, 4};

// Each row takes 80 bytes instead of 78, so the file holds 4320 bytes where the reader takes 4212
// as the grid. The 108 left over are zeros, a 7 and line ends, which must be skipped like blanks
// for the first number to come out as 10.
std::string gridWithCrLfRows() {
  std::string bytes;
  for (int j = 1; j <= 54; ++j) bytes += std::string(1, 7) + std::string(77, 0) + "\r\n";
  return bytes;
}

class LevelFile : public ::testing::Test {
 protected:
  void SetUp() override { startHeadless(); }
  int16_t cellColour(int16_t column, int16_t row) {
    const PixelPoint p = samplePixel(column, row);
    return readPixel(p.x, p.y);
  }
  // New for each test: one of them needs LEV1.DAT to be missing.
  ScratchDirectory dir;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  // Values left out of a list are 0, as are the numbers a file lacks, so {10, 12} also expects ten
  // zeros.
  Values expected;
};

TEST_F(LevelFile, StartRecordsFromTheNumberLines) {
  const std::string grid = levelGrid();
  // A number ends at a blank, and the rest of its line is dropped up to CR LF. A lone LF is only a
  // blank, so with LF-only ends everything after the 10 is lost. Byte 26 ends the text. Numbers
  // are read as 32 bits and cut to 16: 40000 - 65536 = -25536, and 2147483647 becomes -1.
  const ReadCase cases[] = {
      {"as the editor writes it", grid + standardLines, standardValues},
      {"grid rows ended by CR LF", gridWithCrLfRows() + standardLines, standardValues},
      {"LF-only line ends", grid + "10\n12\n2\n20\n22\n1\n30\n32\n3\n40\n42\n4\n",
       {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"byte 26 among the numbers", grid + "10\r\n12\r\n\x1a" "2\r\n20\r\n", {10, 12}},
      {"file ends inside the grid", levelGrid().substr(0, 1000), {}},
      {"file ends after the grid", grid, {}},
      {"40000 keeps its low 16 bits", grid + numberLines({40000, 65537, -1}), {-25536, 1, -1}},
      {"text after the number", grid + "12 abc\r\n5\txyz\r\n", {12, 5}},
      {"empty lines are skipped", grid + "10\r\n\r\n\r\n12\r\n", {10, 12}},
      {"plus sign and hexadecimal", grid + "+7\r\n$1F\r\n-$10\r\n", {7, 31, -16}},
      {"leading spaces and tabs", grid + "  \t 9\r\n", {9}},
      {"only 32 bytes of text", grid + std::string(32, '0') + "5\r\n8\r\n", {0, 8}},
      {"signed 32-bit limits", grid + "2147483647\r\n-2147483648\r\n", {-1, 0}},
      {"a lone LF ends no line", grid + "3\r\n4\n\n5\r\n6\r\n", {3, 4, 6}},
      {"a thirteenth line is never read", grid + standardLines + "junk\r\n", standardValues},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("LEV1.DAT", c.bytes);
    EXPECT_EQ(valuesOf(readLevelFile(1, false)), c.expected);
  }
}

TEST_F(LevelFile, ReadingWithoutWallsDrawsNothing) {
  writeFile("LEV1.DAT", levelGrid(9) + standardLines);
  readLevelFile(1, false);
  EXPECT_EQ(countColour(0, 0, 639, 479, 0), 640 * 480);
}

TEST_F(LevelFile, WallsAreDrawnInTheirColoursWhileRead) {
  std::string grid = levelGrid();
  setGridCell(grid, 1, 1, 13);   // CR and LF are colours here, not line ends
  setGridCell(grid, 2, 1, 10);
  setGridCell(grid, 78, 54, 26);  // refused by the fill: takes the last wall's colour
  setGridCell(grid, 40, 20, 5);
  writeFile("LEV1.DAT", grid + standardLines);
  EXPECT_EQ(valuesOf(readLevelFile(1, true)), standardValues);
  EXPECT_EQ(cellColour(2, 4), 13);
  EXPECT_EQ(cellColour(3, 4), 10);
  EXPECT_EQ(cellColour(41, 23), 5);
  // The empty cells read since the wall of colour 5 must not be drawn: drawCell accepts 0, so 26
  // would then take 0 instead of 5.
  EXPECT_EQ(cellColour(79, 57), 5);
  EXPECT_EQ(countColour(0, 0, 639, 479, 0), 640 * 480 - 4 * 64);
}

// The line ends count as cells. Grid row 2 begins with the CR and LF of the file's first row, so
// its 7 comes two cells late, in column 4; in row 3 the shift is four cells.
TEST_F(LevelFile, GridRowsEndedByCrLfShiftTwoCellsARow) {
  writeFile("LEV1.DAT", gridWithCrLfRows() + standardLines);
  readLevelFile(1, true);
  EXPECT_EQ(cellColour(2, 4), 7);
  EXPECT_EQ(cellColour(2, 5), 13);
  EXPECT_EQ(cellColour(3, 5), 10);
  EXPECT_EQ(cellColour(4, 5), 7);
  EXPECT_EQ(cellColour(4, 6), 13);
  EXPECT_EQ(cellColour(6, 6), 7);
}

TEST_F(LevelFile, MissingBytesOfTheGridTakeTheLastWallsColour) {
  std::string bytes = levelGrid().substr(0, 100);
  bytes[0] = 6;
  writeFile("LEV1.DAT", bytes);
  readLevelFile(1, true);
  EXPECT_EQ(cellColour(2, 4), 6);
  EXPECT_EQ(cellColour(3, 4), 0);
  // 100 bytes fill the first row of 78 and 22 cells of the second, so the first cell without a
  // byte is (24, 5).
  EXPECT_EQ(cellColour(2 + 100 % 78, 5), 6);  // the first byte past the end
  EXPECT_EQ(cellColour(79, 57), 6);
}

TEST_F(LevelFile, NamesFollowTheLevelNumber) {
  EXPECT_EQ(levelFileName(1), "LEV1.DAT");
  EXPECT_EQ(levelFileName(10), "LEV10.DAT");
  EXPECT_EQ(levelFileName(123), "LEV123.DAT");
  writeFile("LEV10.DAT", levelGrid() + standardLines);
  EXPECT_EQ(valuesOf(readLevelFile(10, false)), standardValues);
}

struct FailureCase {
  const char* name;
  std::string numberLines;  // after a whole grid
  int status;
  // A regular expression without its anchors, which the check adds.
  const char* line;
};

// Unlike "12 abc", which reads as 12, a letter directly after the digits spoils the number.
// 2147483648 is one past the largest value accepted, and F counts as a digit only after a dollar.
TEST_F(LevelFile, NumberLinesThatHoldNoNumberEndTheProgram) {
  const FailureCase cases[] = {
      {"a word", "abc\r\n", 106, "Runtime error 106 at 0001:0030\\."},
      {"digits then a letter", "12a\r\n", 106, "Runtime error 106 at 0001:0030\\."},
      {"a sign alone", "10\r\n+\r\n", 106, "Runtime error 106 at 0001:0030\\."},
      {"a dollar alone", "$\r\n", 106, "Runtime error 106 at 0001:0030\\."},
      {"past the 32-bit range", "2147483648\r\n", 106, "Runtime error 106 at 0001:0030\\."},
      {"a hexadecimal letter in decimal", "1F\r\n", 106, "Runtime error 106 at 0001:0030\\."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("LEV1.DAT", levelGrid() + c.numberLines);
    EXPECT_EXIT(readLevelFile(1, false), testing::ExitedWithCode(c.status),
                std::string("^") + c.line + "\n$");
  }
}

// A file that cannot be opened is reported at 0001:0010, a bad number at 0001:0030.
TEST_F(LevelFile, FilesThatCannotBeReadEndTheProgram) {
  EXPECT_EXIT(readLevelFile(1, true), testing::ExitedWithCode(2),
              "^Runtime error 002 at 0001:0010\\.\n$");
  ASSERT_EQ(::mkdir("LEV2.DAT", 0755), 0);
  EXPECT_EXIT(readLevelFile(2, true), testing::ExitedWithCode(5),
              "^Runtime error 005 at 0001:0010\\.\n$");
}

}  // namespace
