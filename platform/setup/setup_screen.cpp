/*
 * Shows the setup screen and changes the caller's choices in place as the player uses keys or
 * mouse. The loop in run() polls the mouse while no key waits and hands each key to typed(); both
 * return nothing to go on, true to start or false to quit. line_ is the line in hand, which
 * change() steps and draw() highlights, and after a change the whole screen is drawn again. A
 * start goes through tryStart(), which lets it pass only when startProblem() finds nothing. The
 * levels folder is typed into a text of its own and reaches the choices only there.
 */
#include "setup/setup_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "console.h"
#include "controls/key_chart.h"
#include "graphics.h"
#include "mouse_driver.h"
#include "arena.h"
#include "rules.h"
#include "setup/high_score_table.h"
#include "setup/typing.h"

namespace platform {
namespace {

enum Line { firstPlayerLine, speedLine = 4, levelsLine, musicLine, playLine, startLine, quitLine, lineCount };

// Rows of the bitmap font at twice its size, 16 pixels high.
constexpr int16_t lineTop = 62, lineStep = 20, labelX = 24, valueX = 184, valueRight = 624;
// The eight rows end at 62 + 8 * 20 = 222, and 6 pixels of gap put the buttons at 228.
constexpr int16_t buttonTop = lineTop + startLine * lineStep + 6;
constexpr int16_t startX = 184, quitX = 344, buttonWidth = 128;
constexpr int16_t helpTop = 254, messageTop = 266, tableTop = 282;
// A magnified letter is 16 pixels wide, so the 440 pixels for a value hold 27 whole letters.
constexpr size_t valueColumns = (valueRight - valueX) / 16;

// Must stay in ascending order, as change() searches it by halves.
constexpr std::array<int16_t, 9> speeds{25, 50, 75, 100, 125, 150, 200, 300, 400};

constexpr uint8_t tabCode = 9;

// Where an extended key's scan code points, as player 3's keys, which were
// always the arrows, do: up, right, down or left.
enum Arrow { upArrow, rightArrow, downArrow, leftArrow, noArrow };
Arrow arrowOf(uint8_t scan) {
  for (int d = upArrow; d < noArrow; ++d)
    if (steeringCodes[2][size_t(d)].scan == scan) return Arrow(d);
  return noArrow;
}

enum MouseFunction : uint16_t { resetMouse = 0, showCursor = 1, hideCursor = 2, mouseStatus = 3 };

// The registers carry the function number in and the answer out; for mouseStatus that is the
// buttons in bx and the position in cx and dx.
MouseRegisters mouseCall(MouseFunction function) {
  MouseRegisters registers{};
  registers.ax = function;
  mouseDriverInterrupt(registers);
  return registers;
}

struct Seating {
  Seat seat;
  Skill skill;
};
// The order in which a player's line steps, round from nobody to person again.
constexpr std::array<Seating, 6> seatings{{{Seat::person, Skill::normal},
                                           {Seat::pad, Skill::normal},
                                           {Seat::computer, Skill::easy},
                                           {Seat::computer, Skill::normal},
                                           {Seat::computer, Skill::hard},
                                           {Seat::nobody, Skill::normal}}};

// The skill counts only for the computer, so a person matches whatever skill is left in the
// choice.
size_t seatingOf(const PlayerChoice& p) {
  for (size_t i = 0; i < seatings.size(); ++i)
    if (seatings[i].seat == p.seat && (p.seat != Seat::computer || seatings[i].skill == p.skill)) return i;
  return 0;
}

// The end of a text that does not fit, which is where it is typed.
std::string fitted(const std::string& text, size_t columns) {
  // For 27 columns, a text of 30 letters becomes three dots and its last 24. The columns must be
  // at least 3, or the subtraction wraps round.
  return text.size() <= columns ? text : "..." + text.substr(text.size() - (columns - 3));
}

class SetupScreen {
 public:
  SetupScreen(SetupChoices& choices, const SetupScreenFacts& facts)
      : choices_(choices),
        facts_(facts),
        message_(facts.notice),
        folder_(choices.levelFolder),
        folderTyped_(!choices.levelFolder.empty()) {}

