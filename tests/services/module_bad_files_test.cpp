// A DIDAZOV.AVI that is broken, huge or not a file at all: musicStart reports
// that nothing plays (the game then writes "Problem loading MOD file." and
// ends normally), and never hangs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bad_files.h"
#include "level_files.h"
#include "music.h"

namespace {

const std::string shippedModule = SHIPPED_DATA_DIR "/DIDAZOV.AVI";
constexpr int16_t silent = 0, rate = 10000, slidesPlay = 0, loop = 4;

std::string shippedBytes() {
  std::ifstream in(shippedModule, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Starts at -1, so a status that was never written matches neither the 0 of a module that plays
// nor the positive number expected for a bad file.
int16_t startStatus() {
  int16_t status = -1;
  musicStart(status, silent, rate, slidesPlay, loop, "DIDAZOV.AVI");
  return status;
}

// One way for the module to be bad. make runs in the test process before the child is started;
// inChild, which may be null, runs in the child, so that a change of user or used up file handles
// cannot spoil the later cases.
struct BadModuleFile {
  const char* name;
  void (*make)();  // makes DIDAZOV.AVI in the current folder
  void (*inChild)() = nullptr;
};

TEST(BadModuleFiles, StartNoMusicAndNeverHang) {
  const BadModuleFile cases[] = {
      {"missing", [] {}},
      {"empty", [] { writeFile("DIDAZOV.AVI", ""); }},
      {"cut inside the header", [] { writeFile("DIDAZOV.AVI", shippedBytes().substr(0, 600)); }},
      {"10 MB of random bytes", [] {
         // 10 << 20 is 10,485,760 bytes; the fixed seed below makes them the same on every run.
         std::string bytes(10 << 20, '\0');
         std::mt19937 random(5);
         for (char& b : bytes) b = static_cast<char>(random());
         writeFile("DIDAZOV.AVI", bytes);
       }},
      {"no permission", [] { badFiles::makeForbidden("DIDAZOV.AVI", shippedBytes()); }, badFiles::becomeNobody},
      {"no file handle free", [] { writeFile("DIDAZOV.AVI", shippedBytes()); }, badFiles::noHandleFree},
      {"a directory", [] { badFiles::makeDirectory("DIDAZOV.AVI"); }},
      {"a FIFO", [] { badFiles::makeFifo("DIDAZOV.AVI"); }},
      {"endless zeros", [] { badFiles::linkToEndlessZeros("DIDAZOV.AVI"); }},
  };
  for (const BadModuleFile& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no case finds the DIDAZOV.AVI of the one before.
    ScratchDirectory dir;
    c.make();
    // The alarm is armed before anything that may block, such as opening the FIFO. Exit code 0
    // together with a positive status means that musicStart returned and refused the file.
    EXPECT_EXIT(
        {
          badFiles::armHangAlarm();
          if (c.inChild) c.inChild();
          std::fprintf(stderr, "status %d\n", startStatus());
          std::exit(0);
        },
        testing::ExitedWithCode(0), "^status [1-9][0-9]*\n$");
  }
}

TEST(BadModuleFiles, TheShippedModuleStarts) {
  ScratchDirectory dir;
  std::filesystem::copy_file(shippedModule, "DIDAZOV.AVI");
  // The counterpart to the cases above: with a good file under the same name and the same
  // arguments, the start succeeds.
  EXPECT_EQ(startStatus(), 0);
  musicStop();
}

}  // namespace
