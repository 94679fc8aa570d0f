#include "data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "services/runtime.h"

namespace {

// The XDG rules take absolute paths only; a relative one counts as unset.
bool absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// $variable/zigwurm, or below the home folder when the variable is not an
// absolute path.
std::string playerFolder(const char* variable, const char* belowHome) {
  const std::string own = environment(variable), home = environment("HOME");
  if (absolute(own)) return (std::filesystem::path(own) / "zigwurm").lexically_normal();
  if (absolute(home)) return (std::filesystem::path(home) / belowHome / "zigwurm").lexically_normal();
  return "";
}

}  // namespace

std::string playerDataFolder() { return playerFolder("XDG_DATA_HOME", ".local/share"); }

std::string playerStateFolder() { return playerFolder("XDG_STATE_HOME", ".local/state"); }

std::vector<std::string> dataFolders() {
  std::vector<std::string> folders;
  const auto add = [&folders](const std::filesystem::path& dir, const char* below) {
    folders.push_back((dir / below).lexically_normal());
  };
  if (const std::string own = playerDataFolder(); !own.empty()) folders.push_back(own);

  std::string dataDirs = environment("XDG_DATA_DIRS");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (size_t start = 0; start <= dataDirs.size();) {
    const size_t end = std::min(dataDirs.find(':', start), dataDirs.size());
    const std::string dir = dataDirs.substr(start, end - start);
    if (absolute(dir)) add(dir, "zigwurm");
    start = end + 1;
  }

  // The install rules put the data at this path from the programs' folder, so
  // a tree installed under any prefix, or moved, finds its own.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) add(program.parent_path(), ZIGWURM_DATA_FROM_BINDIR);
  return folders;
}

std::string levelFileName(int16_t level) { return "LEV" + std::to_string(level) + ".DAT"; }

int16_t firstLevelFile() { return platform::source().terms().firstLevel; }

std::string levelFilePath(std::string_view name) {
  const std::string& folder = platform::runtime().settings.levelFolder;
  if (folder.empty() || platform::source().terms().bareNames) return dataFilePath(name);
  return (std::filesystem::path(folder) / name).string();
}

std::string namedLevelFile() { return platform::runtime().settings.levelFile; }

std::string dataFilePath(std::string_view name) {
  const std::string here(name);
  // A source that knows its files by their names searches no folder.
  if (platform::source().terms().bareNames) return here;
  if (exists(here)) return here;
  for (const std::string& folder : dataFolders()) {
    const std::string path = folder + "/" + here;
    if (exists(path)) return path;
  }
  return here;
}
