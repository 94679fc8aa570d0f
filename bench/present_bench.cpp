// The cost of showing the screen in a real window: a full screen (index to RGB
// conversion of every pixel and its upload) and one changed cell, as in a tick.
// Needs a display; bench/present.sh runs it under Xvfb.
#include <benchmark/benchmark.h>

#include "arena.h"
#include "console.h"
#include "graphics.h"
#include "program.h"
#include "services/runtime.h"

namespace {

void openWindow() {
  static bool open = false;
  if (open) return;
  startPlatform("present bench");
  openGraphics(vgaDriver, vgaHighMode, "");
  for (int16_t c = 1; c <= 80; ++c) drawCell(c, 20, c % 16);
  open = true;
}

void presentNow() {
  platform::Runtime& rt = platform::runtime();
  rt.host->present(rt.screen, rt.cursor);
}

void BM_PresentFullScreen(benchmark::State& state) {
  openWindow();
  int16_t blue = 0;
  for (auto _ : state) {
    // A palette change recolours every pixel.
    setPaletteRgb(0, 0, 0, blue ^= 4);
    presentNow();
  }
}
BENCHMARK(BM_PresentFullScreen)->Unit(benchmark::kMicrosecond);

void BM_PresentOneCell(benchmark::State& state) {
  openWindow();
  int16_t colour = 11;
  for (auto _ : state) {
    drawCell(40, 30, colour ^= 1);
    presentNow();
  }
}
BENCHMARK(BM_PresentOneCell)->Unit(benchmark::kMicrosecond);

void BM_PresentUnchangedRedraw(benchmark::State& state) {
  openWindow();
  for (auto _ : state) {
    drawCell(40, 31, 12);  // the colour it already has
    presentNow();
  }
}
BENCHMARK(BM_PresentUnchangedRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
