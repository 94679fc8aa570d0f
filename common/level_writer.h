// The editor's writer of level files. The file appears whole or not at all:
// the bytes go to a temporary file beside it, which replaces it once complete,
// so an abandoned or failed save leaves the previous file as it was.
#pragma once

#include <cstdint>

// The file the editor writes: this, unless its command line names another.
inline constexpr const char* editorLevelFileName = "LEV.DAT";
// The temporary file's name, or when anything holds it LEV.DAT.tmp1, LEV.DAT.tmp2 …
// (beside a named file, its name and .tmp).
inline constexpr const char* editorTemporaryFileName = "LEV.DAT.tmp";

// Starts LEV.DAT anew. An existing LEV.DAT that cannot be written is a run-time
// error, as if it were opened in place. Until closeLevelFile, an exit step
// removes the temporary file, and nothing else.
void createLevelFile();
// Bytes and lines are buffered; a failure is reported by the call whose
// buffer flush fails (at the latest by closeLevelFile).
void writeLevelByte(uint8_t byte);
// The value in the fewest decimal digits, then CR LF.
void writeNumberLine(int16_t value);
// Writes out the buffer, makes the file durable and puts it in place of LEV.DAT.
void closeLevelFile();
