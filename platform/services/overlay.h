// Words the window shows over the picture, in a framed box, that the game
// never reads back: the screen keeps its own pixels, the box is laid over
// them on the way to the host. What an online session says to the player
// while the game goes on, or at its title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/screen.h"

namespace platform {

struct OverlayLine {
  std::string text;
  uint8_t colour = 15;
  int size = 1;  // of the 8 x 8 glyphs
  bool operator==(const OverlayLine&) const = default;
};

// The box is centred across the screen, its top at `top`, at least
// `leastWidth` wide: enough to hide what is under it; or its left at `left`.
struct Overlay {
  std::vector<OverlayLine> lines;
  int top = 0;
  int leastWidth = 0;
  int left = -1;
  bool operator==(const Overlay&) const = default;
};

// From the next present on the window shows these lines; none: the picture
// alone. The same overlay again changes nothing.
void showOverlay(const Overlay& overlay);
inline void clearOverlay() { showOverlay({}); }

// What the window shows of `screen` under `overlay`, kept up to date from the
// screen's changes: the host is given this instead of the screen while a box
// is shown, and once more after it goes, so that it shows the pixels under it.
class OverlaidPicture {
 public:
  void show(const Overlay& overlay, const IndexedScreen& screen);
  // What the host is to be given: the screen, or the picture with the
  // screen's changes taken into it.
  IndexedScreen& shownOver(IndexedScreen& screen);
  Rect box() const { return box_; }

 private:
  void drawBox(const Overlay& overlay);
  void copy(const Rect& area, const IndexedScreen& screen);

  IndexedScreen picture_, boxImage_;
  Rect box_, redrawn_;  // redrawn_: where the box is or was, still to compose
  bool inUse_ = false;
};

}  // namespace platform
