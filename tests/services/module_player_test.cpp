#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "services/music_player.h"
#include "run/named_file.h"

namespace {

using platform::ModulePlayer;
using platform::PlayerSettings;

constexpr int32_t rate = 10000;
// Offset of a ProTracker module's restart position byte.
constexpr size_t restartPositionOffset = 951;

std::vector<uint8_t> shippedModule() {
  auto bytes = platform::readNamedFile(SHIPPED_DATA_DIR "/DIDAZOV.AVI", platform::largestModule).bytes;
  if (!bytes) throw std::runtime_error("the shipped module is missing");
  return *bytes;
}

double rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  return std::sqrt(sum / double(samples.size()));
}

// Renders `seconds` in tenths of a second; calls `each` after every tenth.
template <typename Each>
void renderTenths(ModulePlayer& player, double seconds, Each each) {
  std::vector<int16_t> tenth(2 * rate / 10);
  for (int i = 0; i < int(seconds * 10); ++i) each(player.render(tenth), tenth);
}

std::ostringstream ignoredLog;

TEST(ShippedModule, LoadsWithoutAnyMessageAndSoundsForASecond) {
  std::ostringstream log;
  auto player = ModulePlayer::load(shippedModule(), {}, log);
  ASSERT_TRUE(player);
  EXPECT_EQ(log.str(), "");

  std::vector<int16_t> second(2 * rate);
  EXPECT_EQ(player->render(second), size_t(rate));
  std::vector<int16_t> left, right;
  for (size_t i = 0; i < second.size(); i += 2) left.push_back(second[i]), right.push_back(second[i + 1]);
  // Well above quiet, well below clipping, on both sides.
  for (const auto& side : {left, right}) {
    EXPECT_GT(rms(side), 1000);
    EXPECT_LT(*std::max_element(side.begin(), side.end()), 32000);
  }
}

// Plays past the end; the song starts again at order 0 without a gap, even
// when the module names another restart position.
TEST(ShippedModule, LoopingStartsAgainFromTheFirstOrder) {
  for (uint8_t restartPosition : {uint8_t{127}, uint8_t{3}}) {
    SCOPED_TRACE(int(restartPosition));
    auto bytes = shippedModule();
    bytes[restartPositionOffset] = restartPosition;
    auto player = ModulePlayer::load(bytes, {rate, true, {255, 255, 255, 255}}, ignoredLog);
    ASSERT_TRUE(player);

    int32_t highestOrder = 0;
    bool wrapped = false;
    int32_t previousOrder = 0;
    renderTenths(*player, 115, [&](size_t frames, const std::vector<int16_t>& tenth) {
      ASSERT_EQ(frames, size_t(rate / 10));
      EXPECT_GT(rms(tenth), 300);
      highestOrder = std::max(highestOrder, player->order());
      if (player->order() < previousOrder) {
        EXPECT_EQ(previousOrder, highestOrder);
        EXPECT_EQ(player->order(), 0);
        wrapped = true;
      }
      previousOrder = player->order();
    });
    EXPECT_TRUE(wrapped);
    EXPECT_GT(highestOrder, 4);
  }
}

// A four-channel ProTracker module of four-row patterns, one per order, each
// sounding one note on its first row and ending on row 3 with a pattern break
// or the given position jump.
std::vector<uint8_t> moduleOfOrders(size_t orders, std::optional<uint8_t> jumpFromLastTo, uint8_t restartPosition) {
  constexpr size_t rows = 64, channels = 4, sampleBytes = 32;
  std::vector<uint8_t> bytes(20);
  const auto word = [&](uint16_t value) { bytes.insert(bytes.end(), {uint8_t(value >> 8), uint8_t(value)}); };
  for (int sample = 1; sample <= 31; ++sample) {
    bytes.resize(bytes.size() + 22);
    const bool square = sample == 1;
    word(square ? sampleBytes / 2 : 0);  // length in words
    bytes.push_back(0);                  // finetune
    bytes.push_back(square ? 64 : 0);    // volume
    word(0);                             // loop start
    word(square ? sampleBytes / 2 : 1);  // loop length: the whole square
  }
  bytes.push_back(uint8_t(orders));
  bytes.push_back(restartPosition);
  for (size_t order = 0; order < 128; ++order) bytes.push_back(uint8_t(order < orders ? order : 0));
  bytes.insert(bytes.end(), {'M', '.', 'K', '.'});
  for (size_t pattern = 0; pattern < orders; ++pattern)
    for (size_t row = 0; row < rows; ++row)
      for (size_t channel = 0; channel < channels; ++channel) {
        std::array<uint8_t, 4> cell{};
        if (channel == 0 && row == 0) cell = {0x01, 0xAC, 0x10, 0};  // C-2, sample 1
        if (channel == 0 && row == 3) {
          const bool jump = pattern == orders - 1 && jumpFromLastTo;
          cell = {0, 0, uint8_t(jump ? 0x0B : 0x0D), jump ? *jumpFromLastTo : uint8_t{0}};
        }
        bytes.insert(bytes.end(), cell.begin(), cell.end());
      }
  for (size_t i = 0; i < sampleBytes; ++i) bytes.push_back(i < sampleBytes / 2 ? 0x40 : 0xC0);
  return bytes;
}

