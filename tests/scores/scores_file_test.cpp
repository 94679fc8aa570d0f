#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bad_files.h"
#include "environment.h"
#include "folder_contents.h"
#include "level_files.h"
#include "scores/scores_file.h"

namespace {

using namespace std::chrono_literals;
using platform::HighScores;

constexpr std::chrono::year_month_day when = 2026y / 12 / 19;
const std::string path = "zigwurm/scores";
const HighScores someScores = {{4520, 100, 6, 2026y / 12 / 18, "Anna"}, {3100, 150, 14, 2026y / 12 / 17, "Bob"}};

std::string setAsideLine(const std::string& fault, const std::string& name = "scores.damaged-2026-12-19") {
  return path + ": " + fault + "; set aside as " + name + ", and a new table begins";
}

TEST(ScoresFile, AFileThatIsNotThereIsAnEmptyTable) {
  ScratchDirectory dir;
  for (const std::string& missing : {path, std::string(), std::string("no/such/folder/scores")}) {
    const platform::HighScoresRead read = platform::loadHighScores(missing, when);
    EXPECT_EQ(read.problem, "") << missing;
    EXPECT_TRUE(read.scores.empty()) << missing;
  }
  EXPECT_EQ(folderContents(), (std::map<std::string, std::string>{}));
}

TEST(ScoresFile, ATableSavedIsTheTableLoaded) {
  ScratchDirectory dir;
  // The folders are made, the player's own.
  ASSERT_EQ(platform::saveHighScores(path, someScores), "");
  const platform::HighScoresRead read = platform::loadHighScores(path, when);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.scores, someScores);
  EXPECT_EQ(std::filesystem::status("zigwurm").permissions(), std::filesystem::perms::owner_all);
  // A save replaces the file and leaves nothing beside it.
  ASSERT_EQ(platform::saveHighScores(path, {}), "");
  EXPECT_EQ(folderContents(), (std::map<std::string, std::string>{{"zigwurm", "a folder"},
                                                                  {"zigwurm/scores", platform::highScoresText({})}}));
}

TEST(ScoresFile, ItsPathIsInThePlayersDataFolder) {
  ScopedEnvironment environment;
  environment.set("HOME", "/home/anna");
  environment.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(platform::highScoresPath(), "/home/anna/.local/share/zigwurm/scores");
  environment.set("XDG_DATA_HOME", "/data/");
  EXPECT_EQ(platform::highScoresPath(), "/data/zigwurm/scores");
  environment.set("XDG_DATA_HOME", "relative");
  environment.set("HOME", std::nullopt);
  EXPECT_EQ(platform::highScoresPath(), "");
  EXPECT_EQ(platform::saveHighScores("", someScores),
            "the scores cannot be saved: neither XDG_DATA_HOME nor HOME is an absolute path");
}

