#include "run/named_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

NamedFile openNamedFile(const std::string& path, size_t sizeLimit, int flags, mode_t mode) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for its other end.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) {
    // A folder cannot be opened to write, nor a FIFO without a reader: both
    // are refused as what they are, not as the system words it.
    const bool notPlain = errno == EISDIR || errno == ENXIO;
    return {-1, notPlain ? notPlainFile : errno};
  }
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0) error = errno;
  else if (!S_ISREG(st.st_mode)) error = notPlainFile;
  else if (static_cast<uintmax_t>(st.st_size) > sizeLimit) error = fileTooLarge;
  if (error == 0) return {fd, 0};
  ::close(fd);
  return {-1, error};
}

int openPlainFile(const std::string& path, int flags) {
  const NamedFile file = openNamedFile(path, noSizeLimit, flags);
  if (file.fd < 0) errno = file.error > 0 ? file.error : EACCES;
  return file.fd;
}

NamedFileBytes readNamedFile(const std::string& path, size_t sizeLimit) {
  const NamedFile file = openNamedFile(path, sizeLimit);
  if (file.fd < 0) return {std::nullopt, file.error};
  // The size was checked, but a file may grow while it is read.
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (static_cast<size_t>(n) > sizeLimit - bytes.size()) {
      error = fileTooLarge;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(file.fd);
  if (error != 0) return {std::nullopt, error};
  return {std::move(bytes), 0};
}

std::string namedFileProblem(int error, size_t sizeLimit) {
  if (error == notPlainFile) return "not a plain file";
  if (error == fileTooLarge) {
    constexpr size_t mebibyte = size_t{1} << 20;
    if (sizeLimit % mebibyte == 0) return "larger than " + std::to_string(sizeLimit / mebibyte) + " MiB";
    return "larger than " + std::to_string(sizeLimit) + " bytes";
  }
  return std::strerror(error);
}

}  // namespace platform
