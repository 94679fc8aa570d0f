#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "controls/pad_players.h"
#include "console.h"
#include "music.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

struct Key {
  bool extended;
  uint8_t code;
};

class DeviceMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's dummy driver lists one device, so the menu offers 0 and 1.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    musicInit();
  }

  // On a fresh screen with only these keys to come.
  static int16_t choose(const std::vector<Key>& keys) {
    platform::HeadlessHost& host = startHeadless();
    int64_t micros = 1000;
    for (Key key : keys) {
      if (key.extended)
        host.extendedKey(micros, key.code);
      else
        host.key(micros, key.code);
      micros += 1000;
    }
    int16_t device = -1;
    musicChooseDevice(device);
    return device;
  }
};

TEST_F(DeviceMenu, TakesTheFirstDigitOfAListedDevice) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    int16_t expected;
  } cases[] = {
      {"silent", {{false, '0'}}, 0},
      {"the device", {{false, '1'}, {false, '0'}}, 1},
      // Scan code 0x31 is the N key, not the digit 1.
      {"after other keys", {{false, 'x'}, {true, 0x31}, {false, '2'}, {false, '9'}, {false, '1'}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(choose(c.keys), c.expected) << c.name;
}

TEST_F(DeviceMenu, APadChoosesWithAOrBAndStartMeansNothingThere) {
  using platform::PadButton;
  const struct {
    const char* name;
    std::vector<PadButton> buttons;
    int16_t expected;
  } cases[] = {
      {"A: the first device", {PadButton::a}, 1},
      {"B: silent", {PadButton::b}, 0},
      {"Start and the D-pad pass", {PadButton::start, PadButton::down, PadButton::b}, 0},
  };
  for (const auto& c : cases) {
    platform::HeadlessHost& host = startHeadless();
    host.padPlugged(0, 1);
    int64_t micros = 1000;
    for (PadButton b : c.buttons) host.padButton(micros += 1000, 1, b);
    int16_t device = -1;
    musicChooseDevice(device);
    EXPECT_EQ(device, c.expected) << c.name;
  }
}

}  // namespace

namespace {

// The settings or the command line give the device once for every start: no
// menu is drawn and no key is read; without them the menu stays.
TEST_F(DeviceMenu, ADeviceGivenBeforehandIsTakenWithoutTheMenu) {
  for (const int16_t given : {0, 1, 7}) {
    platform::HeadlessHost& host = startHeadless();
    host.key(1000, '1');
    platform::runtime().settings.soundDevice = given;
    int16_t device = -1;
    musicChooseDevice(device);
    EXPECT_EQ(device, given);
    waitMs(2);
    EXPECT_TRUE(keyWaiting()) << "the key is left for the title";
    EXPECT_EQ(countColour(0, 0, 639, 479, 15), 0) << "no menu";
  }
}

}  // namespace
