#include "scores/scores_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "data_files.h"
#include "run/kept_file.h"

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
  const HighScoresRead table = loadKeptFile(path, largestScoresFile, parseHighScores);
  if (table.problem.empty()) return table;
  // A new table written over it would lose every score it still holds.
  return {{}, table.problem + "; " + setAside(path, date)};
}

std::string saveHighScores(const std::string& path, const HighScores& scores) {
  if (path.empty()) return "the scores cannot be saved: neither XDG_DATA_HOME nor HOME is an absolute path";
  if (const int error = replaceFileAtomically(path, highScoresText(scores)))
    return path + ": the scores cannot be saved (" + std::strerror(error) + "); the file stays as it was";
  return "";
}

}  // namespace platform