// A damaged file is renamed whole, whatever it is, and the table starts anew.
TEST(ScoresFile, ADamagedFileIsSetAsideAndNamedInOneLine) {
  const std::string cut = "zigwurm scores 1\n4520 100 6 2026-12-18 Ann";
  const std::string badField = "zigwurm scores 1\n4520 100 six 2026-12-18 Anna\n";
  std::string tooMany = "zigwurm scores 1\n";
  for (int i = 0; i < 11; ++i) tooMany += "100 100 1 2026-12-18 Anna\n";
  const struct {
    const char* what;
    void (*make)(const std::string& text);
    std::string text, fault, setAside;
  } cases[] = {
      {"cut short", [](const std::string& text) { writeFile(path, text); }, cut,
       "line 2: cut short: the last line has no end", cut},
      {"a bad field", [](const std::string& text) { writeFile(path, text); }, badField,
       "line 2: the level is not a whole number from 1 to 32767", badField},
      {"too many rows", [](const std::string& text) { writeFile(path, text); }, tooMany,
       "line 12: more than ten scores", tooMany},
      {"huge", [](const std::string&) { badFiles::writeRepeated(path, "#", platform::largestScoresFile + 1); }, "",
       "larger than 65536 bytes", std::to_string(platform::largestScoresFile + 1) + " bytes"},
      {"a FIFO", [](const std::string&) { badFiles::makeFifo(path); }, "", "not a plain file", "a FIFO"},
      {"a folder", [](const std::string&) { badFiles::makeDirectory(path); }, "", "not a plain file", "a folder"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    std::filesystem::create_directory("zigwurm");
    c.make(c.text);
    const platform::HighScoresRead read = platform::loadHighScores(path, when);
    EXPECT_EQ(read.problem, setAsideLine(c.fault)) << c.what;
    EXPECT_TRUE(read.scores.empty()) << c.what;
    EXPECT_EQ(folderContents(), (std::map<std::string, std::string>{
                                    {"zigwurm", "a folder"}, {"zigwurm/scores.damaged-2026-12-19", c.setAside}}))
        << c.what;
  }
}

TEST(ScoresFile, AFileThatCannotBeReadIsSetAside) {
  ScratchDirectory dir;
  std::filesystem::create_directory("zigwurm");
  ::chmod("zigwurm", 0777);
  badFiles::makeForbidden(path, platform::highScoresText(someScores));
  const auto load = [] {
    badFiles::becomeNobody();  // root reads it all the same
    std::fprintf(stderr, "%s\n", platform::loadHighScores(path, when).problem.c_str());
    std::exit(0);
  };
  EXPECT_EXIT(load(), testing::ExitedWithCode(0), "^" + setAsideLine("Permission denied") + "\n$");
  ::chmod("zigwurm/scores.damaged-2026-12-19", 0644);
  EXPECT_EQ(folderContents(),
            (std::map<std::string, std::string>{{"zigwurm", "a folder"},
                                                {"zigwurm/scores.damaged-2026-12-19", platform::highScoresText(someScores)}}));
}

TEST(ScoresFile, ADamagedFileNeverTakesTheNameOfAnotherSetAside) {
  ScratchDirectory dir;
  std::filesystem::create_directory("zigwurm");
  writeFile("zigwurm/scores.damaged-2026-12-19", "first");
  writeFile("zigwurm/scores.damaged-2026-12-19-2", "second");
  writeFile(path, "third");
  EXPECT_EQ(platform::loadHighScores(path, when).problem,
            setAsideLine("line 1: cut short: the last line has no end", "scores.damaged-2026-12-19-3"));
  EXPECT_EQ(folderContents(), (std::map<std::string, std::string>{{"zigwurm", "a folder"},
                                                                  {"zigwurm/scores.damaged-2026-12-19", "first"},
                                                                  {"zigwurm/scores.damaged-2026-12-19-2", "second"},
                                                                  {"zigwurm/scores.damaged-2026-12-19-3", "third"}}));
}

// What the folder held before a save that failed, it holds after.
class FailedSave : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory("zigwurm"); }

  void expectTheSaveFails(void (*limit)(), const std::string& why) {
    ASSERT_EQ(platform::saveHighScores(path, someScores), "");
    const auto before = folderContents();
    const auto save = [limit] {
      limit();
      HighScores more = someScores;
      for (int16_t s = 1000; s > 0; s -= 100) platform::insertHighScore(more, {s, 100, 1, when, "Twelve chars"});
      std::fprintf(stderr, "%s\n", platform::saveHighScores(path, more).c_str());
      std::exit(0);
    };
    EXPECT_EXIT(save(), testing::ExitedWithCode(0),
                "^" + path + ": the scores cannot be saved \\(" + why + "\\); the file stays as it was\n$");
    EXPECT_EQ(folderContents(), before);
  }

  ScratchDirectory dir;
};

TEST_F(FailedSave, AReadOnlyFolderKeepsTheOldFile) {
  ::chmod(".", 0755);
  expectTheSaveFails(
      [] {
        ::chmod("zigwurm", 0555);
        badFiles::becomeNobody();  // root writes in read-only folders
      },
      "Permission denied");
  ::chmod("zigwurm", 0700);
}

TEST_F(FailedSave, AWriteCutShortKeepsTheOldFile) {
  // The file size limit cuts a write short, as a full disk does.
  expectTheSaveFails(
      [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
      },
      "File too large");
}

TEST(ScoresFile, AFullFileSystemKeepsTheOldFile) {
  ScratchDirectory dir;
  badFiles::TinyFileSystem tiny;
  if (!tiny.whyNot.empty())
    GTEST_SKIP() << "cannot mount a file system here (" << tiny.whyNot
                 << "); the file size limit still cuts a write short";
  ASSERT_EQ(chdir("tiny"), 0);
  std::filesystem::create_directory("zigwurm");
  ASSERT_EQ(platform::saveHighScores(path, someScores), "");  // takes the one page there is
  const auto before = folderContents();
  EXPECT_EQ(platform::saveHighScores(path, {}),
            path + ": the scores cannot be saved (No space left on device); the file stays as it was");
  EXPECT_EQ(folderContents(), before);
}

}  // namespace
