/*
 * Every read comes down to byte() or bytes(), which check what is left before they move the
 * position. A fault goes through stop(), which keeps the first one and throws only in a raising
 * reader. A sticky reader then gives zeros and empty spans, so its caller must look at failed()
 * before using what it read.
 */
#include "run/byte_fields.h"

namespace platform {

void ByteReader::stop(ByteFault fault, std::string_view why) {
  if (failed()) return;
  fault_ = fault;
  if (onFault_ == OnFault::raise)
    throw ByteFaultError(fault, fault == ByteFault::truncated ? "truncated" : "inconsistent: " + std::string(why));
}

void ByteReader::fail(std::string_view why) { stop(ByteFault::inconsistent, why); }

uint8_t ByteReader::byte() {
  if (failed() || left() < 1) return stop(ByteFault::truncated, {}), 0;
  return bytes_[pos_++];
}

uint64_t ByteReader::fixed(int count) {
  uint64_t n = 0;
  for (int i = 0; i < count; ++i) n |= uint64_t{byte()} << (8 * i);
  return n;
}

uint64_t ByteReader::number(uint64_t limit) {
  uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    // The bytes 0xAC 0x02 give 0x2C, then 2 << 7: 300. After a fault byte() gives 0, whose clear
    // top bit ends the loop.
    const uint8_t b = byte();
    // Past 63 bits: the tenth byte is read first, so that a file that ends
    // there is one cut short.
    if (shift > 56) return fail("a number too large"), 0;
    n |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) break;
  }
  if (n > limit) fail("a number too large");
  return failed() ? 0 : n;
}

size_t ByteReader::count(uint64_t limit, size_t entryBytes) {
  const uint64_t n = number(limit);
  // With 10 bytes left and entries of 4, a count of 3 is refused, as 10 / 4 is 2. Dividing cannot
  // overflow as n * entryBytes could; entryBytes must not be 0.
  if (n > left() / entryBytes) stop(ByteFault::truncated, {});
  return failed() ? 0 : static_cast<size_t>(n);
}

std::span<const uint8_t> ByteReader::bytes(size_t count) {
  if (failed() || left() < count) return stop(ByteFault::truncated, {}), std::span<const uint8_t>{};
  const auto taken = bytes_.subspan(pos_, count);
  pos_ += count;
  return taken;
}

std::span<const uint8_t> ByteReader::blob(uint64_t limit) { return bytes(static_cast<size_t>(number(limit))); }

void ByteWriter::fixed(uint64_t n, int count) {
  for (int i = 0; i < count; ++i) out_.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

void ByteWriter::number(uint64_t n) {
  // 300 goes out as 0xAC, then 2: the cast drops the bits above the eighth.
  for (; n >= 0x80; n >>= 7) out_.push_back(static_cast<uint8_t>(n | 0x80));
  out_.push_back(static_cast<uint8_t>(n));
}

void ByteWriter::blob(std::span<const uint8_t> bytes) {
  number(bytes.size());
  this->bytes(bytes);
}

}  // namespace platform
