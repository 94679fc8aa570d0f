// The mouse driver's software interrupt, as the platform provides it.
#pragma once

#include <cstdint>

struct MouseRegisters {
  uint16_t ax, bx, cx, dx, bp, si, di, ds, es, flags;
};

// Functions 0 (reset), 1 (show), 2 (hide), 3 (position and buttons) and
// 9 (graphics cursor from the 32-word mask table at ES:DX).
void mouseDriverInterrupt(MouseRegisters& registers);

// A segment:offset address for a table handed to the driver.
struct FarAddress {
  uint16_t segment, offset;
};
FarAddress farAddressOf(const uint16_t* table);
