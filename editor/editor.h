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
extern bool helpLineShown;  // until the first press, with a level file named

// leveledit FILE: the editor says how it is used, marks the starts while saving
// and keeps its palette. Without a file it is the original, screen for screen.
bool levelFileNamed();
// Where its own lines begin on the prompt row: console column 7, clear of the
// palette box. They end short of the Save button, 44 columns on.
inline constexpr int16_t noteColumn = 7;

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
// The white box at the top left with its light red swatch.
void drawPaletteBox();
// A level file named: its walls, and how to use the editor on the prompt row
// between the palette box and the buttons, gone at the first press.
void openNamedLevel();
// Waits for a press and acts on it: pick, Exit request, save or paint.
void editorPass();
[[noreturn]] void endEditor();

// Writes the arena and four start positions and headings asked of the user.
void saveLevel();
// The arena's level grid, read back from the screen into the open level file.
void saveGrid();
