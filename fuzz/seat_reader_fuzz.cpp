// Feeds arbitrary bytes to the reader of a joining machine's seat file and
// checks that it either refuses them in one line and no token, or reads a
// token that the writer writes back as the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/seat_file.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "seat reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::SeatRead read = platform::parseSeatFile({reinterpret_cast<const char*>(data), size});
  if (!read.problem.empty()) {
    if (read.token) fault("a refused file with a token");
    if (!read.problem.starts_with("line ") || read.problem.find('\n') != std::string::npos)
      fault("a refusal that is not one line naming its line");
    return 0;
  }
  if (!read.token) fault("a file read without a token");
  const platform::SeatRead again = platform::parseSeatFile(platform::seatFileText(read.token));
  if (!again.problem.empty() || again.token != read.token) fault("a token written and read back changed");
  return 0;
}
