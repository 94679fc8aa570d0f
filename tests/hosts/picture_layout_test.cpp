/*
 * Checks the arithmetic that places a 640 x 480 screen in a window and maps between the two. The
 * first test pins the layouts fitPicture gives for a range of window sizes; the second maps window
 * points through such layouts back to screen pixels. The last works along one axis and holds
 * windowSpan to the same rounding down as the point mapping.
 */
#include "hosts/picture_layout.h"

#include <gtest/gtest.h>

namespace {

using platform::fitPicture;
using platform::PictureLayout;
using platform::ScreenPoint;

TEST(PictureLayout, FitsAnyWindowCentredAt4To3) {
  struct Case {
    int w, h;
    PictureLayout expected;
  };
  // From 640 x 480 up the picture grows by whole multiples: 1920 x 1080 gets 1280 x 960, with
  // (1920 - 1280) / 2 = 320 columns to its left. Smaller windows get a 4:3 picture rounded down,
  // but no side below 1, as 1 x 480 shows.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1024, 768, {192, 144, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},    {1920, 1080, {320, 60, 1280, 960}},
      {1300, 1000, {10, 20, 1280, 960}}, {639, 479, {0, 0, 638, 478}},
      {200, 150, {0, 0, 200, 150}},      {1000, 300, {300, 0, 400, 300}},
      {300, 1000, {0, 387, 300, 225}},   {1, 1, {0, 0, 1, 1}},
      {3, 1, {1, 0, 1, 1}},              {1, 480, {0, 239, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const PictureLayout got = fitPicture(c.w, c.h);
    EXPECT_EQ(got, c.expected) << got.x << " " << got.y << " " << got.width << " " << got.height;
    EXPECT_LE(got.x + got.width, c.w);
    EXPECT_LE(got.y + got.height, c.h);
  }
}

TEST(PictureLayout, WindowPointsMapToScreenPixels) {
  struct Case {
    PictureLayout layout;
    int wx, wy;
    ScreenPoint expected;
  };
  // At scale 2 window column 322 gives (322 - 320) * 640 / 1280 = 1, while 321 rounds down to 0.
  // Points outside the picture take the nearest edge pixel.
  const PictureLayout scale2Letterboxed{320, 60, 1280, 960};  // 1920 x 1080
  const PictureLayout half{0, 0, 320, 240};
  const Case cases[] = {
      {{0, 0, 640, 480}, 0, 0, {0, 0}},
      {{0, 0, 640, 480}, 639, 479, {639, 479}},
      {scale2Letterboxed, 320, 60, {0, 0}},
      {scale2Letterboxed, 321, 61, {0, 0}},
      {scale2Letterboxed, 322, 63, {1, 1}},
      {scale2Letterboxed, 1599, 1019, {639, 479}},
      {scale2Letterboxed, 0, 0, {0, 0}},             // left of and above the picture
      {scale2Letterboxed, 1919, 1079, {639, 479}},   // right of and below it
      {scale2Letterboxed, 960, 540, {320, 240}},
      {half, 1, 1, {2, 2}},
      {half, 319, 239, {638, 478}},
      {{0, 0, 1, 1}, 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window (" << c.wx << ", " << c.wy << ") in " << c.layout.width
                                    << " x " << c.layout.height << " at " << c.layout.x << ", "
                                    << c.layout.y);
    const ScreenPoint got = platform::screenPointAt(c.layout, c.wx, c.wy);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
  }
}

// Every window pixel of the picture belongs to exactly one screen pixel's span,
// the one it shows, whatever the size.
TEST(PictureLayout, SpansCoverThePictureOnceAndAgreeWithThePointMapping) {
  for (const int size : {1, 2, 199, 200, 638, 640, 1280, 1920}) {
    SCOPED_TRACE(size);
    int next = 0;
    for (int s = 0; s < 640; ++s) {
      const platform::Span span = platform::windowSpan(s, s, size, 640);
      // At size 1 only s = 0 has a span. Skipping leaves next alone, so the following span must
      // still start right after the last one shown.
      if (span.last < span.first) continue;  // not shown when scaled down
      EXPECT_EQ(span.first, next);
      for (int d = span.first; d <= span.last; ++d) EXPECT_EQ(d * 640 / size, s);
      next = span.last + 1;
    }
    EXPECT_EQ(next, size);
    const platform::Span whole = platform::windowSpan(0, 639, size, 640);
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.last, size - 1);
  }
}

}  // namespace
