// Recording runs of the whole program on the headless host and playing them
// back: the same games end the same way, wherever the replay runs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <utility>

#include "console.h"
#include "game.h"
#include "graphics.h"
#include "level_files.h"
#include "replay/playback.h"
#include "replay/replay.h"
#include "play.h"
#include "program.h"
#include "recorded_numbers.h"
#include "services/runtime.h"
#include "shipped_data.h"
#include "test_support.h"

namespace {

constexpr int64_t second = 1'000'000;

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound card's thread: death tests fork.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    readScoresWith(finalScores, finalLevel);
    copyShippedData();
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
    host->key(9 * second, 27);
  }

  static void removeLevels() {
    for (int level = 1; std::filesystem::remove(levelFileName(int16_t(level))); ++level) {
    }
  }

  platform::HeadlessHost* host = nullptr;
  ScratchDirectory dir;
};

TEST_F(Recording, ReplayEndsEachGameAsRecordedWithoutAnyDataFile) {
  scriptTwoGames();
  platform::recordRun("zigwurm", "run.zwr");
  zigwurmMain();
  runExitSteps();
  const platform::Replay recorded = platform::decodeReplay(fileBytes("run.zwr"));
  ASSERT_EQ(recorded.games.size(), 2u);
  EXPECT_EQ(recorded.games[0].players, 2);
  EXPECT_EQ(recorded.games[1].players, 1);
  for (const platform::RecordedGame& g : recorded.games) {
    EXPECT_TRUE(g.finished);
    EXPECT_FALSE(g.draws.empty());
    EXPECT_FALSE(g.checkpoints.empty());
  }
  EXPECT_TRUE(drawsComeFromItsSeed(recorded));
  // The font with the first game, which the title before it drew; LEV1.DAT
  // once a game though it is read twice.
  ASSERT_EQ(recorded.games[0].files.size(), 2u);
  EXPECT_EQ(recorded.games[0].files[0].name, "SANS.CHR");
  EXPECT_EQ(recorded.games[0].files[0].bytes, fileBytes("SANS.CHR"));
  EXPECT_EQ(recorded.games[0].files[1].name, "LEV1.DAT");
  ASSERT_EQ(recorded.games[1].files.size(), 1u);
  EXPECT_EQ(recorded.games[1].files[0].name, "LEV1.DAT");

  removeLevels();
  std::filesystem::remove("SANS.CHR");
  startHeadless(false);
  game = GameState{};
  const platform::Playback& playback = platform::replayForTest(recorded);
  zigwurmMain();
  const auto& ends = playback.gameEnds();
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
  EXPECT_GT(recorded.games[0].looks, 20u);

  // Played to the recording's last tick, and no further.
  startHeadless(false);
  static const platform::Playback* playback = &platform::replayForTest(recorded);
  exitProc = [] { std::fprintf(stderr, "%llu ticks\n", static_cast<unsigned long long>(playback->ticks())); };
  EXPECT_EXIT(zigwurmMain(), testing::ExitedWithCode(0),
              "^replay: test: game 1 was cut short in the recording after tick " + std::to_string(recorded.games[0].looks) +
                  ", and ends there\n" + std::to_string(recorded.games[0].looks) + " ticks\n$");
}

