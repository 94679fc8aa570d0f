// Feeds arbitrary bytes to the stroked-font reader, as a SANS.CHR would come,
// and draws every glyph of a font it takes at the smallest and largest sizes,
// partly off the screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>

#include "services/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto font = platform::StrokedFont::parse({data, size});
  if (!font) return 0;
  static platform::IndexedScreen screen;
  std::string everyCode(256, '\0');
  std::iota(everyCode.begin(), everyCode.end(), '\0');
  for (int fontSize : {1, 10}) {
    font->draw(screen, -100, platform::screenHeight - 20, everyCode, fontSize, 15);
    if (font->textWidth(everyCode, fontSize) < 0) {
      std::fputs("a text of negative width\n", stderr);
      std::abort();
    }
    font->textHeight(fontSize);
  }
  return 0;
}
