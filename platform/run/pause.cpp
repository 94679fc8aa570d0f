#include "run/pause.h"

#include <string_view>
#include <utility>

#include "arena.h"
#include "controls/pad_players.h"
#include "services/fonts.h"
#include "services/runtime.h"

namespace platform {

void (*holdMusic)(bool held) = nullptr;

namespace {

// In the game's own style, centred on the screen: the yellow of the title's
// name in the bitmap glyphs, on the arena's colour 0 in a white frame.
constexpr std::string_view notice = "Paused";
constexpr int glyphSize = 4, margin = 16, frameWidth = 3;
constexpr uint8_t textColour = 14, boxColour = 0, frameColour = 15;

Rect noticeBox() {
  const int width = 8 * glyphSize * int(notice.size()) + 2 * margin, height = 8 * glyphSize + 2 * margin;
  const int left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
  return {left, top, left + width - 1, top + height - 1};
}

void drawNotice(IndexedScreen& picture) {
  const Rect box = noticeBox();
  picture.fillRect(box.x1, box.y1, box.x2, box.y2, solidFill, frameColour);
  picture.fillRect(box.x1 + frameWidth, box.y1 + frameWidth, box.x2 - frameWidth, box.y2 - frameWidth, solidFill,
                   boxColour);
  drawBitmapText(picture, box.x1 + margin, box.y1 + margin, notice, glyphSize, textColour);
}

// The screen's own pixels where the notice was, which the host then shows as
// changed.
void eraseNotice(IndexedScreen& picture, const IndexedScreen& screen) {
  const Rect box = noticeBox();
  for (int y = box.y1; y <= box.y2; ++y)
    for (int x = box.x1; x <= box.x2; ++x) picture.setPixel(x, y, screen.pixel(x, y));
}

// P, with Shift or Caps Lock or without, and a pad's Start, whichever player
// number it types. Alt+N to Alt+. type what Start types and pause too; in a
// game they steer no one either. A P that moved keys give a player queues
// that player's steering code, and steers.
bool pausesGame(PcKey key) {
  if (key.code == 'p' || key.code == 'P') return true;
  return key.code == 0 && key.scan >= padStart(1).scan && key.scan <= padStart(PadPlayers::maxPads).scan;
}

}  // namespace

// The computer worms type their keys at the look first: a P the look finds
// pauses the game before the game or a recorder sees any key of it.
void Pause::keysAsked(bool look) {
  inner().keysAsked(look);
  looking_ = inGame_ && look;
  holdOnPauseKey();
}

// A key that comes while the game looks, in the poll after the look's start,
// is taken out before it is answered too.
bool Pause::keyWaiting() {
  holdOnPauseKey();
  return inner().keyWaiting();
}

std::optional<uint8_t> Pause::nextKey() {
  holdOnPauseKey();
  return inner().nextKey();
}

void Pause::gameStarted() {
  inGame_ = true;
  inner().gameStarted();
}

void Pause::gameEnded() {
  inGame_ = looking_ = false;
  inner().gameEnded();
}

void Pause::holdOnPauseKey() {
  if (looking_ && runtime().input.keys.takeOut(pausesGame)) hold();
}

// No tick runs and nothing draws on the screen meanwhile; the host is polled
// and rests as in a wait for a key, so that a closed window and Ctrl-Break
// still end the program.
void Pause::hold() {
  Runtime& rt = runtime();
  // What the game has not read yet waits for it; what is typed while the game
  // is held is not for it, and cannot fill the queue before the key that
  // lets the game go on.
  const KeyQueue unread = std::exchange(rt.input.keys, KeyQueue{});
  picture_ = rt.screen;
  drawNotice(picture_);
  rt.shownInstead = &picture_;
  if (holdMusic) holdMusic(true);
  for (bool goOn = false; !goOn;) {
    serviceHost(true);
    checkBreak();
    goOn = std::exchange(rt.input.keys, KeyQueue{}).takeOut(pausesGame);
  }
  if (holdMusic) holdMusic(false);
  // Shown at once: from here the game draws, and the host shows the screen.
  eraseNotice(picture_, rt.screen);
  presentNow();
  rt.shownInstead = nullptr;
  rt.input.keys = unread;
  noteActivity();
}

}  // namespace platform
