/*
 * Saves the screen as a PNG of palette indices with its 16 colours, and reads palette PNGs back
 * into indices and colours. libpng reports an error by jumping back to the setjmp point, so each
 * function sets one before its first reading or writing call, and there frees libpng's structures
 * and returns failure.
 */
#include "hosts/screen_png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool writeScreenPng(const IndexedScreen& screen, const std::string& path) {
  File file(std::fopen(path.c_str(), "wb"));
  // Closing can still fail on the last bytes, so its result counts too. release() hands the file
  // over first, or FileCloser would close it a second time.
  return file && writeScreenPng(screen, file.get()) && std::fclose(file.release()) == 0;
}

bool writeScreenPng(const IndexedScreen& screen, FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is also null when png could not be created, so this one test covers both failures.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb6 c = screen.palette()[i];
    palette[i] = png_color{eightBits(c.red), eightBits(c.green), eightBits(c.blue)};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < screenHeight; ++y) png_write_row(png, screen.row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing brings out write errors still hidden in the buffer, such as a full disk. The file
  // stays open, as it belongs to the caller.
  return std::fflush(file) == 0 && !std::ferror(file);
}

std::optional<IndexedImage> readIndexedPng(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  IndexedImage image;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // Other colour types store colours or grey levels rather than palette indices, so they are
  // refused.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i) image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  // Below 8 bits PNG packs several pixels into a byte; this spreads them to one index per byte,
  // which the rows of width bytes below rely on. It must come before png_read_update_info, which
  // puts it into effect.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.indices.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, &image.indices[static_cast<size_t>(y) * image.width], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

}  // namespace platform
