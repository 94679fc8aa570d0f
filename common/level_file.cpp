// The game's reader of level files, with the three reading operations of a
// DOS text file: a byte, a number, the rest of a line.
#include "level_file.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "arena.h"
#include "data_files.h"
#include "file_reads.h"
#include "run_error.h"

namespace {

// Where each check of this file is, for the run-time error line.
constexpr uint16_t sourceFile = 0x0001;
constexpr CodeLocation openCheck{sourceFile, 0x0010};
constexpr CodeLocation readCheck{sourceFile, 0x0020};
constexpr CodeLocation numberCheck{sourceFile, 0x0030};
constexpr CodeLocation closeCheck{sourceFile, 0x0040};

constexpr int16_t invalidNumericFormat = 106;
constexpr uint8_t endOfFileMark = 26;
constexpr uint8_t cr = 13, lf = 10;
constexpr int longestNumberText = 32;

[[noreturn]] void fail(CodeLocation where) { runtimeError(errorCodeOf(errno), where); }

// The open file, closed whichever way the reading stops.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) closeDataFile(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class LevelReader {
 public:
  // Only a plain file is a level file. DOS denied a directory, and anything
  // else would hang the game: a FIFO waits for a writer, a device such as
  // /dev/zero never ends. The open denies them without waiting.
  explicit LevelReader(const std::string& name) : file_(openDataFile(name)) {
    if (file_.get() < 0) fail(openCheck);
  }

  void close() {
    if (closeDataFile(file_.release()) != 0) fail(closeCheck);
  }

  // Past the end of the file the byte is the end-of-file mark, and no error.
  uint8_t readByte() {
    const int b = peek();
    if (b < 0) return endOfFileMark;
    ++pos_;
    return static_cast<uint8_t>(b);
  }

  int16_t readNumber() {
    int b = peek();
    while (b >= 0 && b != endOfFileMark && b <= ' ') {
      ++pos_;
      b = peek();
    }
    if (b < 0 || b == endOfFileMark) return 0;
    char text[longestNumberText];
    int length = 0;
    while (length < longestNumberText && b > ' ') {
      text[length++] = static_cast<char>(b);
      ++pos_;
      b = peek();
    }
    const auto value = numberOf(std::string_view(text, length));
    if (!value) runtimeError(invalidNumericFormat, numberCheck);
    return static_cast<int16_t>(static_cast<uint16_t>(*value));
  }

  // A line ends at CR, and one LF after it; a lone LF ends nothing.
  void skipLine() {
    for (int b = peek(); b >= 0 && b != endOfFileMark; b = peek()) {
      ++pos_;
      if (b == cr) {
        if (peek() == lf) ++pos_;
        return;
      }
    }
  }

 private:
  // The next byte without taking it, or -1 at the end of the file. The end is
  // remembered: a short file's missing grid bytes cost no system call each.
  int peek() {
    if (pos_ == count_) {
      if (atEnd_) return -1;
      const ssize_t n = readDataFile(file_.get(), buffer_, sizeof buffer_);
      if (n < 0) fail(readCheck);
      pos_ = 0;
      count_ = static_cast<int>(n);
      atEnd_ = n == 0;
      if (atEnd_) return -1;
    }
    return buffer_[pos_];
  }

  // "+" or "-", then decimal digits or "$" and hexadecimal digits; nothing
  // outside the signed 32-bit range.
  static std::optional<int32_t> numberOf(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
      negative = text[0] == '-';
      text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
      base = 16;
      text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (const char ch : text) {
      int digit;
      if (ch >= '0' && ch <= '9') digit = ch - '0';
      else if (base == 16 && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
      else if (base == 16 && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
      else return std::nullopt;
      magnitude = magnitude * base + digit;
      if (magnitude > limit) return std::nullopt;
    }
    if (!negative && magnitude == limit) return std::nullopt;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
  }

  Descriptor file_;
  uint8_t buffer_[4096];
  int pos_ = 0, count_ = 0;
  bool atEnd_ = false;
};

}  // namespace

namespace {

// A game's level n is the n-th level file from the one it begins with.
std::string pathOfLevel(int16_t level) {
  return levelFilePath(levelFileName(static_cast<int16_t>(level + firstLevelFile() - 1)));
}

void readGrid(LevelReader& file, bool drawWalls) {
  for (int16_t j = 1; j <= gridRows; ++j) {
    for (int16_t k = 1; k <= gridColumns; ++k) {
      const uint8_t colour = file.readByte();
      if (drawWalls && colour != 0) drawCell(cellColumnOfGrid(k), cellRowOfGrid(j), colour);
    }
  }
}

}  // namespace

bool levelFileMissing(int16_t level) { return dataFileMissing(pathOfLevel(level)); }

void drawNamedLevelWalls() {
  const std::string name = namedLevelFile();
  if (name.empty() || dataFileMissing(name)) return;
  LevelReader file(name);
  readGrid(file, true);
  file.close();
}

StartRecords readLevelFile(int16_t level, bool drawWalls) {
  LevelReader file(pathOfLevel(level));
  readGrid(file, drawWalls);
  StartRecords starts;
  for (int p = 1; p <= 4; ++p) {
    for (int16_t* field : {&starts[p].column, &starts[p].row, &starts[p].heading}) {
      *field = file.readNumber();
      file.skipLine();
    }
  }
  file.close();
  return starts;
}
