// Level files that are broken, huge or not files at all: the reader gives the
// start records or the run-time error they call for, and never hangs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bad_files.h"
#include "level_file.h"
#include "level_files.h"
#include "test_support.h"

namespace {

constexpr std::size_t tenMegabytes = 10 << 20;
const std::string grid = levelGrid();
// The twelve numbers are column, row and heading of players 1 to 4, in that order.
const std::string level = grid + numberLines({10, 12, 2, 20, 22, 1, 30, 32, 3, 40, 42, 4});

// The pattern is anchored at both ends, so that anything else the child prints on stderr fails the
// case.
std::string errorLine(const char* codeAndPlace) {
  return std::string("^Runtime error ") + codeAndPlace + "\\.\n$";
}
std::string startsLine(const char* values) { return std::string("^starts ") + values + "\n$"; }

struct BadLevelFile {
  const char* name;
  void (*make)();  // makes LEV1.DAT in the current folder
  // The run-time error's code is also the exit status; 0 means the child read the file and printed
  // its records.
  int status;
  std::string output;  // the run-time error line, or the start records read
  // Runs in the death test's child after make() has run in the parent, so that giving up rights or
  // using up the handles does not spoil the cases that follow.
  void (*inChild)() = nullptr;
};

TEST(BadLevelFiles, GiveTheirStartRecordsOrRunTimeErrorAndNeverHang) {
  // A file that ends early is no error: the numbers it lacks are 0, so "10", CR LF, "1" gives 10 1
  // and ten zeros. Text that is no number gives 106. In the 10 MB of digits the first 4212 bytes
  // pass as the grid, and the sevens after them make a number beyond 32 bits.
  const BadLevelFile cases[] = {
      {"missing", [] {}, 2, errorLine("002 at 0001:0010")},
      {"a path through a plain file", [] {
         // A plain file stands where the link's path needs a folder, so opening the link fails
         // with ENOTDIR, which is code 3.
         writeFile("plain", "");
         std::filesystem::create_symlink("plain/LEV1.DAT", "LEV1.DAT");
       }, 3, errorLine("003 at 0001:0010")},
      {"no file handle free", [] { writeFile("LEV1.DAT", level); }, 4, errorLine("004 at 0001:0010"),
       badFiles::noHandleFree},
      {"no permission", [] { badFiles::makeForbidden("LEV1.DAT", level); }, 5,
       errorLine("005 at 0001:0010"), badFiles::becomeNobody},
      {"a directory", [] { badFiles::makeDirectory("LEV1.DAT"); }, 5, errorLine("005 at 0001:0010")},
      {"a FIFO", [] { badFiles::makeFifo("LEV1.DAT"); }, 5, errorLine("005 at 0001:0010")},
      {"endless zeros", [] { badFiles::linkToEndlessZeros("LEV1.DAT"); }, 5,
       errorLine("005 at 0001:0010")},
      {"empty", [] { writeFile("LEV1.DAT", ""); }, 0, startsLine("0 0 0 0 0 0 0 0 0 0 0 0")},
      {"cut inside a number", [] { writeFile("LEV1.DAT", grid + "10\r\n1"); }, 0,
       startsLine("10 1 0 0 0 0 0 0 0 0 0 0")},
      {"a letter in a number", [] { writeFile("LEV1.DAT", grid + "1x\r\n"); }, 106,
       errorLine("106 at 0001:0030")},
      {"10 MB after a level", [] { badFiles::writeRepeated("LEV1.DAT", level + "junk ", tenMegabytes); },
       0, startsLine("10 12 2 20 22 1 30 32 3 40 42 4")},
      {"10 MB of spaces after the grid", [] {
         writeFile("LEV1.DAT", grid);
         std::ofstream("LEV1.DAT", std::ios::app) << std::string(tenMegabytes, ' ');
       }, 0, startsLine("0 0 0 0 0 0 0 0 0 0 0 0")},
      {"10 MB of digits", [] { badFiles::writeRepeated("LEV1.DAT", "7", tenMegabytes); }, 106,
       errorLine("106 at 0001:0030")},
  };
  for (const BadLevelFile& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, since a FIFO, link or directory left under the name LEV1.DAT
    // would get in the way of the next.
    ScratchDirectory dir;
    startHeadless();
    c.make();
    // The child prints the records on stderr because that is the stream EXPECT_EXIT matches. Its
    // own exit with 0 is reached only if readLevelFile returns instead of ending the program.
    EXPECT_EXIT(
        {
          badFiles::armHangAlarm();
          if (c.inChild) c.inChild();
          const StartRecords starts = readLevelFile(1, true);
          std::fputs("starts", stderr);
          for (int p = 1; p <= 4; ++p)
            std::fprintf(stderr, " %d %d %d", starts[p].column, starts[p].row, starts[p].heading);
          std::fputs("\n", stderr);
          std::exit(0);
        },
        testing::ExitedWithCode(c.status), c.output);
  }
}

}  // namespace
