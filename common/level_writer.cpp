#include "level_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "console.h"
#include "data_files.h"
#include "file_reads.h"
#include "run_error.h"

namespace {

// Identifies this file in the location of a run-time error; the offset is the line.
constexpr uint16_t sourceFileNumber = 2;
constexpr int16_t diskFull = 101;

// The size of the text-file buffer of the run-time library the editor was written for.
std::array<char, 128> buffer;
size_t buffered = 0;
int file = -1;
std::string levelName, temporaryName;
ExitStep stepBeforeLevelFile = nullptr;

[[noreturn]] void fail(int16_t code, int line) {
  runtimeError(code, CodeLocation{sourceFileNumber, static_cast<uint16_t>(line)});
}

[[noreturn]] void failWithErrno(int line) { fail(errorCodeOf(errno), line); }

void abandonLevelFile() {
  exitProc = stepBeforeLevelFile;
  std::remove(temporaryName.c_str());
}

void flushBuffer(int line) {
  if (buffered == 0) return;
  const ssize_t written = ::write(file, buffer.data(), buffered);
  if (written < 0) failWithErrno(line);
  if (static_cast<size_t>(written) < buffered) fail(diskFull, line);
  buffered = 0;
}

void put(char byte, int line) {
  if (buffered == buffer.size()) flushBuffer(line);
  buffer[buffered++] = byte;
}

// Made anew under the first name that nothing holds. O_EXCL takes no name that
// is there already, a link included, so a leftover of a crash or a file planted
// in a shared folder can neither redirect the save nor stop it. Each name
// refused is an entry of the folder, so the search ends.
int createTemporaryFile() {
  for (unsigned n = 0;; ++n) {
    temporaryName = levelName + ".tmp" + (n == 0 ? std::string() : std::to_string(n));
    const int made = ::open(temporaryName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made >= 0 || errno != EEXIST) return made;
  }
}

}  // namespace

void createLevelFile() {
  const std::string named = namedLevelFile();
  levelName = named.empty() ? editorLevelFileName : named;
  // Opening the old file without emptying it gives the error that writing it
  // in place would have given, a read-only file included. Only a plain file
  // is a level file: a FIFO is denied rather than waited on.
  const int old = openPlainFileToWrite(levelName);
  if (old >= 0) {
    ::close(old);
  } else if (errno != ENOENT) {
    failWithErrno(__LINE__);
  }
  file = createTemporaryFile();
  if (file < 0) failWithErrno(__LINE__);
  buffered = 0;
  stepBeforeLevelFile = exitProc;
  exitProc = abandonLevelFile;
}

void writeLevelByte(uint8_t byte) { put(static_cast<char>(byte), __LINE__); }

void writeNumberLine(int16_t value) {
  for (const char c : std::to_string(value) + "\r\n") put(c, __LINE__);
}

void closeLevelFile() {
  flushBuffer(__LINE__);
  if (::fsync(file) != 0) failWithErrno(__LINE__);
  if (::close(file) != 0) failWithErrno(__LINE__);
  file = -1;
  if (std::rename(temporaryName.c_str(), levelName.c_str()) != 0) failWithErrno(__LINE__);
  exitProc = stepBeforeLevelFile;
}
