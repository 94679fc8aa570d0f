#include "run/live_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "run/named_file.h"
#include "services/runtime.h"

namespace platform {

uint32_t clockSeed() {
  return static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

LiveSource::LiveSource(const RunSettings& settings)
    : seed_(settings.seed.value_or(clockSeed())), random_(seed_) {
  startComputerWorms(settings.computerSkills);
}

// Computer worms type their keys as the game looks at the keyboard.
void LiveSource::keysAsked(bool look) {
  Runtime& rt = runtime();
  if (look) computerWormsLook(rt.screen, seed_, rt.input.keys);
}

bool LiveSource::keyWaiting() { return runtime().input.keys.waiting(); }

std::optional<uint8_t> LiveSource::nextKey() {
  KeyQueue& keys = runtime().input.keys;
  if (!keys.waiting()) return std::nullopt;
  return keys.take();
}

// The level files are read no further than a level holds, so any size will
// do; what is not a plain file is denied, as DOS denied a directory.
int LiveSource::openFile(const std::string& path) { return openPlainFile(path, O_RDONLY); }

ssize_t LiveSource::readFile(int file, uint8_t* buffer, size_t size) { return ::read(file, buffer, size); }

int LiveSource::closeFile(int file) { return ::close(file); }

bool LiveSource::fileMissing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

int16_t LiveSource::randomBelow(int16_t n) { return numberBelow(random_, n); }

std::optional<int16_t> LiveSource::musicDevice() const {
  const int16_t device = runtime().settings.soundDevice;
  return device >= 0 ? std::optional(device) : std::nullopt;
}

RunTerms LiveSource::terms() const {
  const RunSettings& settings = runtime().settings;
  RunTerms terms;
  terms.speedPercent = settings.speedPercent;
  terms.firstLevel = settings.firstLevel;
  return terms;
}

}  // namespace platform
