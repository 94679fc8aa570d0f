#include <gtest/gtest.h>

#include <cstdio>

#include "console.h"
#include "mouse.h"
#include "run_error.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

const platform::CursorImage& cursor() { return platform::runtime().cursor; }

TEST(MouseServices, ButtonUpLooksOnlyAtTheButtonsInTheMask) {
  struct Case {
    uint8_t buttons, mask;
    bool up;
  };
  const Case cases[] = {
      {0, leftButton, true},     {0, rightButton, true},
      {1, leftButton, false},    {1, rightButton, true},
      {2, leftButton, true},     {2, rightButton, false},
      {3, leftButton, false},    {3, rightButton, false},
      {2, leftButton | rightButton, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons " << int{c.buttons} << ", mask " << int{c.mask});
    auto& host = startHeadless();
    host.mouse(0, 5, 5, c.buttons);
    EXPECT_EQ(mouseButtonUp(c.mask), c.up);
  }
}

TEST(MouseServices, EveryReadingIsAFreshDriverCall) {
  auto& host = startHeadless();
  host.mouse(0, 100, 200, 0);
  host.mouse(15, 300, 400, leftButton);
  // Each call polls once, and a poll costs 10 microseconds on the virtual clock.
  EXPECT_EQ(mouseX(), 100);
  EXPECT_EQ(mouseY(), 400);
  EXPECT_FALSE(mouseButtonUp(leftButton));
  EXPECT_EQ(mouseRegisters.ax, 3);
  EXPECT_EQ(mouseRegisters.bx, leftButton);
}

// A fast click or a touchpad tap: press and release arrive in one poll, and
// the pointer may have moved on before the program looks. The press is seen,
// at its place, by the call that takes it and the next three, enough to test
// the other button first and then read X and Y; hiding the cursor ends it.
TEST(MouseServices, APressReleasedBeforeTheProgramLooksIsReadAtItsPlace) {
  for (const uint8_t button : {leftButton, rightButton}) {
    SCOPED_TRACE(testing::Message() << "button " << int{button});
    auto& host = startHeadless();
    host.mouse(0, 100, 200, button);
    host.mouse(0, 100, 200, 0);
    host.mouse(0, 300, 400, 0);
    EXPECT_TRUE(mouseButtonUp(leftButton + rightButton - button));
    EXPECT_FALSE(mouseButtonUp(button));
    EXPECT_EQ(mouseX(), 100);
    EXPECT_EQ(mouseY(), 200);
    EXPECT_TRUE(mouseButtonUp(button));
    EXPECT_EQ(mouseX(), 300);

    host.mouse(host.nowMicros(), 50, 60, button);
    host.mouse(host.nowMicros(), 50, 60, 0);
    EXPECT_FALSE(mouseButtonUp(button));
    mouseHide();
    EXPECT_TRUE(mouseButtonUp(button));
  }
  // A held button is simply down; once its press has been read, the release
  // is seen at once.
  auto& host = startHeadless();
  host.mouse(0, 100, 200, leftButton);
  for (int call = 0; call < 5; ++call) EXPECT_FALSE(mouseButtonUp(leftButton));
  host.mouse(host.nowMicros(), 100, 200, 0);
  EXPECT_TRUE(mouseButtonUp(leftButton));
}

TEST(MouseServices, StartUpResetsAndSetsTheArrowWithItsTipAsHotSpot) {
  startHeadless();
  mouseStartUp();
  EXPECT_FALSE(cursor().visible);
  EXPECT_EQ(cursor().hotX, 1);
  EXPECT_EQ(cursor().hotY, 1);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(cursor().screenMask[row], arrowCursorMasks[row]) << row;
    EXPECT_EQ(cursor().cursorMask[row], arrowCursorMasks[16 + row]) << row;
  }
  EXPECT_EQ(arrowCursorMasks[1], 0x8FFF);
  EXPECT_EQ(arrowCursorMasks[16 + 10], 0x3FE0);
  EXPECT_EQ(arrowCursorMasks[31], 0x0180);

  // The editor's second reset, in graphics mode, gives the driver's own cursor.
  mouseReset();
  EXPECT_EQ(cursor().hotX, 0);
}

TEST(MouseServices, AShowAfterResetAndEveryHideShowPairLeaveTheCursorVisible) {
  startHeadless();
  mouseReset();
  EXPECT_FALSE(cursor().visible);
  mouseShow();
  EXPECT_TRUE(cursor().visible);
  mouseHide();
  EXPECT_FALSE(cursor().visible);
  mouseHide();
  mouseShow();
  EXPECT_FALSE(cursor().visible);
  mouseShow();
  EXPECT_TRUE(cursor().visible);
}

// An exit step registered before the mouse services, reporting whether the
// driver had been reset by the time it ran.
ExitStep stepBefore = nullptr;
void reportDriverState() {
  exitProc = stepBefore;
  const bool reset = !cursor().visible && cursor().hotX == 0 && cursor().hotY == 0;
  std::fputs(reset ? "earlier step: driver reset\n" : "earlier step: driver not reset\n", stderr);
}

TEST(MouseServices, ShutDownRunsFirstThenTheEarlierStepsOnEveryEnd) {
  const auto endWith = [](void (*end)()) {
    startHeadless();
    stepBefore = exitProc;
    exitProc = reportDriverState;
    mouseStartUp();
    mouseShow();
    end();
  };
  EXPECT_EXIT(endWith([] { haltProgram(0); }), testing::ExitedWithCode(0),
              "^earlier step: driver reset\n$");
  EXPECT_EXIT(endWith([] { runtimeError(5, CodeLocation{1, 2}); }), testing::ExitedWithCode(5),
              "earlier step: driver reset\n");
  EXPECT_EXIT(endWith([] {
                auto& host = static_cast<platform::HeadlessHost&>(*platform::runtime().host);
                host.closeWindowAt(0);
                while (mouseButtonUp(leftButton)) {
                }
              }),
              testing::ExitedWithCode(0), "^earlier step: driver reset\n$");
}

}  // namespace
