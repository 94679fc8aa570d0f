/*
 * Keeps a host's 64-bit token in a small text file for a later run to read back. The path comes
 * from a hash of the host's name, and a SeatClaim tries for the lock on it once, when made.
 * Without the lock, its reads and writes do nothing.
 */
#include "online/seat_file.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "run/kept_file.h"

namespace platform {
namespace {

constexpr std::string_view kind = "seat";
constexpr int version = 1;
constexpr size_t largestSeatFile = 4096;
constexpr size_t tokenDigits = 16;

}  // namespace

uint64_t nameHash(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325;
  // The cast keeps a byte above 127 from being sign-extended into the high bits.
  for (const char c : name) hash = (hash ^ uint8_t(c)) * 0x100000001B3;
  return hash;
}

std::string seatFilePath(const std::string& where) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The XDG rules take absolute paths only.
  if (!runtime || runtime[0] != '/') return "";
  char name[32];
  std::snprintf(name, sizeof name, "seat-%016llx", static_cast<unsigned long long>(nameHash(where)));
  return (std::filesystem::path(runtime) / "zigwurm" / name).lexically_normal();
}

SeatRead parseSeatFile(std::string_view text) {
  SeatRead read;
  read.problem = readKeptLines(text, kind, version, [&read](std::string_view line) -> std::optional<std::string> {
    constexpr std::string_view key = "token ";
    if (read.token) return "a second token";
    // A line shorter than the key gives an empty view, where a plain substr from its length would
    // throw.
    const std::string_view digits = line.substr(std::min(line.size(), key.size()));
    uint64_t token = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), token, 16);
    if (!line.starts_with(key) || digits.size() != tokenDigits || error != std::errc() ||
        end != digits.data() + digits.size() || !token)
      return "not a token of sixteen hexadecimal digits";
    read.token = token;
    return std::nullopt;
  });
  if (read.problem.empty() && !read.token) read.problem = "line 2: no token";
  // A good line followed by a bad one has already set the token.
  if (!read.problem.empty()) read.token = 0;
  return read;
}

std::string seatFileText(uint64_t token) {
  char line[32];
  std::snprintf(line, sizeof line, "token %016llx\n", static_cast<unsigned long long>(token));
  return keptFileHeader(kind, version) + "\n" + line;
}

SeatClaim::SeatClaim(const std::string& path) : path_(path) {
  if (path_.empty() || makePlayersFolders(std::filesystem::path(path_).parent_path()) != 0) return;
  // The lock has its own file because keep() replaces the seat file, and a lock belongs to the
  // file opened, not to its name.
  const NamedFile lock = openNamedFile(path_ + ".lock", noSizeLimit, O_RDWR | O_CREAT, 0600);
  if (lock.fd < 0) return;
  if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock.fd);
    return;
  }
  lock_ = lock.fd;
}

SeatClaim::~SeatClaim() {
  if (lock_ >= 0) ::close(lock_);
}

SeatRead SeatClaim::kept() const {
  if (!held()) return {};
  return loadKeptFile<SeatRead>(path_, largestSeatFile, parseSeatFile);
}

int SeatClaim::keep(uint64_t token) const {
  // Without the claim nothing is written and the result is still 0: held() tells this from
  // success.
  if (!held()) return 0;
  return replaceFileAtomically(path_, seatFileText(token));
}

}  // namespace platform
