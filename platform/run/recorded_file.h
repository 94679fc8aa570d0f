// Data files held in memory: those a replay recorded, and those a host sent
// its machines. A game's reads of them are answered as the system answered
// the recorded ones.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/byte_fields.h"

namespace platform {

enum class FileStep : uint8_t { none = 0, open = 1, read = 2, close = 3 };

// A data file as the game saw it: the bytes it read, and the step that failed
// with its errno. A file that does not exist fails at the open with ENOENT.
struct RecordedFile {
  std::string name;
  std::vector<uint8_t> bytes;
  FileStep failedStep = FileStep::none;
  uint32_t error = 0;
  bool operator==(const RecordedFile&) const = default;
};

// A game's reads of files held in memory, answered as the system answered
// them: the handles are places in a list of open files.
class FilesInMemory {
 public:
  // -1 with errno when the file failed to open.
  int open(const RecordedFile& file);
  ssize_t read(int handle, uint8_t* buffer, size_t size);
  int close(int handle);
  void clear() { open_.clear(); }

 private:
  struct Open {
    const RecordedFile* file;
    size_t read;
  };
  std::vector<Open> open_;
};

// A list of files in bytes: a count, then for each its name (a byte of its
// length), its bytes (a blob), the failed step (a byte) and its errno (a
// number). A replay file and a message keep them so with bounds of their own.
struct RecordedFilesForm {
  uint64_t mostFiles;
  uint8_t longestName;
  // Letters, digits, '.', '_' and '-', not starting with '.': nothing a path could reach.
  bool plainNames;
  uint64_t largestFile;
  uint32_t largestError;
  // The errno is there, 0, when no step failed.
  bool errorWhenNone;
};

void putRecordedFiles(ByteWriter& out, const std::vector<RecordedFile>& files, const RecordedFilesForm& form);
// Every name once. `where` follows the reason of a fault.
std::vector<RecordedFile> readRecordedFiles(ByteReader& in, const RecordedFilesForm& form,
                                            std::string_view where = {});

}  // namespace platform
