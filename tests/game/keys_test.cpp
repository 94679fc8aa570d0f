/*
 * Feeds physical keys and key codes to the headless host and checks which of the four worms turn,
 * when a waiting key is read, and what the final scores screen does. A key goes from the host into
 * a queue; handleKey takes it out and changes the heading of the worm it belongs to, and returns
 * true for Escape. Some tests call handleKey directly, others run whole ticks or a whole game,
 * where the move comes before the key. The last fixture measures the pixels of the final scores.
 * The tests share the global game state, so each sets the worm fields it relies on.
 */
#include <filesystem>

#include "game_fixture.h"
#include "controls/keymap.h"

namespace {

namespace usb = platform::usb;

class Keys : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    for (int16_t p = 1; p <= 4; ++p) game.worms[p].heading = 0;  // no key is refused
  }
  // Headings of players 1..4.
  static std::array<int16_t, 4> headings() {
    return {game.worms[1].heading, game.worms[2].heading, game.worms[3].heading,
            game.worms[4].heading};
  }
};

struct KeyCase {
  const char* name;
  int usage;
  platform::KeyModifiers modifiers;
  std::array<int16_t, 4> headings;  // after the key, from all 0
};

constexpr platform::KeyModifiers plain{}, shift{.shift = true}, ctrl{.ctrl = true};

TEST_F(Keys, EachKeySteersItsPlayer) {
  // Headings run 1 up, 2 right, 3 down, 4 left. An extended key arrives as two codes, 0 and then
  // its scan code, and that second code can equal a letter: F1 gives 59, which is ';', so player 2
  // turns left. F2 gives 60, '<', which belongs to nobody. Letters count with or without Shift,
  // but shifted punctuation is a different character and steers no one.
  const KeyCase cases[] = {
      {"w", usb::a + ('w' - 'a'), plain, {1, 0, 0, 0}},
      {"D", usb::a + ('d' - 'a'), shift, {2, 0, 0, 0}},
      {"s", usb::a + ('s' - 'a'), plain, {3, 0, 0, 0}},
      {"a", usb::a, plain, {4, 0, 0, 0}},
      {"[", usb::leftBracket, plain, {0, 1, 0, 0}},
      {"Enter", usb::enter, plain, {0, 2, 0, 0}},
      {"'", usb::apostrophe, plain, {0, 3, 0, 0}},
      {";", usb::semicolon, plain, {0, 4, 0, 0}},
      {"Up", usb::up, plain, {0, 0, 1, 0}},
      {"Right", usb::right, plain, {0, 0, 2, 0}},
      {"Down", usb::down, plain, {0, 0, 3, 0}},
      {"Left", usb::left, plain, {0, 0, 4, 0}},
      {"8", usb::digit1 + 7, plain, {0, 0, 0, 1}},
      {"6", usb::digit1 + 5, plain, {0, 0, 0, 2}},
      {"5", usb::digit1 + 4, plain, {0, 0, 0, 3}},
      {"4", usb::digit1 + 3, plain, {0, 0, 0, 4}},
      {"{ steers nobody", usb::leftBracket, shift, {0, 0, 0, 0}},
      {": steers nobody", usb::semicolon, shift, {0, 0, 0, 0}},
      {"\" steers nobody", usb::apostrophe, shift, {0, 0, 0, 0}},
      {"e steers nobody", usb::a + ('e' - 'a'), plain, {0, 0, 0, 0}},
      // Second codes of extended keys that match player 1's and 2's tests.
      {"F1 is ;", usb::f1, plain, {0, 4, 0, 0}},
      {"F7 is A", usb::f1 + 6, plain, {4, 0, 0, 0}},
      {"F10 is D", usb::f10, plain, {2, 0, 0, 0}},
      {"Delete is S", usb::deleteKey, plain, {3, 0, 0, 0}},
      {"Shift+F4 is W", usb::f1 + 3, shift, {1, 0, 0, 0}},
      {"Shift+F8 is [", usb::f1 + 7, shift, {0, 1, 0, 0}},
      {"Ctrl+F4 is a", usb::f1 + 3, ctrl, {4, 0, 0, 0}},
      {"Ctrl+F7 is d", usb::f1 + 6, ctrl, {2, 0, 0, 0}},
      {"Ctrl+Left is s", usb::left, ctrl, {3, 0, 0, 0}},
      {"Ctrl+Home is w", usb::home, ctrl, {1, 0, 0, 0}},
      {"F2 steers nobody", usb::f1 + 1, plain, {0, 0, 0, 0}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the headings back to 0; otherwise the turn from the case before would show up in this
    // one and could make its key a refused reversal.
    SetUp();
    host->physicalKey(host->nowMicros(), c.usage, c.modifiers);
    EXPECT_FALSE(handleKey());
    EXPECT_EQ(headings(), c.headings);
    EXPECT_FALSE(keyWaiting());  // both codes of an extended key were read
  }
}

TEST_F(Keys, NoWormTurnsStraightBack) {
  // Only the exact opposite is refused: 1 with S stays 1, while 1 with D becomes 2. A heading
  // outside 1 to 4, such as 7, has no opposite, so S turns it to 3.
  const struct {
    int16_t from;
    uint8_t key;
    int16_t to;
  } cases[] = {
      {1, 'S', 1}, {3, 'W', 3}, {2, 'A', 2}, {4, 'D', 4}, {1, 'W', 1},
      {1, 'D', 2}, {1, 'A', 4}, {2, 'W', 1}, {2, 'S', 3}, {7, 'S', 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " + " << c.key);
    game.worms[1].heading = c.from;
    press(c.key);
    handleKey();
    EXPECT_EQ(game.worms[1].heading, c.to);
  }
}

TEST_F(Keys, NothingWaitingIsNoKey) {
  // With an empty queue handleKey returns false at once instead of waiting for a key.
  EXPECT_FALSE(handleKey());
  press(27);
  EXPECT_TRUE(handleKey());
  EXPECT_EQ(headings(), (std::array<int16_t, 4>{0, 0, 0, 0}));
}

// From column 20, row 20 the three ticks move right to (21, 20), up to (21, 19) and left to (20,
// 19). Were both keys read in one tick, A would be refused against the old heading right or the
// step up would be lost.
TEST_F(Keys, QueuedKeysAreHandledOnePerTick) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  startGame(1);
  putFood(1, 70, 50);
  press('W');
  press('A');
  playTick();  // moves right, then reads W
  EXPECT_EQ(game.worms[1].heading, up);
  EXPECT_TRUE(keyWaiting());
  playTick();  // moves up, then reads A
  EXPECT_EQ(game.worms[1].heading, left);
  playTick();
  EXPECT_EQ(game.worms[1].column[1], 20);
  EXPECT_EQ(game.worms[1].row[1], 19);
  EXPECT_EQ(game.worms[1].lives, 4);
}

