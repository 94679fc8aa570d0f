#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console.h"
#include "graphics.h"
#include "hosts/screen_png.h"
#include "run/random_numbers.h"
#include "services/fonts.h"
#include "services/runtime.h"

namespace {

// The programs look for data files beyond the current folder too. The tests
// see only those they lay out, whatever the machine has installed.
[[maybe_unused]] const bool dataFoldersConfined = [] {
  ::setenv("XDG_DATA_HOME", "/nonexistent/zigwurm-tests", 1);
  ::setenv("XDG_DATA_DIRS", "/nonexistent/zigwurm-tests", 1);
  return true;
}();

// Nor do the player's own settings (moved keys, speed, pad mappings), nor the
// seats it holds at online hosts: each test program has an empty settings and
// runtime folder of its own, whether the programs look in $XDG_CONFIG_HOME or
// fall back to $HOME. Only the process that made it removes it, not a death
// test's child.
class EmptySettings {
 public:
  EmptySettings() : owner_(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zigwurm-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      std::abort();
    }
    path_ = pattern;
    ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    ::setenv("HOME", path_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~EmptySettings() {
    std::error_code ignored;
    if (::getpid() == owner_) std::filesystem::remove_all(path_, ignored);
  }
  EmptySettings(const EmptySettings&) = delete;
  EmptySettings& operator=(const EmptySettings&) = delete;

 private:
  pid_t owner_;
  std::filesystem::path path_;
};
const EmptySettings emptySettings;

}  // namespace

platform::HeadlessHost& startHeadless(bool openScreen) {
  auto host = std::make_unique<platform::HeadlessHost>();
  platform::HeadlessHost& ref = *host;
  platform::installHost(std::move(host));
  if (openScreen) {
    openGraphics(vgaDriver, vgaHighMode, "");
    useGraphicsConsole();
  }
  return ref;
}

void useSeed(uint32_t seed) {
  platform::RunSettings& settings = platform::runtime().settings;
  settings.seed = seed;
  platform::useSource(platform::liveSource(settings));
}

const platform::IndexedScreen& currentScreen() { return platform::runtime().screen; }

int countColour(int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += currentScreen().pixel(x, y) == colour;
  return n;
}

bool showsText(int x, int y, std::string_view text, int colour, int size, int background) {
  for (const char ch : text) {
    const uint8_t* glyph = platform::glyphs8x8[static_cast<uint8_t>(ch)];
    for (int row = 0; row < 8 * size; ++row)
      for (int col = 0; col < 8 * size; ++col) {
        const bool set = glyph[row / size] & (0x80 >> (col / size));
        if (currentScreen().pixel(x + col, y + row) != (set ? colour : background)) return false;
      }
    x += 8 * size;
  }
  return true;
}

std::string saveScreen(const std::string& name) {
  const std::string path = name + ".png";
  platform::writeScreenPng(currentScreen(), path);
  return path;
}

::testing::AssertionResult matchesGolden(const std::string& name, const platform::IndexedScreen& picture) {
  const std::string golden = std::string(TEST_DATA_DIR) + "/golden/" + name + ".png";
  if (std::getenv("ZIGWURM_UPDATE_GOLDEN") != nullptr) {
    platform::writeScreenPng(picture, golden);
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  const auto expected = platform::readIndexedPng(golden);
  if (!expected) return ::testing::AssertionFailure() << "no golden image " << golden;
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < platform::screenHeight; ++y) {
    for (int x = 0; x < platform::screenWidth; ++x) {
      if (expected->indices[y * platform::screenWidth + x] == picture.pixel(x, y)) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string actual = name + "-actual.png";
  platform::writeScreenPng(picture, actual);
  return ::testing::AssertionFailure() << differing << " pixels differ from " << golden
                                       << ", the first at (" << firstX << ", " << firstY
                                       << "); the picture is in " << actual;
}
