#include "run_error.h"

#include <cerrno>
#include <cstdio>

#include "console.h"

void runtimeError(int16_t code, CodeLocation where) {
  // The exit steps stop the music before the line appears.
  runExitSteps();
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, where.segment,
                where.offset);
  // The window closes right after, so the terminal gets the line too.
  std::fprintf(stderr, "%s\n", line);
  consoleWriteLine(line);
  haltProgram(code);
}

int16_t errorCodeOf(int systemError) {
  switch (systemError) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;  // DOS denied access to a directory opened as a file
    case ENOSPC:
    case EDQUOT: return 101;
    default: return static_cast<int16_t>(systemError);
  }
}
