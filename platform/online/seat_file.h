// The token of this machine's seat at a host, kept in the player's runtime
// folder ($XDG_RUNTIME_DIR/zigwurm), which only the player can read and which
// goes at logout: the same --join, started again after its program ended or
// its link dropped, comes back to its player. A kept file (run/kept_file.h)
// of one line, "token" and sixteen hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A name's 64-bit FNV-1a hash: the same for the same bytes on every machine.
uint64_t nameHash(std::string_view name);

// The seat file for the host as the player named it, "HOST:PORT"; "" where
// there is no runtime folder. Names are hashed: no host name makes a path.
std::string seatFilePath(const std::string& where);

struct SeatRead {
  uint64_t token = 0;
  std::string problem;  // one line, or ""
};
SeatRead parseSeatFile(std::string_view text);
std::string seatFileText(uint64_t token);

// A program's hold on the seat file at `path`, for as long as it runs: a lock
// on a file beside it, which the system lets go when the program ends,
// however it ends. Two programs on one machine that join the same host hold
// a seat each: neither takes the other's.
class SeatClaim {
 public:
  explicit SeatClaim(const std::string& path);
  ~SeatClaim();
  SeatClaim(const SeatClaim&) = delete;
  SeatClaim& operator=(const SeatClaim&) = delete;

  // Another program holds it, or it cannot be had: nothing is read or kept.
  bool held() const { return lock_ >= 0; }
  // The token kept: 0 when none is, with the problem of a file that is there
  // but cannot be read.
  SeatRead kept() const;
  // 0, or the errno of the step that failed.
  int keep(uint64_t token) const;

 private:
  std::string path_;
  int lock_ = -1;
};

}  // namespace platform
