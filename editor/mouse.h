// The editor's mouse services: a thin layer over the mouse driver's software
// interrupt. Nothing is cached: every question is a fresh driver call.
#pragma once

#include <array>
#include <cstdint>

#include "mouse_driver.h"

// The one register block of every driver call; what a call does not write
// keeps what the previous call left.
extern MouseRegisters mouseRegisters;

// Screen mask rows 0..15, then cursor mask rows 0..15; bit 15 is the leftmost
// pixel. An arrow up and to the left, tip at (1, 1).
extern const std::array<uint16_t, 32> arrowCursorMasks;

inline constexpr uint8_t leftButton = 1, rightButton = 2;

void mouseCallDriver();
void mouseReset();
void mouseShow();
void mouseHide();
int16_t mouseX();
int16_t mouseY();
// True when none of the buttons in the mask is down.
bool mouseButtonUp(uint8_t mask);
void mouseSetCursorShape(uint8_t hotX, uint8_t hotY, FarAddress masks);
void mouseArrowCursor();

// Reset and arrow cursor, then mouseShutDown goes in front of the exit steps.
void mouseStartUp();
// Puts back the exit step it displaced and leaves the driver reset.
void mouseShutDown();
