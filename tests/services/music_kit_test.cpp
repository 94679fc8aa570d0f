/*
 * Starts, holds and stops modules through the music calls and checks the status that comes back,
 * on a dummy sound device as well as on silent output. The suite sets the device up once and
 * shares one temporary folder for the files its tests make. Since a second start is refused while
 * a module plays, music is stopped after each test, and tests that start several modules stop them
 * in between.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "environment.h"
#include "music.h"
#include "run/pause.h"
#include "services/music_kit.h"
#include "services/music_player.h"

namespace {

namespace status = platform::musicStatus;

constexpr int16_t silent = 0, firstDevice = 1, rate = 10000, slidesPlay = 0, loop = 4;
const std::string shipped = SHIPPED_DATA_DIR "/DIDAZOV.AVI";

class MusicKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL's dummy driver: one device, a real audio thread, no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Must come after the driver is chosen: SDL reads the variable when its audio starts, so
    // setting it later would leave the tests on the real sound card.
    musicInit();
    // The process number keeps test runs going on at the same time out of each other's files.
    folder_ = std::filesystem::temp_directory_path() / ("music_kit_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
  // Runs even when an ASSERT has left the test early, so a module still playing cannot make the
  // next test's start fail with alreadyPlaying.
  void TearDown() override { musicStop(); }

  static int16_t start(int16_t device, const std::string& file) {
    int16_t result = -1;
    musicStart(result, device, rate, slidesPlay, loop, file);
    return result;
  }

  static std::string fileWith(const std::string& name, const std::string& bytes) {
    auto path = folder_ / name;
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the caller gets the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Static because the suite's setup and teardown are static; it is empty until the setup has run.
  static inline std::filesystem::path folder_;
};

TEST_F(MusicKit, PlaysTheShippedModuleOnADeviceAndSilently) {
  for (int16_t device : {firstDevice, silent}) {
    ASSERT_EQ(start(device, shipped), status::playing) << device;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the device's thread renders
    musicStop();
  }
}

TEST_F(MusicKit, RefusesFilesThatHoldNoModule) {
  std::string random(4096, '\0');
  std::mt19937 engine(7);
  for (char& c : random) c = char(engine());
  const struct {
    std::string name, path;
    int16_t expected;
  } cases[] = {
      {"missing", (folder_ / "NOSUCH.AVI").string(), status::fileUnreadable},
      {"a folder", folder_.string(), status::fileUnreadable},
      {"empty", fileWith("EMPTY.AVI", ""), status::notAModule},
      {"random bytes", fileWith("RANDOM.AVI", random), status::notAModule},
  };
  // A refused file must not leave the kit busy, or the good start that follows would return
  // alreadyPlaying.
  for (const auto& c : cases) {
    EXPECT_EQ(start(firstDevice, c.path), c.expected) << c.name;
    // Nothing plays, so the shipped module can start.
    EXPECT_EQ(start(firstDevice, shipped), status::playing) << c.name;
    musicStop();
  }
}

TEST_F(MusicKit, TakesTheModuleFromThePlayersFolderToo) {
  // The tests run where no DIDAZOV.AVI lies.
  EXPECT_EQ(start(silent, "DIDAZOV.AVI"), status::fileUnreadable);
  ScopedEnvironment environment;
  environment.set("XDG_DATA_HOME", folder_.string());
  std::filesystem::create_directories(folder_ / "zigwurm");
  std::filesystem::copy_file(shipped, folder_ / "zigwurm/DIDAZOV.AVI");
  // The same bare name failed above; what has changed is the variable and the copy in its zigwurm
  // folder, so the module must come from there.
  EXPECT_EQ(start(silent, "DIDAZOV.AVI"), status::playing);
}

TEST_F(MusicKit, OnlyOneModulePlaysAtATime) {
  ASSERT_EQ(start(firstDevice, shipped), status::playing);
  EXPECT_EQ(start(firstDevice, shipped), status::alreadyPlaying);
  // Silent output is no way around the limit: it is refused too while the device plays.
  EXPECT_EQ(start(silent, shipped), status::alreadyPlaying);
  musicStop();
  // A second stop finds nothing playing and must still leave the kit ready for the next start.
  musicStop();
  EXPECT_EQ(start(firstDevice, shipped), status::playing);
}

TEST_F(MusicKit, StopWithNothingPlayingDoesNothing) {
  musicStop();
  musicStop();
  EXPECT_EQ(start(silent, shipped), status::playing);
}

// A paused game's music is held where it is on its device and plays on from
// there; silent output has nothing to hold, and a held module stopped leaves
// the next one to play.
TEST_F(MusicKit, HoldsTheMusicOnItsDeviceUntilLetGo) {
  using platform::MusicOutput;
  // holdMusic is a pointer that can be null, so the test ends here if it was not set; calling it
  // in the loop below would crash.
  ASSERT_NE(platform::holdMusic, nullptr) << "musicInit gives the platform the kit's hold";
  // holds lists the calls made in order after the start, true to hold and false to let go; output
  // is the state expected after the last of them.
  const struct {
    const char* what;
    int16_t device;
    std::vector<bool> holds;
    MusicOutput output;
  } cases[] = {
      {"started", firstDevice, {}, MusicOutput::playing},
      {"held", firstDevice, {true}, MusicOutput::held},
      {"held twice", firstDevice, {true, true}, MusicOutput::held},
      {"held and let go", firstDevice, {true, false}, MusicOutput::playing},
      {"let go unheld", firstDevice, {false}, MusicOutput::playing},
      {"silent output held", silent, {true}, MusicOutput::none},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(start(c.device, shipped), status::playing) << c.what;
    for (const bool held : c.holds) platform::holdMusic(held);
    EXPECT_EQ(platform::musicOutput(), c.output) << c.what;
    musicStop();
    // Stopping must clear a hold as well, whichever state the module was in.
    EXPECT_EQ(platform::musicOutput(), MusicOutput::none) << c.what;
  }
  platform::holdMusic(true);  // nothing plays: nothing to hold
  ASSERT_EQ(start(firstDevice, shipped), status::playing);
  // A hold asked for while nothing played is not remembered: the module started after it is
  // playing, not held.
  EXPECT_EQ(platform::musicOutput(), MusicOutput::playing);
}

TEST_F(MusicKit, DeviceNumbersBeyondTheListPlaySilently) {
  musicSetVolumes(0, 128, 255, 300);
  // The dummy driver offers one device, so 9 is past the list; the start still reports playing
  // instead of an error. The volume of 300 set before it, above the 255 used as full elsewhere,
  // does not prevent the start either.
  EXPECT_EQ(start(9, shipped), status::playing);
}

}  // namespace
