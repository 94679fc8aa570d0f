#include "file_reads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "online/net_play.h"
#include "replay/replay.h"
#include "run/named_file.h"

namespace {

// The level files are read and written no further than a level holds, so any
// size will do; what is not a plain file is denied, as DOS denied a directory.
int openPlainFile(const std::string& path, int flags) {
  const platform::NamedFile file = platform::openNamedFile(path, platform::noSizeLimit, flags);
  if (file.fd < 0) errno = file.error > 0 ? file.error : EACCES;
  return file.fd;
}

// The recorder notes each answer; errno stays the answer's.
template <typename Note>
void record(Note note) {
  const int error = errno;
  note(error);
  errno = error;
}

}  // namespace

int openDataFile(const std::string& path) {
  const int file = platform::replayAnswersFiles()   ? platform::replayOpen(path)
                   : platform::onlineAnswersFiles() ? platform::onlineOpen(path)
                                                    : openPlainFile(path, O_RDONLY);
  record([&](int error) { platform::recordOpen(path, file, error); });
  return file;
}

ssize_t readDataFile(int file, uint8_t* buffer, size_t size) {
  const ssize_t n = platform::replayAnswersFiles()   ? platform::replayRead(file, buffer, size)
                    : platform::onlineAnswersFiles() ? platform::onlineRead(file, buffer, size)
                                                     : ::read(file, buffer, size);
  record([&](int error) { platform::recordRead(file, buffer, n, error); });
  return n;
}

int closeDataFile(int file) {
  const int result = platform::replayAnswersFiles()   ? platform::replayClose(file)
                     : platform::onlineAnswersFiles() ? platform::onlineClose(file)
                                                      : ::close(file);
  record([&](int error) { platform::recordClose(file, result, error); });
  return result;
}

int openPlainFileToWrite(const std::string& path) { return openPlainFile(path, O_WRONLY); }

bool dataFileMissing(const std::string& path) {
  struct stat st;
  const bool missing = platform::replayAnswersFiles()   ? platform::replayFileMissing(path)
                       : platform::onlineAnswersFiles() ? platform::onlineFileMissing(path)
                                                        : ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  if (missing) record([&](int) { platform::recordOpen(path, -1, ENOENT); });
  return missing;
}
