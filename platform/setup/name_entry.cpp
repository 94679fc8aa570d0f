#include "setup/name_entry.h"

#include <optional>
#include <string_view>

#include "arena.h"
#include "console.h"
#include "controls/key_bindings.h"
#include "controls/pad_players.h"
#include "graphics.h"
#include "rules.h"
#include "scores/high_scores.h"
#include "setup/typing.h"

namespace platform {
namespace {


// What a pad spells with, in the order its up button steps through.
constexpr std::string_view padLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

// A name as it is being given. By pad, its last letter may still be changing:
// it is shown in white, and it is kept if the player ends there.
struct Name {
  std::string text;
  bool lastChanging = false;
};

// The field of the name: a cell for each of its letters, in the bitmap font
// three times magnified.
constexpr int16_t glyphScale = 3, cellWidth = 8 * glyphScale;
constexpr int16_t fieldWidth = int16_t(longestHighScoreName * cellWidth);
constexpr int16_t fieldLeft = int16_t((640 - fieldWidth) / 2), fieldTop = 236;
// The cursor's line lies below the cells, inside the frame.
constexpr int16_t cursorTop = fieldTop + cellWidth + 1, cursorBottom = cursorTop + 2;
constexpr int16_t frameMargin = 8;

// A key with the scan code of an extended key, so that none of its codes is
// mistaken for a character.
PcKey nextWholeKey() {
  while (!keyWaiting()) {
    // keyWaiting lets the host rest while no key comes.
  }
  const uint8_t code = nextKey();
  return {code, code == 0 ? nextKey() : uint8_t(0)};
}

void drawCentred(int16_t y, std::string_view text) { drawText(int16_t(320 - textWidthOf(text) / 2), y, text); }

void drawScreen(int16_t player, int16_t score, bool byPad) {
  clearScreen();
  setColour(wormColour(player));
  setFont(strokedSansFont, 2);
  drawCentred(70, "Player " + std::to_string(player) + ", your score of " + std::to_string(score));
  drawCentred(100, "is one of the ten best.");
  setColour(15);
  drawCentred(180, byPad ? "Spell your name with the pad:" : "Type your name and press Enter:");
  setColour(7);
  const int16_t left = fieldLeft - frameMargin, right = fieldLeft + fieldWidth + frameMargin,
                top = fieldTop - frameMargin, bottom = fieldTop + cellWidth + frameMargin;
  drawLine(left, top, right, top);
  drawLine(right, top, right, bottom);
  drawLine(right, bottom, left, bottom);
  drawLine(left, bottom, left, top);
  setFont(bitmapFont, 2);
  if (byPad) {
    drawCentred(310, "Up and down: change the letter");
    drawCentred(335, "(A to Z, 0 to 9, space)");
    drawCentred(370, "Right: take it   Left: take back");
    drawCentred(405, "Start or A: done");
  } else {
    drawCentred(310, "Backspace deletes the last letter.");
  }
}

void drawName(int16_t player, const Name& name) {
  setFill(solidFill, 0);
  fillBar(fieldLeft, fieldTop, fieldLeft + fieldWidth - 1, cursorBottom);
  setFont(bitmapFont, glyphScale);
  // The cursor underlines the cell to type in, or by pad the letter being
  // chosen, which stands out of the ones taken.
  const size_t taken = name.text.size() - (name.lastChanging ? 1 : 0);
  const int16_t cursor = int16_t(fieldLeft + taken * cellWidth);
  setColour(wormColour(player));
  drawText(fieldLeft, fieldTop, name.text.substr(0, taken));
  setColour(15);
  drawText(cursor, fieldTop, name.text.substr(taken));
  if (taken == longestHighScoreName) return;
  setFill(solidFill, 15);
  fillBar(cursor, cursorTop, int16_t(cursor + cellWidth - 1), cursorBottom);
}

// Whether the key ends the name; else it changes it as typing does.
bool typed(Name& name, PcKey key) {
  if (key.code == enterCode || key.code == escapeCode) return true;
  typeInto(name.text, key.code, longestHighScoreName);
  return false;
}

// The button of the player's pad that types the key, of those that spell: the
// D-pad, which types the player's steering keys, A, Start and Back.
std::optional<PadButton> padButtonOf(int16_t player, PcKey key) {
  const auto& steering = steeringCodes[size_t(player - 1)];
  for (size_t d = 0; d < steering.size(); ++d)
    if (key.code == 0 ? steering[d] == key : steering[d].code == key.code) return PadButton(d);
  if (key.code == 0 && key.scan >= padStart(1).scan && key.scan <= padStart(PadPlayers::maxPads).scan)
    return PadButton::start;
  if (key.code == padA.code) return PadButton::a;
  if (key.code == padEscape.code) return PadButton::back;
  return std::nullopt;
}

// A new letter begins at A, whichever way it is stepped.
void changeLetter(Name& name, int step) {
  if (!name.lastChanging) {
    if (name.text.size() == longestHighScoreName) return;
    name.text += padLetters.front();
    name.lastChanging = true;
    return;
  }
  const int count = int(padLetters.size()), at = int(padLetters.find(name.text.back()));
  name.text.back() = padLetters[size_t((at + count + step) % count)];
}

// Whether the key ends the name; else it changes it as a pad spells.
bool spelt(Name& name, int16_t player, PcKey key) {
  const std::optional<PadButton> button = padButtonOf(player, key);
  if (!button) return false;
  switch (*button) {
    case PadButton::up: changeLetter(name, 1); break;
    case PadButton::down: changeLetter(name, -1); break;
    case PadButton::right: name.lastChanging = false; break;
    case PadButton::left:
      if (!name.text.empty()) name.text.pop_back();
      name.lastChanging = false;
      break;
    default: return true;  // A, Start and Back
  }
  return false;
}

}  // namespace

std::string askHighScoreName(int16_t player, int16_t score, bool byPad) {
  drawScreen(player, score, byPad);
  Name name;
  for (;;) {
    drawName(player, name);
    const PcKey key = nextWholeKey();
    if (byPad ? spelt(name, player, key) : typed(name, key)) break;
  }
  setFont(bitmapFont, 1);
  return name.text;
}

}  // namespace platform
