// What a folder holds, to show that a load or a failed save changed nothing
// and that a save left nothing beside its file.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// Each entry below the current folder: a file's bytes, or what else it is.
inline std::map<std::string, std::string> folderContents() {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_relative(".").string();
    if (entry.is_fifo()) {
      contents[name] = "a FIFO";
    } else if (entry.is_directory()) {
      contents[name] = "a folder";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      contents[name] = bytes.str().size() > 1000 ? std::to_string(entry.file_size()) + " bytes" : bytes.str();
    }
  }
  return contents;
}
