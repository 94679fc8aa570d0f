/*
 * Checks how zigwurm.toml becomes settings: a table of steering keys by player and direction, and
 * a speed that may stay unset. A read gives either settings or a one-line error, and a missing
 * file counts as one that changes nothing. Each case makes its scratch directory first, since the
 * file is written and read by its bare name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../common/level_files.h"
#include "settings/config_file.h"

namespace {

using platform::readConfigFile;
namespace usb = platform::usb;

TEST(ConfigFile, AMissingFileHoldsNoSettingsAndIsNoError) {
  ScratchDirectory dir;
  const auto read = readConfigFile("zigwurm.toml");
  ASSERT_TRUE(read.settings.has_value());
  EXPECT_EQ(read.settings->keys, platform::defaultSteeringKeys);
  // Unset rather than a default number, so a caller can tell that the file named no speed.
  EXPECT_FALSE(read.settings->speedPercent.has_value());
  EXPECT_EQ(read.error, "");
}

TEST(ConfigFile, MovesKeysByTheirSdlNamesAndSetsTheSpeed) {
  ScratchDirectory dir;
  writeFile("zigwurm.toml",
            "# two players at one end of the keyboard\n"
            "speed = 150\n"
            "[player1]\n"
            "up = \"I\"\nleft = \"j\"\nright = \"L\"\ndown = \"K\"\n"
            "[player2]\n"
            "right = \"Right Shift\"\n"
            "[player4]\n"
            "up = \"Keypad 8\"\n");  // its own key: no change
  const auto read = readConfigFile("zigwurm.toml");
  ASSERT_TRUE(read.settings.has_value()) << read.error;
  platform::SteeringTable<int> expected = platform::defaultSteeringKeys;
  expected[0] = {usb::a + 'i' - 'a', usb::a + 'l' - 'a', usb::a + 'k' - 'a', usb::a + 'j' - 'a'};
  expected[1][1] = 229;
  EXPECT_EQ(read.settings->keys, expected);
  EXPECT_EQ(read.settings->speedPercent, 150);
}

TEST(ConfigFile, ABadFileIsOneLineNamingTheFileTheLineAndTheProblem) {
  const struct {
    const char* text;
    const char* error;  // after "zigwurm.toml:"
  } cases[] = {
      {"speed = 9\n", "1: speed must be a whole number of percent from 10 to 400"},
      {"\nspeed = 401\n", "2: speed must be a whole number of percent from 10 to 400"},
      {"speed = \"fast\"\n", "1: speed must be a whole number of percent from 10 to 400"},
      {"speed = 100.0\n", "1: speed must be a whole number of percent from 10 to 400"},
      {"speed = 10\nspeed = 20\n", "2: "},  // toml++'s words for a key given twice
      {"speed = \n", "1: "},
      {"[player1\nup = \"I\"\n", "1: "},
      {"\xff = 1\n", "1: "},  // not UTF-8
      {"sped = 100\n", "1: unknown setting sped (there are speed and player1 to player4)"},
      {"[player5]\nup = \"I\"\n", "1: unknown setting player5 (there are speed and player1 to player4)"},
      {"player1 = 3\n", "1: player1 must be a table of up, left, right and down"},
      {"[player1]\nforward = \"I\"\n", "2: unknown setting player1.forward (a player has up, left, right and down)"},
      {"[player1]\nup = 8\n", "2: player1.up must be a key name in quotes, such as \"I\" or \"Keypad 8\""},
      {"[player1]\nup = \"Keypad Eight\"\n", "2: player1.up: no key is named \"Keypad Eight\""},
      {"[player3]\nleft = \"Escape\"\n", "2: player3.left: \"Escape\" ends the game and cannot steer"},
      {"[player3]\nleft = \"F12\"\n", "2: player3.left: \"F12\" takes screenshots and cannot steer"},
      {"[player2]\nup = \"W\"\n", "2: player2.up: \"W\" is already player1.up's key"},
      {"[player1]\nup = \"I\"\n[player2]\ndown = \"i\"\n", "4: player2.down: \"I\" is already player1.up's key"},
      {"[player2]\ndown = \"I\"\n[player1]\nup = \"I\"\n", "4: player1.up: \"I\" is already player2.down's key"},
      {"player1 = { up = \"Q\", down = \"Q\" }\n", "1: player1.down: \"Q\" is already player1.up's key"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    writeFile("zigwurm.toml", c.text);
    const auto read = readConfigFile("zigwurm.toml");
    EXPECT_FALSE(read.settings.has_value()) << c.text;
    const std::string expected = std::string("zigwurm.toml:") + c.error;
    // Only the beginning is compared, so a row such as "2: " fixes the line number and leaves the
    // parser's wording free.
    EXPECT_EQ(read.error.substr(0, expected.size()), expected) << c.text;
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }
}

TEST(ConfigFile, MovingAKeyAwayFreesItForAnotherPlayer) {
  ScratchDirectory dir;
  writeFile("zigwurm.toml", "[player2]\nup = \"W\"\n[player1]\nup = \"I\"\n");
  const auto read = readConfigFile("zigwurm.toml");
  ASSERT_TRUE(read.settings.has_value()) << read.error;
  EXPECT_EQ(read.settings->keys[1][0], usb::a + 'w' - 'a');
}

TEST(ConfigFile, SomethingElseInThePlaceOfTheFileIsAnError) {
  ScratchDirectory dir;
  // A directory must not pass for a missing file, which would quietly give the defaults.
  std::filesystem::create_directory("zigwurm.toml");
  EXPECT_EQ(readConfigFile("zigwurm.toml").error, "zigwurm.toml: not a plain file");
}

}  // namespace