  bool run() {
    mouseCall(resetMouse);  // the driver's arrow
    mouseCall(showCursor);
    draw();
    std::optional<bool> answer;
    while (!answer) {
      while (!keyWaiting()) {
        // A click that answers leaves the inner loop with no key waiting, so the test after it
        // keeps typed() from asking for one.
        if (answer = clicked(); answer) break;
      }
      if (!answer) answer = typed();
    }
    mouseCall(hideCursor);
    return *answer;
  }

 private:
  // A new press of a button, where it was: a line's choice goes on with the
  // left button and back with the right one.
  std::optional<bool> clicked() {
    const MouseRegisters status = mouseCall(mouseStatus);
    // Only bits that were clear at the last poll count, so a button held down acts once. With the
    // left one held (1), pressing the right one gives 3, and 3 & ~1 leaves 2.
    const uint16_t newly = status.bx & ~buttonsBefore_;
    buttonsBefore_ = status.bx;
    if (newly == 0) return std::nullopt;
    const auto x = int16_t(status.cx), y = int16_t(status.dx);
    if (y >= buttonTop && y < buttonTop + lineStep) {
      if (x >= startX && x < startX + buttonWidth) return tryStart();
      if (x >= quitX && x < quitX + buttonWidth) return false;
      return std::nullopt;
    }
    if (y < lineTop || y >= lineTop + startLine * lineStep) return std::nullopt;
    // The division finds the row: y = 130 gives 68 / 20 = 3, player 4. The range test above keeps
    // the result from 0 to 7.
    line_ = (y - lineTop) / lineStep;
    // If both buttons go down between two polls, the left one wins.
    change((newly & 1) ? 1 : -1);
    draw();
    return std::nullopt;
  }

  // Handles one key. An extended key comes as two codes, 0 and then its scan code, and both are
  // taken here so that the second is not read as a character next time.
  std::optional<bool> typed() {
    const uint8_t code = nextKey();
    // Cleared before the key is handled, so an old problem goes away but one that tryStart() sets
    // now stays.
    message_.clear();
    if (code == 0) {
      const uint8_t scan = nextKey();
      if (scan >= '1' && scan <= '4') return tryStart();  // a pad's Start
      switch (arrowOf(scan)) {
        case upArrow: line_ = (line_ + lineCount - 1) % lineCount; break;
        case downArrow: line_ = (line_ + 1) % lineCount; break;
        case leftArrow: change(-1); break;
        case rightArrow: change(1); break;
        case noArrow: break;
      }
    } else if (code == escapeCode) {
      return false;
    } else if (code == enterCode) {
      if (line_ == quitLine) return false;
      return tryStart();
    } else if (code == tabCode) {
      line_ = (line_ + 1) % lineCount;
    } else if (std::string* text = typedText()) {
      // Text comes before the keys 1 and 0 below, so that on a text line those digits are typed,
      // as a port needs, instead of changing the choice.
      typeInto(*text, code, longestTyped);
    } else if (code == '1' || code == '0') {
      change(code == '1' ? 1 : -1);
    }
    draw();
    return std::nullopt;
  }

  // Whether the line takes a text from the keys, and which.
  bool takesText(int line) const {
    return (line == levelsLine && folderTyped_) || (line == playLine && choices_.mode == PlayMode::join);
  }
  // Null on a line that takes no text, which lets the key go on to the next test in typed().
  std::string* typedText() {
    if (!takesText(line_)) return nullptr;
    return line_ == levelsLine ? &folder_ : &choices_.joinAddress;
  }

