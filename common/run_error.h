// The one way a failed file operation ends a program.
#pragma once

#include <cstdint>

// Where a failed check is: a number for the source file and one for the check.
struct CodeLocation {
  uint16_t segment, offset;
};

// Writes "Runtime error NNN at SSSS:OOOO." on the console (and on stderr when the
// console is the graphics screen) after the exit steps have run (they stop the
// music), and ends the program with the code as its status.
[[noreturn]] void runtimeError(int16_t code, CodeLocation where);

// The run-time error code for a failed system call's errno: 2 file not found,
// 3 path not found, 4 no handle free, 5 access denied, 101 disk full, otherwise
// the system's own number.
int16_t errorCodeOf(int systemError);
