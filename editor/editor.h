// leveledit: paint walls on the arena with the mouse and save them, with the
// four players' starts, as LEV.DAT. The screen is the only record of the walls.
#pragma once

#include <cstdint>
#include <string_view>

// The editor's state, global for the whole run.
extern int16_t currentColour;  // what painting uses: only 0 and 12 are ever picked
extern bool exitRequest;
extern int16_t pointerX, pointerY;  // in a paint pass, divided by 8
extern int16_t graphicsDriver, graphicsMode;

// Polls the driver until either button is down; both act alike.
void waitForPress();
// Polls the driver until both buttons are up.
void waitForRelease();

// A raised grey button: white top and left edges, a caption with a black shadow.
void drawButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view caption);

// Opens the screen, draws the empty arena and the tool strip, serves the mouse
// until Exit and ends the program with status 0.
[[noreturn]] void runEditor();
// The steps of runEditor.
void startEditorScreen();
// Waits for a press and acts on it: pick, Exit request, save or paint.
void editorPass();
[[noreturn]] void endEditor();

// Writes the arena and four start positions and headings asked of the user.
void saveLevel();
// The arena's level grid, read back from the screen into the open level file.
void saveGrid();
