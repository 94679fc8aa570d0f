#include "test_support.h"

#include "console.h"
#include "graphics.h"
#include "runtime.h"
#include "screen_png.h"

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

const platform::IndexedScreen& currentScreen() { return platform::runtime().screen; }

int countColour(int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += currentScreen().pixel(x, y) == colour;
  return n;
}

std::string saveScreen(const std::string& name) {
  const std::string path = name + ".png";
  platform::writeScreenPng(currentScreen(), path);
  return path;
}
