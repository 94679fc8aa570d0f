/*
 * Checks what readConfigFile makes of a TOML settings file: either settings, or no settings and an
 * error of one line that names the file and the problem, with the line number where the text is at
 * fault. Each test makes its files in a scratch folder, reads them and looks at the settings, the
 * error or both. Tables of cases pair a text or a path with the error it must give. The reads in a
 * locked folder happen in a child process, which ends there, so nothing it changes about itself
 * reaches the other tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bad_files.h"
#include "level_files.h"
#include "settings/config_file.h"

namespace {

using platform::readConfigFile;
namespace usb = platform::usb;

TEST(ConfigFile, AMissingFileHoldsNoSettingsAndIsNoError) {
  ScratchDirectory dir;
  // The second argument is left out, and a missing file is then no error.
  // AFileThatMustExistSaysWhyItIsNotThere passes true and gets one.
  const auto read = readConfigFile("zigwurm.toml");
  ASSERT_TRUE(read.settings.has_value());
  EXPECT_EQ(read.settings->keys, platform::defaultSteeringKeys);
  // The speed stays empty instead of taking a default, so a caller can tell that the file did not
  // set it.
  EXPECT_FALSE(read.settings->speedPercent.has_value());
  EXPECT_EQ(read.error, "");
}

TEST(ConfigFile, MovesKeysByTheirSdlNamesAndSetsTheSpeed) {
  ScratchDirectory dir;
  // Key names match in either case: "j" and "L" both find their letters. Player 2 moves one key
  // only and must keep the other three.
  writeFile("zigwurm.toml",
            "# two players at one end of the keyboard\n"
            "speed = 150\n"
            "sound = 0\n"
            "[player1]\n"
            "up = \"I\"\nleft = \"j\"\nright = \"L\"\ndown = \"K\"\n"
            "[player2]\n"
            "right = \"Insert\"\n"
            "[player4]\n"
            "up = \"Keypad 8\"\n");  // its own key: no change
  const auto read = readConfigFile("zigwurm.toml");
  ASSERT_TRUE(read.settings.has_value()) << read.error;
  // Starting from the defaults, the comparison also catches a key that moved although the file did
  // not name it.
  platform::SteeringTable<int> expected = platform::defaultSteeringKeys;
  // A row runs up, right, down, left, which is not the order in the file, so it reads I, L, K, J.
  // The letters' USB codes follow one another: 'i' is usb::a + 8.
  expected[0] = {usb::a + 'i' - 'a', usb::a + 'l' - 'a', usb::a + 'k' - 'a', usb::a + 'j' - 'a'};
  // Row 1 is player 2, and column 1 is right.
  expected[1][1] = usb::insert;
  EXPECT_EQ(read.settings->keys, expected);
  EXPECT_EQ(read.settings->speedPercent, 150);
  // Zero is a choice of its own, silence, and differs from a sound that was not set.
  EXPECT_EQ(read.settings->soundDevice, 0);
}

TEST(ConfigFile, ABadFileIsOneLineNamingTheFileTheLineAndTheProblem) {
  const struct {
    const char* text;
    // Only the beginning of the message: "1: " alone fixes the line and leaves the parser's
    // wording open.
    const char* error;  // after "zigwurm.toml:"
  } cases[] = {
      {"speed = 9\n", "1: speed must be a whole number of percent from 10 to 400"},
      {"\nspeed = 401\n", "2: speed must be a whole number of percent from 10 to 400"},
      {"speed = \"fast\"\n", "1: speed must be a whole number of percent from 10 to 400"},
      {"speed = 100.0\n", "1: speed must be a whole number of percent from 10 to 400"},
      {"sound = 10\n", "1: sound must be the number of a device of the sound menu, 0 (silence) to 9"},
      {"sound = -1\n", "1: sound must be the number of a device of the sound menu, 0 (silence) to 9"},
      {"sound = \"1\"\n", "1: sound must be the number of a device of the sound menu, 0 (silence) to 9"},
      {"speed = 10\nspeed = 20\n", "2: "},  // toml++'s words for a key given twice
      {"speed = \n", "1: "},
      {"[player1\nup = \"I\"\n", "1: "},
      {"\xff = 1\n", "1: "},  // not UTF-8
      {"sped = 100\n", "1: unknown setting sped (there are speed, sound and player1 to player4)"},
      {"[player5]\nup = \"I\"\n", "1: unknown setting player5 (there are speed, sound and player1 to player4)"},
      {"player1 = 3\n", "1: player1 must be a table of up, left, right and down"},
      {"[player1]\nforward = \"I\"\n", "2: unknown setting player1.forward (a player has up, left, right, down and computer)"},
      {"[player1]\nup = 8\n", "2: player1.up must be a key name in quotes, such as \"I\" or \"Keypad 8\""},
      {"[player1]\nup = \"Keypad Eight\"\n", "2: player1.up: no key is named \"Keypad Eight\""},
      {"[player3]\nleft = \"Escape\"\n", "2: player3.left: \"Escape\" ends the game and cannot steer"},
      {"[player3]\nleft = \"F12\"\n", "2: player3.left: \"F12\" takes screenshots and cannot steer"},
      // Held, Ctrl+[ would be Escape and Alt+Enter full screen for everyone.
      {"[player1]\nup = \"Left Ctrl\"\n", "2: player1.up: \"Left Ctrl\" modifies other keys and cannot steer"},
      {"[player1]\nup = \"Right Ctrl\"\n", "2: player1.up: \"Right Ctrl\" modifies other keys and cannot steer"},
      {"[player2]\nleft = \"Left Shift\"\n", "2: player2.left: \"Left Shift\" modifies other keys and cannot steer"},
      {"[player2]\nleft = \"Right Alt\"\n", "2: player2.left: \"Right Alt\" modifies other keys and cannot steer"},
      {"[player3]\nup = \"Left GUI\"\n", "2: player3.up: \"Left GUI\" modifies other keys and cannot steer"},
      {"[player3]\nup = \"Right GUI\"\n", "2: player3.up: \"Right GUI\" modifies other keys and cannot steer"},
      // The title and the sound menu must still get their digits.
      {"[player1]\nup = \"1\"\n", "2: player1.up: \"1\" answers the sound menu and the title and cannot steer"},
      {"[player4]\nleft = \"4\"\n", "2: player4.left: \"4\" answers the sound menu and the title and cannot steer"},
      {"[player2]\ndown = \"0\"\n", "2: player2.down: \"0\" answers the sound menu and the title and cannot steer"},
      {"[player2]\nup = \"W\"\n", "2: player2.up: \"W\" is already player1.up's key (move player1.up to another key too)"},
      {"[player1]\nup = \"I\"\n[player2]\ndown = \"i\"\n", "4: player2.down: \"I\" is already player1.up's key"},
      {"[player2]\ndown = \"I\"\n[player1]\nup = \"I\"\n", "4: player1.up: \"I\" is already player2.down's key"},
      {"player1 = { up = \"Q\", down = \"Q\" }\n", "1: player1.down: \"Q\" is already player1.up's key"},
      // A key name without its quotes is no TOML value.
      {"[player1]\nup = I\n", "2: player1.up: a key name goes in quotes, as in up = \"I\""},
      {"[player4]\ndown = Keypad 2\n", "2: player4.down: a key name goes in quotes, as in down = \"Keypad 2\""},
      {"[ player2 ]\r\n  left=Left   # the arrow\r\n", "2: player2.left: a key name goes in quotes, as in left = \"Left\""},
      {"[player2]\nup = [\n", "2: player2.up: a key name goes in quotes, as in up = \"[\""},
      {"[player2]\ndown = '\n", "2: player2.down: a key name goes in quotes, as in down = \"'\""},
      {"[player2]\nright = \\\n", "2: player2.right: a key name goes in quotes, as in right = \"\\\\\""},
      {"speed = 50\nplayer3.right = L\n", "2: player3.right: a key name goes in quotes, as in player3.right = \"L\""},
      {"[player1]\nup = \"I\"\n[player3]\nright = L\n", "4: player3.right: a key name goes in quotes"},
      // Elsewhere a bare word is toml++'s to name.
      {"speed = fast\n", "1: Error while parsing"},
      {"[player1]\nforward = I\n", "2: Error while parsing"},
      {"[player5]\nup = I\n", "2: Error while parsing"},
      {"[player1]\nup = \"I\n", "2: Error while parsing"},
      // The file's own words stay on the one line.
      {"[player1]\nup = \"Keypad\\nEight\"\n", "2: player1.up: no key is named \"Keypad\\nEight\""},
      {"[player1]\nup = \"\\u0007\"\n", "2: player1.up: no key is named \"\\x07\""},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    writeFile("zigwurm.toml", c.text);
    const auto read = readConfigFile("zigwurm.toml");
    EXPECT_FALSE(read.settings.has_value()) << c.text;
    const std::string expected = std::string("zigwurm.toml:") + c.error;
    // A message shorter than expected is not cut by substr and so fails the comparison.
    EXPECT_EQ(read.error.substr(0, expected.size()), expected) << c.text;
    // This looks at the whole message, since the comparison above does not see what follows the
    // expected part.
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }
}

// Player 2 takes W while it is still player 1's default, and player 1 gives it up only two lines
// later. Clashes must therefore be judged with the whole file applied, not line by line.
TEST(ConfigFile, MovingAKeyAwayFreesItForAnotherPlayer) {
  ScratchDirectory dir;
  writeFile("zigwurm.toml", "[player2]\nup = \"W\"\n[player1]\nup = \"I\"\n");
  const auto read = readConfigFile("zigwurm.toml");
  ASSERT_TRUE(read.settings.has_value()) << read.error;
  EXPECT_EQ(read.settings->keys[1][0], usb::a + 'w' - 'a');
}

TEST(ConfigFile, AFileThatCannotBeReadIsOneLineWithTheCause) {
  ScratchDirectory dir;
  std::filesystem::create_directory("folder.toml");
  ASSERT_EQ(mkfifo("fifo.toml", 0600), 0);  // would wait for a writer for ever
  // A settings file of hundreds of megabytes would take twice that in memory.
  std::ofstream("huge.toml").close();
  // One byte over the limit, reached by setting the length instead of writing the bytes.
  std::filesystem::resize_file("huge.toml", platform::largestConfigFile + 1);
  // Exactly the limit is still accepted. Line breaks alone are valid TOML without settings, so no
  // error is expected.
  writeFile("largest.toml", std::string(platform::largestConfigFile, '\n'));
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"folder.toml", "folder.toml: not a plain file"},
      {"fifo.toml", "fifo.toml: not a plain file"},
      {"/dev/zero", "/dev/zero: not a plain file"},
      {"huge.toml", "huge.toml: larger than 1 MiB"},
      {"largest.toml", ""},
  };
  // Here the whole message is compared, so nothing may follow the cause.
  for (const auto& c : cases) EXPECT_EQ(readConfigFile(c.path).error, c.error) << c.path;
}

// A file in a folder that the player may not search is there all the same.
TEST(ConfigFile, AFileThatMustExistSaysWhyItIsNotThere) {
  ScratchDirectory dir;
  EXPECT_EQ(readConfigFile("missing.toml", true).error, "missing.toml: No such file or directory");
  std::filesystem::create_directory("locked");
  // The text is valid, so an error can only come from not reaching the file.
  writeFile("locked/zigwurm.toml", "speed = 50\n");
  ::chmod("locked", 0);
  ::chmod(".", 0755);
  // EXPECT_EXIT runs this in a child process, so neither becomeNobody nor the exit touches the
  // test program itself.
  const auto readLocked = [] {
    badFiles::becomeNobody();
    // A missing file is an error only with true, but one that cannot be reached is an error both
    // ways, hence the two equal lines expected below.
    for (const bool mustExist : {false, true})
      std::fprintf(stderr, "%s\n", readConfigFile("locked/zigwurm.toml", mustExist).error.c_str());
    // The child has to end by itself: returning from here would fail EXPECT_EXIT.
    std::exit(0);
  };
  EXPECT_EXIT(readLocked(), testing::ExitedWithCode(0),
              "^locked/zigwurm.toml: Permission denied\nlocked/zigwurm.toml: Permission denied\n$");
  ::chmod("locked", 0755);
}

}  // namespace
