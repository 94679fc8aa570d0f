#include "scores/scores_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "data_files.h"
#include "run/named_file.h"

namespace platform {
namespace {

// Renamed to a name that nothing holds: RENAME_NOREPLACE never takes the name
// of another file, even one made meanwhile. File systems without it (NFS)
// take a link and an unlink, which never overwrite either.
int renameToFreeName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// What became of the damaged file, to end its line.
std::string setAside(const std::string& path, std::chrono::year_month_day date) {
  const std::string stem = path + ".damaged-" + dateText(date);
  // Each name taken is an entry of the folder, so the search ends.
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n));
    const int error = renameToFreeName(path, name);
    if (error == EEXIST) continue;
    if (error != 0) return "it could not be set aside (" + std::string(std::strerror(error)) + ")";
    return "set aside as " + std::filesystem::path(name).filename().string() + ", and a new table begins";
  }
}

// The XDG rules make missing folders for the player alone.
int makeFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

int writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += size_t(n);
  }
  return 0;
}

}  // namespace

std::string highScoresPath() {
  const std::string folder = playerDataFolder();
  return folder.empty() ? "" : folder + "/scores";
}

std::chrono::year_month_day today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {std::chrono::year(local.tm_year + 1900), std::chrono::month(unsigned(local.tm_mon + 1)),
          std::chrono::day(unsigned(local.tm_mday))};
}

HighScoresRead loadHighScores(const std::string& path, std::chrono::year_month_day date) {
  if (path.empty()) return {};
  const NamedFileBytes read = readNamedFile(path, largestScoresFile);
  if (!read.bytes && read.error == ENOENT) return {};
  std::string problem;
  if (read.bytes) {
    HighScoresRead table = parseHighScores({reinterpret_cast<const char*>(read.bytes->data()), read.bytes->size()});
    if (table.problem.empty()) return table;
    problem = table.problem;
  } else {
    problem = namedFileProblem(read.error, largestScoresFile);
  }
  // A new table written over it would lose every score it still holds.
  return {{}, path + ": " + problem + "; " + setAside(path, date)};
}

std::string saveHighScores(const std::string& path, const HighScores& scores) {
  if (path.empty()) return "the scores cannot be saved: neither XDG_DATA_HOME nor HOME is an absolute path";
  const auto failed = [&path](int error) {
    return path + ": the scores cannot be saved (" + std::strerror(error) + "); the file stays as it was";
  };
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (const int error = makeFolders(folder)) return failed(error);
  std::string temporary = path + ".new-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return failed(errno);
  int error = writeAll(fd, highScoresText(scores));
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failed(error);
  }
  // The new name lasts through a crash only once the folder is on disk too.
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

}  // namespace platform
