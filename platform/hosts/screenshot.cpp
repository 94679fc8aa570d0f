/*
 * Saves the screen as a PNG under a timestamped name, trying numbered names until one is free, and
 * deletes the file again if writing it fails.
 */
#include "hosts/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/screen_png.h"

namespace platform {
namespace {

std::optional<std::string> failed(const std::string& program, const std::string& name, int error) {
  // A failure that left errno at 0 is reported as EIO, since strerror(0) would describe a success.
  std::fprintf(stderr, "%s: cannot write the screenshot %s: %s\n", program.c_str(), name.c_str(),
               std::strerror(error != 0 ? error : EIO));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> takeScreenshot(const IndexedScreen& screen, const std::string& program,
                                          std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = program + "-" + stamp;
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    // Made anew, never through a link or over a file that is there.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name moves on to the next number; any other error would recur for each name and
    // loop for ever.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return failed(program, name, errno);
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
      // Kept now, because close and unlink may change errno.
      const int error = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return failed(program, name, error);
    }
    errno = 0;
    const bool written = writeScreenPng(screen, file);
    // Closed even after a failed write; fclose flushes buffered bytes, so a full disk may show
    // only here.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return name;
    const int error = errno;
    ::unlink(name.c_str());
    return failed(program, name, error);
  }
}

}  // namespace platform
