/*
 * Lays a framed text box over a copy of the screen, leaving the screen's own pixels alone.
 * showOverlay hands a changed overlay to OverlaidPicture::show, which places the box, draws it
 * into boxImage_ and adds its old and new areas to redrawn_. shownOver later merges those areas
 * and the screen's changes into picture_, with box pixels from boxImage_ and the rest from the
 * screen. Once the box is gone and picture_ has no changes left, shownOver gives back the screen
 * itself.
 */
#include "services/overlay.h"

#include <algorithm>

#include "arena.h"

#include "services/fonts.h"
#include "services/runtime.h"

namespace platform {
namespace {

// As the paused game's notice: the glyphs on colour 0 in a white frame.
constexpr int margin = 6, frameWidth = 2, lineGap = 4;
constexpr uint8_t boxColour = 0, frameColour = 15;

Rect boxFor(const Overlay& overlay) {
  if (overlay.lines.empty()) return {};
  int width = 0, height = 0;
  for (const OverlayLine& line : overlay.lines) {
    width = std::max(width, 8 * line.size * int(line.text.size()));
    height += 8 * line.size + lineGap;
  }
  width = std::min(std::max(width + 2 * margin, overlay.leastWidth), screenWidth);
  // Each line added a gap, so the one after the last comes off. One line of 10 characters at size
  // 1 gives 80 + 12 = 92 wide and 12 + 12 - 4 = 20 high.
  height += 2 * margin - lineGap;
  const int left = overlay.left < 0 ? (screenWidth - width) / 2 : std::clamp(overlay.left, 0, screenWidth - width);
  const int top = std::clamp(overlay.top, 0, screenHeight - height);
  return {left, top, left + width - 1, top + height - 1};
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

}  // namespace

void showOverlay(const Overlay& overlay) {
  Runtime& rt = runtime();
  if (rt.overlay == overlay) return;
  rt.overlay = overlay;
  rt.overlaid.show(overlay, rt.screen);
}

void OverlaidPicture::show(const Overlay& overlay, const IndexedScreen& screen) {
  if (!inUse_) {
    // Changes the screen has not shown yet are shown with the box.
    picture_ = screen;
    inUse_ = true;
  }
  // The old box must be joined in before box_ is replaced, or a smaller or moved box would leave
  // parts of the old one in the picture.
  redrawn_ = unite(redrawn_, box_);
  box_ = boxFor(overlay);
  redrawn_ = unite(redrawn_, box_);
  drawBox(overlay);
}

void OverlaidPicture::drawBox(const Overlay& overlay) {
  if (box_.empty()) return;
  const Rect& b = box_;
  boxImage_.fillRect(b.x1, b.y1, b.x2, b.y2, solidFill, frameColour);
  boxImage_.fillRect(b.x1 + frameWidth, b.y1 + frameWidth, b.x2 - frameWidth, b.y2 - frameWidth, solidFill,
                     boxColour);
  int y = b.y1 + margin;
  for (const OverlayLine& line : overlay.lines) {
    const int width = 8 * line.size * int(line.text.size());
    drawBitmapText(boxImage_, (b.x1 + b.x2 + 1 - width) / 2, y, line.text, line.size, line.colour);
    y += 8 * line.size + lineGap;
  }
}

void OverlaidPicture::copy(const Rect& area, const IndexedScreen& screen) {
  const int x1 = std::max(area.x1, 0), x2 = std::min(area.x2, screenWidth - 1);
  // The box's columns on the area's rows, from its image; the rest from the screen.
  const int boxX1 = std::max(x1, box_.x1), boxX2 = std::min(x2, box_.x2);
  for (int y = std::max(area.y1, 0); y <= std::min(area.y2, screenHeight - 1); ++y) {
    if (y < box_.y1 || y > box_.y2 || boxX1 > boxX2) {
      picture_.setRow(y, x1, x2, screen.row(y) + x1);
      continue;
    }
    // setRow does nothing for an empty span, so a box reaching either end of the area needs no
    // case of its own.
    picture_.setRow(y, x1, boxX1 - 1, screen.row(y) + x1);
    picture_.setRow(y, boxX1, boxX2, boxImage_.row(y) + boxX1);
    picture_.setRow(y, boxX2 + 1, x2, screen.row(y) + boxX2 + 1);
  }
}

IndexedScreen& OverlaidPicture::shownOver(IndexedScreen& screen) {
  // The box is gone and the host has the pixels that were under it.
  if (inUse_ && box_.empty() && redrawn_.empty() && !picture_.changed()) inUse_ = false;
  if (!inUse_) return screen;
  // Taken only while picture_ is in use; otherwise they stay with the screen, which is then what
  // the host gets.
  IndexedScreen::Changes changes = screen.takeChanges();
  if (changes.palette)
    for (int i = 0; i < int(screen.palette().size()); ++i) picture_.setPaletteEntry(i, screen.palette()[size_t(i)]);
  for (const Rect& area : changes.areas) copy(area, screen);
  copy(redrawn_, screen);
  redrawn_ = {};
  return picture_;
}

}  // namespace platform
