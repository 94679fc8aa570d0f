/*
 * Takes screenshots in a scratch folder and checks their pixels, palette, names and error
 * messages. Most tests call takeScreenshot directly with the picture from aPicture and the time
 * from aMoment, so the file name is known beforehand. The last one goes through an installed
 * headless host, where a key pressed during a wait causes the shot. Each test makes its
 * ScratchDirectory first, because the names are relative to the current folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "console.h"
#include "graphics.h"
#include "hosts/headless_host.h"
#include "hosts/screen_png.h"
#include "hosts/screenshot.h"
#include "level_files.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// 7 June 2024, 13:45:09 local time.
std::time_t aMoment() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 5;
  t.tm_mday = 7;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 9;
  // With -1 mktime itself finds out whether summer time holds, so the local hour stays 13.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Blocks of 40 x 30 pixels, 16 across and 16 down, use all 16 colour numbers: pixel (80, 60) gets
// (2 + 2) % 16 = 4. The two palette entries are six-bit values, 0 to 63.
platform::IndexedScreen aPicture() {
  platform::IndexedScreen screen;
  for (int y = 0; y < platform::screenHeight; ++y)
    for (int x = 0; x < platform::screenWidth; ++x) screen.setPixel(x, y, uint8_t((x / 40 + y / 30) % 16));
  screen.setPaletteEntry(0, {0, 0, 37});
  screen.setPaletteEntry(14, {63, 1, 62});
  return screen;
}

TEST(Screenshot, KeepsEveryColourNumberAndTheColoursOnScreen) {
  ScratchDirectory dir;
  const platform::IndexedScreen screen = aPicture();
  const auto name = platform::takeScreenshot(screen, "zigwurm", aMoment());
  ASSERT_TRUE(name.has_value());
  const auto image = platform::readIndexedPng(*name);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 640);
  ASSERT_EQ(image->height, 480);
  for (int y = 0; y < platform::screenHeight; ++y)
    for (int x = 0; x < platform::screenWidth; ++x)
      ASSERT_EQ(image->indices[y * 640 + x], screen.pixel(x, y)) << x << ", " << y;
  ASSERT_EQ(image->palette.size(), 16u);
  // The window shows six bits of the DAC as eight: 37 as 150, 63 as 255, 1 as 4.
  EXPECT_EQ(image->palette[0], (std::array<uint8_t, 3>{0, 0, 150}));
  EXPECT_EQ(image->palette[14], (std::array<uint8_t, 3>{255, 4, 251}));
  EXPECT_EQ(image->palette[1], (std::array<uint8_t, 3>{0, 0, 170}));
}

TEST(Screenshot, ShotsInOneSecondAreNumberedAndNothingIsOverwritten) {
  ScratchDirectory dir;
  const platform::IndexedScreen screen = aPicture();
  writeFile("zigwurm-20240607-134509-2.png", "a player's own file");
  // The link's target does not exist, so a check that follows links would take this name for free
  // and the shot would land in elsewhere.png. With -2 taken as well, the three shots get no
  // number, -3 and -5.
  fs::create_symlink("elsewhere.png", "zigwurm-20240607-134509-4.png");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(platform::takeScreenshot(screen, "zigwurm", aMoment()).value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"zigwurm-20240607-134509.png", "zigwurm-20240607-134509-3.png",
                                             "zigwurm-20240607-134509-5.png"}));
  EXPECT_EQ(contents("zigwurm-20240607-134509-2.png"), "a player's own file");
  EXPECT_FALSE(fs::exists("elsewhere.png")) << "a link is not followed";
  EXPECT_EQ(platform::takeScreenshot(screen, "leveledit", aMoment() + 1).value_or(""),
            "leveledit-20240607-134510.png");
}

TEST(Screenshot, AFolderThatCannotBeWrittenGivesOneLineAndNoFile) {
  ScratchDirectory dir;
  fs::create_directory("gone");
  // The process stays in this folder after its removal, and creating a file there then fails.
  fs::current_path("gone");
  fs::remove("../gone");  // as root, only a folder that is not there refuses files
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::takeScreenshot(aPicture(), "zigwurm", aMoment()).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zigwurm: cannot write the screenshot zigwurm-20240607-134509.png: No such file or directory\n");
  fs::current_path("..");
}

// In a process whose files may not grow past 1000 bytes: whether the shot
// failed and left no file.
void shootWithLittleRoom(const platform::IndexedScreen& screen) {
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that takeScreenshot can report.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit little{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &little);
  const bool taken = platform::takeScreenshot(screen, "zigwurm", aMoment()).has_value();
  std::exit(taken || fs::exists("zigwurm-20240607-134509.png") ? 1 : 0);
}

TEST(Screenshot, AWriteThatFailsHalfWayLeavesNoFile) {
  ScratchDirectory dir;
  // EXPECT_EXIT runs the call in a child process, so the file limit and the ignored signal do not
  // reach other tests. Status 0 means both that no shot was reported and that no file is left.
  EXPECT_EXIT(shootWithLittleRoom(aPicture()), testing::ExitedWithCode(0),
              "^zigwurm: cannot write the screenshot zigwurm-20240607-134509.png: File too large\n$");
}

TEST(Screenshot, F12DuringAWaitWritesTheScreenAndGivesTheProgramNoKey) {
  ScratchDirectory dir;
  auto owned = std::make_unique<platform::HeadlessHost>();
  // The pointer is moved into installHost below; this reference still reaches the host to press
  // keys.
  platform::HeadlessHost& host = *owned;
  platform::RunSettings editor;
  editor.programName = "leveledit";
  platform::installHost(std::move(owned), editor);
  openGraphics(vgaDriver, vgaHighMode, "");
  setColour(14);
  drawLine(0, 0, 639, 479);
  host.physicalKey(5'000, platform::usb::f12);
  waitMs(10);
  EXPECT_FALSE(keyWaiting());
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(".")) shots.push_back(entry.path().filename());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].string().rfind("leveledit-", 0), 0u) << shots[0];
  const auto image = platform::readIndexedPng(shots[0].string());
  ASSERT_TRUE(image.has_value());
  // The diagonal crosses column 320 at 320 * 479 / 639 = 239.9, drawn in row 240; ten columns
  // further right that row is still background.
  EXPECT_EQ(image->indices[240 * 640 + 320], 14);
  EXPECT_EQ(image->indices[240 * 640 + 330], 0);
}

}  // namespace
