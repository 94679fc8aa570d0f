// The music kit's renderer: a module loaded by libopenmpt, rendered on demand.
// Needs no audio device, so it can be tested on its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

namespace openmpt {
class module_ext;
}

namespace platform {

// musicStart's status values.
namespace musicStatus {
inline constexpr int16_t playing = 0;
inline constexpr int16_t fileUnreadable = 1;  // missing, or cannot be read
inline constexpr int16_t notAModule = 2;      // libopenmpt cannot load it
inline constexpr int16_t alreadyPlaying = 3;
}  // namespace musicStatus

struct PlayerSettings {
  int32_t sampleRate = 10000;
  // Follows the song's own jump back for ever; a song that runs off its last
  // order starts again from order 0, row 0, whatever restart position the
  // module names. Otherwise silence after the end.
  bool loop = false;
  std::array<uint8_t, 4> channelVolumes{255, 255, 255, 255};
};

class ModulePlayer {
 public:
  // Nullopt when libopenmpt cannot load the bytes. libopenmpt's messages go to
  // `log`, which must outlive the player.
  static std::optional<ModulePlayer> load(std::span<const uint8_t> bytes, const PlayerSettings& settings,
                                          std::ostream& log);

  ModulePlayer(ModulePlayer&&) noexcept;
  ModulePlayer& operator=(ModulePlayer&&) noexcept;
  ~ModulePlayer();

  // Fills interleaved stereo 16-bit frames. Returns how many came from the
  // song; the rest of the buffer is silence.
  size_t render(std::span<int16_t> interleavedStereo);

  int32_t order() const;
  int32_t row() const;

 private:
  ModulePlayer(std::unique_ptr<openmpt::module_ext> module, const PlayerSettings& settings);
  void applyChannelVolumes();

  std::unique_ptr<openmpt::module_ext> module_;
  PlayerSettings settings_;
  std::vector<bool> ordersJumpedTo_;  // by order number
};

// Far larger than any module that plays; a larger file is not read.
inline constexpr size_t largestModule = size_t{64} << 20;

}  // namespace platform
