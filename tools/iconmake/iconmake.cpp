// iconmake: draws the icons of zigwurm and leveledit with the game's own
// drawing on the headless screen, and writes them as PNG at the sizes of the
// hicolor icon theme. The game's: a yellow worm in a framed arena about to eat
// a 9. The editor's: light red walls in its frame under the mouse driver's
// arrow. Each is 8 x 8 cells, 64 pixels; other sizes are resampled by area.
//
// Regenerate packaging/icons (from the source root):
//   build/tools/iconmake/iconmake packaging/icons
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "arena.h"
#include "graphics.h"
#include "hosts/headless_host.h"
#include "mouse_driver.h"
#include "services/runtime.h"

namespace {

constexpr int cells = 8, side = cells * 8;
constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};

struct Rgb {
  double red, green, blue;
};
using Picture = std::vector<Rgb>;  // side x side, row by row

// Icon cell (i, j), 0 to 7 from the top left, of the icon whose top-left
// pixel is `left`, 64: the arena cell there.
struct IconArea {
  int left;
  int16_t column(int i) const { return int16_t(left / 8 + 1 + i); }
  static int16_t row(int j) { return int16_t(7 + j); }
  static constexpr int top = 64;
};

// The frame of the level screen around an 8 x 8 block: ring cells, and a band
// of the second colour over their inner three pixels.
void drawFrame(const IconArea& a, int16_t ring, int16_t band) {
  for (int k = 0; k < cells; ++k)
    for (const auto& [i, j] : {std::pair{k, 0}, {k, cells - 1}, {0, k}, {cells - 1, k}})
      drawCell(a.column(i), a.row(j), ring);
  if (band == ring) return;
  setFill(solidFill, band);
  fillBar(int16_t(a.left + 5), a.top + 5, int16_t(a.left + side - 6), a.top + side - 6);
  setFill(solidFill, 0);
  fillBar(int16_t(a.left + 8), a.top + 8, int16_t(a.left + side - 9), a.top + side - 9);
}

void drawGameIcon(const IconArea& a) {
  setPaletteRgb(2, 0, 255, 255);
  setPaletteRgb(3, 0, 230, 230);
  drawFrame(a, 2, 3);
  constexpr int16_t yellowWorm = 14, foodColour = 15;
  for (const auto& [i, j] : {std::pair{4, 5}, {3, 5}, {2, 5}, {2, 4}, {2, 3}, {3, 3}, {4, 3}})
    drawCell(a.column(i), a.row(j), yellowWorm);
  setFont(bitmapFont, 2);
  setColour(foodColour);
  drawText(int16_t(8 * a.column(5) - 8), int16_t(8 * IconArea::row(2) + 8), "9");
}

void drawEditorIcon(const IconArea& a) {
  constexpr int16_t frameColour = 3, wallColour = 12;
  drawFrame(a, frameColour, frameColour);
  for (const auto& [i, j] : {std::pair{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {2, 5}})
    drawCell(a.column(i), a.row(j), wallColour);
}

// The picture of the screen there, the mouse cursor over it when its tip is given.
Picture takePicture(const IconArea& a, int tipX = -1, int tipY = -1) {
  const platform::IndexedScreen& screen = platform::runtime().screen;
  const platform::CursorImage& cursor = platform::runtime().cursor;
  Picture picture;
  for (int y = a.top; y < a.top + side; ++y) {
    for (int x = a.left; x < a.left + side; ++x) {
      uint8_t c = screen.pixel(x, y);
      const int cx = x - a.left - tipX, cy = y - a.top - tipY;
      if (tipX >= 0 && cx >= 0 && cx < 16 && cy >= 0 && cy < 16) {
        const uint16_t bit = uint16_t(0x8000 >> cx);
        if (!(cursor.screenMask[cy] & bit)) c = 0;
        if (cursor.cursorMask[cy] & bit) c ^= 15;
      }
      const platform::Rgb6 six = screen.palette()[c];
      const auto eight = [](uint8_t v) { return double((v << 2) | (v >> 4)); };
      picture.push_back({eight(six.red), eight(six.green), eight(six.blue)});
    }
  }
  return picture;
}

// Each pixel of the result is the average of the source area it covers.
std::vector<uint8_t> resample(const Picture& picture, int size) {
  std::vector<uint8_t> rgba;
  const double step = double(side) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = int(y * step); sy < std::min(side, int((y + 1) * step + 0.999)); ++sy) {
        const double h = std::min<double>(sy + 1, (y + 1) * step) - std::max<double>(sy, y * step);
        for (int sx = int(x * step); sx < std::min(side, int((x + 1) * step + 0.999)); ++sx) {
          const double w = std::min<double>(sx + 1, (x + 1) * step) - std::max<double>(sx, x * step);
          const Rgb& p = picture[size_t(sy * side + sx)];
          sum.red += p.red * w * h;
          sum.green += p.green * w * h;
          sum.blue += p.blue * w * h;
        }
      }
      const double area = step * step;
      for (const double v : {sum.red, sum.green, sum.blue}) rgba.push_back(uint8_t(v / area + 0.5));
      rgba.push_back(255);
    }
  }
  return rgba;
}

void writePng(const std::filesystem::path& path, int size, const std::vector<uint8_t>& rgba) {
  std::filesystem::create_directories(path.parent_path());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
    throw std::runtime_error(path.string() + ": " + image.message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: iconmake ICON-FOLDER\n";
    return 2;
  }
  try {
    platform::installHost(std::make_unique<platform::HeadlessHost>());
    openGraphics(vgaDriver, vgaHighMode, "");
    setBackgroundColour(1);  // both programs' blue
    MouseRegisters reset{};
    mouseDriverInterrupt(reset);  // the driver's own arrow

    // The editor keeps the standard colours 2 and 3, which the game changes.
    const IconArea game{64}, editor{192};
    drawEditorIcon(editor);
    const Picture editorPicture = takePicture(editor, 31, 27);
    drawGameIcon(game);
    const std::pair<std::string, Picture> icons[] = {
        {"zigwurm", takePicture(game)},
        {"zigwurm-leveledit", editorPicture},
    };
    for (const auto& [name, picture] : icons)
      for (const int size : sizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        writePng(std::filesystem::path(argv[1]) / "hicolor" / dir / "apps" / (name + ".png"), size,
                 resample(picture, size));
      }
  } catch (const std::exception& e) {
    std::cerr << "iconmake: " << e.what() << "\n";
    return 1;
  }
}
