/*
 * Checks and reads the lines of a kept text, and replaces such a file on disk. Reading goes over
 * text already in memory: the header line is settled first, then each line that is no comment goes
 * to the caller's reader, and the first fault ends it. Writing makes the folders, fills a
 * temporary file and renames it over the old one. Disk steps report an errno, 0 for success.
 */
#include "run/kept_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

int writeAll(int fd, std::string_view text) {
  for (size_t done = 0; done < text.size();) {
    // A write may take only part of the text, so the next one starts after what was taken; one
    // interrupted by a signal is tried again.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += size_t(n);
  }
  return 0;
}

}  // namespace

int makePlayersFolders(const std::string& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : std::filesystem::path(folder)) {
    made /= part;
    // A folder already there counts as made and keeps its mode. For "/a/b" this tries "/", "/a"
    // and "/a/b" in turn; an empty path makes nothing.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

std::string keptFileHeader(std::string_view kind, int version) {
  return "zigwurm " + std::string(kind) + " " + std::to_string(version);
}

std::string readKeptLines(std::string_view text, std::string_view kind, int version, const KeptLineReader& readLine) {
  const auto problem = [](int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; };
  const std::string header = keptFileHeader(kind, version), headerStart = "zigwurm " + std::string(kind) + " ";
  int line = 0;
  while (!text.empty()) {
    ++line;
    const size_t end = text.find('\n');
    // A file cut short most likely ends within a line, whose last field
    // would otherwise read as a shorter one.
    if (end == std::string_view::npos) return problem(line, "cut short: the last line has no end");
    const std::string_view row = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line == 1) {
      // The start without the version is compared first, so that a file of the right kind but
      // another version gets its own message.
      if (!row.starts_with(headerStart)) return problem(line, "not a zigwurm " + std::string(kind) + " file");
      if (row != header)
        return problem(line, "a " + std::string(kind) + " file of another version, which this zigwurm does not read");
      continue;
    }
    if (row.starts_with('#')) continue;
    if (const auto fault = readLine(row)) return problem(line, *fault);
  }
  if (line == 0) return problem(1, "not a zigwurm " + std::string(kind) + " file");
  return "";
}

std::optional<int16_t> wholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a minus sign, so that is refused here, even for "-0"; the end check refuses
  // "12x". The bounds must lie within int16_t for the cast below to keep the value.
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
      value < low || value > high)
    return std::nullopt;
  return static_cast<int16_t>(value);
}

int replaceFileAtomically(const std::string& path, std::string_view text) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (const int error = makePlayersFolders(folder)) return error;
  // Beside the target, so that the rename stays within one file system. mkostemp writes the name
  // it chose over the X's.
  std::string temporary = path + ".new-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = writeAll(fd, text);
  // On disk before the rename, or a crash could leave the new name on a file without its text.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Closed even after an earlier error, which is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The new name lasts through a crash only once the folder is on disk too.
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace platform
