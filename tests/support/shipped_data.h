// The whole program's files in a test's scratch folder: copies of the
// shipped data files, and the bytes of what the run wrote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// Copies every shipped data file but those named into the current folder.
inline void copyShippedData(std::initializer_list<std::string> except = {}) {
  for (const auto& entry : std::filesystem::directory_iterator(SHIPPED_DATA_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "CMakeLists.txt" || std::find(except.begin(), except.end(), name) != except.end()) continue;
    std::filesystem::copy_file(entry.path(), name, std::filesystem::copy_options::overwrite_existing);
  }
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
