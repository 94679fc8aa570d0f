/*
 * Drives the editor from a script instead of a person. Clicks and keys are queued on a headless
 * host under times in microseconds, and take effect as later editor passes or a save move the
 * host's clock on. Queue the input first, then run the code that consumes it. The file helpers
 * turn the results on disk into strings to compare.
 */
#include "editor_script.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor.h"
#include "level_file.h"
#include "mouse.h"
#include "services/runtime.h"

platform::HeadlessHost& startEditor(ExitStep earlierStep, const std::string& levelFile) {
  auto host = std::make_unique<platform::HeadlessHost>();
  // Taken before the move below empties the pointer; the object itself stays where it is.
  platform::HeadlessHost& ref = *host;
  platform::RunSettings settings;
  settings.levelFile = levelFile;
  platform::installHost(std::move(host), settings);
  // These globals outlive a host, so a second start in one test would otherwise inherit the first
  // one's colour and pointer.
  currentColour = 0;
  pointerX = pointerY = 0;
  helpLineShown = false;
  exitProc = earlierStep;
  mouseStartUp();
  startEditorScreen();
  openNamedLevel();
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
  // The loop can stop at t with the release, due 1'000 µs later, still ahead; 2 ms takes the clock
  // past it.
  waitMs(2);
}

int64_t answerSave(platform::HeadlessHost& host, int64_t t, const std::vector<StartAnswer>& answers) {
  for (const StartAnswer& a : answers) {
    click(host, t, a.x, a.y);
    // With t = 1'000 the button is let go at 2'000, the first key comes at 3'000 and the next
    // answer's click at 11'000, so 80 keys fit between.
    int64_t keyTime = t + 2'000;
    for (const platform::PcKey key : a.keys) {
      host.at(keyTime, [key](platform::Input& in) { in.keys.push(key); });
      keyTime += 100;
    }
    t += 10'000;
  }
  return t;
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

std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& name) { return std::filesystem::exists(name); }

std::map<std::string, std::string> folderContents() {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    const std::string path = entry.path().lexically_relative(".").string();
    // Unlike stat, lstat reports a link's own mode, which the S_ISLNK test below depends on.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    std::ostringstream what;
    what << "mode " << std::oct << st.st_mode << std::dec << ", owner " << st.st_uid;
    if (S_ISLNK(st.st_mode)) what << ", to " << std::filesystem::read_symlink(path);
    if (S_ISREG(st.st_mode)) {
      const std::string bytes = fileBytes(path);
      what << ", " << (bytes.size() < levelGridBytes ? '"' + bytes + '"' : describeLevel(bytes));
    }
    contents[path] = what.str();
  }
  return contents;
}
