#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data_files.h"
#include "environment.h"
#include "file_reads.h"
#include "hosts/headless_host.h"
#include "level_files.h"
#include "services/runtime.h"

namespace {

namespace fs = std::filesystem;
using Value = std::optional<std::string>;

struct Variables {
  Value home, dataHome, dataDirs;  // nullopt: unset
};

// Sets HOME, XDG_DATA_HOME and XDG_DATA_DIRS, "@" in them standing for `at`.
void setVariables(ScopedEnvironment& environment, const Variables& v, const std::string& at = "") {
  const auto expand = [&at](Value value) {
    if (value)
      for (size_t i = value->find('@'); i != std::string::npos; i = value->find('@')) value->replace(i, 1, at);
    return value;
  };
  environment.set("HOME", expand(v.home));
  environment.set("XDG_DATA_HOME", expand(v.dataHome));
  environment.set("XDG_DATA_DIRS", expand(v.dataDirs));
}

struct FoldersCase {
  const char* name;
  Variables variables;
  std::vector<std::string> folders;  // before the installed tree's, which comes last
};

TEST(DataFiles, FoldersFollowTheXdgRules) {
  const FoldersCase cases[] = {
      {"all set", {"/h", "/d", "/a:/b"}, {"/d/zigwurm", "/a/zigwurm", "/b/zigwurm"}},
      {"XDG_DATA_HOME unset", {"/h", {}, "/a"}, {"/h/.local/share/zigwurm", "/a/zigwurm"}},
      {"XDG_DATA_HOME empty", {"/h", "", "/a"}, {"/h/.local/share/zigwurm", "/a/zigwurm"}},
      {"XDG_DATA_HOME relative", {"/h", "d", "/a"}, {"/h/.local/share/zigwurm", "/a/zigwurm"}},
      {"no HOME either", {{}, {}, "/a"}, {"/a/zigwurm"}},
      {"a relative HOME", {"h", {}, "/a"}, {"/a/zigwurm"}},
      {"XDG_DATA_DIRS unset", {"/h", "/d", {}}, {"/d/zigwurm", "/usr/local/share/zigwurm", "/usr/share/zigwurm"}},
      {"XDG_DATA_DIRS empty", {"/h", "/d", ""}, {"/d/zigwurm", "/usr/local/share/zigwurm", "/usr/share/zigwurm"}},
      {"empty and relative entries", {"/h", "/d", ":/a::b:/b/:"}, {"/d/zigwurm", "/a/zigwurm", "/b/zigwurm"}},
      {"only relative entries", {"/h", "/d", "a:b"}, {"/d/zigwurm"}},
  };
  for (const FoldersCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment environment;
    setVariables(environment, c.variables);
    std::vector<std::string> folders = dataFolders();
    ASSERT_EQ(folders.size(), c.folders.size() + 1);
    EXPECT_TRUE(fs::path(folders.back()).is_absolute()) << folders.back();
    folders.pop_back();
    EXPECT_EQ(folders, c.folders);
  }
}

struct PathCase {
  const char* name;
  Variables variables;
  std::vector<std::string> holders;  // folders that hold the file, "." the current one
  std::optional<std::string> found;  // where it is taken from; nullopt: nowhere
};

TEST(DataFiles, TheFirstFolderThatHoldsAFileWins) {
  const Variables usual{"@/home", "@/user", "@/system1:@/system2"};
  const std::string user = "user/zigwurm", homeDefault = "home/.local/share/zigwurm";
  const std::string system1 = "system1/zigwurm", system2 = "system2/zigwurm";
  const PathCase cases[] = {
      {"the current folder and the user's", usual, {".", user}, "."},
      {"only the user's", usual, {user}, user},
      {"the user's and a system folder", usual, {user, system2}, user},
      {"two system folders", usual, {system2, system1}, system1},
      {"only the second system folder", usual, {system2}, system2},
      {"nowhere", usual, {}, std::nullopt},
      {"XDG_DATA_HOME unset", {"@/home", {}, "@/system1"}, {homeDefault, system1}, homeDefault},
      {"XDG_DATA_HOME empty", {"@/home", "", "@/system1"}, {homeDefault, system1}, homeDefault},
      // Relative to the current folder it would name an existing folder.
      {"XDG_DATA_HOME relative", {"@/home", "user", "@/system1"}, {user, system1}, system1},
      {"a relative system folder", {"@/home", "@/user", "system1:@/system2"}, {system1, system2}, system2},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const std::string here = fs::current_path();
    ScopedEnvironment environment;
    setVariables(environment, c.variables, here);
    for (const std::string& holder : c.holders) {
      fs::create_directories(holder);
      writeFile(holder + "/LEV1.DAT", holder);
    }
    const std::string path = dataFilePath("LEV1.DAT");
    if (!c.found) EXPECT_EQ(path, "LEV1.DAT");
    else if (*c.found == ".") EXPECT_EQ(path, "LEV1.DAT");
    else EXPECT_EQ(path, here + "/" + *c.found + "/LEV1.DAT");
    EXPECT_EQ(fs::exists(path), c.found.has_value());
  }
}

// A pack is the one folder its levels come from: a level it lacks is missing,
// though the current folder and every data folder hold one of that name.
TEST(DataFiles, ALevelPacksLevelsComeFromItAlone) {
  ScratchDirectory dir;
  const std::string here = fs::current_path();
  ScopedEnvironment environment;
  setVariables(environment, {"@/home", "@/user", "@/system"}, here);
  for (const std::string holder : {".", "user/zigwurm", "system/zigwurm"}) {
    fs::create_directories(holder);
    writeFile(holder + "/LEV1.DAT", holder);
    writeFile(holder + "/LEV2.DAT", holder);
  }
  fs::create_directory("pack");
  writeFile("pack/LEV1.DAT", "pack");
  platform::RunSettings pack;
  pack.levelFolder = "pack";
  platform::installHost(std::make_unique<platform::HeadlessHost>(), pack);
  EXPECT_EQ(levelFilePath("LEV1.DAT"), "pack/LEV1.DAT");
  EXPECT_EQ(levelFilePath("LEV2.DAT"), "pack/LEV2.DAT");
  EXPECT_FALSE(dataFileMissing(levelFilePath("LEV1.DAT")));
  EXPECT_TRUE(dataFileMissing(levelFilePath("LEV2.DAT")));
  platform::installHost(std::make_unique<platform::HeadlessHost>());
  // Without the pack the current folder's is read.
  EXPECT_EQ(levelFilePath("LEV2.DAT"), "LEV2.DAT");
  EXPECT_FALSE(dataFileMissing(levelFilePath("LEV2.DAT")));
}

}  // namespace
