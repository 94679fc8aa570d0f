// The one reader of outside bytes: where a number, a count or a blob stops
// being read, and what a fault leaves behind under each policy.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run/byte_fields.h"

namespace {

using platform::ByteFault;
using platform::ByteFaultError;
using platform::ByteReader;

struct Read {
  uint64_t value;
  ByteFault fault;
  std::string why;  // what a raising reader says
};

// One field read both ways: the sticky reader's value and fault, and the
// raising reader's fault and its words.
template <typename Field>
Read readBothWays(const std::vector<uint8_t>& bytes, Field field) {
  ByteReader sticky(bytes, ByteReader::OnFault::stick);
  Read read{field(sticky), sticky.fault(), ""};
  ByteReader raising(bytes, ByteReader::OnFault::raise);
  try {
    EXPECT_EQ(field(raising), read.value);
  } catch (const ByteFaultError& error) {
    EXPECT_EQ(error.fault, read.fault);
    read.why = error.what();
  }
  return read;
}

TEST(ByteReader, NumbersStopAtTheirLimitAndAtNineBytes) {
  const std::string tooLarge = "inconsistent: a number too large";
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t limit;
    Read read;
  } cases[] = {
      {"one byte", {0x7F}, UINT32_MAX, {127, ByteFault::none, ""}},
      {"low bits first", {0xAC, 0x02}, UINT32_MAX, {300, ByteFault::none, ""}},
      {"the limit itself", {0xFF, 0xFF, 0x01}, 0x7FFF, {0x7FFF, ByteFault::none, ""}},
      {"one past the limit", {0x80, 0x80, 0x02}, 0x7FFF, {0, ByteFault::inconsistent, tooLarge}},
      {"nine bytes, padded", {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, UINT32_MAX,
       {1, ByteFault::none, ""}},
      {"a tenth byte", {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, UINT64_MAX,
       {0, ByteFault::inconsistent, tooLarge}},
      {"ends before its tenth byte", {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, UINT64_MAX,
       {0, ByteFault::truncated, "truncated"}},
      {"ends in its second byte", {0x81}, UINT32_MAX, {0, ByteFault::truncated, "truncated"}},
      {"no byte", {}, UINT32_MAX, {0, ByteFault::truncated, "truncated"}},
  };
  for (const auto& c : cases) {
    const Read read = readBothWays(c.bytes, [&c](ByteReader& in) { return in.number(c.limit); });
    EXPECT_EQ(read.value, c.read.value) << c.what;
    EXPECT_EQ(read.fault, c.read.fault) << c.what;
    EXPECT_EQ(read.why, c.read.why) << c.what;
  }
}

TEST(ByteReader, CountsAndBlobsPromiseNoMoreThanIsLeft) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool blob;  // else a count of entries of two bytes, at most 3
    Read read;
  } cases[] = {
      {"entries that fit", {2, 0, 0, 0, 0}, false, {2, ByteFault::none, ""}},
      {"one entry more than is left", {3, 0, 0, 0, 0}, false, {0, ByteFault::truncated, "truncated"}},
      {"more entries than the limit", {4, 0, 0, 0, 0, 0, 0, 0, 0}, false,
       {0, ByteFault::inconsistent, "inconsistent: a number too large"}},
      {"a blob that fits", {3, 7, 8, 9}, true, {3, ByteFault::none, ""}},
      {"a blob of one byte more than is left", {3, 7, 8}, true, {0, ByteFault::truncated, "truncated"}},
      {"an empty blob", {0}, true, {0, ByteFault::none, ""}},
  };
  for (const auto& c : cases) {
    const Read read = readBothWays(c.bytes, [&c](ByteReader& in) -> uint64_t {
      return c.blob ? in.blob(3).size() : in.count(3, 2);
    });
    EXPECT_EQ(read.value, c.read.value) << c.what;
    EXPECT_EQ(read.fault, c.read.fault) << c.what;
    EXPECT_EQ(read.why, c.read.why) << c.what;
  }
}

// A message is looked at once, after all its fields: a sticky reader keeps
// its first fault and gives nothing more.
TEST(ByteReader, AStickyFaultKeepsItsKindAndReadsNothingMore) {
  const std::vector<uint8_t> bytes{1, 2, 3, 4};
  ByteReader in(bytes, ByteReader::OnFault::stick);
  EXPECT_EQ(in.byte(), 1);
  in.fail("a field of the caller's");
  EXPECT_EQ(in.byte(), 0);
  EXPECT_EQ(in.fixed(2), 0u);
  EXPECT_TRUE(in.bytes(1).empty());
  EXPECT_EQ(in.left(), 3u);
  EXPECT_EQ(in.fault(), ByteFault::inconsistent);
}

}  // namespace
