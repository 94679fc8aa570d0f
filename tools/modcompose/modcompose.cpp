// Composes the game's background music: an original four-channel ProTracker
// "M.K." module, written byte by byte with synthesised 8-bit samples.
//
// Regenerate data/DIDAZOV.AVI (from the repository root):
//   cmake --build build --target modcompose
//   build/tools/modcompose/modcompose data/DIDAZOV.AVI
//
// Channels: 1 drums, 2 bass, 3 melody, 4 harmony. C major, speed 6 at
// 125 BPM (four rows a beat, sixteen a bar). The last pattern turns round
// into the first, so the song loops without a seam.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- Samples ---------------------------------------------------------------

// The rate a sample plays at on note C-2; every sample is made for it.
constexpr double baseRate = 8287.14;
constexpr double twoPi = 2 * std::numbers::pi;
// One cycle of the melodic samples: 32 bytes, so C-2 sounds middle C (259 Hz).
constexpr int cycle = 32;

struct Sample {
  std::string name;
  std::vector<double> wave;  // any scale: normalised when written
  uint8_t volume = 64;       // 0..64
  size_t loopStart = 0;
  size_t loopLength = 0;  // 0: plays once
};

double seconds(size_t index) { return index / baseRate; }

// Deterministic white noise in -1..1, the same on every platform.
class Noise {
 public:
  explicit Noise(uint32_t seed) : engine_(seed) {}
  double operator()() { return 2.0 * (engine_() - engine_.min()) / (engine_.max() - engine_.min()) - 1.0; }

 private:
  std::minstd_rand engine_;
};

// Sum of harmonics 1..count with amplitudes 1/n^rolloff; `oddOnly` for a
// hollow, square-like tone.
double harmonicTone(double phase, int count, double rolloff, bool oddOnly) {
  double value = 0;
  for (int n = 1; n <= count; n += oddOnly ? 2 : 1) value += std::sin(n * phase) / std::pow(n, rolloff);
  return value;
}

// A tone of whole cycles: `attackCycles` cycles shaped by `envelope` (0..1 of
// the attack, giving amplitude and rolloff), then one steady cycle that loops.
struct ToneShape {
  int cycleLength;
  int attackCycles;
  int harmonics;
  bool oddOnly;
  std::function<std::pair<double, double>(double)> envelope;  // -> amplitude, rolloff
};

Sample tone(std::string name, uint8_t volume, const ToneShape& shape) {
  Sample sample{std::move(name), {}, volume, 0, 0};
  const int total = shape.attackCycles + 1;
  for (int c = 0; c < total; ++c) {
    auto [amplitude, rolloff] = shape.envelope(std::min(1.0, double(c) / shape.attackCycles));
    for (int i = 0; i < shape.cycleLength; ++i) {
      double phase = twoPi * i / shape.cycleLength;
      sample.wave.push_back(amplitude * harmonicTone(phase, shape.harmonics, rolloff, shape.oddOnly));
    }
  }
  sample.loopStart = size_t(shape.attackCycles) * shape.cycleLength;
  sample.loopLength = size_t(shape.cycleLength);
  return sample;
}

void normalise(std::vector<double>& wave, double peak) {
  double largest = 0;
  for (double v : wave) largest = std::max(largest, std::abs(v));
  if (largest > 0)
    for (double& v : wave) v *= peak / largest;
}

Sample kick() {
  Sample sample{"kick", {}, 64, 0, 0};
  double phase = 0;
  for (size_t i = 0; i < 2400; ++i) {
    double t = seconds(i);
    phase += twoPi * (48 + 110 * std::exp(-t / 0.025)) / baseRate;
    double attack = std::min(1.0, t / 0.002);
    sample.wave.push_back(attack * std::exp(-t / 0.11) * std::sin(phase));
  }
  return sample;
}

