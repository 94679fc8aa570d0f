// Recording runs of the whole program on the headless host and playing them
// back: the same games end the same way, wherever the replay runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "../common/level_files.h"
#include "console.h"
#include "game.h"
#include "inputs/replay.h"
#include "program.h"
#include "test_support.h"

namespace {

// The headless host's clock counts microseconds: 2 * second is 2'000'000, and a bare 1'500'000 is
// a second and a half.
constexpr int64_t second = 1'000'000;

// A file that cannot be opened gives an empty vector and no error here.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test starts with a fresh headless host, a reset game and the shipped data files. The
// scratch folder is a member, so it is set up before SetUp copies the files by bare name into the
// current directory.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound card's thread: death tests fork.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    readScoresWith(finalScores);
    for (const auto& entry : std::filesystem::directory_iterator(SHIPPED_DATA_DIR))
      if (entry.path().filename() != "CMakeLists.txt") std::filesystem::copy_file(entry.path(), entry.path().filename());
    host = &startHeadless(false);
    game = GameState{};
  }

  // Two games, steered a little and ended with Escape: the device menu,
  // then each game's players, keys, Escape and the key that leaves its scores.
  void scriptTwoGames() {
    host->key(1'500'000, '0');
    host->key(2 * second, '2');
    host->key(2'300'000, 'S');
    host->extendedKey(2'600'000, 72);
    host->key(3 * second, ';');
    host->key(4 * second, 27);
    host->key(5 * second, ' ');
    host->key(6 * second, '1');
    host->key(6'500'000, 'W');
    host->key(7 * second, 27);
    host->key(8 * second, 'x');
    // This Escape comes where a third game would be chosen, so the run ends and zigwurmMain
    // returns to the test.
    host->key(9 * second, 27);
  }

  // Counts up from level 1 and stops at the first number that has no file, where remove returns
  // false. The condition does the work, so the body is empty; levels after a gap would stay.
  static void removeLevels() {
    for (int level = 1; std::filesystem::remove(levelFileName(int16_t(level))); ++level) {
    }
  }

  // The host SetUp started. A later startHeadless in a test does not change this pointer, so
  // scripting a replay's host needs the reference that call returns.
  platform::HeadlessHost* host = nullptr;
  ScratchDirectory dir;
};

TEST_F(Recording, ReplayEndsEachGameAsRecordedWithoutTheLevelFiles) {
  scriptTwoGames();
  platform::recordRun("zigwurm", "run.zwr");
  zigwurmMain();
  // zigwurmMain returned instead of ending the process, so the exit steps are run by hand before
  // the recording is read back.
  runExitSteps();
  const platform::Replay recorded = platform::decodeReplay(fileBytes("run.zwr"));
  ASSERT_EQ(recorded.games.size(), 2u);
  EXPECT_EQ(recorded.games[0].players, 2);
  EXPECT_EQ(recorded.games[1].players, 1);
  for (const platform::RecordedGame& g : recorded.games) {
    EXPECT_TRUE(g.finished);
    EXPECT_FALSE(g.draws.empty());
    EXPECT_EQ(g.files.size(), 1u) << "LEV1.DAT, once though it is read twice";
  }

  removeLevels();
  startHeadless(false);
  // The recorded run played in this process and left its last game in the global.
  game = GameState{};
  platform::replayForTest(recorded);
  zigwurmMain();
  const auto& ends = platform::replayedGameEnds();
  ASSERT_EQ(ends.size(), 2u);
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(ends[i].scores, recorded.games[i].scores);
    EXPECT_EQ(ends[i].screenHash, recorded.games[i].screenHash);
  }
}

TEST_F(Recording, ARunCutShortIsStillAWholeFileAndItsReplayEndsThere) {
  host->key(1'500'000, '0');
  host->key(2 * second, '3');
  host->key(2'500'000, 'D');
  host->closeWindowAt(3 * second);
  // The run happens in the death test's child, which has the keys scripted above; its exit status
  // and the file on disk are what this process can check afterwards.
  EXPECT_EXIT(
      {
        platform::recordRun("zigwurm", "cut.zwr");
        zigwurmMain();
      },
      testing::ExitedWithCode(0), "");
  const platform::Replay recorded = platform::decodeReplay(fileBytes("cut.zwr"));
  ASSERT_EQ(recorded.games.size(), 1u);
  EXPECT_FALSE(recorded.games[0].finished);
  EXPECT_EQ(recorded.games[0].players, 3);
  // The window closes a second after the key for three players: more than 20 looks show that play
  // up to the cut was kept.
  EXPECT_GT(recorded.games[0].looks, 20u);

  startHeadless(false);
  platform::replayForTest(recorded);
  EXPECT_EXIT(zigwurmMain(), testing::ExitedWithCode(0), "");
}

