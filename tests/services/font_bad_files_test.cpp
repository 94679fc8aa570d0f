// A SANS.CHR that is broken, huge or not a file at all: the stroked font falls
// back to the bitmap font at size 1, silently, and never hangs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bad_files.h"
#include "graphics.h"
#include "level_files.h"
#include "test_support.h"

namespace {

const std::string shippedFont = SHIPPED_DATA_DIR "/SANS.CHR";
constexpr const char* title = "ZIGWURM";
constexpr int bitmapTitleWidth = 8 * 7;

std::string shippedBytes() {
  std::ifstream in(shippedFont, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int titleWidthAtSize7() {
  setFont(strokedSansFont, 7);
  return textWidthOf(title);
}

struct BadFontFile {
  const char* name;
  void (*make)();  // makes SANS.CHR in the current folder
  void (*inChild)() = nullptr;
};

TEST(BadFontFiles, FallBackToTheBitmapFontAndNeverHang) {
  const BadFontFile cases[] = {
      {"missing", [] {}},
      {"empty", [] { writeFile("SANS.CHR", ""); }},
      {"cut in half", [] {
         const std::string bytes = shippedBytes();
         writeFile("SANS.CHR", bytes.substr(0, bytes.size() / 2));
       }},
      {"random bytes", [] {
         std::string bytes(4096, '\0');
         std::mt19937 random(11);
         for (char& b : bytes) b = static_cast<char>(random());
         writeFile("SANS.CHR", bytes);
       }},
      {"1 MB", [] { writeFile("SANS.CHR", shippedBytes() + std::string(1 << 20, '\0')); }},
      {"no permission", [] { badFiles::makeForbidden("SANS.CHR", shippedBytes()); }, badFiles::becomeNobody},
      {"no file handle free", [] { writeFile("SANS.CHR", shippedBytes()); }, badFiles::noHandleFree},
      {"a directory", [] { badFiles::makeDirectory("SANS.CHR"); }},
      {"a FIFO", [] { badFiles::makeFifo("SANS.CHR"); }},
      {"endless zeros", [] { badFiles::linkToEndlessZeros("SANS.CHR"); }},
  };
  for (const BadFontFile& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    startHeadless();
    c.make();
    EXPECT_EXIT(
        {
          badFiles::armHangAlarm();
          if (c.inChild) c.inChild();
          std::fprintf(stderr, "width %d\n", titleWidthAtSize7());
          std::exit(0);
        },
        testing::ExitedWithCode(0), "^width " + std::to_string(bitmapTitleWidth) + "\n$");
  }
}

TEST(BadFontFiles, TheShippedFontIsNoFallback) {
  ScratchDirectory dir;
  std::filesystem::copy_file(shippedFont, "SANS.CHR");
  startHeadless();
  EXPECT_NE(titleWidthAtSize7(), bitmapTitleWidth);
}

}  // namespace
