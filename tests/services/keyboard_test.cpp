/*
 * Checks how key presses, Ctrl-Break and closing the window reach a program through the keyboard
 * and console calls. The queue is tested by itself first, then the calls on a headless host that
 * is given its events with times in microseconds. Tests in which the program ends run in a child
 * process, where the exit code and the complete error output are compared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "console.h"
#include "controls/keymap.h"
#include "services/keyboard.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

using platform::PcKey;
namespace usb = platform::usb;

TEST(KeyQueue, ExtendedKeysGiveZeroThenTheirScanCode) {
  platform::KeyQueue q;
  EXPECT_FALSE(q.waiting());
  q.push(PcKey{'a', 0x1E});
  q.push(PcKey{0, 72});
  q.push(PcKey{27, 1});
  EXPECT_EQ(q.take(), 'a');
  EXPECT_EQ(q.take(), 0);
  // Half of the extended key has been taken; its scan code must still count as waiting.
  EXPECT_TRUE(q.waiting());
  EXPECT_EQ(q.take(), 72);
  EXPECT_EQ(q.take(), 27);
  EXPECT_FALSE(q.waiting());
}

TEST(KeyQueue, HoldsFifteenKeysLikeTheBiosBuffer) {
  platform::KeyQueue q;
  for (int i = 0; i < 20; ++i) q.push(PcKey{static_cast<uint8_t>('a' + i), 0});
  std::string got;
  while (q.waiting()) got += static_cast<char>(q.take());
  // The sixteenth key, 'p', and those after it are dropped; the oldest keys are not overwritten.
  EXPECT_EQ(got, "abcdefghijklmno");
}

TEST(Keyboard, NextKeyWaitsForScriptedKeysInOrder) {
  auto& host = startHeadless();
  // Scripted before 'x' but due later: keys must arrive by their time, not by the order of these
  // calls.
  host.physicalKey(5'000, usb::up);
  host.key(1'000, 'x');
  EXPECT_EQ(nextKey(), 'x');
  EXPECT_EQ(nextKey(), 0);
  EXPECT_TRUE(keyWaiting());
  EXPECT_EQ(nextKey(), 72);
  EXPECT_FALSE(keyWaiting());
  EXPECT_GE(host.nowMicros(), 5'000);
}

TEST(CtrlBreak, AtTheNextKeyReadDropsKeysWritesCaretCAndEndsWith255) {
  EXPECT_EXIT(
      {
        auto& host = startHeadless();
        host.key(0, 'a');
        host.ctrlBreak(0);
        host.key(0, 'b');
        while (!keyWaiting()) {
        }
        nextKey();
        std::fputs("not reached\n", stderr);
      },
      ::testing::ExitedWithCode(255), "^\\^C\n$");
}

TEST(CtrlBreak, AtTheNextConsoleWriteOnTheTerminal) {
  // No key is read here, so the write itself must notice the break. If "text" came out as well,
  // the anchored pattern would fail.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        auto& host = startHeadless(false);
        host.ctrlBreak(0);
        waitMs(5);
        consoleWrite("text");
      },
      ::testing::ExitedWithCode(255), "^\\^C\n$");
}

TEST(CtrlBreak, SigintCountsAsCtrlBreak) {
  // Without the handler, SIGINT would kill the child by signal, which does not count as an exit
  // with code 255.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        startHeadless(false);
        platform::installInterruptHandler();
        std::raise(SIGINT);
        consoleWriteLine("text");
      },
      ::testing::ExitedWithCode(255), "^\\^C\n$");
}

TEST(WindowClose, EndsTheProgramNormallyRunningTheExitSteps) {
  EXPECT_EXIT(
      {
        auto& host = startHeadless();
        host.closeWindowAt(1'000);
        static ExitStep previous = exitProc;
        exitProc = [] {
          // Putting the previous step back lets the rest of the exit chain run and keeps this one
          // from running twice.
          std::fputs("exit step\n", stderr);
          exitProc = previous;
        };
        for (;;) keyWaiting();
      },
      ::testing::ExitedWithCode(0), "^exit step\n$");
}

}  // namespace
