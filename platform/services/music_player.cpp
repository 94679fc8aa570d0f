#include "services/music_player.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <string>

namespace platform {

namespace {

// The Amiga's hard left-right-right-left channels are tiring at full width;
// this keeps a little of the space.
constexpr int stereoSeparationPercent = 40;

// The orders that a position jump (effect B in the MOD, XM, S3M and IT
// formats) leads to: a song whose end comes back to one of them loops by itself.
std::vector<bool> ordersJumpedTo(const openmpt::module& module) {
  // Jumps reach orders 0..255; some formats have more.
  std::vector<bool> jumpedTo(size_t(std::max(256, module.get_num_orders())));
  for (int32_t order = 0; order < module.get_num_orders(); ++order) {
    const int32_t pattern = module.get_order_pattern(order);  // skip and end markers have no rows
    for (int32_t row = 0; row < module.get_pattern_num_rows(pattern); ++row)
      for (int32_t channel = 0; channel < module.get_num_channels(); ++channel)
        if (module.format_pattern_row_channel_command(pattern, row, channel, openmpt::module::command_effect) == "B")
          jumpedTo[module.get_pattern_row_channel_command(pattern, row, channel, openmpt::module::command_parameter)] =
              true;
  }
  return jumpedTo;
}

}  // namespace

std::optional<ModulePlayer> ModulePlayer::load(std::span<const uint8_t> bytes, const PlayerSettings& settings,
                                               std::ostream& log) {
  // At the end, reads return nothing, so that render decides what follows:
  // "continue" resumes where the song's end leads, the target of its jump back
  // or the module's own restart position.
  const std::map<std::string, std::string> controls = {{"play.at_end", settings.loop ? "continue" : "stop"}};
  try {
    auto module = std::make_unique<openmpt::module_ext>(bytes.data(), bytes.size(), log, controls);
    return ModulePlayer(std::move(module), settings);
  } catch (const openmpt::exception&) {
    return std::nullopt;
  }
}

ModulePlayer::ModulePlayer(std::unique_ptr<openmpt::module_ext> module, const PlayerSettings& settings)
    : module_(std::move(module)), settings_(settings), ordersJumpedTo_(ordersJumpedTo(*module_)) {
  module_->set_repeat_count(0);
  module_->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, stereoSeparationPercent);
  applyChannelVolumes();
}

void ModulePlayer::applyChannelVolumes() {
  auto* interactive =
      static_cast<openmpt::ext::interactive*>(module_->get_interface(openmpt::ext::interactive_id));
  const int32_t channels =
      std::min<int32_t>(module_->get_num_channels(), int32_t(settings_.channelVolumes.size()));
  for (int32_t channel = 0; channel < channels; ++channel)
    interactive->set_channel_volume(channel, settings_.channelVolumes[size_t(channel)] / 255.0);
}

ModulePlayer::ModulePlayer(ModulePlayer&&) noexcept = default;
ModulePlayer& ModulePlayer::operator=(ModulePlayer&&) noexcept = default;
ModulePlayer::~ModulePlayer() = default;

size_t ModulePlayer::render(std::span<int16_t> interleavedStereo) {
  const size_t frames = interleavedStereo.size() / 2;
  size_t done = 0;
  bool justRestarted = false;
  while (done < frames) {
    const size_t got = module_->read_interleaved_stereo(settings_.sampleRate, frames - done,
                                                        interleavedStereo.data() + 2 * done);
    if (got > 0) {
      done += got;
      justRestarted = false;
      continue;
    }
    // A song that yields nothing even from its start would spin here forever.
    if (!settings_.loop || justRestarted) break;
    // A song that jumps back carries on there; one that runs off its last
    // order starts again at order 0, whatever restart position it names.
    if (!ordersJumpedTo_[size_t(module_->get_current_order())]) {
      module_->set_position_order_row(0, 0);
      applyChannelVolumes();  // a new position resets them
    }
    justRestarted = true;
  }
  std::fill(interleavedStereo.begin() + std::ptrdiff_t(2 * done), interleavedStereo.end(), int16_t{0});
  return done;
}

int32_t ModulePlayer::order() const { return module_->get_current_order(); }

int32_t ModulePlayer::row() const { return module_->get_current_row(); }

}  // namespace platform
