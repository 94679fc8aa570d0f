// The one way to open a file that someone else named: a player on the command
// line, a settings file, a data folder. A FIFO or a device never makes the
// program wait, anything but a plain file is refused, and so is a file larger
// than its reader can want.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Why a named file was not opened: the system's errno, or one of these.
inline constexpr int notPlainFile = -1, fileTooLarge = -2;

// An open descriptor, or -1 and the reason.
struct NamedFile {
  int fd = -1;
  int error = 0;
};

inline constexpr size_t noSizeLimit = SIZE_MAX;

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY with O_CREAT and the like);
// the descriptor is non-blocking, close-on-exec and never the terminal's.
NamedFile openNamedFile(const std::string& path, size_t sizeLimit, int flags = O_RDONLY, mode_t mode = 0666);

// The same, for the programs' own reads and writes of plain files: the
// descriptor, or -1 with errno (EACCES for what is not a plain file).
int openPlainFile(const std::string& path, int flags);

// The whole of a named file, or the reason it cannot be had.
struct NamedFileBytes {
  std::optional<std::vector<uint8_t>> bytes;
  int error = 0;
};
NamedFileBytes readNamedFile(const std::string& path, size_t sizeLimit);

// The reason as a user reads it: "not a plain file", "larger than 1 MiB",
// or the system's own words.
std::string namedFileProblem(int error, size_t sizeLimit);

}  // namespace platform
