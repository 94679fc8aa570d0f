// Files held in memory are known by their names: a recording or a host's
// files are found wherever the game runs, whatever folder it names them in.
#pragma once

#include <cerrno>
#include <filesystem>
#include <span>
#include <string>

#include "run/recorded_file.h"

namespace platform {

inline std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The file of that name among these, or nullptr.
inline const RecordedFile* fileNamed(std::span<const RecordedFile> files, const std::string& path) {
  const std::string name = fileNameOf(path);
  for (const RecordedFile& file : files)
    if (file.name == name) return &file;
  return nullptr;
}

// What "missing" meant when the file was read: no such file at its open.
inline bool missingWhenRead(const RecordedFile& file) {
  return file.failedStep == FileStep::open && file.error == ENOENT;
}

}  // namespace platform
