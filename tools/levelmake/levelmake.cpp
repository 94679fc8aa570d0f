// levelmake: turns readable level sources into the game's level files.
//
// A source levN.txt becomes LEVN.DAT. It holds, after any lines that start with
// ';' (comments), the playfield as 54 lines of 78 characters, '.' free and '#'
// a wall, then four lines "column row heading" for players 1 to 4: the start
// cell in arena coordinates (columns 2..79, rows 4..57) and the heading (1 up,
// 2 right, 3 down, 4 left). Walls are written in colour 12, the editor's.
//
// Regenerate data/ (from the source root):
//   build/tools/levelmake/levelmake data tools/levelmake/levels/*.txt
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int gridColumns = 78, gridRows = 54;
constexpr char wallColour = 12;

std::runtime_error sourceError(const std::filesystem::path& source, int line, const std::string& what) {
  return std::runtime_error(source.string() + ":" + std::to_string(line) + ": " + what);
}

// The level file's bytes: the grid row by row, then twelve number lines with CR LF.
std::string levelFileBytes(const std::filesystem::path& source) {
  std::ifstream in(source);
  if (!in) throw std::runtime_error(source.string() + ": cannot read");
  std::string bytes, line;
  int lineNumber = 0, gridRow = 0, startLines = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (gridRow == 0 && line.starts_with(';')) continue;
    if (gridRow < gridRows) {
      if (line.size() != gridColumns) throw sourceError(source, lineNumber, "a grid row needs 78 characters");
      for (const char c : line) {
        if (c != '.' && c != '#') throw sourceError(source, lineNumber, "only '.' and '#' in the grid");
        bytes += c == '#' ? wallColour : '\0';
      }
      ++gridRow;
      continue;
    }
    std::istringstream fields(line);
    int column, row, heading;
    std::string rest;
    if (!(fields >> column >> row >> heading) || (fields >> rest) || heading < 1 || heading > 4)
      throw sourceError(source, lineNumber, "a start line is \"column row heading\", heading 1..4");
    if (++startLines > 4) throw sourceError(source, lineNumber, "only four start lines");
    for (const int value : {column, row, heading}) bytes += std::to_string(value) + "\r\n";
  }
  if (startLines != 4) throw sourceError(source, lineNumber, "needs 54 grid rows and four start lines");
  return bytes;
}

std::string levelFileName(const std::filesystem::path& source) {
  static const std::regex name("lev([1-9][0-9]*)\\.txt");
  std::smatch match;
  const std::string file = source.filename().string();
  if (!std::regex_match(file, match, name)) throw std::runtime_error(file + ": a source is named levN.txt");
  return "LEV" + match[1].str() + ".DAT";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: levelmake OUTPUT_DIR levN.txt...\n";
    return 2;
  }
  const std::filesystem::path outputDir = argv[1];
  try {
    for (int i = 2; i < argc; ++i) {
      const std::filesystem::path source = argv[i];
      const std::filesystem::path target = outputDir / levelFileName(source);
      const std::string bytes = levelFileBytes(source);
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << bytes;
      if (!out.flush()) throw std::runtime_error(target.string() + ": cannot write");
    }
  } catch (const std::exception& e) {
    std::cerr << "levelmake: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
