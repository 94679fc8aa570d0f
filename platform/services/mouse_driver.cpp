// The mouse driver over the host: pointer and buttons from the host's input, a
// graphics cursor that the host draws over the picture.
#include "mouse_driver.h"

#include <vector>

#include "services/runtime.h"

namespace platform {
namespace {

// The driver's own arrow after a reset, hot spot at its tip (0, 0).
constexpr CursorImage defaultCursor{
    false,
    0,
    0,
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
     0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00,
     0x4600, 0x0600, 0x0300, 0x0300, 0x0000}};

constexpr int callsThatReadAPress = 4;

// Tables whose far addresses were handed out; the segment is the index + 1.
std::vector<const uint16_t*>& farTables() {
  static std::vector<const uint16_t*> tables;
  return tables;
}

void updateVisibility() {
  Runtime& rt = runtime();
  rt.cursor.visible = rt.cursorLevel >= 0;
  rt.cursorChanged = true;
}

}  // namespace
}  // namespace platform

FarAddress farAddressOf(const uint16_t* table) {
  auto& tables = platform::farTables();
  for (size_t i = 0; i < tables.size(); ++i)
    if (tables[i] == table) return FarAddress{static_cast<uint16_t>(i + 1), 0};
  tables.push_back(table);
  return FarAddress{static_cast<uint16_t>(tables.size()), 0};
}

void mouseDriverInterrupt(MouseRegisters& r) {
  using namespace platform;
  Runtime& rt = runtime();
  // A program that hides the cursor or resets the driver is done with what it read.
  if (r.ax != 3) rt.pressLatch = {};
  switch (r.ax) {
    case 0:
      rt.cursor = defaultCursor;
      rt.cursorLevel = -1;
      updateVisibility();
      r.ax = 0xFFFF;  // driver installed
      r.bx = 2;       // buttons
      break;
    case 1:
      if (rt.cursorLevel < 0) ++rt.cursorLevel;
      updateVisibility();
      break;
    case 2:
      --rt.cursorLevel;
      updateVisibility();
      break;
    case 3: {
      MouseState& mouse = rt.input.mouse;
      serviceHost((mouse.buttons | mouse.pressed) == 0 && rt.pressLatch.callsLeft == 0);
      // A press released before the program looked (a fast click, a tap) is
      // still reported, at the place where it happened, by the calls in a row
      // that read it: a program asks for one button, X or Y a call, and may
      // test the other button first. Taking the place anew at each call would
      // paint a click where the pointer went next.
      PressLatch& latch = rt.pressLatch;
      if (latch.callsLeft == 0 && mouse.pressed != 0) {
        latch = {mouse.pressed, mouse.pressX, mouse.pressY, callsThatReadAPress};
        mouse.pressed = 0;
      }
      const bool latched = latch.callsLeft > 0;
      if (latched) --latch.callsLeft;
      r.bx = mouse.buttons | (latched ? latch.buttons : 0);
      r.cx = static_cast<uint16_t>(latched ? latch.x : mouse.x);
      r.dx = static_cast<uint16_t>(latched ? latch.y : mouse.y);
      break;
    }
    case 9: {
      const auto& tables = farTables();
      if (r.es == 0 || r.es > tables.size()) break;
      const uint16_t* masks = tables[r.es - 1] + r.dx / 2;
      for (int i = 0; i < 16; ++i) {
        rt.cursor.screenMask[i] = masks[i];
        rt.cursor.cursorMask[i] = masks[16 + i];
      }
      rt.cursor.hotX = static_cast<int16_t>(r.bx);
      rt.cursor.hotY = static_cast<int16_t>(r.cx);
      rt.cursorChanged = true;
      break;
    }
    default:
      break;
  }
}
