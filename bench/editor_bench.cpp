// How long a save's read-back of the level grid from the screen takes on the
// headless host, and the whole level file with it: create, grid, twelve lines,
// close (which makes the file durable and puts it in place).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "arena.h"
#include "editor.h"
#include "graphics.h"
#include "hosts/headless_host.h"
#include "level_writer.h"
#include "services/runtime.h"

namespace {

// An editor screen with walls on every third cell, in a scratch directory.
struct PaintedArena {
  PaintedArena() {
    std::string pattern = (std::filesystem::temp_directory_path() / "leveledit-bench-XXXXXX").string();
    directory = mkdtemp(pattern.data());
    std::filesystem::current_path(directory);
    platform::installHost(std::make_unique<platform::HeadlessHost>());
    openGraphics(vgaDriver, vgaHighMode, "");
    drawBorder(3);
    for (int16_t j = 1; j <= gridRows; ++j)
      for (int16_t k = 1; k <= gridColumns; ++k)
        if ((j + k) % 3 == 0) drawCell(cellColumnOfGrid(k), cellRowOfGrid(j), 12);
  }
  ~PaintedArena() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(directory);
  }
  std::filesystem::path directory;
};

void gridReadBack(benchmark::State& state) {
  PaintedArena arena;
  for (auto _ : state) {
    state.PauseTiming();
    createLevelFile();
    state.ResumeTiming();
    saveGrid();
    state.PauseTiming();
    closeLevelFile();
    state.ResumeTiming();
  }
  state.counters["cells"] = gridColumns * gridRows;
}
BENCHMARK(gridReadBack)->Unit(benchmark::kMicrosecond);

void wholeLevelFile(benchmark::State& state) {
  PaintedArena arena;
  for (auto _ : state) {
    createLevelFile();
    saveGrid();
    for (int16_t n = 0; n < 12; ++n) writeNumberLine(n);
    closeLevelFile();
  }
}
BENCHMARK(wholeLevelFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
