// Console, keyboard, timing and random services, and the end of the program.
// Defined by platform/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Keys come as PC character codes; an extended key as 0 and then its scan code.
bool keyWaiting();
uint8_t nextKey();
// A game tick begins: its first keyWaiting is the tick's look at the keys,
// which replays count and online play merges. Clearing the screen begins a
// picture the same way: the final scores' first look counts too.
void beginTick();

// The title's chart of the steering keys, three lines: these as they are,
// unless the settings moved keys, when it names the keys that really steer.
using KeyChart = std::array<std::string, 3>;
KeyChart steeringKeyChart(const std::array<std::string_view, 3>& lines);

void waitMs(int16_t ms);
// The wait of a quiet game tick: ms at the pace the player chose (--speed).
void waitTick(int16_t ms);

// 80 x 25 cells, 1-based. On the terminal until useGraphicsConsole, and again
// after closeGraphics.
void moveCursor(int16_t column, int16_t row);
void setConsoleColour(int16_t colour);
void setConsoleBackground(int16_t colour);
void consoleWrite(std::string_view text);
void consoleWrite(int32_t number);
void consoleWriteLine(std::string_view text = {});
void consoleWriteLine(int32_t number);
void clearLineEnd();
void useGraphicsConsole();

void seedRandom();
int16_t randomBelow(int16_t n);

// End-of-program steps, chained as the program registers them: a step that
// registers itself keeps the step it replaces and puts it back when it runs.
using ExitStep = void (*)();
extern ExitStep exitProc;

// Runs the chain of exit steps, each once, after closing a recording.
void runExitSteps();
// Runs the exit steps, closes the window and ends the process.
[[noreturn]] void haltProgram(int status);
