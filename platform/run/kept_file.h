// The files the game keeps for itself between runs, in the player's own
// folders: the best scores (docs/scores.md) and the setup's choices
// (docs/setup.md). Text that the game writes and reads back: a first line that
// names the kind of file and its version, comment lines that begin with #,
// every line ended by LF. Read through the bounded opener, replaced whole or
// not at all.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "run/named_file.h"

namespace platform {

// "zigwurm KIND VERSION", the first line.
std::string keptFileHeader(std::string_view kind, int version);

// Hands each line after the first, comments left out, to `readLine` in order,
// until one is refused with its fault. "", or the fault as "line N: " and one
// line; a text that is not a kept file of that kind and version is refused at
// its first line.
using KeptLineReader = std::function<std::optional<std::string>(std::string_view line)>;
std::string readKeptLines(std::string_view text, std::string_view kind, int version, const KeptLineReader& readLine);

// Decimal digits alone, within the bounds: no sign, no space.
std::optional<int16_t> wholeNumber(std::string_view text, int low, int high);

inline bool printable(char c) { return c >= ' ' && c <= '~'; }

// What `parse` makes of the file at `path`; a `Read{}` when the file is not
// there (nor `path`). A file that cannot be read, or that `parse` refuses,
// gives a Read whose problem is one line: the path, then the fault.
template <class Read>
Read loadKeptFile(const std::string& path, size_t sizeLimit, Read (*parse)(std::string_view text)) {
  if (path.empty()) return {};
  const NamedFileBytes file = readNamedFile(path, sizeLimit);
  if (!file.bytes && file.error == ENOENT) return {};
  Read read;
  if (file.bytes) read = parse({reinterpret_cast<const char*>(file.bytes->data()), file.bytes->size()});
  else read.problem = namedFileProblem(file.error, sizeLimit);
  if (!read.problem.empty()) read.problem = path + ": " + read.problem;
  return read;
}

// Makes the missing folders of `folder` for the player alone, as the XDG
// rules have it: 0 or the errno.
int makePlayersFolders(const std::string& folder);

// Writes `text` in place of the file at `path`, making its folders for the
// player alone if need be: a new file beside it, made durable, then renamed
// over it. 0, or the errno of the step that failed, the file as it was.
int replaceFileAtomically(const std::string& path, std::string_view text);

}  // namespace platform
