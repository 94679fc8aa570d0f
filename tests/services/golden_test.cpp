#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test_screen.h"
#include "test_support.h"

namespace {

TEST(GoldenScreen, TestScreenWithBothFontsAndTheConsole) {
  startHeadless();
  // The stroked font is read from the current folder.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(SHIPPED_DATA_DIR);
  drawTestScreen();
  std::filesystem::current_path(here);
  EXPECT_TRUE(matchesGolden("test-screen"));
}

}  // namespace
