#include <gtest/gtest.h>

#include "hosts/run_start.h"

namespace {

TEST(WindowTitle, NamesTheProgramAndTheEditorsLevelFile) {
  const struct {
    const char* program;
    const char* levelFile;
    const char* title;
  } cases[] = {
      {"zigwurm", "", "zigwurm"},
      {"leveledit", "", "leveledit"},
      {"leveledit", "mylevels/LEV1.DAT", "leveledit - mylevels/LEV1.DAT"},
      // X11 would garble what is not ASCII, and a line end splits the title.
      {"leveledit", "W\xc3\xbcrmer.lev", "leveledit - W??rmer.lev"},
      {"leveledit", "a\nb.lev", "leveledit - a?b.lev"},
  };
  for (const auto& c : cases) {
    platform::Options options;
    options.run.levelFile = c.levelFile;
    EXPECT_EQ(platform::windowTitle(c.program, options), c.title) << c.levelFile;
  }
}

}  // namespace
