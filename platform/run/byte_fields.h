// Fields in bytes that come from outside, a replay file or a peer's packet:
// fixed ones little-endian, numbers seven bits a byte, low first, the top bit
// saying that another byte follows, and runs of bytes after their count. The
// reader holds every field to its bounds and every count to what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The bytes ran out where more should follow, or a field broke its bounds.
enum class ByteFault : uint8_t { none, truncated, inconsistent };

// What a raising reader throws: what() is "truncated" or "inconsistent: " and why.
class ByteFaultError : public std::runtime_error {
 public:
  ByteFaultError(ByteFault fault, const std::string& why) : std::runtime_error(why), fault(fault) {}
  ByteFault fault;
};

class ByteReader {
 public:
  // A sticky reader keeps its first fault and reads zeros and nothing from
  // then on, for its caller to look at once at the end; a raising one throws
  // ByteFaultError at the fault.
  enum class OnFault : uint8_t { stick, raise };

  ByteReader(std::span<const uint8_t> bytes, OnFault onFault) : bytes_(bytes), onFault_(onFault) {}

  ByteFault fault() const { return fault_; }
  bool failed() const { return fault_ != ByteFault::none; }
  size_t left() const { return bytes_.size() - pos_; }

  // A field read broke a bound of the caller's: `why` in a few words.
  void fail(std::string_view why);

  uint8_t byte();
  uint64_t fixed(int count);
  // At most nine bytes, and at most `limit`.
  uint64_t number(uint64_t limit);
  // A count of entries that each take at least `entryBytes`: at most `limit`,
  // and never more than the rest could hold, so that nothing is made ready
  // for entries that are not there.
  size_t count(uint64_t limit, size_t entryBytes);
  std::span<const uint8_t> bytes(size_t count);
  // A count of at most `limit` bytes, and those bytes.
  std::span<const uint8_t> blob(uint64_t limit);

 private:
  void stop(ByteFault fault, std::string_view why);

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  OnFault onFault_;
  ByteFault fault_ = ByteFault::none;
};

// Writes the fields that ByteReader reads, at the end of `out`.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

  void byte(uint8_t b) { out_.push_back(b); }
  void fixed(uint64_t n, int count);
  void number(uint64_t n);
  void bytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void blob(std::span<const uint8_t> bytes);

 private:
  std::vector<uint8_t>& out_;
};

inline std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace platform
