/*
 * Runs the title screen, and then the whole start-up, against a scripted host with a virtual
 * clock. Keys are queued with their times before the call, because showTitle returns only once a
 * key has chosen a player count or quit. What it drew stays on the screen, so the tests examine
 * pixels afterwards, telling the parts of the title apart by colour. The start-up tests go through
 * zigwurmMain instead and read a recorder that stands in for the music kit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"
#include "graphics.h"
#include "program_fixture.h"
#include "services/fonts.h"
#include "controls/key_bindings.h"
#include "services/runtime.h"

namespace {

// For an extended key the code is a scan code, otherwise a character such as 13 for Enter or 27
// for Escape.
struct Key {
  bool extended;
  uint8_t code;
};

class TitleScreen : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copyShippedData();
    openGraphics(vgaDriver, vgaHighMode, "");
    useGraphicsConsole();
    // A global that an earlier case ending in Escape leaves true.
    quitRequested = false;
  }

  // Queues the keys one second apart, starting at one second, then shows the title and returns the
  // number of players chosen. The keys must include one that ends the title, as nothing else is
  // typed afterwards.
  int16_t showTitleWith(const std::vector<Key>& keys) {
    int64_t micros = second;
    for (const Key key : keys) {
      if (key.extended)
        host->extendedKey(micros, key.code);
      else
        host->key(micros, key.code);
      micros += second;
    }
    return showTitle();
  }

  // Whether console cell (column, row) shows the character in white.
  static bool cellShows(int column, int row, char ch) {
    // Columns and rows count from 1, so cell (1, 15) begins at pixel (0, 224). The top bit of a
    // glyph byte is its leftmost pixel. Pixels outside the glyph must be colour 0, so anything
    // else drawn over the cell fails too.
    const uint8_t* glyph = platform::glyphs8x16[static_cast<uint8_t>(ch)];
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const int want = (glyph[y] & (0x80 >> x)) ? 15 : 0;
        if (currentScreen().pixel((column - 1) * 8 + x, (row - 1) * 16 + y) != want) return false;
      }
    return true;
  }

  // The text must begin in column 1, and the rest of the row must hold no white. Eleven characters
  // leave x 88 to 639 to check; an empty text requires the whole row to be free of white.
  static bool rowShows(int row, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
      if (!cellShows(int(i) + 1, row, text[i])) return false;
    return countColour(int(text.size()) * 8, (row - 1) * 16, 639, row * 16 - 1, 15) == 0;
  }

  // Only white counts as content here; other colours pass.
  static bool columnBlank(int column, int row) {
    return countColour((column - 1) * 8, (row - 1) * 16, column * 8 - 1, row * 16 - 1, 15) == 0;
  }
};

TEST_F(TitleScreen, BigDigitFillsItsCellAndNothingElseIsLightRed) {
  showTitleWith({{false, '1'}});
  EXPECT_EQ(currentScreen().palette()[0], platform::standardPalette[1]);  // blue background
  // The digit is the 8 by 8 glyph enlarged twenty times, filling x 240 to 399 and y 20 to 179.
  // Pixel (300, 60) belongs to glyph row 2 and bit 3 from the left. Mismatches are summed so that
  // a misplaced digit gives one failure instead of thousands.
  const uint8_t* glyph = platform::glyphs8x8[uint8_t{'2'}];
  int wrong = 0;
  for (int y = 20; y < 180; ++y)
    for (int x = 240; x < 400; ++x) {
      const int colour = currentScreen().pixel(x, y);
      if (colour == 14) continue;  // the title word lies over the digit
      const bool set = glyph[(y - 20) / 20] & (0x80 >> ((x - 240) / 20));
      wrong += colour != (set ? 12 : 0);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(countColour(240, 20, 399, 179, 12), 0);
  EXPECT_EQ(countColour(240, 20, 399, 179, 12), countColour(0, 0, 639, 479, 12));
}

TEST_F(TitleScreen, TitleWordIsCentredInTheStrokedFontAtFifty) {
  showTitleWith({{false, '1'}});
  // Set only to measure the word, which is already on the screen.
  setFont(strokedSansFont, 7);
  const int width = textWidthOf("ZIGWURM"), height = textHeightOf("ZIGWURM");
  // Seven letters of eight pixels would be 56 wide; the stroked font at this size must be wider.
  ASSERT_GT(width, 8 * 7) << "SANS.CHR was not used";
  const int left = 320 - width / 2;
  const int all = countColour(0, 0, 639, 479, 14);
  EXPECT_GT(all, 0);
  // If the box holds as many pixels of colour 14 as the whole screen, no part of the word lies
  // outside it.
  EXPECT_EQ(countColour(left, 50, left + width - 1, 50 + height - 1, 14), all);
  // Centred: as much of the word on each side of x 320, give or take a stroke.
  const int leftHalf = countColour(0, 0, 319, 479, 14);
  EXPECT_NEAR(leftHalf, all - leftHalf, all / 10);
}

TEST_F(TitleScreen, CreditIsCentredWithItsShadowTwoPixelsDownRight) {
  showTitleWith({{false, '1'}});
  const int front = countColour(0, 0, 639, 479, 13), shadow = countColour(0, 0, 639, 479, 4);
  ASSERT_GT(front, 0);
  ASSERT_GT(shadow, 0);
  // Each band must contain all pixels of its colour, which pins the shadow's rows to two below the
  // credit's.
  EXPECT_EQ(countColour(0, 180, 639, 195, 13), front);  // bitmap size 2: 16 rows from y 180
  EXPECT_EQ(countColour(0, 182, 639, 197, 4), shadow);
  // The outermost credit pixels give the centring check: their sum is about 640 when the middle is
  // near x 320.
  int minX = 639, maxX = 0;
  for (int y = 180; y <= 197; ++y)
    for (int x = 0; x < 640; ++x) {
      const int colour = currentScreen().pixel(x, y);
      if (colour == 4) {
        EXPECT_EQ(currentScreen().pixel(x - 2, y - 2), 13) << x << "," << y;
      }
      if (colour != 13) continue;
      // Two pixels down and right of a credit pixel lies its shadow, unless another part of the
      // credit covers it. The credit therefore has to be drawn after the shadow.
      const int behind = currentScreen().pixel(x + 2, y + 2);
      EXPECT_TRUE(behind == 4 || behind == 13) << x << "," << y;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  // Glyphs leave a column or two blank in their 16-pixel boxes.
  EXPECT_NEAR(minX + maxX, 640, 8);
}

TEST_F(TitleScreen, KeyChartAndPromptInWhiteFromRowFifteen) {
  showTitleWith({{false, '1'}});
  EXPECT_TRUE(rowShows(15, "Version 1.0"));
  EXPECT_TRUE(rowShows(19, "   W        [         UP        8"));
  EXPECT_TRUE(rowShows(20, "  A D      ; ENT  LEFT  RIGHT  4 6"));
  EXPECT_TRUE(rowShows(21, "   S        '        DOWN       5"));
  EXPECT_TRUE(rowShows(23, "Please type the number of players or press ESC to exit."));
  for (const int row : {16, 18, 22, 24, 25}) EXPECT_EQ(countColour(0, (row - 1) * 16, 639, row * 16 - 1, 15), 0) << row;
  // Row 17 runs from column 1 to column 63.
  EXPECT_FALSE(columnBlank(1, 17));
  // Row 17's text is not compared; only its first and last columns and the blank rest are checked.
  EXPECT_FALSE(columnBlank(63, 17));
  for (int column = 64; column <= 80; ++column) EXPECT_TRUE(columnBlank(column, 17)) << column;
  // Only the console lines are white.
  EXPECT_EQ(countColour(0, 224, 639, 383, 15), countColour(0, 0, 639, 479, 15));
}

// Keys moved by the settings: the chart names what really steers each player,
// in a block of its own, and nothing else on the title changes.
TEST_F(TitleScreen, TheKeyChartShowsMovedKeys) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> moves;  // player and direction (up, right, down, left) to a key
    // Runs parallel to moves: usages[i] is the key for moves[i]. Players and directions count from
    // 0, so the move {3, 2} is player 4's down key.
    std::vector<int> usages;
    const char* lines[3];
  } cases[] = {
      {"player 1 on I, J, K and L",
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
       {platform::usb::a + 'i' - 'a', platform::usb::a + 'l' - 'a', platform::usb::a + 'k' - 'a',
        platform::usb::a + 'j' - 'a'},
       {"         I                  [                 UP                  8",
        "        J L               ; ENT           LEFT RIGHT             4 6",
        "         K                  '                DOWN                 5"}},
      {"player 4 down on the keypad's 2",
       {{3, 2}},
       {platform::usb::keypad1 + 1},
       {"         W                  [                 UP                  8",
        "        A D               ; ENT           LEFT RIGHT             4 6",
        "         S                  '                DOWN               KP 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the defaults keeps one case's moves out of the next.
    platform::SteeringTable<int> keys = platform::defaultSteeringKeys;
    for (size_t i = 0; i < c.moves.size(); ++i) keys[c.moves[i].first][c.moves[i].second] = c.usages[i];
    platform::runtime().settings.keys = platform::KeyBindings(keys);
    // The fixture is not set up again between these cases, so the previous chart has to be cleared
    // before another is drawn.
    clearScreen();
    showTitleWith({{false, '1'}});
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(rowShows(19 + row, c.lines[row])) << c.lines[row];
    EXPECT_TRUE(rowShows(15, "Version 1.0"));
    EXPECT_TRUE(rowShows(23, "Please type the number of players or press ESC to exit."));
  }
}

// Computer players: the chart names them instead of their keys.
TEST_F(TitleScreen, TheKeyChartNamesComputerPlayers) {
  platform::runtime().settings.computerSkills = {platform::Skill::none, platform::Skill::hard, platform::Skill::none,
                                           platform::Skill::easy};
  showTitleWith({{false, '1'}});
  EXPECT_TRUE(rowShows(19, "         W              COMPUTER              UP              COMPUTER"));
  EXPECT_TRUE(rowShows(20, "        A D               HARD            LEFT RIGHT            EASY"));
  // A computer player takes up two rows, its name and its skill, so the third row is blank in its
  // column.
  EXPECT_TRUE(rowShows(21, "         S                                   DOWN"));
}

// A machine that steers one player alone, as one that joined an online game:
// its own keys or computer under that player, and the others' machines
// named; or one that watches, which steers none.
TEST_F(TitleScreen, TheKeyChartOfAMachineThatSteersOneOrNoPlayerNamesTheOtherMachines) {
  // Wraps the source in use and passes its terms on, changing only which player this machine
  // steers.
  struct SteersOne final : platform::SourceAround {
    SteersOne(std::unique_ptr<platform::Source> inner, const int& own) : SourceAround(std::move(inner)), own_(own) {}
    platform::RunTerms terms() const override {
      platform::RunTerms terms = inner().terms();
      terms.ownPlayer = own_;
      return terms;
    }
    // A reference, so that the loop below can switch players by assigning to own while the same
    // source stays installed.
    const int& own_;
  };
  const struct {
    const char* what;
    int own;
    platform::Skill computer;
    const char* lines[3];
  } cases[] = {
      {"player 3 by its player 1 keys",
       3,
       platform::Skill::none,
       {"       OTHER              OTHER                W                OTHER",
        "      MACHINE            MACHINE              A D              MACHINE",
        "                                               S"}},
      {"player 3 by its computer",
       3,
       platform::Skill::hard,
       {"       OTHER              OTHER            COMPUTER             OTHER",
        "      MACHINE            MACHINE             HARD              MACHINE", ""}},
      {"no player",
       platform::watchesOnly,
       platform::Skill::none,
       {"       OTHER              OTHER              OTHER              OTHER",
        "      MACHINE            MACHINE            MACHINE            MACHINE", ""}},
  };
  int own = 0;
  // The current source moves into the wrapper, which then takes its place.
  platform::useSource(std::make_unique<SteersOne>(std::move(platform::runtime().source), own));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    own = c.own;
    // The skill goes into player 1's slot even when the machine steers player 3: the chart then
    // shows it in the third column, just as player 1's keys appear there.
    platform::runtime().settings.computerSkills = {c.computer, platform::Skill::none, platform::Skill::none,
                                                   platform::Skill::none};
    clearScreen();
    showTitleWith({{false, '1'}});
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(rowShows(19 + row, c.lines[row])) << c.lines[row];
  }
}

TEST_F(TitleScreen, TakesOneToFourOrEscapeAndIgnoresEveryOtherKey) {
  // Several cases end with a key that would give a different answer. If scan code 49 were ignored,
  // the following 4 would return four players instead of one, so the mistake shows as a wrong
  // result and not as a title that never ends.
  const struct {
    const char* name;
    std::vector<Key> keys;
    int16_t players;
    bool quit;
  } cases[] = {
      {"3", {{false, '3'}}, 3, false},
      {"5, a letter and Enter first", {{false, '5'}, {false, 'a'}, {false, 13}, {false, '0'}, {false, '2'}}, 2, false},
      {"Escape", {{false, '9'}, {false, 27}, {false, '1'}}, 0, true},
      // An extended key is 0, ignored, and then its scan code, tested like a character.
      {"scan code 27 is Escape", {{true, 27}, {false, '1'}}, 0, true},
      {"scan code 49 is 1", {{true, 49}, {false, '4'}}, 1, false},
      {"scan code 52 is 4", {{true, 52}}, 4, false},
      {"an arrow is nothing", {{true, 72}, {true, 80}, {false, '4'}}, 4, false},
  };
  for (const auto& c : cases) {
    // Each case needs a new host, without keys left unread by the last one, and quitRequested back
    // at false.
    SetUp();
    EXPECT_EQ(showTitleWith(c.keys), c.players) << c.name;
    EXPECT_EQ(quitRequested, c.quit) << c.name;
  }
}

// The PC gives Alt+letters as extended keys whose scan codes reach the title's
// test: Alt+N is 49 and Alt+M 50, so they choose one and two players.
TEST_F(TitleScreen, AltNAndAltMActByTheirScanCodes) {
  // Alt+B has scan code 48, the character 0, which the title ignores, so the 4 typed a second
  // later decides.
  const struct {
    char letter;
    int16_t players;
  } cases[] = {{'n', 1}, {'m', 2}, {'b', 4}};
  for (const auto& c : cases) {
    SetUp();
    host->physicalKey(second, platform::usb::a + (c.letter - 'a'), platform::KeyModifiers{.alt = true});
    host->key(2 * second, '4');
    EXPECT_EQ(showTitle(), c.players) << "Alt+" << c.letter;
  }
}

TEST_F(TitleScreen, IgnoredKeysRedrawNothing) {
  host->key(second, '5');
  host->key(2 * second, '1');
  int presentsBeforeIgnoredKey = -1;
  // Samples the count one microsecond before the ignored key arrives, when the title is already
  // drawn. Neither that key nor the one that ends the title may add to it. The initial -1 makes
  // the comparison fail if this callback never runs.
  host->at(second - 1, [&](platform::Input&) { presentsBeforeIgnoredKey = host->presents(); });
  showTitle();
  EXPECT_EQ(host->presents(), presentsBeforeIgnoredKey);
}

using StartUp = ProgramTest;

TEST_F(StartUp, CreditOnTheTerminalThenTheDeviceMenuOnDarkBlueAfterASecond) {
  copyShippedData();
  // Escape at five seconds ends the program from the title.
  host->key(5 * second, 27);
  testing::internal::CaptureStdout();
  zigwurmMain();
  const std::string terminal = testing::internal::GetCapturedStdout();

  ASSERT_FALSE(terminal.empty());
  // The first line break must be the last character. The check for an empty string comes first
  // because size() - 1 would then wrap to the value find returns for no match.
  EXPECT_EQ(terminal.find('\n'), terminal.size() - 1) << "one line: " << terminal;
  EXPECT_EQ(musicRecorder::log(), "init, choose, volumes 255 255 255 255");
  // Even the first call to the music kit must wait until the credit has stood for a second.
  EXPECT_GE(musicRecorder::calls().front().micros, second);
  EXPECT_TRUE(musicRecorder::menuScreen().consoleOnGraphics);
  // Palette components have six bits, so 150 becomes 37.
  EXPECT_EQ(musicRecorder::menuScreen().colourZero, (platform::Rgb6{0, 0, 150 >> 2}));
  EXPECT_EQ(musicDevice, musicRecorder::chosenDevice);
  EXPECT_EQ(moduleName, "DIDAZOV.AVI");
  EXPECT_EQ(mixRate, 10000);
  EXPECT_EQ(slideOption, 0);
  EXPECT_EQ(endMode, 4);
  EXPECT_TRUE(quitRequested);
  EXPECT_FALSE(host->windowOpen());
}

TEST_F(StartUp, WithoutAWindowEndsWithStatusOneBeforeTheMusicKitIsTouched) {
  // The statement runs in a child process, so the replaced host and the exit handler do not reach
  // other tests. The handler reports the recorder's log, and nothing after "music: " means that no
  // call was made before the exit.
  EXPECT_EXIT(
      {
        platform::installHost(std::make_unique<platform::HeadlessHost>(false));
        musicRecorder::reportAtExit();
        zigwurmMain();
      },
      testing::ExitedWithCode(1), "music: \n");
}

}  // namespace
