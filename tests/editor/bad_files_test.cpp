// A LEV.DAT that the save may not replace, or a temporary file beside it that
// it cannot use: the save ends with the run-time error the case calls for,
// leaves both as they were and never hangs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bad_files.h"
#include "editor_script.h"
#include "level_writer.h"
#include "test_support.h"

namespace {

std::string errorLine(const char* code) {
  return std::string("^Runtime error ") + code + " at 0002:[0-9A-F]{4}\\.\n$";
}

struct BadLevelFile {
  const char* name;
  void (*make)();  // makes LEV.DAT in the current folder
  int status;
  void (*inChild)() = nullptr;
};

TEST(BadEditorLevelFiles, AreNotReplacedAndNeverHang) {
  const BadLevelFile cases[] = {
      {"no permission", [] { badFiles::makeForbidden("LEV.DAT"); }, 5, badFiles::becomeNobody},
      {"a directory", [] { badFiles::makeDirectory("LEV.DAT"); }, 5},
      {"a FIFO", [] { badFiles::makeFifo("LEV.DAT"); }, 5},
      {"endless zeros", [] { badFiles::linkToEndlessZeros("LEV.DAT"); }, 5},
      {"no file handle free", [] { writeFile("LEV.DAT", "old level"); }, 4, badFiles::noHandleFree},
      // A stale temporary file is replaced, but only a plain one.
      {"a directory for the new file", [] {
         writeFile("LEV.DAT", "old level");
         badFiles::makeDirectory(editorTemporaryFileName);
       }, 5},
      {"a FIFO for the new file", [] {
         writeFile("LEV.DAT", "old level");
         badFiles::makeFifo(editorTemporaryFileName);
       }, 5},
  };
  for (const BadLevelFile& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    startHeadless();
    c.make();
    const auto before = std::filesystem::symlink_status("LEV.DAT").type();
    const auto temporaryBefore = std::filesystem::symlink_status(editorTemporaryFileName).type();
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
        testing::ExitedWithCode(c.status), errorLine(c.status == 5 ? "005" : "004"));
    EXPECT_EQ(std::filesystem::symlink_status("LEV.DAT").type(), before);
    EXPECT_EQ(std::filesystem::symlink_status(editorTemporaryFileName).type(), temporaryBefore);
  }
}

}  // namespace
