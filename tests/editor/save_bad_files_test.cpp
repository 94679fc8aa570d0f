// What the save may find where it writes: LEV.DAT itself, and anything under
// the name of its temporary file. A LEV.DAT that may not be replaced ends the
// save with the run-time error the case calls for; anything else is no
// obstacle. Either way no link is followed, nothing the save did not make is
// written, moved or removed, and nothing hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bad_files.h"
#include "editor_script.h"
#include "level_writer.h"
#include "test_support.h"

namespace {

struct Case {
  const char* name;
  void (*make)();  // in the current folder
  int status;      // 0: saved
  void (*inChild)() = nullptr;
};

const std::string newLevel = "\x0c" "10\r\n";

std::string expectedEnd(int status) {
  if (status == 0) return "^saved\n$";
  char line[64];
  std::snprintf(line, sizeof line, "^Runtime error %03d at 0002:[0-9A-F]{4}\\.\n$", status);
  return line;
}

void run(const Case& c) {
  SCOPED_TRACE(c.name);
  ScratchDirectory dir;
  startHeadless();
  c.make();
  auto before = folderContents();
  EXPECT_EXIT(
      {
        badFiles::armHangAlarm();
        if (c.inChild) c.inChild();
        createLevelFile();
        writeLevelByte(12);
        writeNumberLine(10);
        closeLevelFile();
        std::fputs("saved\n", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(c.status), expectedEnd(c.status));
  auto after = folderContents();
  if (c.status == 0) {
    EXPECT_EQ(std::filesystem::symlink_status("LEV.DAT").type(), std::filesystem::file_type::regular);
    EXPECT_EQ(fileBytes("LEV.DAT"), newLevel);
    before.erase("LEV.DAT");
    after.erase("LEV.DAT");
  }
  EXPECT_EQ(after, before);
}

void makeOldLevel() { writeFile("LEV.DAT", "old level"); }

// Links point into a folder of their own beside LEV.DAT, where the comparison
// of the folder's contents sees their targets too.
void linkToAFile(const std::string& name) {
  std::filesystem::create_directory("elsewhere");
  writeFile("elsewhere/file", "someone's file");
  std::filesystem::create_symlink("elsewhere/file", name);
}

void linkToNothing(const std::string& name) {
  std::filesystem::create_directory("elsewhere");
  std::filesystem::create_symlink("elsewhere/nothing", name);
}

// For a save as user nobody (badFiles::becomeNobody): the folder lets anyone
// make files, so that only what the case puts in it stands in the way.
void letAnyoneMakeFiles() { ::chmod(".", 0777); }

// Root writes any file, so the case checks that it is left alone.
void makeAnotherUsersFile(const std::string& name) {
  writeFile(name, "someone's file");
  EXPECT_TRUE(badFiles::giveToNobody(name) || ::geteuid() != 0);
}

TEST(BadEditorLevelFiles, AreNotReplacedAndNeverHang) {
  const Case cases[] = {
      {"no permission", [] { badFiles::makeForbidden("LEV.DAT"); }, 5, badFiles::becomeNobody},
      {"a directory", [] { badFiles::makeDirectory("LEV.DAT"); }, 5},
      {"a FIFO", [] { badFiles::makeFifo("LEV.DAT"); }, 5},
      {"endless zeros", [] { badFiles::linkToEndlessZeros("LEV.DAT"); }, 5},
      {"a link to a read-only file", [] {
         letAnyoneMakeFiles();
         linkToAFile("LEV.DAT");
         ::chmod("elsewhere/file", 0444);
       }, 5, badFiles::becomeNobody},
      {"no file handle free", makeOldLevel, 4, badFiles::noHandleFree},
  };
  for (const Case& c : cases) run(c);
}

TEST(EditorLevelFileLinks, AreReplacedAndTheirTargetsLeftAlone) {
  const Case cases[] = {
      {"a link to a file", [] { linkToAFile("LEV.DAT"); }, 0},
      {"a link to nothing", [] { linkToNothing("LEV.DAT"); }, 0},
  };
  for (const Case& c : cases) run(c);
}

// A leftover of a crash, or one planted in a shared folder, under the name the
// temporary file would take: the save takes the next name instead.
TEST(LeftoversBesideTheLevelFile, NeitherBlockNorRedirectTheSave) {
  const Case cases[] = {
      {"a directory", [] {
         makeOldLevel();
         badFiles::makeDirectory(editorTemporaryFileName);
       }, 0},
      {"a FIFO", [] {
         makeOldLevel();
         badFiles::makeFifo(editorTemporaryFileName);
       }, 0},
      {"a link to a file", [] {
         makeOldLevel();
         linkToAFile(editorTemporaryFileName);
       }, 0},
      {"a link to nothing", [] {
         makeOldLevel();
         linkToNothing(editorTemporaryFileName);
       }, 0},
      {"a read-only file", [] {
         letAnyoneMakeFiles();
         makeOldLevel();
         ::chmod("LEV.DAT", 0666);
         writeFile(editorTemporaryFileName, "leftover");
         ::chmod(editorTemporaryFileName, 0444);
       }, 0, badFiles::becomeNobody},
      {"another user's file", [] {
         makeOldLevel();
         makeAnotherUsersFile(editorTemporaryFileName);
       }, 0},
      {"one of each under the names tried in turn", [] {
         makeOldLevel();
         const std::string name = editorTemporaryFileName;
         badFiles::makeDirectory(name);
         badFiles::makeFifo(name + "1");
         linkToAFile(name + "2");
         linkToNothing(name + "3");
         makeAnotherUsersFile(name + "4");
       }, 0},
  };
  for (const Case& c : cases) run(c);
}

}  // namespace
