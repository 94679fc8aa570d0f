#include "editor_script.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor.h"
#include "level_file.h"
#include "mouse.h"
#include "runtime.h"

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "leveledit-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

platform::HeadlessHost& startEditor(ExitStep earlierStep) {
  auto host = std::make_unique<platform::HeadlessHost>();
  platform::HeadlessHost& ref = *host;
  platform::installHost(std::move(host));
  currentColour = 0;
  pointerX = pointerY = 0;
  exitProc = earlierStep;
  mouseStartUp();
  startEditorScreen();
  return ref;
}

void click(platform::HeadlessHost& host, int64_t t, int16_t x, int16_t y, int64_t held) {
  host.mouse(t, x, y, leftButton);
  host.mouse(t + held, x, y, 0);
}

void runPassesUntil(platform::HeadlessHost& host, int64_t t) {
  host.mouse(t, 38, 10, leftButton);
  host.mouse(t + 1'000, 38, 10, 0);
  while (host.nowMicros() < t) editorPass();
  waitMs(2);
}

int64_t answerSave(platform::HeadlessHost& host, int64_t t, const std::vector<StartAnswer>& answers) {
  for (const StartAnswer& a : answers) {
    click(host, t, a.x, a.y);
    int64_t keyTime = t + 2'000;
    for (const platform::PcKey key : a.keys) {
      host.at(keyTime, [key](platform::Input& in) { in.keys.push(key); });
      keyTime += 100;
    }
    t += 10'000;
  }
  return t;
}

std::string levelBytes(const std::string& grid, const std::array<int, 12>& numbers) {
  std::string bytes = grid;
  for (const int n : numbers) bytes += std::to_string(n) + "\r\n";
  return bytes;
}

std::string describeLevel(const std::string& bytes) {
  std::ostringstream out;
  out << bytes.size() << " bytes; walls at";
  for (size_t i = 0; i < bytes.size() && i < levelGridBytes; ++i)
    if (bytes[i] != 0) out << " " << i << ":" << int{static_cast<uint8_t>(bytes[i])};
  out << "; then \"";
  for (size_t i = levelGridBytes; i < bytes.size(); ++i) {
    const char c = bytes[i];
    out << (c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c));
  }
  out << "\"";
  return out.str();
}

std::string emptyGrid() { return std::string(levelGridBytes, '\0'); }

std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& name) { return std::filesystem::exists(name); }

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}
