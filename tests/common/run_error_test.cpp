/*
 * Checks that runtimeError runs exitProc, then prints its line and exits with the code as status,
 * and that errorCodeOf turns errno values into such codes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "console.h"
#include "run_error.h"
#include "test_support.h"

namespace {

// exitProc is set in the first death test's child only, so the second prints its line alone.
TEST(RunError, ExitStepsRunBeforeTheLineAndTheCodeIsTheStatus) {
  startHeadless();
  EXPECT_EXIT(
      {
        exitProc = [] { std::fputs("music stopped\n", stderr); };
        runtimeError(5, CodeLocation{0x0001, 0x00AB});
      },
      testing::ExitedWithCode(5), "^music stopped\nRuntime error 005 at 0001:00AB\\.\n$");
  EXPECT_EXIT(runtimeError(106, CodeLocation{0xBEEF, 0x1234}), testing::ExitedWithCode(106),
              "^Runtime error 106 at BEEF:1234\\.\n$");
}

// EIO stands for errors without a DOS code in the table: it comes back unchanged.
TEST(RunError, SystemErrorsTakeTheirDosCodes) {
  const struct {
    int systemError, code;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},    {EACCES, 5},  {EPERM, 5},
      {EROFS, 5},  {EISDIR, 5},  {ENOSPC, 101}, {EDQUOT, 101}, {EIO, EIO},
  };
  for (const auto& c : cases) EXPECT_EQ(errorCodeOf(c.systemError), c.code) << c.systemError;
}

}  // namespace