TEST_F(Recording, ARunThatEndedInARunTimeErrorReplaysToTheSameError) {
  removeLevels();
  host->key(1'500'000, '0');
  host->key(2 * second, '4');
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
  ASSERT_EQ(recorded.games[0].files.size(), 2u);
  EXPECT_EQ(recorded.games[0].files[1].name, "LEV1.DAT");
  EXPECT_EQ(recorded.games[0].files[1].failedStep, platform::FileStep::open);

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
  const auto replayAt = [&recorded](std::function<void(platform::HeadlessHost&)> script) {
    platform::HeadlessHost& replayHost = startHeadless(false);
    script(replayHost);
    platform::replayForTest(recorded);
    zigwurmMain();
    return replayHost.nowMicros();
  };
  // The last game's final scores take the last two seconds.
  const int64_t end = replayAt([](platform::HeadlessHost&) {});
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

// A recording is always a new file: whatever holds the name already stays as
// it was, a link's target included.
TEST_F(Recording, ARecordingNeverReplacesAFile) {
  writeFile("old.zwr", "a game worth keeping");
  writeFile("target", "not to be written through a link");
  std::filesystem::create_symlink("target", "link.zwr");
  std::filesystem::create_symlink("nowhere/new.zwr", "dangling.zwr");
  std::filesystem::create_directory("folder.zwr");
  ASSERT_EQ(mkfifo("fifo.zwr", 0600), 0);  // would wait for a reader for ever
  const std::string taken = "there is a file of that name already, and a recording never replaces one";
  const struct {
    const char* path;
    std::string line;
  } cases[] = {
      {"old.zwr", taken},
      {"link.zwr", taken},
      {"dangling.zwr", taken},
      {"folder.zwr", taken},
      {"fifo.zwr", taken},
      {"/dev/full", taken},
      {"no/such/folder/run.zwr", "No such file or directory"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(platform::recordRun("zigwurm", c.path), testing::ExitedWithCode(2),
                std::string("^zigwurm: ") + c.path + ": " + c.line + "\n$")
        << c.path;
  const auto text = [](const char* name) {
    const std::vector<uint8_t> bytes = fileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text("old.zwr"), "a game worth keeping");
  EXPECT_EQ(text("target"), "not to be written through a link");
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_TRUE(std::filesystem::is_directory("folder.zwr"));
  EXPECT_TRUE(std::filesystem::is_fifo("fifo.zwr"));
}

// No window, Ctrl-Break on the title: nothing recorded, nothing left. Only
// the file this run made goes: another put in its place stays.
TEST_F(Recording, ARunThatFailsBeforeItsFirstGameLeavesNoFile) {
  EXPECT_EXIT(
      {
        platform::installHost(std::make_unique<platform::HeadlessHost>(false));
        platform::recordRun("zigwurm", "run.zwr");
        zigwurmMain();  // no window: the first drawing ends the program
      },
      testing::ExitedWithCode(1), "");
  EXPECT_FALSE(std::filesystem::exists("run.zwr"));

  EXPECT_EXIT(
      {
        startHeadless(false).ctrlBreak(1'500'000);
        platform::recordRun("zigwurm", "run.zwr");
        zigwurmMain();
      },
      testing::ExitedWithCode(255), "");
  EXPECT_FALSE(std::filesystem::exists("run.zwr"));

  EXPECT_EXIT(
      {
        platform::recordRun("zigwurm", "run.zwr");
        std::filesystem::remove("run.zwr");
        writeFile("run.zwr", "someone else's");
        haltProgram(1);
      },
      testing::ExitedWithCode(1), "");
  const std::vector<uint8_t> left = fileBytes("run.zwr");
  EXPECT_EQ(std::string(left.begin(), left.end()), "someone else's");
}

TEST_F(Recording, AFileThatIsNoReplayIsOneLineAndStatusTwo) {
  std::filesystem::create_directory("folder.zwr");
  ASSERT_EQ(mkfifo("fifo.zwr", 0600), 0);  // would wait for a writer for ever
  std::ofstream("huge.zwr").close();
  std::filesystem::resize_file("huge.zwr", platform::largestReplay + 1);
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"LEV1.DAT", "not a replay file"},
      {"folder.zwr", "not a plain file"},
      {"fifo.zwr", "not a plain file"},
      {"/dev/zero", "not a plain file"},
      {"huge.zwr", "larger than 4 MiB"},
      {"missing.zwr", "No such file or directory"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(platform::replayRun("zigwurm", c.path, platform::Pace::noWaits, 0), testing::ExitedWithCode(2),
                std::string("^zigwurm: ") + c.path + ": " + c.line + "\n$")
        << c.path;
}

}  // namespace

namespace {

// A recording of scriptTwoGames, as the replay tests below change it.
class RecordedRun : public Recording {
 protected:
  void SetUp() override {
    Recording::SetUp();
    scriptTwoGames();
    platform::recordRun("zigwurm", "run.zwr");
    zigwurmMain();
    runExitSteps();
    recorded = platform::decodeReplay(fileBytes("run.zwr"));
    ASSERT_EQ(recorded.games.size(), 2u);
    game = GameState{};
  }

  platform::Replay recorded;
};

// Each row changes one field of the recording; its replay stops at the first
// difference with a line of its own.
TEST_F(RecordedRun, EachChangedFieldGoesOutOfStepWithItsOwnLine) {
  using Change = std::function<void(platform::Replay&)>;
  const auto dropKey = [](uint8_t code) {
    return [code](platform::Replay& r) {
      auto& keys = r.games[0].keys;
      keys.erase(std::find_if(keys.begin(), keys.end(), [code](const auto& k) { return k.codes[0] == code; }));
    };
  };
  const std::string game1 = "^replay: test: out of step in game 1 at tick ";
  const struct {
    const char* what;
    Change change;
    std::string line;
  } cases[] = {
      {"a checkpoint's hash", [](platform::Replay& r) { r.games[0].checkpoints[1].hash ^= 1; },
       game1 + "50: the screen differs from the recording's checkpoint\n$"},
      {"a checkpoint dropped", [](platform::Replay& r) { r.games[0].checkpoints.erase(r.games[0].checkpoints.begin()); },
       game1 + "1: the recording's checkpoint is at tick 50\n$"},
      {"a steering key dropped", dropKey('S'), game1 + "[0-9]+: the screen differs from the recording's checkpoint\n$"},
      {"a draw's range", [](platform::Replay& r) { r.games[0].draws[0].below = 3; },
       game1 + "0: the game draws a number below [0-9]+, the recording one below 3\n$"},
      {"a file renamed", [](platform::Replay& r) { r.games[0].files[1].name = "LEV9.DAT"; },
       game1 + "0: the game reads LEV1.DAT, which the recording does not have\n$"},
      {"a final score", [](platform::Replay& r) { r.games[1].scores[0] += 10; },
       "^replay: test: out of step in game 2 at tick [0-9]+: the game ends with scores [0-9]+, the recording with "
       "[0-9]+\n$"},
      {"the final picture", [](platform::Replay& r) { r.games[1].screenHash ^= 1; },
       "^replay: test: out of step in game 2 at tick [0-9]+: the final scores' picture differs from the "
       "recording's\n$"},
  };
  for (const auto& c : cases) {
    platform::Replay changed = recorded;
    c.change(changed);
    startHeadless(false);
    game = GameState{};
    platform::replayForTest(changed);
    EXPECT_EXIT(zigwurmMain(), testing::ExitedWithCode(2), c.line) << c.what;
  }
}

// The last final scores appear (the picture's last present) and stay two
// seconds, or until a key.
TEST_F(RecordedRun, TheFinalScoresStayTwoSecondsOrUntilAKey) {
  const auto replayWith = [this](int64_t keyAt) {
    platform::HeadlessHost& host = startHeadless(false);
    if (keyAt >= 0) host.key(keyAt, 'x');
    game = GameState{};
    platform::replayForTest(recorded);
    zigwurmMain();
    return std::pair{host.lastPresentAt(), host.nowMicros()};
  };
  const auto [shown, end] = replayWith(-1);
  EXPECT_NEAR(double(end - shown), 2e6, 40'000);
  for (const int64_t after : {100'000, 500'000, 1'900'000, 2'100'000, 5'000'000}) {
    const int64_t ended = replayWith(shown + after).second;
    EXPECT_NEAR(double(ended - shown), double(std::min<int64_t>(after, 2'000'000)), 40'000) << after;
  }
}

// A timedemo plays every recorded tick without waiting, and prints its
// figures only when every game matched.
TEST_F(RecordedRun, ATimedemoPlaysTheRecordedTicksWithoutAWaitAndPrintsOnlyAMatch) {
  uint64_t ticks = 0;
  for (const platform::RecordedGame& g : recorded.games) ticks += g.looks - (g.finished ? 1 : 0);
  const auto timedemo = [](const char* path) {
    if (!std::freopen("figures.txt", "w", stdout)) std::abort();
    platform::HeadlessHost& host = startHeadless(false);
    static platform::HeadlessHost* waits = &host;
    exitProc = [] { std::fprintf(stderr, "%d sleeps\n", waits->sleeps()); };
    platform::replayRun("zigwurm", path, platform::Pace::noWaits, 0);
    zigwurmMain();
    haltProgram(0);
  };
  EXPECT_EXIT(timedemo("run.zwr"), testing::ExitedWithCode(0), "^0 sleeps\n$");
  std::string scores[2];
  for (size_t i = 0; i < 2; ++i)
    for (const int16_t s : recorded.games[i].scores) scores[i] += " " + std::to_string(s);
  // The start-up's credit line, then the figures and nothing else.
  const std::string credit = "Music: [^\n]*\n";
  const std::vector<uint8_t> figures = fileBytes("figures.txt");
  EXPECT_TRUE(std::regex_match(std::string(figures.begin(), figures.end()),
                               std::regex(credit + std::to_string(ticks) +
                                          " ticks in [0-9]+\\.[0-9]{3} s: [0-9]+ ticks a second\n"
                                          "game 1:" + scores[0] + "\ngame 2:" + scores[1] + "\n")))
      << std::string(figures.begin(), figures.end());

  platform::Replay changed = recorded;
  changed.games[1].scores[0] += 10;
  std::vector<uint8_t> bytes;
  platform::encodeHeader(bytes, changed.seed, changed.speedPercent, changed.firstLevel);
  for (const platform::RecordedGame& g : changed.games) platform::encodeGame(bytes, g);
  platform::encodeEnd(bytes);
  writeFile("changed.zwr", std::string(bytes.begin(), bytes.end()));
  EXPECT_EXIT(timedemo("changed.zwr"), testing::ExitedWithCode(2), "out of step in game 2");
  const std::vector<uint8_t> after = fileBytes("figures.txt");
  EXPECT_TRUE(std::regex_match(std::string(after.begin(), after.end()), std::regex(credit)))
      << std::string(after.begin(), after.end());
}

// SIGTERM or a logout ends the run as a closed window does: the game under
// way is written cut short. A run killed outright leaves its whole games.
TEST_F(Recording, ARunEndedBySignalKeepsItsGames) {
  scriptTwoGames();
  host->at(6'800'000, [](platform::Input&) { std::raise(SIGTERM); });
  EXPECT_EXIT(
      {
        platform::installInterruptHandler();
        platform::recordRun("zigwurm", "term.zwr");
        zigwurmMain();
      },
      testing::ExitedWithCode(0), "");
  const platform::Replay terminated = platform::decodeReplay(fileBytes("term.zwr"));
  EXPECT_FALSE(terminated.cutShort);
  ASSERT_EQ(terminated.games.size(), 2u);
  EXPECT_TRUE(terminated.games[0].finished);
  EXPECT_FALSE(terminated.games[1].finished);

  host = &startHeadless(false);
  game = GameState{};
  scriptTwoGames();
  host->at(6'800'000, [](platform::Input&) { std::_Exit(1); });  // as a lost X server ends it
  EXPECT_EXIT(
      {
        platform::recordRun("zigwurm", "killed.zwr");
        zigwurmMain();
      },
      testing::ExitedWithCode(1), "");
  const platform::Replay killed = platform::decodeReplay(fileBytes("killed.zwr"));
  EXPECT_TRUE(killed.cutShort);
  ASSERT_EQ(killed.games.size(), 1u);
  EXPECT_TRUE(killed.games[0].finished);

  removeLevels();
  startHeadless(false);
  game = GameState{};
  EXPECT_EXIT(
      {
        platform::replayRun("zigwurm", "killed.zwr", platform::Pace::noWaits, 0);
        zigwurmMain();
        haltProgram(0);
      },
      testing::ExitedWithCode(0), "^zigwurm: killed.zwr: the recording was cut short after game 1\n$");
}

// A write that fails stops the recording with one line; the games go on, the
// run ends with status 2, and the file keeps the whole games before.
TEST_F(RecordedRun, AFailedWriteStopsTheRecordingAndKeepsTheGamesBefore) {
  std::vector<uint8_t> firstGame;
  platform::encodeHeader(firstGame, recorded.seed, recorded.speedPercent, recorded.firstLevel);
  platform::encodeGame(firstGame, recorded.games[0]);
  // Room for the first game, give or take its numbers, not for the second.
  const rlim_t room = firstGame.size() + 1000;
  ASSERT_GT(recorded.games[1].files[0].bytes.size(), 2000u);
  host = &startHeadless(false);
  scriptTwoGames();
  const auto recordOnASmallDisk = [room] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit little{room, room};
    setrlimit(RLIMIT_FSIZE, &little);
    platform::recordRun("zigwurm", "small.zwr");
    zigwurmMain();
    haltProgram(0);
  };
  EXPECT_EXIT(recordOnASmallDisk(), testing::ExitedWithCode(2),
              "^zigwurm: small.zwr: the recording stops: File too large\n");
  const platform::Replay kept = platform::decodeReplay(fileBytes("small.zwr"));
  EXPECT_TRUE(kept.cutShort);
  ASSERT_EQ(kept.games.size(), 1u);
  // The first game whole: its players and keys as scripted (the seed, from
  // the clock, is another, so its numbers and scores may be too).
  EXPECT_TRUE(kept.games[0].finished);
  EXPECT_EQ(kept.games[0].players, recorded.games[0].players);
  ASSERT_EQ(kept.games[0].keys.size(), recorded.games[0].keys.size());
  for (size_t i = 0; i < kept.games[0].keys.size(); ++i)
    EXPECT_EQ(kept.games[0].keys[i].codes, recorded.games[0].keys[i].codes) << i;
}

// A level file whose last line never ends would make a recording larger than
// any replay may be: the recording stops there, and what it wrote is read.
TEST_F(Recording, TheRecordingStopsAtTheLargestReplay) {
  std::vector<uint8_t> level = fileBytes("LEV1.DAT");
  level.resize(level.size() - 2);  // the last line's CR LF, after its number
  level.push_back(' ');
  level.insert(level.end(), platform::largestReplay, 'x');
  level.insert(level.end(), {'\r', '\n'});
  writeFile("LEV1.DAT", std::string(level.begin(), level.end()));
  scriptTwoGames();
  EXPECT_EXIT(
      {
        platform::recordRun("zigwurm", "big.zwr");
        zigwurmMain();
        haltProgram(0);
      },
      testing::ExitedWithCode(2),
      "^zigwurm: big.zwr: the recording stops: the files read would make it larger than a replay may be\n$");
  const platform::Replay kept = platform::decodeReplay(fileBytes("big.zwr"));
  EXPECT_TRUE(kept.cutShort);
  EXPECT_TRUE(kept.games.empty());
}

// The pace a game was played at is in its recording; a replay keeps it
// unless its own command line asks for another.
TEST_F(Recording, AReplayKeepsTheRecordedPace) {
  platform::RunSettings slow;
  slow.speedPercent = 25;
  platform::installHost(std::make_unique<platform::HeadlessHost>(), slow);
  platform::recordRun("zigwurm", "slow.zwr");
  runExitSteps();
  EXPECT_EQ(platform::decodeReplay(fileBytes("slow.zwr")).speedPercent, 25);
  const struct {
    bool speedGiven;
    int expected;
  } cases[] = {{false, 25}, {true, 80}};
  for (const auto& c : cases) {
    startHeadless(false);
    platform::Options options;
    options.replay = "slow.zwr";
    options.run.speedPercent = 80;
    options.speedGiven = c.speedGiven;
    platform::runtime().settings.speedPercent = 80;
    platform::startReplays("zigwurm", options);
    EXPECT_EQ(platform::source().terms().speedPercent, c.expected) << c.speedGiven;
  }
}

}  // namespace

namespace {

// A game begun at level 2 of a level pack replays without either, in a folder
// that has no level files at all.
TEST_F(Recording, AGameFromALevelPackReplaysWithoutIt) {
  std::filesystem::create_directory("pack");
  std::filesystem::rename("LEV2.DAT", "pack/LEV2.DAT");
  std::filesystem::rename("LEV3.DAT", "pack/LEV3.DAT");
  platform::RunSettings pack;
  pack.firstLevel = 2;
  pack.levelFolder = "pack";
  platform::installHost(std::make_unique<platform::HeadlessHost>(), pack);
  host = nullptr;
  platform::HeadlessHost& live = static_cast<platform::HeadlessHost&>(*platform::runtime().host);
  live.key(1'500'000, '0');
  live.key(2 * second, '1');
  live.key(3 * second, 27);
  live.key(4 * second, ' ');
  live.key(5 * second, 27);
  platform::recordRun("zigwurm", "pack.zwr");
  zigwurmMain();
  runExitSteps();
  const platform::Replay recorded = platform::decodeReplay(fileBytes("pack.zwr"));
  EXPECT_EQ(recorded.firstLevel, 2);
  ASSERT_EQ(recorded.games.size(), 1u);
  ASSERT_EQ(recorded.games[0].files.size(), 2u);
  EXPECT_EQ(recorded.games[0].files[1].name, "LEV2.DAT");
  EXPECT_EQ(recorded.games[0].files[1].bytes, fileBytes("pack/LEV2.DAT"));

  removeLevels();
  std::filesystem::remove_all("pack");
  startHeadless(false);
  game = GameState{};
  const platform::Playback& playback = platform::replayForTest(recorded);
  zigwurmMain();
  ASSERT_EQ(playback.gameEnds().size(), 1u);
  EXPECT_EQ(playback.gameEnds()[0].screenHash, recorded.games[0].screenHash);
}

}  // namespace

namespace {

// Computer worms play two players' games: the same seed plays the same game,
// and a recording of one replays with no computer player at all.
TEST_F(Recording, ComputerWormsPlayTheSameGameFromTheSameSeedAndReplayWithoutThem) {
  const auto play = [](uint32_t seed) {
    platform::RunSettings settings;
    settings.computerSkills = {platform::Skill::hard, platform::Skill::easy, platform::Skill::none, platform::Skill::none};
    settings.seed = seed;
    platform::installHost(std::make_unique<platform::HeadlessHost>(), settings);
    openGraphics(vgaDriver, vgaHighMode, "");
    game = GameState{};
    game.playerCount = 2;
    prepareGame();
    beginPlay();
    for (int tick = 0; tick < 600 && !playTick(); ++tick) {
    }
    return std::pair{platform::screenHash(platform::runtime().screen),
                     std::vector<int16_t>{game.worms[1].score, game.worms[2].score}};
  };
  const auto first = play(12345), again = play(12345), other = play(54321);
  EXPECT_EQ(first, again);
  EXPECT_NE(first.first, other.first);
  EXPECT_GT(first.second[0], 0) << "the hard worm ate nothing in 600 ticks";

  platform::RunSettings computer;
  computer.computerSkills = {platform::Skill::none, platform::Skill::normal, platform::Skill::normal, platform::Skill::none};
  platform::installHost(std::make_unique<platform::HeadlessHost>(), computer);
  auto& live = static_cast<platform::HeadlessHost&>(*platform::runtime().host);
  live.key(1'500'000, '0');
  live.key(2 * second, '3');
  live.key(8 * second, 27);
  live.key(9 * second, ' ');
  live.key(10 * second, 27);
  game = GameState{};
  platform::recordRun("zigwurm", "computer.zwr");
  zigwurmMain();
  runExitSteps();
  const platform::Replay recorded = platform::decodeReplay(fileBytes("computer.zwr"));
  ASSERT_EQ(recorded.games.size(), 1u);
  EXPECT_GT(recorded.games[0].keys.size(), 5u) << "the computer worms typed their turns";
  startHeadless(false);
  game = GameState{};
  const platform::Playback& playback = platform::replayForTest(recorded);
  zigwurmMain();
  ASSERT_EQ(playback.gameEnds().size(), 1u);
  EXPECT_EQ(playback.gameEnds()[0].scores, recorded.games[0].scores);
}

// Food 9 eaten with no LEV2.DAT ends the game: the recording holds the file's
// absence, and its replay, with no level file at all, ends the game there too.
TEST_F(Recording, AGameEndedByTheLastLevelsFood9ReplaysToTheSameEnd) {
  for (int level = 2; std::filesystem::remove(levelFileName(int16_t(level))); ++level) {
  }
  platform::RunSettings computer;
  computer.computerSkills = {platform::Skill::hard, platform::Skill::none, platform::Skill::none, platform::Skill::none};
  platform::installHost(std::make_unique<platform::HeadlessHost>(), computer);
  auto& live = static_cast<platform::HeadlessHost&>(*platform::runtime().host);
  live.key(1'500'000, '0');
  live.key(2 * second, '1');
  // Only if the game were still on would a second Escape be needed.
  live.key(600 * second, 27);
  live.key(601 * second, ' ');
  live.key(602 * second, 27);
  game = GameState{};
  platform::recordRun("zigwurm", "last.zwr");
  zigwurmMain();
  runExitSteps();
  const platform::Replay recorded = platform::decodeReplay(fileBytes("last.zwr"));
  ASSERT_EQ(recorded.games.size(), 1u);
  const platform::RecordedGame& g = recorded.games[0];
  EXPECT_TRUE(g.finished);
  // The last look is the final scores' wait for a key.
  EXPECT_TRUE(std::none_of(g.keys.begin(), g.keys.end(), [&g](const platform::RecordedKeys& k) {
    return k.look < g.looks && std::find(k.codes.begin(), k.codes.end(), uint8_t{27}) != k.codes.end();
  })) << "ended with Escape, not by food 9";
  EXPECT_GE(g.scores[0], 450) << "foods 1 to 9";
  const auto lev2 = std::find_if(g.files.begin(), g.files.end(),
                                 [](const platform::RecordedFile& f) { return f.name == "LEV2.DAT"; });
  ASSERT_NE(lev2, g.files.end());
  EXPECT_EQ(lev2->failedStep, platform::FileStep::open);
  EXPECT_EQ(lev2->error, uint32_t(ENOENT));

  removeLevels();
  std::filesystem::remove("SANS.CHR");
  startHeadless(false);
  game = GameState{};
  const platform::Playback& playback = platform::replayForTest(recorded);
  zigwurmMain();
  ASSERT_EQ(playback.gameEnds().size(), 1u);
  EXPECT_EQ(playback.gameEnds()[0].scores, g.scores);
  EXPECT_EQ(playback.gameEnds()[0].screenHash, g.screenHash);
}

// A game that draws past its recording's numbers draws what the run drew, so
// a game re-recorded after a change goes on as the run would have: its games
// drew from the seed the recording keeps, online games too, each game on from
// where the one before left the numbers. Re-recorded with the second half of
// each game's numbers cut, a recording comes out the same.
TEST_F(Recording, ReRecordedWithItsLastNumbersCutARunComesOutTheSame) {
  scriptTwoGames();
  platform::recordRun("zigwurm", "run.zwr");
  zigwurmMain();
  runExitSteps();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"two games at one keyboard", fileBytes("run.zwr")},
      {"two games of two machines online, as the host recorded them", fileBytes(REPLAYS_DIR "/online-two-machines.zwr")},
  };
  removeLevels();
  std::filesystem::remove("SANS.CHR");
  for (const auto& c : cases) {
    platform::Replay cut = platform::decodeReplay(c.bytes);
    ASSERT_EQ(cut.games.size(), 2u) << c.what;
    EXPECT_TRUE(drawsComeFromItsSeed(cut)) << c.what;
    for (platform::RecordedGame& game : cut.games) game.draws.resize(game.draws.size() / 2);
    std::filesystem::remove("again.zwr");
    EXPECT_EXIT(
        {
          startHeadless(false);
          game = GameState{};
          platform::replayForTest(cut, "again.zwr");
          zigwurmMain();
          haltProgram(0);
        },
        testing::ExitedWithCode(0), "")
        << c.what;
    EXPECT_TRUE(fileBytes("again.zwr") == c.bytes) << c.what << ": the re-recording differs";
  }
}

// A test, or a program that starts anew, installs a new host: the recording
// it let go of is closed, not left open.
TEST_F(Recording, ARecordingLetGoOfWithItsHostLeavesNoFileOpen) {
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto before = openFiles();
  platform::recordRun("zigwurm", "run.zwr");
  EXPECT_EQ(openFiles(), before + 1);
  startHeadless(false);
  EXPECT_EQ(openFiles(), before);
}

}  // namespace

