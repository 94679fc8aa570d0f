// The module player kit: plays a four-channel MOD module in the background.
// Defined by platform/ (music library).
#pragma once

#include <cstdint>
#include <string_view>

// Finds the output devices. Called once, before anything else of the kit.
void musicInit();
// The kit's own numbered menu on the console; waits for the user's choice.
// Device 0 is always silent output.
void musicChooseDevice(int16_t& device);
// Channel volumes 1..4, 0..255 each.
void musicSetVolumes(int16_t volume1, int16_t volume2, int16_t volume3, int16_t volume4);
// Loads the module, found as data_files.h says, and starts it playing in the
// background. Status 0: playing; any other value: nothing plays.
// endMode 4 starts the song again from its first position when it ends.
void musicStart(int16_t& status, int16_t device, int16_t mixRate, int16_t slideOption,
                int16_t endMode, std::string_view fileName);
// Stops the music and releases the device and the module. Does nothing when
// nothing plays.
void musicStop();
