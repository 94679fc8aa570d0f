// Level files for tests: a scratch directory that is the current directory
// while it lives, and the bytes of a level file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zigwurm-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_, path_;
};

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The 54 x 78 grid bytes, every cell the one colour.
inline std::string levelGrid(uint8_t colour = 0) {
  return std::string(54 * 78, static_cast<char>(colour));
}

inline void setGridCell(std::string& grid, int k, int j, uint8_t colour) {
  grid[78 * (j - 1) + (k - 1)] = static_cast<char>(colour);
}

// Each value in decimal, then CR LF, as the editor writes them.
inline std::string numberLines(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text += std::to_string(v) + "\r\n";
  return text;
}
