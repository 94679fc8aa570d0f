/*
 * Writes lists of recorded files to bytes, reads them back under bounds, and plays the files to a
 * game through calls shaped like the system's open, read and close. Writer and reader walk the
 * same fields in the same order, so a change to one needs the same change in the other. The replay
 * half keeps pointers to the records and indices as handles, and gives a recorded error at the
 * step it belongs to.
 */
#include "run/recorded_file.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace platform {
namespace {

// A name, its length, its bytes' count and its step.
constexpr size_t fileEntryBytes = 4;

// An empty name would pass here, so the reader tests for emptiness on its own.
bool plain(const std::string& name) {
  return name[0] != '.' && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
         });
}

}  // namespace

// Of the form, only `errorWhenNone` shapes the output; the bounds are applied when reading.
void putRecordedFiles(ByteWriter& out, const std::vector<RecordedFile>& files, const RecordedFilesForm& form) {
  out.number(files.size());
  for (const RecordedFile& file : files) {
    out.byte(static_cast<uint8_t>(file.name.size()));
    out.bytes(bytesOf(file.name));
    out.blob(file.bytes);
    out.byte(static_cast<uint8_t>(file.failedStep));
    // Without `errorWhenNone`, a file that did not fail ends at its step byte, and the reader must
    // use the same setting to stay in step.
    if (form.errorWhenNone || file.failedStep != FileStep::none) out.number(file.error);
  }
}

// The list holds what was read up to a fault, the faulty entry included, so the reader's state
// tells whether it counts.
std::vector<RecordedFile> readRecordedFiles(ByteReader& in, const RecordedFilesForm& form, std::string_view where) {
  const auto fail = [&in, where](const char* why) { in.fail(std::string(why) + std::string(where)); };
  std::vector<RecordedFile> files;
  std::set<std::string> names;
  // A fault does not leave the loop at once: the rest of the entry is still read, and the loop
  // ends before the next one.
  for (size_t n = in.count(form.mostFiles, fileEntryBytes); n > 0 && !in.failed(); --n) {
    RecordedFile& file = files.emplace_back();
    const uint8_t length = in.byte();
    if (length > form.longestName) fail("a file name too long");
    const auto name = in.bytes(length);
    file.name.assign(name.begin(), name.end());
    if (file.name.empty() || !names.insert(file.name).second) fail("a file without a name, or twice");
    if (form.plainNames && !plain(file.name)) fail("a file name that is no bare name");
    const auto bytes = in.blob(form.largestFile);
    file.bytes.assign(bytes.begin(), bytes.end());
    const uint8_t step = in.byte();
    // Checked before the cast, so that `close` stays the highest step taken: 3 passes, 4 fails.
    if (step > static_cast<uint8_t>(FileStep::close)) fail("a file's step");
    file.failedStep = static_cast<FileStep>(step);
    if (form.errorWhenNone || file.failedStep != FileStep::none)
      file.error = static_cast<uint32_t>(in.number(form.largestError));
    // A step failed exactly when the errno is not 0. When the errno was left out, the field keeps
    // its default 0 and passes the second test.
    if (file.failedStep != FileStep::none && file.error == 0) fail("a file failed without an error");
    if (file.failedStep == FileStep::none && file.error != 0) fail("an error of a file that did not fail");
  }
  return files;
}

int FilesInMemory::open(const RecordedFile& file) {
  if (file.failedStep == FileStep::open) {
    errno = static_cast<int>(file.error);
    return -1;
  }
  // The file is kept by pointer, so it must stay where it is in memory until `clear`.
  open_.push_back({&file, 0});
  return static_cast<int>(open_.size() - 1);
}

ssize_t FilesInMemory::read(int handle, uint8_t* buffer, size_t size) {
  // `at` throws for a handle that `open` never gave, -1 among them.
  Open& open = open_.at(static_cast<size_t>(handle));
  const std::vector<uint8_t>& bytes = open.file->bytes;
  // A failed read comes only after all recorded bytes. With 5 bytes and a buffer of 4, the reads
  // give 4, then 1, then -1, or 0 if no read failed.
  if (open.read == bytes.size() && open.file->failedStep == FileStep::read) {
    errno = static_cast<int>(open.file->error);
    return -1;
  }
  const size_t n = std::min(size, bytes.size() - open.read);
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(open.read), n, buffer);
  open.read += n;
  return static_cast<ssize_t>(n);
}

// The entry stays in the list after a close, since removing it would shift the later handles.
int FilesInMemory::close(int handle) {
  const RecordedFile& file = *open_.at(static_cast<size_t>(handle)).file;
  if (file.failedStep != FileStep::close) return 0;
  errno = static_cast<int>(file.error);
  return -1;
}

}  // namespace platform