Sample snare() {
  Sample sample{"snare", {}, 44, 0, 0};
  Noise noise(1983);
  double smoothed = 0;
  for (size_t i = 0; i < 1800; ++i) {
    double t = seconds(i);
    smoothed += 0.55 * (noise() - smoothed);  // takes the fizz off the top
    double body = 0.6 * std::exp(-t / 0.045) * std::sin(twoPi * 190 * t);
    sample.wave.push_back(body + 0.8 * std::exp(-t / 0.065) * smoothed);
  }
  return sample;
}

Sample hat() {
  Sample sample{"hat", {}, 22, 0, 0};
  Noise noise(7);
  double previous = 0;
  for (size_t i = 0; i < 600; ++i) {
    double t = seconds(i);
    double white = noise();
    sample.wave.push_back(std::exp(-t / 0.018) * (white - previous));  // high-passed
    previous = white;
  }
  return sample;
}

Sample bass() {
  // Bright pluck settling to a round tone; an octave below the melodic cycle.
  return tone("bass", 38, {2 * cycle, 40, 12, false, [](double x) {
                             return std::pair{1.0 - 0.45 * x, 1.1 + 0.9 * x};
                           }});
}

Sample lead() {
  return tone("lead", 42, {cycle, 80, 8, false, [](double x) {
                             return std::pair{1.0 - 0.3 * x, 1.2 + 0.4 * x};
                           }});
}

Sample chip() {
  // Hollow square for chord arpeggios and broken chords.
  return tone("chip", 26, {cycle, 30, 9, true, [](double x) {
                             return std::pair{1.0 - 0.5 * x, 1.0 + 0.5 * x};
                           }});
}

Sample pad() {
  // Three softened saws 127, 128 and 129 cycles per 4096 bytes: a gentle
  // chorus whose loop is seamless because the whole loop is one period.
  constexpr size_t loop = 4096, attack = 2048;
  Sample sample{"pad", {}, 30, attack, loop};
  for (size_t i = 0; i < attack + loop; ++i) {
    double value = 0;
    for (int cycles : {127, 128, 129}) value += harmonicTone(twoPi * cycles * double(i) / loop, 6, 1.6, false);
    sample.wave.push_back(std::min(1.0, double(i) / attack) * value);
  }
  return sample;
}

// ---- Notes and patterns ----------------------------------------------------

// ProTracker periods, finetune 0, C-1..B-3.
constexpr std::array<uint16_t, 36> periods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

enum Instrument : uint8_t { kickSample = 1, snareSample, hatSample, bassSample, leadSample, chipSample, padSample };
enum Channel { drumChannel, bassChannel, melodyChannel, harmonyChannel };

constexpr int rows = 64;
constexpr uint8_t arpeggio = 0x0, vibrato = 0x4, setVolume = 0xC, setSpeed = 0xF;

