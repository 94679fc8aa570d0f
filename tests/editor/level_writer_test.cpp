/*
 * Checks the level writer on real files in a scratch folder. Bytes and number lines gather in a
 * temporary file after createLevelFile, and closeLevelFile puts them under LEV.DAT. Folder
 * listings show what a finished or interrupted save leaves behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "console.h"
#include "editor_script.h"
#include "level_writer.h"
#include "test_support.h"

namespace {

class LevelWriter : public ::testing::Test {
 protected:
  void SetUp() override { startHeadless(); }
  ScratchDirectory directory;
};

TEST_F(LevelWriter, NumberLinesHaveTheFewestDigitsAndCrLf) {
  createLevelFile();
  // Both ends of int16_t are included because -32768 has no positive int16_t counterpart to print
  // after a minus sign.
  for (const int16_t n : {0, 7, 12, 79, -1, -32768, 32767}) writeNumberLine(n);
  closeLevelFile();
  EXPECT_EQ(fileBytes("LEV.DAT"), "0\r\n7\r\n12\r\n79\r\n-1\r\n-32768\r\n32767\r\n");
}

void someOtherStep() {}

TEST_F(LevelWriter, TheOldFileStaysUntilTheNewOneIsComplete) {
  writeFile("LEV.DAT", "old level");
  exitProc = someOtherStep;
  createLevelFile();
  EXPECT_NE(exitProc, someOtherStep);
  // The cast keeps i modulo 256, so the 1'000 bytes cover every value, zero and line ends
  // included.
  for (int i = 0; i < 1'000; ++i) writeLevelByte(static_cast<uint8_t>(i));
  writeNumberLine(10);
  EXPECT_EQ(fileBytes("LEV.DAT"), "old level");
  auto during = folderContents();
  during.erase("LEV.DAT");
  ASSERT_EQ(during.size(), 1u);
  const std::string temporaryFile = during.begin()->first;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(temporaryFile)));
  closeLevelFile();
  std::string expected;
  for (int i = 0; i < 1'000; ++i) expected += static_cast<char>(i);
  EXPECT_EQ(fileBytes("LEV.DAT"), expected + "10\r\n");
  EXPECT_FALSE(fileExists(temporaryFile));
  EXPECT_EQ(exitProc, someOtherStep);
}

// Only the file that the save made goes; a leftover under the first name it
// would take stays.
TEST_F(LevelWriter, AnEndBeforeCloseRemovesOnlyItsOwnTemporaryFile) {
  writeFile("LEV.DAT", "old level");
  writeFile("elsewhere", "someone's file");
  std::filesystem::create_symlink("elsewhere", editorTemporaryFileName);
  const auto before = folderContents();
  // The halt ends a child process that works in the same folder, so the parent can compare what is
  // left there.
  EXPECT_EXIT(
      {
        createLevelFile();
        writeLevelByte(1);
        haltProgram(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(folderContents(), before);
}

}  // namespace
