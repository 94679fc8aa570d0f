/*
 * Stands in for the music functions: each call is noted as text with the host's time, and no sound
 * is made. The notes, the playing flag and the menu snapshot are shared by all functions here and
 * last until reset. A host must be running before any music call, since record reads its clock.
 */
#include "music_recorder.h"

#include <cstdio>
#include <fstream>

#include "console.h"
#include "music.h"
#include "services/runtime.h"

namespace musicRecorder {
namespace {

std::vector<Call> recorded;
bool playing = false;
MenuScreen menu;
ExitStep previousExitStep;

void record(std::string what) {
  recorded.push_back({std::move(what), platform::runtime().host->nowMicros()});
}

void writeLog() {
  // Hands the exit chain back to the step that was installed before this one.
  exitProc = previousExitStep;
  std::fprintf(stderr, "music: %s\n", log().c_str());
}

}  // namespace

void reset() {
  recorded.clear();
  playing = false;
  menu = {};
}

const std::vector<Call>& calls() { return recorded; }

std::string log() {
  std::string text;
  for (const Call& call : recorded) text += (text.empty() ? "" : ", ") + call.what;
  return text;
}

const MenuScreen& menuScreen() { return menu; }

void reportAtExit() {
  // Call this once per process: a second call would save writeLog as its own predecessor.
  previousExitStep = exitProc;
  exitProc = writeLog;
}

}  // namespace musicRecorder

using musicRecorder::record;

void musicInit() { record("init"); }

void musicChooseDevice(int16_t& device) {
  const platform::Runtime& rt = platform::runtime();
  musicRecorder::menu = {rt.console.onGraphics, rt.screen.palette()[0]};
  record("choose");
  device = musicRecorder::chosenDevice;
}

void musicSetVolumes(int16_t volume1, int16_t volume2, int16_t volume3, int16_t volume4) {
  record("volumes " + std::to_string(volume1) + " " + std::to_string(volume2) + " " +
         std::to_string(volume3) + " " + std::to_string(volume4));
}

// As the kit answers: 0 playing, otherwise nothing plays.
void musicStart(int16_t& status, int16_t device, int16_t mixRate, int16_t slideOption, int16_t endMode,
                std::string_view fileName) {
  // Recorded before the outcome is known, so a failed start is in the log too.
  record("start " + std::to_string(device) + " " + std::to_string(mixRate) + " " + std::to_string(slideOption) +
         " " + std::to_string(endMode) + " " + std::string(fileName));
  // Already playing is tested before the file, so it gives 3 even if the file is missing. That
  // also clears the flag, so a further start with a readable file gives 0.
  if (musicRecorder::playing)
    status = 3;
  else if (!std::ifstream(std::string(fileName)))
    status = 1;
  else
    status = 0;
  musicRecorder::playing = status == 0;
}

void musicStop() {
  // Recorded even when nothing plays, so a log can hold a stop without a start.
  record("stop");
  musicRecorder::playing = false;
}
