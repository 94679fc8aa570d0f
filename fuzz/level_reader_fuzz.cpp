// Feeds arbitrary bytes to the game's level-file reader as LEV1.DAT and checks
// that it either returns the start records or ends the program with one of the
// run-time errors of level files, and that it never keeps the file open.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console.h"
#include "graphics.h"
#include "hosts/headless_host.h"
#include "level_file.h"
#include "services/runtime.h"

namespace {

// The fuzzer's stderr as it was at the start: run.sh sends the target's own
// stderr (the reader's error lines) nowhere, but the harness must be heard.
FILE* report = stderr;

struct ProgramEnded {
  int status;
};

// Missing file, missing path, no handle free, access denied, no number.
bool isLevelFileError(int status) {
  return status == 2 || status == 3 || status == 4 || status == 5 || status == 106;
}

// The number the next open file gets: a descriptor left open raises it.
int lowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

void writeLevelFile(const uint8_t* data, size_t size) {
  const int fd = ::open("LEV1.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0) {
    std::perror("LEV1.DAT");
    std::abort();
  }
}

}  // namespace

// haltProgram, renamed by the linker: ends the reader instead of the process.
extern "C" [[noreturn]] void __wrap__Z11haltProgrami(int status) { throw ProgramEnded{status}; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory if the system offers it: writing a file on disk for every input
  // costs more than reading it.
  const std::filesystem::path memory = "/dev/shm";
  const auto folder = std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
  static std::string scratch = (folder / "level_reader_fuzz-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr || ::chdir(scratch.c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
  std::atexit([] { std::filesystem::remove_all(scratch); });
  if (FILE* copy = ::fdopen(::dup(2), "w")) report = copy;
  platform::installHost(std::make_unique<platform::HeadlessHost>());
  openGraphics(vgaDriver, vgaHighMode, "");
  useGraphicsConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeLevelFile(data, size);
  const int freeDescriptor = lowestFreeDescriptor();
  try {
    readLevelFile(1, true);
  } catch (const ProgramEnded& ended) {
    if (!isLevelFileError(ended.status)) {
      std::fprintf(report, "the reader ended the program with status %d\n", ended.status);
      std::fflush(report);
      std::abort();
    }
  }
  if (lowestFreeDescriptor() != freeDescriptor) {
    std::fputs("the reader left LEV1.DAT open\n", report);
    std::fflush(report);
    std::abort();
  }
  return 0;
}
