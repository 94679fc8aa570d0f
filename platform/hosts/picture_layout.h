// Where the 640 x 480 picture lies in a window of any size, and which screen
// pixel each window pixel shows. Pure arithmetic, so that it can be tested
// without a window.
#pragma once

#include <cstdint>

namespace platform {

// The picture's place in the window, in window pixels: centred, 4:3, at the
// largest whole scale that fits, or scaled down to fit a window smaller than
// the screen (never less than 1 x 1).
struct PictureLayout {
  int x = 0, y = 0, width = 640, height = 480;
  bool operator==(const PictureLayout&) const = default;
};

PictureLayout fitPicture(int windowWidth, int windowHeight);

// The screen pixel shown at a window pixel; points outside the picture give the
// nearest edge pixel.
struct ScreenPoint {
  int16_t x, y;
  bool operator==(const ScreenPoint&) const = default;
};
ScreenPoint screenPointAt(const PictureLayout& layout, int windowX, int windowY);

// The window pixels first..last (inclusive; empty when last < first) that show
// screen pixels from..to along one axis of `size` window pixels for `screen`
// screen pixels. Window pixel d shows screen pixel d * screen / size.
struct Span {
  int first, last;
};
Span windowSpan(int from, int to, int size, int screen);

}  // namespace platform
