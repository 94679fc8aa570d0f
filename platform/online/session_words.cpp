/*
 * Turns the state of an online session into lines of coloured text with a place on the screen. The
 * functions keep nothing between calls: what they show comes from their arguments, so a count of
 * seconds moves on only when the caller asks again with newer figures. Lines about a player take
 * the colour of that player's worm, and warnings one of their own.
 */
#include "online/session_words.h"

#include <cctype>

#include "rules.h"

namespace platform {
namespace {

// The title's console rows: its prompt is row 23, and the rows from 25 free.
constexpr int promptTop = 344, belowPromptTop = 384;
// In a game, over the arena's foot, away from the status bar.
constexpr int gameTop = 436;
constexpr int endTop = 216;
constexpr int arenaTop = 40;
constexpr uint8_t plainColour = 15, quietColour = 7, warningColour = 14;
// Absences are named once the machine has been silent this long.
constexpr int64_t silenceShownMicros = 1'000'000;

uint8_t colourOf(uint8_t player) { return uint8_t(wormColour(player)); }

std::string capitalised(std::string line) {
  // toupper is undefined for a negative char, hence the cast; an empty line has no first letter to
  // change.
  if (!line.empty()) line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
  return line;
}

}  // namespace

Overlay joinerTitleWords(uint8_t player, const std::string& keys) {
  return {{{"This machine steers player " + std::to_string(player) + " with " + keys + ".", colourOf(player), 1},
           {"The host starts the game. ESC leaves the session.", plainColour, 1}},
          promptTop,
          screenWidth};
}

Overlay spectatorTitleWords() {
  return {{{"This machine watches the game.", plainColour, 1},
           {"The host starts it. ESC leaves the session.", plainColour, 1}},
          promptTop,
          screenWidth};
}

Overlay hostTitleWords(uint16_t port, const std::vector<std::string>& addresses,
                       const std::vector<net::Session::Joined>& joined, size_t watching) {
  const std::string portText = std::to_string(port);
  Overlay words{{}, belowPromptTop};
  // With no address known the line still shows the port to join at.
  std::string where = addresses.empty() ? "THIS-MACHINE:" + portText : addresses.front() + ":" + portText;
  words.lines.push_back({"Others join with zigwurm --join " + where, plainColour, 1});
  if (addresses.size() > 1) {
    std::string more = "or at";
    // At most three more addresses, indices 1 to 3, follow the one in the line above.
    for (size_t i = 1; i < addresses.size() && i < 4; ++i) more += " " + addresses[i] + ":" + portText;
    words.lines.push_back({more, quietColour, 1});
  }
  if (joined.empty()) words.lines.push_back({"No machine has joined yet.", quietColour, 1});
  for (const net::Session::Joined& j : joined) {
    std::string line = "Player " + std::to_string(j.player) + ": the machine at " + j.where;
    // Whole seconds, rounded down: 2,900,000 microseconds show as 2 s.
    if (j.silentMicros >= silenceShownMicros) line += ", silent for " + std::to_string(j.silentMicros / 1'000'000) + " s";
    words.lines.push_back({line, colourOf(j.player), 1});
  }
  if (watching == 1) words.lines.push_back({"1 machine watches.", quietColour, 1});
  if (watching > 1) words.lines.push_back({std::to_string(watching) + " machines watch.", quietColour, 1});
  return words;
}

Overlay gameWords(bool hosting, const std::vector<Absence>& absences, bool catchingUp) {
  Overlay words{{}, gameTop};
  if (catchingUp) words.lines.push_back({"Catching up with the game...", plainColour, 1});
  for (const Absence& a : absences) {
    // Player 1 is the host's own, so a joiner reads "the host" there.
    const std::string machine =
        !hosting && a.player == 1 ? "the host" : "player " + std::to_string(a.player) + "'s machine";
    // Away and back are told at once, whatever the silence, and take the place of the countdown.
    if (a.presence != Presence::here) {
      const char* where = a.presence == Presence::away ? " is away." : " is back.";
      words.lines.push_back({"Player " + std::to_string(a.player) + where, colourOf(a.player), 1});
      continue;
    }
    if (a.silentMicros < silenceShownMicros) continue;
    // Rounded up, so that 2,300,000 microseconds left show as 3 s and 0 appears only once the time
    // is used up; a silence beyond the limit stays at 0.
    const int64_t left = (net::awaitedDropMicros - a.silentMicros + 999'999) / 1'000'000;
    words.lines.push_back(
        {"Waiting for " + machine + "... " + std::to_string(left > 0 ? left : 0) + " s", warningColour, 1});
  }
  if (words.lines.empty()) return {};
  return words;
}

Overlay ownWormWords(uint8_t player, int x, int y) {
  // Above the cell, or below it where the arena's top leaves no room.
  constexpr int boxHeight = 20, boxWidth = 36, gap = 6;
  // With y = 66 the box starts at 40, just inside the arena; with y = 60 it would start at 34, so
  // it goes below the 8-pixel cell, at 74.
  const int top = y - boxHeight - gap >= arenaTop ? y - boxHeight - gap : y + 8 + gap;
  // The box is centred on the cell: x = 100 gives a left edge of 86, and 18 to either side of 104.
  return {{{"You", colourOf(player), 1}}, top, 0, x + 4 - boxWidth / 2};
}

Overlay endWords(const std::string& line) {
  return {{{capitalised(line), warningColour, 1}, {"Press a key.", quietColour, 1}}, endTop};
}

}  // namespace platform
