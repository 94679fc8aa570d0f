/*
 * Fits the picture into the window and converts between the two pixel grids. Window to screen
 * rounds down, so the way back in windowSpan rounds up to match.
 */
#include "hosts/picture_layout.h"

#include <algorithm>

#include "services/screen.h"

namespace platform {

PictureLayout fitPicture(int windowWidth, int windowHeight) {
  PictureLayout layout;
  if (windowWidth >= screenWidth && windowHeight >= screenHeight) {
    // A 1500 x 1000 window gives scale 2, so 1280 x 960 at (110, 20).
    const int scale = std::min(windowWidth / screenWidth, windowHeight / screenHeight);
    layout.width = screenWidth * scale;
    layout.height = screenHeight * scale;
  } else {
    // The tighter side decides: 800 x 300 gives 400 x 300.
    layout.width = std::max(1, std::min(windowWidth, windowHeight * screenWidth / screenHeight));
    layout.height = std::max(1, layout.width * screenHeight / screenWidth);
  }
  layout.x = std::max(0, (windowWidth - layout.width) / 2);
  layout.y = std::max(0, (windowHeight - layout.height) / 2);
  return layout;
}

namespace {

int16_t screenCoordinate(int window, int origin, int size, int screen) {
  // The clamp needs a size of at least 1, which fitPicture guarantees.
  const int64_t offset = std::clamp(window - origin, 0, size - 1);
  return static_cast<int16_t>(offset * screen / size);
}

int ceilDivide(int64_t a, int64_t b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

ScreenPoint screenPointAt(const PictureLayout& layout, int windowX, int windowY) {
  return ScreenPoint{screenCoordinate(windowX, layout.x, layout.width, screenWidth),
                     screenCoordinate(windowY, layout.y, layout.height, screenHeight)};
}

Span windowSpan(int from, int to, int size, int screen) {
  // At size 1280 for 640, screen pixel 1 gives 2..3; at size 320 it gives 1..0, empty, as no
  // window pixel shows it.
  return Span{ceilDivide(int64_t{from} * size, screen), ceilDivide(int64_t{to + 1} * size, screen) - 1};
}

}  // namespace platform
