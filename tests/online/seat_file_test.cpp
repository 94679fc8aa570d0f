// The seat a joining machine keeps in its runtime folder: what reads as a
// token, where the file is, and that two programs never hold one seat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "online/seat_file.h"

namespace {

namespace fs = std::filesystem;
using platform::parseSeatFile;

// Each row pairs a file's text with the token and the problem expected from it. Every refused row
// expects token 0, so 0 can only mean that there is none; that is why sixteen zeros are refused
// like a malformed token. The first row takes its text from seatFileText, so writer and reader are
// checked against each other.
TEST(SeatFile, ReadsOneTokenOrSaysWhyNot) {
  const struct {
    const char* what;
    std::string text;
    uint64_t token;
    // Empty when the text is accepted; otherwise it starts with the offending line, counted from
    // 1.
    std::string problem;
  } cases[] = {
      {"as written", platform::seatFileText(0x0123456789ABCDEF), 0x0123456789ABCDEF, ""},
      {"with a comment", "zigwurm seat 1\n# kept by zigwurm\ntoken ffffffffffffffff\n", 0xFFFFFFFFFFFFFFFF, ""},
      {"empty", "", 0, "line 1: not a zigwurm seat file"},
      {"another kind", "zigwurm setup 1\ntoken 0123456789abcdef\n", 0, "line 1: not a zigwurm seat file"},
      {"another version", "zigwurm seat 2\n", 0,
       "line 1: a seat file of another version, which this zigwurm does not read"},
      {"no token", "zigwurm seat 1\n", 0, "line 2: no token"},
      {"a token of 15 digits", "zigwurm seat 1\ntoken 123456789abcdef\n", 0,
       "line 2: not a token of sixteen hexadecimal digits"},
      {"a token of 17 digits", "zigwurm seat 1\ntoken 0123456789abcdef0\n", 0,
       "line 2: not a token of sixteen hexadecimal digits"},
      {"a token that is not hexadecimal", "zigwurm seat 1\ntoken 0123456789abcdeg\n", 0,
       "line 2: not a token of sixteen hexadecimal digits"},
      {"a token of 0", "zigwurm seat 1\ntoken 0000000000000000\n", 0,
       "line 2: not a token of sixteen hexadecimal digits"},
      {"a sign", "zigwurm seat 1\ntoken -123456789abcdef\n", 0, "line 2: not a token of sixteen hexadecimal digits"},
      {"two tokens", "zigwurm seat 1\ntoken 0123456789abcdef\ntoken 0123456789abcdef\n", 0,
       "line 3: a second token"},
      {"cut short", "zigwurm seat 1\ntoken 0123456789abcdef", 0, "line 2: cut short: the last line has no end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::SeatRead read = parseSeatFile(c.text);
    EXPECT_EQ(read.token, c.token);
    EXPECT_EQ(read.problem, c.problem);
  }
}

// Points XDG_RUNTIME_DIR at a folder of this process for each test, so no test reads or overwrites
// a seat in the user's own runtime folder.
class SeatClaims : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named but not created: the claim has to work when neither it nor its zigwurm
    // subfolder exists yet.
    runtime_ = fs::temp_directory_path() / ("zigwurm-seats-" + std::to_string(::getpid()));
    fs::remove_all(runtime_);
    const char* was = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    was_ = was ? was : "";
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("XDG_RUNTIME_DIR", was_.c_str(), 1);
    fs::remove_all(runtime_);
  }
  fs::path runtime_;
  std::string was_;
};

// A file of each host, in a folder of the runtime folder's; none without one.
TEST_F(SeatClaims, EachHostHasAFileInTheRuntimeFolder) {
  const std::string a = platform::seatFilePath("10.0.0.1:26163"), b = platform::seatFilePath("10.0.0.1:26164");
  EXPECT_EQ(fs::path(a).parent_path(), runtime_ / "zigwurm");
  EXPECT_NE(a, b);
  // The host's text goes into the file's name, so one with path steps in it must not lead out of
  // the folder.
  EXPECT_EQ(platform::seatFilePath("../../etc/passwd:1").find(".."), std::string::npos);
  for (const char* runtime : {"", "relative/run"}) {
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    EXPECT_EQ(platform::seatFilePath("10.0.0.1:26163"), "") << runtime;
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::seatFilePath("10.0.0.1:26163"), "");
}

// The token kept comes back to the next program that holds the seat, but not
// to a second program while the first still runs; a bad file costs the seat
// alone.
TEST_F(SeatClaims, OneProgramHoldsASeatAtATime) {
  const std::string path = platform::seatFilePath("host:1");
  {
    // The inner scope ends this claim at its brace, so that a later one can take the seat.
    const platform::SeatClaim first(path);
    ASSERT_TRUE(first.held());
    // A seat never kept before is no problem: token 0 and an empty message.
    EXPECT_EQ(first.kept().token, 0u);
    EXPECT_EQ(first.kept().problem, "");
    EXPECT_EQ(first.keep(0xABCDEF0123456789), 0);
    EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Both claims are in one process, so a lock that only shuts out other processes would not pass
    // here.
    const platform::SeatClaim second(path);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.kept().token, 0u);
    // Without the seat, keep still returns 0 but writes nothing: the first claim's token is the
    // one found afterwards.
    EXPECT_EQ(second.keep(1), 0);
    EXPECT_EQ(first.kept().token, 0xABCDEF0123456789u);
  }
  EXPECT_EQ(platform::SeatClaim(path).kept().token, 0xABCDEF0123456789u);
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the next claim reads it.
  std::ofstream(path) << "zigwurm seat 1\ntoken nonsense\n";
  const platform::SeatRead bad = platform::SeatClaim(path).kept();
  EXPECT_EQ(bad.token, 0u);
  // The claim puts the file's path before the parser's own message.
  EXPECT_EQ(bad.problem, path + ": line 2: not a token of sixteen hexadecimal digits");
}

}  // namespace
