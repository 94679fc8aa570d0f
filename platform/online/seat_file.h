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

// The seat file for the host as the player named it, "HOST:PORT"; "" where
// there is no runtime folder. Names are hashed: no host name makes a path.
std::string seatFilePath(const std::string& where);

struct SeatRead {
  uint64_t token = 0;
  std::string problem;  // one line, or ""
};
SeatRead parseSeatFile(std::string_view text);
std::string seatFileText(uint64_t token);

// The token kept for the host at `path`: 0 when none is, with the problem of
// a file that is there but cannot be read.
SeatRead keptSeat(const std::string& path);
// 0, or the errno of the step that failed.
int keepSeat(const std::string& path, uint64_t token);

}  // namespace platform
