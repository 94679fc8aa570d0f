// Every recorded game in this folder, played back headless: each must end with
// the final scores and the final picture it was recorded with. A change to the
// game's behaviour shows here as a replay out of step.
//
// After a deliberate change, run with ZIGWURM_UPDATE_REPLAYS=1 to record each
// game again from its own keys, level files and seed, then look at what the
// replays now show (zigwurm --replay FILE) before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console.h"
#include "game.h"
#include "level_files.h"
#include "replay/playback.h"
#include "replay/replay.h"
#include "program.h"
#include "test_support.h"

namespace {

// This folder's games, and the long one that the timedemo benchmark plays.
std::vector<std::filesystem::path> replayFiles() {
  std::vector<std::filesystem::path> files{std::filesystem::path(BENCH_DIR) / "four-players-long.zwr"};
  for (const auto& entry : std::filesystem::directory_iterator(REPLAYS_DIR))
    if (entry.path().extension() == ".zwr") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class RecordedGame : public ::testing::TestWithParam<std::filesystem::path> {
 protected:
  // An empty folder and no data folders: the font and the levels come from
  // the recording, or the replay goes out of step.
  void SetUp() override {
    setenv("HOME", std::filesystem::current_path().c_str(), 1);
    setenv("XDG_DATA_HOME", "/nonexistent/zigwurm-tests", 1);
    setenv("XDG_DATA_DIRS", "/nonexistent/zigwurm-tests", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  ScratchDirectory dir;
};

TEST_P(RecordedGame, EndsAsRecorded) {
  const std::string path = GetParam().string();
  const platform::Replay replay = platform::decodeReplay(bytesOf(path));
  ASSERT_FALSE(replay.games.empty());
  for (const platform::RecordedGame& game : replay.games) ASSERT_TRUE(game.finished) << "a game cut short";
  const bool rerecord = std::getenv("ZIGWURM_UPDATE_REPLAYS") != nullptr;
  EXPECT_EXIT(
      {
        startHeadless(false);
        readScoresWith(finalScores, finalLevel);
        if (rerecord) std::filesystem::remove(path);
        const platform::Playback& playback = platform::replayForTest(replay, rerecord ? path : "");
        zigwurmMain();
        const size_t ended = playback.gameEnds().size();
        if (ended != replay.games.size()) {
          std::fprintf(stderr, "%zu of %zu games ended\n", ended, replay.games.size());
          std::exit(1);
        }
        haltProgram(0);
      },
      testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Replays, RecordedGame, ::testing::ValuesIn(replayFiles()),
                         [](const auto& info) {
                           std::string name = info.param.stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
