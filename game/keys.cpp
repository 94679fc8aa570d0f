#include <array>
#include <string>

#include "console.h"
#include "game.h"
#include "graphics.h"
#include "play.h"

namespace {

// A player's keys for up, right, down and left, in the order they are tested.
using SteeringKeys = std::array<uint8_t, 4>;
constexpr SteeringKeys player1Keys{'W', 'D', 'S', 'A'};
constexpr SteeringKeys player2Keys{'[', 13, '\'', ';'};
constexpr SteeringKeys player3Keys{72, 77, 80, 75};  // the arrows' second codes
constexpr SteeringKeys player4Keys{'8', '6', '5', '4'};

// Up and down are opposite, and so are right and left.
constexpr int16_t opposite(int16_t heading) { return (heading + 1) % 4 + 1; }

// A worm never turns straight back onto itself.
void steer(int16_t player, uint8_t code, const SteeringKeys& keys) {
  int16_t& heading = game.worms[player].heading;
  for (int16_t wanted = up; wanted <= left; ++wanted)
    if (code == keys[wanted - 1] && heading != opposite(wanted)) heading = wanted;
}

uint8_t upperCase(uint8_t code) { return code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code; }

}  // namespace

bool handleKey() {
  if (!keyWaiting()) return false;
  uint8_t code = nextKey();
  const bool escapePressed = code == escapeCode;
  steer(4, code, player4Keys);
  if (code == 0) {
    code = nextKey();
    steer(3, code, player3Keys);
  }
  // An extended key's second code goes on through these tests too: F1 is ";",
  // Delete is "S" and so on.
  const uint8_t upper = upperCase(code);
  steer(1, upper, player1Keys);
  steer(2, upper, player2Keys);
  return escapePressed;
}

void showFinalScores() {
  clearScreen();
  setFont(strokedSansFont, 2);
  setTextAlign(centreText, centreText);
  const int16_t centre = screenMaxX() / 2;
  for (int16_t p = 1; p <= game.playerCount; ++p) {
    setColour(wormColour(p));
    drawText(centre, 75 * p, "Player " + std::to_string(p) + " Score:");
    drawText(centre, 75 * p + 30, std::to_string(game.worms[p].score));
  }
  setTextAlign(leftText, topText);
  setFont(bitmapFont, 1);
  while (!keyWaiting()) {
  }
  nextKey();
}

int16_t finalLevel() { return game.level; }

std::vector<int16_t> finalScores() {
  std::vector<int16_t> scores;
  for (int16_t p = 1; p <= game.playerCount; ++p) scores.push_back(game.worms[p].score);
  return scores;
}