  void change(int by) {
    // by is 1 or -1. The count is added first so that a step back from 0 wraps: with 6 seatings,
    // (0 + 5) % 6 is 5. The Start and Quit lines match no branch below and change nothing.
    const auto step = [by](size_t at, size_t count) { return (at + size_t(int(count) + by)) % count; };
    if (line_ < speedLine) {
      PlayerChoice& p = choices_.players[size_t(line_)];
      const Seating s = seatings[step(seatingOf(p), seatings.size())];
      p = {s.seat, s.skill};
      // Players 1 to N play: nobody sits after the first who is nobody.
      for (size_t q = 0; q < choices_.players.size(); ++q) {
        // Making player 2 nobody empties 3 and 4 as well; giving player 4 a pad while 2 and 3 are
        // nobody makes both of them persons.
        if (p.seat == Seat::nobody && q > size_t(line_)) choices_.players[q].seat = Seat::nobody;
        if (p.seat != Seat::nobody && q < size_t(line_) && choices_.players[q].seat == Seat::nobody)
          choices_.players[q].seat = Seat::person;
      }
    } else if (line_ == speedLine) {
      // The speed need not be in the list, as the file may hold any from 10 to 400. From 110 the
      // steps lead to 125 or 100, from 100 to 125 or 75; past either end of the list it stays as
      // it is.
      const auto next = std::upper_bound(speeds.begin(), speeds.end(), choices_.speedPercent);
      const auto before = std::lower_bound(speeds.begin(), speeds.end(), choices_.speedPercent);
      if (by > 0 && next != speeds.end()) choices_.speedPercent = *next;
      if (by < 0 && before != speeds.begin()) choices_.speedPercent = *(before - 1);
    } else if (line_ == levelsLine) {
      folderTyped_ = !folderTyped_;  // what was typed stays, for going back to it
    } else if (line_ == musicLine) {
      // One more than the devices, for silence at 0. With two devices a step on from 2 gives 0,
      // and a number beyond the list is first brought down to the last one.
      const size_t outputs = facts_.soundDevices.size() + 1;
      choices_.musicDevice = int16_t(step(std::min(size_t(choices_.musicDevice), outputs - 1), outputs));
    } else if (line_ == playLine) {
      choices_.mode = PlayMode(step(size_t(choices_.mode), 3));
    }
  }

  std::optional<bool> tryStart() {
    // Comes before the check, since startProblem() tests the folder in the choices and not the
    // typed one.
    choices_.levelFolder = folderTyped_ ? folder_ : "";
    message_ = startProblem();
    if (message_.empty()) return true;
    draw();
    return std::nullopt;
  }

  // The first reason that the run cannot start, or the empty string. Having no players is a
  // problem only for a game played here.
  std::string startProblem() {
    if (choices_.mode == PlayMode::local && playerCount(choices_) == 0) return "Choose at least one player.";
    if (choices_.mode == PlayMode::join && choices_.joinAddress.empty()) return "Type the address of the game to join.";
    // A joining machine plays the host's levels.
    if (folderTyped_ && choices_.mode != PlayMode::join) {
      // A reference, so that a leading ~ is replaced in the choices and in the typed text alike:
      // with HOME as /home/me, "~/levels" becomes "/home/me/levels". Without HOME the ~ stays and
      // the next test refuses it.
      std::string& folder = choices_.levelFolder;
      if (folder.starts_with("~/"))
        if (const char* home = std::getenv("HOME")) folder = folder_ = home + folder.substr(1);
      // With an error code these tests answer false instead of throwing, so a folder that cannot
      // be examined gets the ordinary message.
      std::error_code error;
      if (!folder.starts_with('/') || !std::filesystem::is_directory(folder, error))
        return "Levels: type the full path of a folder of level files.";
      // Only the level that the run begins with is looked for: LEV1.DAT when firstLevel is 1.
      const std::string first = "LEV" + std::to_string(facts_.firstLevel) + ".DAT";
      if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / first, error))
        return "Levels: the folder holds no " + first + ".";
    }
    return "";
  }

  std::string valueOf(int line) const {
    if (line < speedLine) {
      const PlayerChoice& p = choices_.players[size_t(line)];
      switch (p.seat) {
        case Seat::person: {
          const std::array<std::string, 4> keys = steeringKeyLabels(facts_.keys, line + 1);
          return "Keys " + keys[0] + " " + keys[3] + " " + keys[2] + " " + keys[1];
        }
        case Seat::pad: return "A pad";
        case Seat::computer: return "Computer, " + std::string(skillName(p.skill));
        case Seat::nobody: return "Nobody";
      }
    }
    if (line == speedLine)
      return std::to_string(choices_.speedPercent) + " %" + (choices_.speedPercent == 100 ? ", as it always was" : "");
    if (line == levelsLine) return folderTyped_ ? "Folder " + folder_ : "The game's own";
    if (line == musicLine) {
      const auto device = size_t(choices_.musicDevice);
      if (device == 0) return "Silent";
      // Device 1 is the first in the list, at index 0; a number past the end has no name and is
      // shown as a number.
      return device <= facts_.soundDevices.size() ? facts_.soundDevices[device - 1] : "Output " + std::to_string(device);
    }
    switch (choices_.mode) {
      case PlayMode::local: return "Here, at this keyboard";
      case PlayMode::host: return "Host a game online";
      case PlayMode::join: return "Join " + choices_.joinAddress;
    }
    return "";
  }