// Escape is waiting before the first tick, yet the worm still goes from column 20 to 21, because
// the tick moves before it reads the key.
TEST_F(Keys, EscapeFinishesTheTickThenShowsTheFinalScores) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  host->key(0, 27);
  host->key(5'000'000, ' ');
  startGame(1);
  playGame();
  EXPECT_EQ(game.worms[1].column[1], 21);  // one tick
  EXPECT_GE(host->nowMicros(), 5'000'000);  // the final scores waited for a key
  // Colour 2 is the level's border, so a count of 0 shows that the final scores cleared the level
  // screen.
  EXPECT_EQ(countColour(0, 0, 639, 479, 2), 0);
  EXPECT_GT(countColour(0, 60, 639, 120, 11), 0);
  EXPECT_FALSE(keyWaiting());
}

// A key that is already waiting ends the final scores, so the clock stays under a second.
TEST_F(Keys, KeysQueuedAfterEscapeEndTheFinalScoresAtOnce) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  host->key(0, 27);
  host->extendedKey(0, 72);
  startGame(1);
  playGame();
  EXPECT_LT(host->nowMicros(), 1'000'000);
  // Only the extended key's first code was read: its second waits.
  ASSERT_TRUE(keyWaiting());
  EXPECT_EQ(nextKey(), 72);
}

// The final screen in the shipped stroked font when there is one.
class FinalScores : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    const std::filesystem::path sans = std::filesystem::path(SHIPPED_DATA_DIR) / "SANS.CHR";
    // The copy lands in the working directory, where a file of that name must not exist yet, as
    // copy_file then throws. Without the shipped font the test still runs.
    if (std::filesystem::exists(sans)) std::filesystem::copy_file(sans, "SANS.CHR");
  }

  // Starts inside out, so the first pixel found sets all four edges. If none is found x1 stays 640
  // and x2 stays -1, which the test's ASSERT_LE checks catch.
  struct Box {
    int x1 = 640, y1 = 480, x2 = -1, y2 = -1;
  };
  // The extent of the colour's pixels in the rows.
  static Box extentOf(int colour, int top, int bottom) {
    Box b;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < 640; ++x)
        if (currentScreen().pixel(x, y) == colour) {
          b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
        }
    return b;
  }
};

TEST_F(FinalScores, EachPlayersLinesAreCentredOnX319) {
  game.playerCount = 3;
  game.worms[1].score = 0;
  game.worms[2].score = 1230;
  game.worms[3].score = 32760;
  game.worms[4].score = 500;  // not in this game
  // This cell has player 1's colour and covers x 72 to 79, y 88 to 95, so if it stayed it would
  // add pixels to both of that player's bands.
  drawCell(10, 10, 11);       // cleared away
  host->key(0, ' ');
  showFinalScores();
  for (int16_t p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    // Each player has 60 rows, split evenly between title and score: for player 1 the title is
    // sought in rows 60 to 89 and the score in 90 to 119.
    const int y = 75 * p;
    const Box title = extentOf(10 + p, y - 15, y + 14);
    const Box score = extentOf(10 + p, y + 15, y + 44);
    ASSERT_LE(title.x1, title.x2);
    ASSERT_LE(score.x1, score.x2);
    EXPECT_NEAR((title.x1 + title.x2) / 2.0, 319, 4);
    EXPECT_NEAR((score.x1 + score.x2) / 2.0, 319, 4);
    EXPECT_LE(title.y1, y);
    EXPECT_GE(title.y2, y - 2);
    EXPECT_LE(score.y1, y + 30);
    EXPECT_GE(score.y2, y + 28);
    // Nothing of the player's colour outside its two lines.
    EXPECT_EQ(countColour(0, 0, 639, 479, 10 + p), countColour(0, y - 15, 639, y + 44, 10 + p));
  }
  // Colour 14 is player 4's, whose score of 500 must not appear in a game of three.
  EXPECT_EQ(countColour(0, 0, 639, 479, 14), 0);
  // The score lines differ in width as their numbers do.
  EXPECT_LT(extentOf(11, 90, 119).x2 - extentOf(11, 90, 119).x1,
            extentOf(13, 240, 269).x2 - extentOf(13, 240, 269).x1);
  if (HasFailure()) ADD_FAILURE() << "the screen is in " << saveScreen(testing::TempDir() + "zigwurm-final-scores");
  // Left and top alignment and the bitmap font are back for every other text.
  setColour(9);
  drawText(0, 0, "0");
  EXPECT_TRUE(showsText(0, 0, "0", 9));
}

}  // namespace
