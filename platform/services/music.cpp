// The module player kit: libopenmpt renders the module, an SDL2 audio device
// plays it from its own thread.
//
// slideOption is accepted and ignored: volume slides always play as the
// module says (option 0), which is all the game asks for.

#include "music.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console.h"
#include "data_files.h"
#include "run/named_file.h"
#include "run/pause.h"
#include "services/music_kit.h"
#include "services/music_player.h"
#include "services/runtime.h"
#include "services/sound_devices.h"

namespace {

constexpr int16_t silentOutput = 0;
constexpr size_t maxNameLength = 70;
constexpr int16_t loopAtEnd = 4;
// Frames per device callback: about 100 ms at the game's 10000 Hz. Each call
// wakes the audio thread; the music need not follow anything sooner.
constexpr Uint16 deviceBufferFrames = 1024;

class MusicKit {
 public:
  ~MusicKit() { stop(); }

  void findDevices() { devices_ = platform::soundDeviceNames(); }

  const std::vector<std::string>& devices() const { return devices_; }

  void setVolumes(std::array<uint8_t, 4> volumes) { volumes_ = volumes; }

  int16_t start(int16_t device, int16_t mixRate, int16_t endMode, std::string_view fileName) {
    if (player_) return platform::musicStatus::alreadyPlaying;
    auto bytes = platform::readNamedFile(dataFilePath(fileName), platform::largestModule).bytes;
    if (!bytes) return platform::musicStatus::fileUnreadable;
    // libopenmpt's own range of rates.
    const int32_t rate = std::clamp<int32_t>(mixRate, 8000, 192000);
    player_ = platform::ModulePlayer::load(*bytes, {rate, endMode == loopAtEnd, volumes_}, silentLog_);
    if (!player_) return platform::musicStatus::notAModule;
    if (device != silentOutput && size_t(device) <= devices_.size()) open(devices_[size_t(device) - 1], rate);
    return platform::musicStatus::playing;
  }

  // Paused, the device plays silence without asking for more of the song.
  void hold(bool held) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, held ? 1 : 0);
  }

  platform::MusicOutput output() const {
    switch (device_ == 0 ? SDL_AUDIO_STOPPED : SDL_GetAudioDeviceStatus(device_)) {
      case SDL_AUDIO_PLAYING: return platform::MusicOutput::playing;
      case SDL_AUDIO_PAUSED: return platform::MusicOutput::held;
      default: return platform::MusicOutput::none;
    }
  }

  void stop() {
    // Closing waits for the device's thread, so the player can go after it.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    player_.reset();
  }

 private:
  // On failure the music stays silent: the game plays on without sound.
  void open(const std::string& name, int32_t rate) {
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = deviceBufferFrames;
    wanted.callback = &MusicKit::fill;
    wanted.userdata = this;
    // No changes allowed: SDL converts to what the device takes.
    device_ = SDL_OpenAudioDevice(name.c_str(), 0, &wanted, nullptr, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  }

  // Runs on SDL's audio thread, which holds the device lock meanwhile.
  static void fill(void* self, Uint8* stream, int length) {
    auto& kit = *static_cast<MusicKit*>(self);
    kit.player_->render({reinterpret_cast<int16_t*>(stream), size_t(length) / sizeof(int16_t)});
  }

  std::vector<std::string> devices_;
  std::array<uint8_t, 4> volumes_{255, 255, 255, 255};
  std::ostream silentLog_{nullptr};  // libopenmpt must not write to stderr
  std::optional<platform::ModulePlayer> player_;
  SDL_AudioDeviceID device_ = 0;
};

MusicKit& kit() {
  static MusicKit instance;
  return instance;
}

uint8_t clampVolume(int16_t volume) { return uint8_t(std::clamp<int16_t>(volume, 0, 255)); }

std::string shortened(const std::string& name) {
  return name.size() <= maxNameLength ? name : name.substr(0, maxNameLength - 3) + "...";
}

}  // namespace

void musicInit() {
  kit().findDevices();
  platform::holdMusic = [](bool held) { kit().hold(held); };
}

platform::MusicOutput platform::musicOutput() { return kit().output(); }

namespace {

void chooseDevice(int16_t& device) {
  // A replay asks nothing: its device comes from the command line. Nor does
  // a run told its device by the command line or the settings.
  if (const std::optional<int16_t> given = platform::source().musicDevice()) {
    device = *given;
    return;
  }
  const auto& devices = kit().devices();
  const char highest = char('0' + devices.size());
  consoleWriteLine("Where should the music play?");
  consoleWriteLine();
  consoleWriteLine("  0  Silent output");
  for (size_t i = 0; i < devices.size(); ++i)
    consoleWriteLine("  " + std::to_string(i + 1) + "  " + shortened(devices[i]));
  consoleWriteLine();
  consoleWrite(devices.empty() ? std::string("Type 0 to go on: ")
                               : std::string("Type a number from 0 to ") + highest + ": ");
  for (;;) {
    while (!keyWaiting()) {
      // keyWaiting lets the host rest while no key comes.
    }
    const uint8_t key = nextKey();
    if (key == 0) {
      nextKey();  // the scan code of an extended key
      continue;
    }
    if (key >= '0' && key <= uint8_t(highest)) {
      consoleWriteLine(std::string(1, char(key)));
      device = int16_t(key - '0');
      return;
    }
  }
}

}  // namespace

void musicChooseDevice(int16_t& device) {
  chooseDevice(device);
  platform::source().titleShown();
}

void musicSetVolumes(int16_t volume1, int16_t volume2, int16_t volume3, int16_t volume4) {
  kit().setVolumes({clampVolume(volume1), clampVolume(volume2), clampVolume(volume3), clampVolume(volume4)});
}

void musicStart(int16_t& status, int16_t device, int16_t mixRate, int16_t /*slideOption*/, int16_t endMode,
                std::string_view fileName) {
  if (platform::source().terms().needsModule) {
    status = kit().start(device, mixRate, endMode, fileName);
  } else {
    if (device != 0) kit().start(device, mixRate, endMode, fileName);
    status = 0;
  }
  if (status == 0) platform::source().gameStarted();
}

void musicStop() {
  platform::source().gameEnded();
  kit().stop();
}