  void draw() const {
    clearScreen();
    setBackgroundColour(1);
    setTextAlign(leftText, topText);
    setColour(14);
    setFont(strokedSansFont, 3);
    drawText(int16_t(320 - textWidthOf("ZIGWURM") / 2), 4, "ZIGWURM");

    // One label for each line before startLine, in the order of Line.
    static constexpr std::array<std::string_view, startLine> labels{"Player 1", "Player 2", "Player 3", "Player 4",
                                                                    "Speed",    "Levels",   "Music",    "Play"};
    setFont(bitmapFont, 2);
    for (int line = 0; line < startLine; ++line) {
      const auto y = int16_t(lineTop + line * lineStep);
      // The bar is filled before the label and value, which are drawn over it.
      if (line == line_) {
        setFill(solidFill, 9);
        fillBar(int16_t(valueX - 6), int16_t(y - 2), valueRight, int16_t(y + 17));
      }
      setColour(line < speedLine ? wormColour(int16_t(line + 1)) : 15);
      drawText(labelX, y, labels[size_t(line)]);
      // The underscore marks where typing goes on. It is added before the text is fitted, so it
      // stays in view when the start of a long text is cut.
      const bool typing = line == line_ && takesText(line);
      setColour(15);
      drawText(valueX, y, fitted(valueOf(line) + (typing ? "_" : ""), valueColumns));
    }
    // The buttons must be drawn while the font is still at twice its size, as their labels are
    // measured and centred with it.
    drawButton(startX, "Start", startLine);
    drawButton(quitX, "Quit", quitLine);

    setFont(bitmapFont, 1);
    setColour(7);
    drawText(labelX, helpTop,
             "Up, Down: a line   Left, Right, click: change   Enter: start   Esc: quit");
    setColour(12);
    // A problem takes the place of the hosting line, which returns once the message is cleared.
    drawText(labelX, messageTop, message_.empty() ? hostingLine() : message_);
    drawHighScores(facts_.scores, tableTop);
  }

  std::string hostingLine() const {
    if (choices_.mode != PlayMode::host) return "";
    if (facts_.addresses.empty()) return "Others join with this machine's address.";
    std::string line = "Others join at";
    for (const std::string& address : facts_.addresses) line += " " + address;
    // At 8 pixels a letter, 74 letters from x = 24 end at 616, within the 640 of the screen.
    return fitted(line, 74);
  }

  void drawButton(int16_t x, std::string_view label, int line) const {
    setFill(solidFill, line == line_ ? 9 : 8);
    fillBar(x, buttonTop, int16_t(x + buttonWidth - 1), int16_t(buttonTop + 19));
    setColour(15);
    // Centred by the measured width: "Quit" is 64 pixels wide, so it begins 32 pixels into its
    // button of 128.
    drawText(int16_t(x + (buttonWidth - textWidthOf(label)) / 2), int16_t(buttonTop + 2), label);
  }

  static constexpr size_t longestTyped = 200;

  SetupChoices& choices_;
  // Held by reference, so the facts must outlive the screen; the notice alone is copied, since
  // message_ changes.
  const SetupScreenFacts& facts_;
  // The screen opens on Start, where Left and Right change nothing.
  int line_ = startLine;
  uint16_t buttonsBefore_ = 0;
  std::string message_;
  std::string folder_;  // as typed, kept while the game's own levels are chosen
  bool folderTyped_;
};

}  // namespace

// What the player changed stays in the choices even when the answer is false, apart from a levels
// folder with which no start was tried.
bool chooseOnSetupScreen(SetupChoices& choices, const SetupScreenFacts& facts) {
  return SetupScreen(choices, facts).run();
}

}  // namespace platform