struct Cell {
  uint8_t instrument = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

using Pattern = std::array<std::array<Cell, 4>, rows>;

void play(Pattern& pattern, int row, Channel channel, Instrument instrument, int note) {
  pattern.at(row)[channel].instrument = instrument;
  pattern.at(row)[channel].period = periods.at(note);
}

void effect(Pattern& pattern, int row, Channel channel, uint8_t command, uint8_t parameter) {
  pattern.at(row)[channel].effect = command;
  pattern.at(row)[channel].parameter = parameter;
}

int semitoneOf(char letter) {
  constexpr std::string_view letters = "C D EF G A B";
  auto at = letters.find(letter);
  if (at == std::string_view::npos || letter == ' ') throw std::runtime_error(std::string("bad note letter ") + letter);
  return int(at);
}

// "C-2", "F#3" -> 0..35 (C-1 is 0).
int noteNumber(std::string_view name) {
  if (name.size() != 3) throw std::runtime_error("bad note " + std::string(name));
  int number = semitoneOf(name[0]) + (name[1] == '#' ? 1 : 0) + 12 * (name[2] - '1');
  if (number < 0 || number >= int(periods.size())) throw std::runtime_error("note out of range " + std::string(name));
  return number;
}

// "NOTE:ROWS" tokens, "r:ROWS" for a rest, filling the pattern. The lead's
// long notes get a gentle vibrato after their first beat.
void line(Pattern& pattern, Channel channel, Instrument instrument, std::string_view notes) {
  std::istringstream tokens{std::string(notes)};
  std::string token;
  int row = 0;
  while (tokens >> token) {
    auto colon = token.find(':');
    int length = std::stoi(token.substr(colon + 1));
    std::string name = token.substr(0, colon);
    if (name == "r") {
      effect(pattern, row, channel, setVolume, 0);
    } else {
      play(pattern, row, channel, instrument, noteNumber(name));
      if (instrument == leadSample)
        for (int r = row + 4; r < row + length; ++r) effect(pattern, r, channel, vibrato, 0x52);
    }
    row += length;
  }
  if (row != rows) throw std::runtime_error("line of " + std::to_string(row) + " rows: " + std::string(notes));
}

// Sixteen characters a bar: k kick, s snare, g ghost snare, h hat, . nothing.
void drumLine(Pattern& pattern, std::string_view bars) {
  std::string hits;
  for (char c : bars)
    if (c != ' ') hits += c;
  if (hits.size() != rows) throw std::runtime_error("drum line of " + std::to_string(hits.size()) + " rows");
  constexpr int drumNote = 12;  // C-2: the samples' own rate
  for (int row = 0; row < rows; ++row) {
    switch (hits[row]) {
      case 'k': play(pattern, row, drumChannel, kickSample, drumNote); break;
      case 's': play(pattern, row, drumChannel, snareSample, drumNote); break;
      case 'g':
        play(pattern, row, drumChannel, snareSample, drumNote);
        effect(pattern, row, drumChannel, setVolume, 16);
        break;
      case 'h': play(pattern, row, drumChannel, hatSample, drumNote); break;
      case '.': break;
      default: throw std::runtime_error(std::string("bad drum ") + hits[row]);
    }
  }
}

struct Chord {
  int root;  // 0..11
  bool minor;
};

// One chord a half bar, e.g. "C C Am Am F F G G".
std::vector<Chord> chords(std::string_view names) {
  std::istringstream tokens{std::string(names)};
  std::vector<Chord> result;
  std::string token;
  while (tokens >> token) result.push_back({semitoneOf(token[0]), token.back() == 'm'});
  if (result.size() * 8 != rows) throw std::runtime_error("chords must fill the pattern: " + std::string(names));
  return result;
}

// Octave-jumping eighths on the root.
void bouncingBass(Pattern& pattern, const std::vector<Chord>& harmony) {
  for (size_t half = 0; half < harmony.size(); ++half)
    for (int step = 0; step < 4; ++step)
      play(pattern, int(half) * 8 + 2 * step, bassChannel, bassSample, harmony[half].root + 12 * (step % 2));
}

// One held root a chord.
void heldBass(Pattern& pattern, const std::vector<Chord>& harmony) {
  for (size_t half = 0; half < harmony.size(); ++half)
    if (half == 0 || harmony[half].root != harmony[half - 1].root)
      play(pattern, int(half) * 8, bassChannel, bassSample, harmony[half].root);
}

// Syncopated stabs (3 + 3 + 2 rows a half bar), each a fast chord arpeggio.
void chordStabs(Pattern& pattern, const std::vector<Chord>& harmony) {
  for (size_t half = 0; half < harmony.size(); ++half) {
    uint8_t intervals = harmony[half].minor ? 0x37 : 0x47;
    int note = 12 + harmony[half].root;
    for (auto [start, length] : {std::pair{0, 2}, {3, 2}, {6, 1}}) {
      int row = int(half) * 8 + start;
      play(pattern, row, harmonyChannel, chipSample, note);
      for (int r = row; r < row + length; ++r) effect(pattern, r, harmonyChannel, arpeggio, intervals);
      effect(pattern, row + length, harmonyChannel, setVolume, 0);
    }
  }
}

// Sixteenth-note broken chords, rising and falling, accented on the beat.
void brokenChords(Pattern& pattern, const std::vector<Chord>& harmony) {
  for (size_t half = 0; half < harmony.size(); ++half) {
    int third = harmony[half].minor ? 3 : 4;
    // Roots from F-1 to E-2 keep the top note within the three octaves.
    int root = harmony[half].root < 5 ? harmony[half].root + 12 : harmony[half].root;
    const std::array<int, 8> steps = {0, 7, 12, 12 + third, 12, 7, 12, 12 + third};
    for (int step = 0; step < 8; ++step) {
      int row = int(half) * 8 + step;
      play(pattern, row, melodyChannel, chipSample, root + steps[step]);
      effect(pattern, row, melodyChannel, setVolume, step % 4 == 0 ? 30 : 20);
    }
  }
}

// ---- The song --------------------------------------------------------------

constexpr std::string_view beat = "k.h.s.h.k.h.s.h. k.h.s.h.k.hks.h. k.h.s.h.k.h.s.h. k.h.s.h.k.hks.h.";
constexpr std::string_view beatWithFill = "k.h.s.h.k.h.s.h. k.h.s.h.k.hks.h. k.h.s.h.k.h.s.h. k.h.s.h.s.gsgsss";

Pattern intro() {
  Pattern p{};
  drumLine(p, "k.h.k.h.k.h.k.h. k.h.k.h.k.h.k.h. k.h.k.h.k.h.k.h. k.h.s.h.k.h.gsgs");
  auto harmony = chords("C C Am Am F F G G");
  bouncingBass(p, harmony);
  line(p, melodyChannel, padSample, "E-3:16 E-3:16 F-3:16 D-3:16");
  chordStabs(p, harmony);
  // Stated where the song starts, so every loop starts in time.
  effect(p, 0, bassChannel, setSpeed, 6);
  effect(p, 0, melodyChannel, setSpeed, 125);
  return p;
}

Pattern verse(std::string_view harmonyNames, std::string_view drums, std::string_view tune) {
  Pattern p{};
  drumLine(p, drums);
  auto harmony = chords(harmonyNames);
  bouncingBass(p, harmony);
  line(p, melodyChannel, leadSample, tune);
  chordStabs(p, harmony);
  return p;
}

Pattern breakdown(std::string_view drums, std::string_view padNotes) {
  Pattern p{};
  drumLine(p, drums);
  auto harmony = chords("Am Am F F C C G G");
  heldBass(p, harmony);
  brokenChords(p, harmony);
  line(p, harmonyChannel, padSample, padNotes);
  return p;
}

constexpr std::string_view tuneA1 =
    "G-2:4 C-3:2 E-3:2 G-3:4 E-3:4  A-3:4 G-3:2 E-3:2 C-3:4 E-3:4 "
    "F-3:2 E-3:2 D-3:2 C-3:2 A-2:4 C-3:4  D-3:6 B-2:2 G-2:4 r:4";
constexpr std::string_view tuneA2Start =
    "G-2:4 C-3:2 E-3:2 G-3:4 A-3:2 G-3:2  E-3:4 A-3:4 G-3:2 E-3:2 C-3:4 "
    "A-3:2 G-3:2 F-3:2 A-3:2 G-3:2 F-3:2 E-3:2 D-3:2 ";
constexpr std::string_view tuneB1 =
    "C-3:4 A-3:4 A-3:2 G-3:2 F-3:4  G-3:4 G-3:2 F-3:2 D-3:4 B-2:4 "
    "E-3:4 G-3:4 B-3:4 G-3:4  A-3:6 G-3:2 E-3:4 C-3:4";
constexpr std::string_view tuneB2 =
    "A-3:4 G-3:2 F-3:2 C-3:4 F-3:4  B-3:4 A-3:2 G-3:2 D-3:4 G-3:4 "
    "G-3:2 E-3:2 C-3:2 E-3:2 G-3:4 A-3:4  B-3:8 A-3:2 G-3:2 F-3:2 D-3:2";

struct Song {
  std::vector<Sample> samples;  // instrument 1 first
  std::vector<Pattern> patterns;
  std::vector<uint8_t> orders;
};

Song compose() {
  Song song;
  song.samples = {kick(), snare(), hat(), bass(), lead(), chip(), pad()};
  std::string a2 = std::string(tuneA2Start) + "C-3:8 r:4 G-2:2 B-2:2";
  std::string a2TurningRound = std::string(tuneA2Start) + "C-3:8 D-3:4 B-2:4";
  song.patterns = {
      intro(),                                                         // 0
      verse("C C Am Am F F G G", beat, tuneA1),                        // 1
      verse("C C Am Am F G C C", beat, a2),                            // 2
      verse("F F G G Em Em Am Am", beat, tuneB1),                      // 3
      verse("F F G G C C G G", beatWithFill, tuneB2),                  // 4
      breakdown("k.h...h.k.h...h. k.h...h.k.h...h. k.h...h.k.h...h. k.h...h.k.h.h.h.",
                "C-3:16 C-3:16 E-3:16 D-3:16"),                        // 5
      breakdown("k.h.g.h.k.h.g.h. k.h.g.h.k.h.g.h. k.h.g.h.k.h.g.h. g.g.g.g.gsgsssss",
                "E-3:16 F-3:16 E-3:16 D-3:8 B-2:8"),                   // 6
      verse("C C Am Am F G C G", beatWithFill, a2TurningRound),        // 7
  };
  song.orders = {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 1, 7};
  return song;
}

// ---- The file --------------------------------------------------------------

class Writer {
 public:
  void byte(uint8_t value) { bytes_.push_back(value); }
  void word(size_t value) {  // big-endian
    byte(uint8_t(value >> 8));
    byte(uint8_t(value));
  }
  void text(std::string_view value, size_t width) {
    for (size_t i = 0; i < width; ++i) byte(i < value.size() ? uint8_t(value[i]) : 0);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<int8_t> eightBit(const Sample& sample) {
  std::vector<double> wave = sample.wave;
  normalise(wave, 0.95);
  std::vector<int8_t> data;
  for (double v : wave) data.push_back(int8_t(std::lround(v * 127)));
  if (data.size() % 2) data.push_back(0);  // lengths are counted in words
  return data;
}

std::vector<uint8_t> moduleBytes(const Song& song) {
  constexpr size_t sampleSlots = 31;
  Writer out;
  out.text("zigwurm wriggle", 20);
  std::vector<std::vector<int8_t>> data;
  for (const Sample& sample : song.samples) data.push_back(eightBit(sample));
  for (size_t slot = 0; slot < sampleSlots; ++slot) {
    if (slot >= song.samples.size()) {
      out.text("", 22);
      out.word(0), out.byte(0), out.byte(0), out.word(0), out.word(1);
      continue;
    }
    const Sample& sample = song.samples[slot];
    out.text(sample.name, 22);
    out.word(data[slot].size() / 2);
    out.byte(0);  // finetune
    out.byte(sample.volume);
    out.word(sample.loopStart / 2);
    out.word(sample.loopLength ? sample.loopLength / 2 : 1);
  }
  out.byte(uint8_t(song.orders.size()));
  out.byte(127);  // ProTracker's value: no restart position of its own
  for (size_t i = 0; i < 128; ++i) out.byte(i < song.orders.size() ? song.orders[i] : 0);
  out.text("M.K.", 4);
  for (const Pattern& pattern : song.patterns)
    for (const auto& row : pattern)
      for (const Cell& cell : row) {
        out.byte(uint8_t((cell.instrument & 0xF0) | (cell.period >> 8)));
        out.byte(uint8_t(cell.period));
        out.byte(uint8_t((cell.instrument & 0x0F) << 4 | cell.effect));
        out.byte(cell.parameter);
      }
  for (const auto& samples : data)
    for (int8_t value : samples) out.byte(uint8_t(value));
  return out.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: modcompose OUTPUT.AVI\n";
    return 2;
  }
  try {
    auto bytes = moduleBytes(compose());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cout << "wrote " << argv[1] << " (" << bytes.size() << " bytes)\n";
  } catch (const std::exception& e) {
    std::cerr << "modcompose: " << e.what() << '\n';
    return 1;
  }
}
