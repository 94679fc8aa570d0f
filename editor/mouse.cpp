#include "mouse.h"

#include "console.h"

MouseRegisters mouseRegisters{};

const std::array<uint16_t, 32> arrowCursorMasks{
    // screen mask
    0xFFFF, 0x8FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F,
    0x803F, 0x801F, 0x800F, 0x801F, 0x807F, 0x887F, 0xDC3F, 0xFC3F,
    // cursor mask
    0x0000, 0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00,
    0x3F80, 0x3FC0, 0x3FE0, 0x3E00, 0x3300, 0x2300, 0x0180, 0x0180};

namespace {

ExitStep stepBeforeMouse = nullptr;

void callFunction(uint16_t function) {
  mouseRegisters.ax = function;
  mouseCallDriver();
}

}  // namespace

void mouseCallDriver() { mouseDriverInterrupt(mouseRegisters); }

void mouseReset() {
  mouseRegisters.bx = 0;
  callFunction(0);
}

void mouseShow() { callFunction(1); }

void mouseHide() { callFunction(2); }

int16_t mouseX() {
  callFunction(3);
  return static_cast<int16_t>(mouseRegisters.cx);
}

int16_t mouseY() {
  callFunction(3);
  return static_cast<int16_t>(mouseRegisters.dx);
}

bool mouseButtonUp(uint8_t mask) {
  callFunction(3);
  return (mouseRegisters.bx & mask) == 0;
}

void mouseSetCursorShape(uint8_t hotX, uint8_t hotY, FarAddress masks) {
  mouseRegisters.bx = hotX;
  mouseRegisters.cx = hotY;
  mouseRegisters.dx = masks.offset;
  mouseRegisters.es = masks.segment;
  callFunction(9);
}

// Row 0 and column 0 of the arrow are transparent, so its tip is (1, 1).
void mouseArrowCursor() { mouseSetCursorShape(1, 1, farAddressOf(arrowCursorMasks.data())); }

void mouseStartUp() {
  mouseReset();
  mouseArrowCursor();
  stepBeforeMouse = exitProc;
  exitProc = mouseShutDown;
}

void mouseShutDown() {
  exitProc = stepBeforeMouse;
  mouseReset();
}
