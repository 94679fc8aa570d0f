// The screen as an indexed PNG: colour numbers are kept as palette indices, so
// a picture can be compared by colour number and still be looked at.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "services/screen.h"

namespace platform {

bool writeScreenPng(const IndexedScreen& screen, const std::string& path);
// To a file opened for writing; false when a write failed.
bool writeScreenPng(const IndexedScreen& screen, FILE* file);

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // row by row
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
};
// Reads an indexed PNG written by writeScreenPng; nullopt if it is not one.
std::optional<IndexedImage> readIndexedPng(const std::string& path);

}  // namespace platform
