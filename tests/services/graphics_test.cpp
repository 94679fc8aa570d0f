/*
 * Draws through the graphics calls on a headless host and checks what came out, either as colour
 * numbers read back pixel by pixel or as entries of the screen's palette. The fixture starts a
 * fresh host before its tests run, so a count over 0..639 by 0..479 sees just the pixels the test
 * itself drew. The last test stands outside the fixture because it installs a host of its own and
 * expects the process to end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "console.h"
#include "environment.h"
#include "graphics.h"
#include "level_files.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

constexpr FillPattern solid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { startHeadless(); }
};

TEST_F(Graphics, OpensWithTheDefaults) {
  const auto& s = currentScreen();
  EXPECT_EQ(s.palette(), platform::standardPalette);
  EXPECT_EQ(countColour(0, 0, 639, 479, 0), 640 * 480);
  EXPECT_EQ(screenMaxX(), 639);
  // Drawing colour 15, bitmap font size 1, left/top.
  drawText(10, 20, "A");
  EXPECT_GT(countColour(10, 20, 17, 27, 15), 0);
  // Equal counts for the 8 x 8 cell and for the whole screen mean the letter left no pixel outside
  // its cell.
  EXPECT_EQ(countColour(0, 0, 639, 479, 15), countColour(10, 20, 17, 27, 15));
  EXPECT_EQ(textWidthOf("ABC"), 24);
  EXPECT_EQ(textHeightOf("ABC"), 8);
}

TEST_F(Graphics, FillBarIsInclusiveAndClipped) {
  setFill(solid, 4);
  fillBar(10, 20, 12, 21);
  // Both corners belong to the bar: columns 10..12 by rows 20..21 make 3 x 2 = 6 pixels.
  EXPECT_EQ(countColour(0, 0, 639, 479, 4), 6);
  EXPECT_EQ(readPixel(10, 20), 4);
  EXPECT_EQ(readPixel(12, 21), 4);
  EXPECT_EQ(readPixel(13, 21), 0);
  EXPECT_EQ(readPixel(12, 22), 0);

  setFill(solid, 5);
  fillBar(630, 470, 700, 500);  // partly off screen
  // What is left after clipping is columns 630..639 by rows 470..479, 10 x 10 = 100 pixels.
  EXPECT_EQ(countColour(630, 470, 639, 479, 5), 100);
  fillBar(-50, -50, -1, -1);  // wholly off screen
  EXPECT_EQ(countColour(0, 0, 639, 479, 5), 100);
  EXPECT_EQ(readPixel(-1, 0), 0);
  EXPECT_EQ(readPixel(640, 479), 0);
  EXPECT_EQ(readPixel(0, 480), 0);
}

TEST_F(Graphics, RefusedFillColourKeepsThePreviousFill) {
  setFill(solid, 9);
  setFill(solid, 16);
  // Colours above 15 are refused, not cut to four bits: 16 would then give 0 and 26 would give 10,
  // but the bar still comes out in 9.
  setFill(solid, 26);
  fillBar(0, 0, 7, 7);
  EXPECT_EQ(countColour(0, 0, 7, 7, 9), 64);
}

TEST_F(Graphics, FillPatternBitsPickFillOrBackground) {
  // The high bit is the leftmost pixel: rows 0..3 fill columns 0..3, rows 4..7 fill columns 4..7.
  // The pattern repeats every 8 pixels, so (8, 8) matches (0, 0).
  setFill(FillPattern{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}, 3);
  fillBar(0, 0, 15, 15);
  EXPECT_EQ(readPixel(0, 0), 3);
  EXPECT_EQ(readPixel(4, 0), 0);
  EXPECT_EQ(readPixel(4, 4), 3);
  EXPECT_EQ(readPixel(8, 8), 3);
}

TEST_F(Graphics, LinesDrawBothEnds) {
  setColour(15);
  drawLine(7, 7, 38, 7);
  EXPECT_EQ(countColour(0, 0, 639, 479, 15), 32);
  drawLine(38, 24, 38, 7);
  EXPECT_EQ(readPixel(38, 24), 15);
  // The second line covers rows 7..24, 18 pixels, but shares (38, 7) with the first, so it adds
  // 17.
  EXPECT_EQ(countColour(0, 0, 639, 479, 15), 32 + 17);
  drawLine(100, 100, 100, 100);
  EXPECT_EQ(readPixel(100, 100), 15);
  setColour(2);
  drawLine(630, 0, 660, 30);  // clipped
  // The line falls one row per column, so the last visible column, 639, is 9 steps from 630 and
  // lies on row 9. Clipping must not change the slope.
  EXPECT_EQ(readPixel(639, 9), 2);
}

TEST_F(Graphics, PaletteKeepsTheSixHighBits) {
  setPaletteRgb(0, 0, 0, 150);
  // Dropping the two low bits of a byte divides it by 4: 150 becomes 37, 255 becomes 63 and 230
  // becomes 57.
  EXPECT_EQ(currentScreen().palette()[0], (platform::Rgb6{0, 0, 37}));
  setPaletteRgb(2, 0, 255, 255);
  EXPECT_EQ(currentScreen().palette()[2], (platform::Rgb6{0, 63, 63}));
  setPaletteRgb(3, 3, 230, 230);
  EXPECT_EQ(currentScreen().palette()[3], (platform::Rgb6{0, 57, 57}));
  setBackgroundColour(1);
  // The background colour is set by giving palette entry 0 the standard colour of that number;
  // here it replaces the blue set above.
  EXPECT_EQ(currentScreen().palette()[0], platform::standardPalette[1]);
  // Colour numbers do not change with the palette.
  setFill(solid, 2);
  fillBar(0, 0, 0, 0);
  EXPECT_EQ(readPixel(0, 0), 2);
}

TEST_F(Graphics, BitmapTextScalesAndCentres) {
  setFont(bitmapFont, 20);
  EXPECT_EQ(textWidthOf("2"), 160);
  EXPECT_EQ(textHeightOf("2"), 160);
  setColour(12);
  drawText(320 - textWidthOf("2") / 2, 20, "2");
  const int lit = countColour(240, 20, 399, 179, 12);
  EXPECT_GT(lit, 0);
  // At size 20 a font dot becomes 20 x 20 = 400 pixels, so a remainder would mean a cut or
  // overlapping block.
  EXPECT_EQ(lit % 400, 0);  // whole 20 x 20 blocks
  EXPECT_EQ(countColour(0, 0, 639, 479, 12), lit);

  setFont(bitmapFont, 2);
  setTextAlign(centreText, centreText);
  setColour(14);
  drawText(320, 300, "AB");  // box 32 x 16 centred: x 304..335, y 292..307
  EXPECT_EQ(countColour(0, 0, 639, 479, 14), countColour(304, 292, 335, 307, 14));
  // At size 2 a letter is 16 wide, so the halves of the box hold A and B in turn.
  EXPECT_GT(countColour(304, 292, 319, 307, 14), 0);
  EXPECT_GT(countColour(320, 292, 335, 307, 14), 0);
}

TEST_F(Graphics, StrokedFontFallsBackToBitmapWhenItsFileIsMissing) {
  // The tests run where no SANS.CHR lies.
  setFont(strokedSansFont, 7);
  // The fallback is the bitmap font at size 1: 7 letters x 8 = 56. Had size 7 been kept, the width
  // would be 392.
  EXPECT_EQ(textWidthOf("ZIGWURM"), 56);
  EXPECT_EQ(textHeightOf("ZIGWURM"), 8);
}

TEST_F(Graphics, StrokedFontIsTakenFromASystemFolderToo) {
  ScratchDirectory dir;
  ScopedEnvironment environment;
  environment.set("XDG_DATA_DIRS", std::filesystem::current_path().string() + "/system");
  std::filesystem::create_directories("system/zigwurm");
  std::filesystem::copy_file(SHIPPED_DATA_DIR "/SANS.CHR", "system/zigwurm/SANS.CHR");
  setFont(strokedSansFont, 7);
  // The bitmap fallback would measure 56, so a width above 300 shows that the stroked font was
  // found.
  EXPECT_GT(textWidthOf("ZIGWURM"), 300);
}

TEST(GraphicsWithoutWindow, FirstDrawingCallWritesTheMessageAndEndsWithStatus1) {
  // The block runs in a child process, so its exit and its redirected output leave the other tests
  // alone. The pattern is anchored at both ends: the message must be the whole output, and opening
  // graphics must not be what fails with other text.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the terminal console, where the test can see it
        platform::installHost(std::make_unique<platform::HeadlessHost>(false));
        openGraphics(vgaDriver, vgaHighMode, "");
        useGraphicsConsole();
        setPaletteRgb(0, 0, 0, 150);
        std::fputs("not reached\n", stderr);
      },
      ::testing::ExitedWithCode(1), "^BGI Error: Graphics not initialized \\(use InitGraph\\)\n$");
}

}  // namespace