// A song that jumps back plays its loop for ever, as module players do; only
// a song that runs off its last order starts again at order 0, whatever
// restart position it names.
TEST(ModulePlayer, LoopingFollowsTheSongsOwnJumpBack) {
  struct Case {
    const char* name;
    std::optional<uint8_t> jumpFromLastTo;
    uint8_t restartPosition;
    std::vector<int32_t> orders;  // as they come
  };
  const Case cases[] = {
      {"intro, then a jump back to order 1", 1, 127, {0, 1, 2, 1, 2, 1, 2, 1}},
      {"a jump back to the restart position", 1, 1, {0, 1, 2, 1, 2, 1, 2, 1}},
      {"a jump back from a two-order song", 0, 127, {0, 1, 0, 1, 0, 1, 0, 1}},
      {"no jump, restart position 1", std::nullopt, 1, {0, 1, 2, 0, 1, 2, 0, 1}},
      {"no jump, no restart position", std::nullopt, 127, {0, 1, 2, 0, 1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t orders = c.jumpFromLastTo == uint8_t{0} ? 2 : 3;
    auto player = ModulePlayer::load(moduleOfOrders(orders, c.jumpFromLastTo, c.restartPosition),
                                     {rate, true, {255, 255, 255, 255}}, ignoredLog);
    ASSERT_TRUE(player);
    // Four rows at speed 6 last 0.48 s; 5 ms pieces see every order.
    std::vector<int16_t> piece(2 * rate / 200);
    std::vector<int32_t> seen;
    while (seen.size() < c.orders.size()) {
      ASSERT_EQ(player->render(piece), piece.size() / 2);
      if (seen.empty() || seen.back() != player->order()) seen.push_back(player->order());
      ASSERT_LT(seen.size(), 20u);
    }
    EXPECT_EQ(seen, c.orders);
  }
}

TEST(ShippedModule, WithoutLoopingTheEndIsFollowedBySilence) {
  auto player = ModulePlayer::load(shippedModule(), {}, ignoredLog);
  ASSERT_TRUE(player);
  size_t total = 0;
  std::vector<int16_t> last;
  renderTenths(*player, 105, [&](size_t frames, const std::vector<int16_t>& tenth) {
    total += frames;
    last = tenth;
  });
  EXPECT_GT(total, size_t(60 * rate));
  EXPECT_LT(total, size_t(105 * rate));
  EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](int16_t s) { return s == 0; }));
}

TEST(ShippedModule, ChannelVolumesHoldAcrossTheLoop) {
  auto loud = ModulePlayer::load(shippedModule(), {rate, true, {255, 255, 255, 255}}, ignoredLog);
  auto drumsOnly = ModulePlayer::load(shippedModule(), {rate, true, {255, 0, 0, 0}}, ignoredLog);
  auto muted = ModulePlayer::load(shippedModule(), {rate, true, {0, 0, 0, 0}}, ignoredLog);
  ASSERT_TRUE(loud && drumsOnly && muted);
  double loudSum = 0, drumsSum = 0;
  renderTenths(*loud, 110, [&](size_t, const std::vector<int16_t>& tenth) { loudSum += rms(tenth); });
  renderTenths(*drumsOnly, 110, [&](size_t, const std::vector<int16_t>& tenth) { drumsSum += rms(tenth); });
  renderTenths(*muted, 110, [](size_t, const std::vector<int16_t>& tenth) { EXPECT_EQ(rms(tenth), 0); });
  EXPECT_GT(drumsSum, 0);
  EXPECT_LT(drumsSum, loudSum * 0.8);
}

TEST(ModulePlayer, RefusesWhatIsNoModule) {
  std::vector<uint8_t> random(4096);
  std::mt19937 engine(2024);
  std::generate(random.begin(), random.end(), [&] { return uint8_t(engine()); });
  for (const auto& bytes : {std::vector<uint8_t>{}, random}) {
    std::ostringstream log;
    EXPECT_FALSE(ModulePlayer::load(bytes, {}, log)) << bytes.size() << " bytes";
  }
}

}  // namespace
