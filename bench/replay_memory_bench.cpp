// The replay reader's memory on the worst files it takes: 4 MiB of the
// smallest entries of each kind, every count as large as the file allows.
// Prints the peak resident size of reading each, in a process of its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "replay/replay_file.h"

namespace {

void putNumber(std::vector<uint8_t>& out, uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<uint8_t>(n));
}

// A file of one unfinished game whose entries of one kind fill the rest.
std::vector<uint8_t> worstFile(int kind) {
  std::vector<uint8_t> bytes;
  platform::encodeHeader(bytes, 1, 100, 1);
  bytes.push_back('G');
  bytes.push_back(1);
  const size_t room = platform::largestReplay - bytes.size() - 32;
  // Each entry's bytes; a file's name is its number, for no name may come twice.
  const auto entry = [kind](size_t i) -> std::vector<uint8_t> {
    switch (kind) {
      case 0: return {1, 1, 'W'};  // a key a look
      case 1: return {2, 1};       // a number drawn below 2
      case 2: {                    // a file of no bytes
        const std::string name = std::to_string(i);
        std::vector<uint8_t> file{static_cast<uint8_t>(name.size())};
        file.insert(file.end(), name.begin(), name.end());
        file.insert(file.end(), {0, 0});
        return file;
      }
      default: return {1, 0, 0, 0, 0, 0, 0, 0, 0};  // a checkpoint a look
    }
  };
  std::vector<uint8_t> entries;
  size_t count = 0;
  for (; entries.size() + 16 < room; ++count) {
    const std::vector<uint8_t> next = entry(count);
    entries.insert(entries.end(), next.begin(), next.end());
  }
  putNumber(bytes, count);  // looks
  for (int k = 0; k < 4; ++k) {
    putNumber(bytes, k == kind ? count : 0);
    if (k == kind) bytes.insert(bytes.end(), entries.begin(), entries.end());
  }
  bytes.push_back(0);  // cut short
  bytes.push_back('E');
  return bytes;
}

long peakKilobytes(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  const char* kinds[] = {"keys", "draws", "files", "checkpoints"};
  const long idle = peakKilobytes([] {});
  std::printf("peak resident size reading a %zu MiB replay of the smallest entries (a process doing nothing: %ld KiB)\n",
              platform::largestReplay >> 20, idle);
  for (int kind = 0; kind < 4; ++kind) {
    const std::vector<uint8_t> file = worstFile(kind);
    const long peak = peakKilobytes([&file] {
      try {
        platform::decodeReplay(file);
      } catch (const platform::ReplayFileError& error) {
        std::printf("  (%s)\n", error.what());
      }
    });
    std::printf("%-12s %6.1f MiB\n", kinds[kind], double(peak) / 1024);
  }
}