TEST_F(Recording, ARunThatEndedInARunTimeErrorReplaysToTheSameError) {
  removeLevels();
  host->key(1'500'000, '0');
  host->key(2 * second, '4');
  // The address may vary, so four hex digits of any value pass on either side of the colon. The
  // closing $ is part of this string, while the opening ^ is added at each use.
  const std::string error = "Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$";
  EXPECT_EXIT(
      {
        platform::recordRun("zigwurm", "error.zwr");
        zigwurmMain();
      },
      testing::ExitedWithCode(2), "^" + error);
  const platform::Replay recorded = platform::decodeReplay(fileBytes("error.zwr"));
  ASSERT_EQ(recorded.games.size(), 1u);
  EXPECT_EQ(recorded.games[0].players, 4);
  ASSERT_EQ(recorded.games[0].files.size(), 1u);
  EXPECT_EQ(recorded.games[0].files[0].failedStep, platform::FileStep::open);

  writeFile("LEV1.DAT", "");  // the replay reads the recorded file, not this one
  startHeadless(false);
  platform::replayForTest(recorded);
  EXPECT_EXIT(zigwurmMain(), testing::ExitedWithCode(2), "^" + error);
}

TEST_F(Recording, AReplayThatEndsDifferentlyIsOutOfStep) {
  scriptTwoGames();
  platform::recordRun("zigwurm", "run.zwr");
  zigwurmMain();
  runExitSteps();
  platform::Replay changed = platform::decodeReplay(fileBytes("run.zwr"));
  // Keys, files and draws stay as recorded, so the game plays the same and the difference shows
  // when its final scores are compared. Index 0 is the message's game 1.
  changed.games[0].scores[1] += 10;

  startHeadless(false);
  platform::replayForTest(changed);
  EXPECT_EXIT(zigwurmMain(), testing::ExitedWithCode(2),
              "^replay: test: out of step in game 1 at tick [0-9]+: the game ends with scores [0-9]+ [0-9]+, "
              "the recording with [0-9]+ [0-9]+\n$");
}

TEST_F(Recording, TheFinalScoresStayTwoSecondsOrUntilAKeyAndEscapeStopsAReplay) {
  scriptTwoGames();
  platform::recordRun("zigwurm", "run.zwr");
  zigwurmMain();
  runExitSteps();
  const platform::Replay recorded = platform::decodeReplay(fileBytes("run.zwr"));
  // Plays the whole recording on a new host and returns that host's clock once zigwurmMain is
  // back. The script adds its keys before the replay is set up.
  const auto replayAt = [&recorded](std::function<void(platform::HeadlessHost&)> script) {
    platform::HeadlessHost& replayHost = startHeadless(false);
    script(replayHost);
    platform::replayForTest(recorded);
    zigwurmMain();
    return replayHost.nowMicros();
  };
  // The last game's final scores take the last two seconds.
  const int64_t end = replayAt([](platform::HeadlessHost&) {});
  // If the replay ended at 10 s, the last scores would show from 8 s and this key would come at
  // 8.5 s, ending the run 1.5 s sooner.
  const int64_t cutShort = replayAt([end](platform::HeadlessHost& h) { h.key(end - 1'500'000, 'x'); });
  EXPECT_NEAR(double(end - cutShort), 1.5e6, 30'000);

  // Escape halfway ends the program there; a replay played out would return.
  startHeadless(false).key(end / 2, 27);
  platform::replayForTest(recorded);
  EXPECT_EXIT(
      {
        zigwurmMain();
        std::exit(1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Recording, AFileThatCannotBeWrittenIsOneLineAndStatusTwo) {
  std::filesystem::create_directory("folder.zwr");
  ASSERT_EQ(mkfifo("fifo.zwr", 0600), 0);  // would wait for a reader for ever
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"no/such/folder/run.zwr", "No such file or directory"},
      {"folder.zwr", "not a plain file"},
      {"fifo.zwr", "not a plain file"},
      {"/dev/full", "not a plain file"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(platform::recordRun("zigwurm", c.path), testing::ExitedWithCode(2),
                std::string("^zigwurm: ") + c.path + ": " + c.line + "\n$")
        << c.path;
}

TEST_F(Recording, AFileThatIsNoReplayIsOneLineAndStatusTwo) {
  std::filesystem::create_directory("folder.zwr");
  ASSERT_EQ(mkfifo("fifo.zwr", 0600), 0);  // would wait for a writer for ever
  std::ofstream("huge.zwr").close();
  // resize_file needs an existing file, hence the empty one made first. 64 << 20 is 67,108,864
  // bytes, so this is one byte over the limit.
  std::filesystem::resize_file("huge.zwr", (size_t{64} << 20) + 1);
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"LEV1.DAT", "not a replay file"},
      {"folder.zwr", "not a plain file"},
      {"fifo.zwr", "not a plain file"},
      {"/dev/zero", "not a plain file"},
      {"huge.zwr", "larger than 64 MiB"},
      {"missing.zwr", "No such file or directory"},
  };
  // LEV1.DAT is in place from SetUp, so its case is refused for its contents and not for being
  // missing.
  for (const auto& c : cases)
    EXPECT_EXIT(platform::replayRun("zigwurm", c.path, platform::Pace::noWaits, 0), testing::ExitedWithCode(2),
                std::string("^zigwurm: ") + c.path + ": " + c.line + "\n$")
        << c.path;
}

}  // namespace
