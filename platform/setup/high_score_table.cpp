/*
 * Draws the best scores as a left-aligned block centred across the screen, or one centred line
 * when there are none, and leaves the bitmap font at size 1 with left, top alignment.
 */
#include "setup/high_score_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics.h"

namespace platform {
namespace {

constexpr int16_t rowPitch = 16;

}  // namespace

void drawHighScores(const HighScores& scores, int16_t top) {
  setFont(bitmapFont, 1);
  setTextAlign(leftText, topText);
  const int16_t screenWide = int16_t(screenMaxX() + 1);
  if (scores.empty()) {
    setColour(7);
    drawText(int16_t((screenWide - textWidthOf(noHighScoresLine)) / 2), top, noHighScoresLine);
    return;
  }
  std::vector<std::string> rows;
  for (size_t i = 0; i < scores.size(); ++i) rows.push_back(highScoreRow(i, scores[i]));
  // The columns line up under the heading; the widest row is centred.
  int16_t widest = textWidthOf(highScoresHeading);
  for (const std::string& row : rows) widest = std::max(widest, textWidthOf(row));
  const int16_t left = int16_t((screenWide - widest) / 2);
  setColour(14);
  drawText(left, top, highScoresHeading);
  setColour(15);
  // Row i lies i + 1 pitches below the heading: with top at 282, the first score is at 298 and the
  // tenth at 442.
  for (size_t i = 0; i < rows.size(); ++i) drawText(left, int16_t(top + rowPitch * (i + 1)), rows[i]);
}

}  // namespace platform
