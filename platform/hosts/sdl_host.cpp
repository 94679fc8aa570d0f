// The desktop host: one SDL2 window showing the indexed screen at the largest
// whole scale that fits, keyboard by physical key position, mouse in screen
// pixels, pads as players. Uses the window surface, not a renderer, so that no
// OpenGL is loaded.
#include <SDL.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/desktop_errors.h"
#include "hosts/picture_layout.h"
#include "hosts/real_clock.h"
#include "hosts/x11_wakeups.h"
#include "controls/gamepads.h"
#include "setup/front_door.h"
#include "controls/key_bindings.h"
#include "program.h"
#include "hosts/run_start.h"
#include "services/runtime.h"
#include "settings/options.h"

namespace platform {
namespace {

// The same words as on stderr, for a user who never sees stderr. Waits until
// the box is dismissed; a box that cannot be shown is no further error.
void showErrorBox(const std::string& program, const std::string& text) {
  if (!errorWantsBox(isatty(STDERR_FILENO) == 1, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) return;
  std::string message = text;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, (program + " cannot start").c_str(), message.c_str(), nullptr);
}

// Every video driver SDL has but Wayland, in SDL's own order.
std::string videoDriversButWayland() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(name);
  }
  return drivers;
}

class SdlHost : public Host {
 public:
  SdlHost(std::string programName, const Options& options)
      : programName_(std::move(programName)), title_(windowTitle(programName_, options)), options_(options) {
    // Our own SIGINT handler stands for Ctrl-Break; no OpenGL for a software window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Sleeps end when asked, so waits need little spinning.
    prctl(PR_SET_TIMERSLACK, 1UL);
    tolerateLateWakeups();
    endWhenTheDisplayIsLost();
  }
  ~SdlHost() override { closeWindow(); }

  bool openWindow() override;
  void closeWindow() override;
  void pollInput(Input& input, int64_t restUntil, int wake) override;
  void present(IndexedScreen& screen, const CursorImage& cursor) override;
  bool needsPresent() const override { return needsPresent_; }
  int64_t nowMicros() override { return realMicros() - start_; }
  bool sleepUntil(int64_t micros, int wake) override;
  void showNotice(const std::string& line) override;
  void showError(const std::string& line) override { showErrorBox(programName_, line); }
  void seatPads(const std::vector<int>& players) override { pads_.seat(players); }
  void bindKeys(const KeyBindings& keys) override { options_.run.keys = keys; }

 private:
  static constexpr int64_t padLookMicros = 20'000;
  static constexpr int64_t savedTitleMicros = 3'000'000;

  bool noWindow(WindowAttempt attempt);
  // What ended a wait: its time, the window (or a signal), or `wake` alone.
  enum class Woken { inTime, byWindow, byWake };
  Woken waitFor(int64_t until, int wake);

  void handle(const SDL_Event& event, Input& input);
  void placePicture(int windowWidth, int windowHeight);
  void movePointer(int windowX, int windowY, Input& input);
  Rect cursorRect(const CursorImage& cursor) const;
  template <typename ColourAt>
  void drawArea(SDL_Surface* surface, const Rect& area, const uint32_t* colours, ColourAt colourAt);
  void drawRegion(SDL_Surface* surface, const IndexedScreen& screen, const Rect& region,
                  const CursorImage& cursor);
  SDL_Rect windowRect(const Rect& area) const;

  std::string programName_, title_;
  Options options_;
  Gamepads pads_;
  int64_t start_ = realMicros();
  SDL_Window* window_ = nullptr;
  _XDisplay* display_ = nullptr;  // the window's X connection, which waits watch
  int windowWidth_ = 0, windowHeight_ = 0;  // the size the layout was made for
  PictureLayout layout_;
  std::vector<int> shownX_, shownY_;  // the screen pixel each picture column and row shows
  bool needsPresent_ = false, fullRedraw_ = true;
  ScreenPoint pointer_{0, 0};
  Rect shownCursor_;  // where the cursor was last drawn, in screen pixels
  int64_t titleBackAt_ = -1;  // when the title names a screenshot: when it stops
};

// Without a display SDL falls back on a driver that shows nothing; a window
// that no one can see or close is no window.
bool showsWindows(const char* videoDriver) {
  const std::string_view name = videoDriver ? videoDriver : "";
  return name != "offscreen" && name != "dummy";
}

bool SdlHost::noWindow(WindowAttempt attempt) {
  attempt.sdlError = SDL_GetError();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const std::string line = programName_ + ": cannot open a window: " + noWindowReason(attempt) + "\n";
  std::fputs(line.c_str(), stderr);
  showErrorBox(programName_, line);
  return false;
}

bool SdlHost::openWindow() {
  if (window_) return true;
  WindowAttempt attempt;
  attempt.display = std::getenv("DISPLAY");
  attempt.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  attempt.driverAsked = std::getenv("SDL_VIDEODRIVER");
  // Spares the user libwayland's complaint about XDG_RUNTIME_DIR.
  if (!attempt.driverAsked &&
      waylandOutOfReach(std::getenv("WAYLAND_SOCKET"), attempt.waylandDisplay, std::getenv("XDG_RUNTIME_DIR")))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriversButWayland().c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return noWindow(attempt);
  attempt.driverStarted = SDL_GetCurrentVideoDriver();
  attempt.driverShowsWindows = showsWindows(attempt.driverStarted.c_str());
  if (!attempt.driverShowsWindows) return noWindow(attempt);
  SDL_Rect usable{0, 0, screenWidth, screenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  // Leave room for the window's frame.
  const int scale = std::max(1, std::min((usable.w - 16) / screenWidth, (usable.h - 48) / screenHeight));
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screenWidth * scale, screenHeight * scale, flags);
  if (!window_) return noWindow(attempt);
  // A hint to window managers only: without one the window takes any size.
  SDL_SetWindowMinimumSize(window_, screenWidth, screenHeight);
  SDL_ShowCursor(SDL_DISABLE);
  display_ = x11Display(window_);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  placePicture(w, h);
  if (options_.pads) pads_.start(options_.padMappings);
  return true;
}

void SdlHost::closeWindow() {
  if (!window_) return;
  pads_.stop();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  display_ = nullptr;
  titleBackAt_ = -1;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlHost::placePicture(int windowWidth, int windowHeight) {
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  layout_ = fitPicture(windowWidth, windowHeight);
  shownX_.resize(layout_.width);
  for (int d = 0; d < layout_.width; ++d) shownX_[d] = d * screenWidth / layout_.width;
  shownY_.resize(layout_.height);
  for (int d = 0; d < layout_.height; ++d) shownY_[d] = d * screenHeight / layout_.height;
  fullRedraw_ = needsPresent_ = true;
}

void SdlHost::movePointer(int windowX, int windowY, Input& input) {
  pointer_ = screenPointAt(layout_, windowX, windowY);
  if (input.mouse.x != pointer_.x || input.mouse.y != pointer_.y) needsPresent_ = true;
  input.mouse.x = pointer_.x;
  input.mouse.y = pointer_.y;
}

// Sleeps until `until`, or less once the window's X connection or `wake` can
// be read or a signal comes.
SdlHost::Woken SdlHost::waitFor(int64_t until, int wake) {
  if (display_ && x11EventsHeld(display_)) return Woken::byWindow;
  const int64_t rest = until - nowMicros();
  if (rest <= 0) return Woken::inTime;
  pollfd watched[] = {{display_ ? x11Descriptor(display_) : -1, POLLIN, 0}, {wake, POLLIN, 0}};
  const timespec timeout{rest / 1'000'000, rest % 1'000'000 * 1000};
  const int ready = ppoll(watched, 2, &timeout, nullptr);
  if (ready == 0) return Woken::inTime;
  return ready == 1 && watched[1].revents ? Woken::byWake : Woken::byWindow;
}

void SdlHost::pollInput(Input& input, int64_t restUntil, int wake) {
  if (!window_) {
    waitFor(restUntil, wake);
    return;
  }
  SDL_Event event;
  if (titleBackAt_ >= 0 && nowMicros() >= titleBackAt_) {
    SDL_SetWindowTitle(window_, title_.c_str());
    titleBackAt_ = -1;
  }
  int64_t until = restUntil;
  // Pads wake no wait: look at them now and then.
  if (pads_.any()) until = std::min(until, nowMicros() + padLookMicros);
  if (titleBackAt_ >= 0) until = std::min(until, titleBackAt_);
  const int64_t rest = until - nowMicros();
  // Events SDL holds already end a rest before it begins. SDL's own wait
  // ends too for events that other threads give it (a test's virtual pads),
  // but sees no source's descriptor: that takes a wait on the X connection.
  // Off X11 a source's answers wait for the rest's end.
  if (rest > 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    if (display_ && wake >= 0) waitFor(until, wake);
    else SDL_WaitEventTimeout(nullptr, static_cast<int>(rest / 1000));
  }
  pads_.update();
  while (SDL_PollEvent(&event)) handle(event, input);
}

void SdlHost::handle(const SDL_Event& event, Input& input) {
  switch (event.type) {
    case SDL_QUIT:
      input.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quit = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        placePicture(event.window.data1, event.window.data2);
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) fullRedraw_ = needsPresent_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = key.mod & KMOD_ALT, ctrl = key.mod & KMOD_CTRL;
      if (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
        if (!event.key.repeat) {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        break;
      }
      if (ctrl && (key.scancode == SDL_SCANCODE_PAUSE || key.sym == SDLK_PAUSE)) {
        input.breakPressed = true;
        break;
      }
      const KeyModifiers modifiers{(key.mod & KMOD_SHIFT) != 0, ctrl, alt, (key.mod & KMOD_NUM) != 0,
                                   (key.mod & KMOD_CAPS) != 0};
      pressKey(input, options_.run.keys, key.scancode, modifiers, event.key.repeat != 0);
      break;
    }
    case SDL_MOUSEMOTION:
      movePointer(event.motion.x, event.motion.y, input);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Each event's own transition, not the state after the queue is drained,
      // so a press released in the same poll is still seen.
      movePointer(event.button.x, event.button.y, input);
      const uint8_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                          : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                    : 0;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      input.mouse.setButtons(static_cast<uint8_t>(down ? input.mouse.buttons | bit : input.mouse.buttons & ~bit));
      break;
    }
    default:
      pads_.handle(event, input.keys);
      break;
  }
}

Rect SdlHost::cursorRect(const CursorImage& cursor) const {
  if (!cursor.visible) return Rect{};
  const int x = pointer_.x - cursor.hotX, y = pointer_.y - cursor.hotY;
  return Rect{std::max(x, 0), std::max(y, 0), std::min(x + 15, screenWidth - 1),
              std::min(y + 15, screenHeight - 1)};
}

// Draws the window pixels that show the screen pixels of `area`; each window
// pixel shows the colour number colourAt(x, y) of its screen pixel.
template <typename ColourAt>
void SdlHost::drawArea(SDL_Surface* surface, const Rect& area, const uint32_t* colours, ColourAt colourAt) {
  const Span xs = windowSpan(area.x1, area.x2, layout_.width, screenWidth);
  const Span ys = windowSpan(area.y1, area.y2, layout_.height, screenHeight);
  const bool fourBytes = surface->format->BytesPerPixel == 4;
  for (int dy = ys.first; dy <= ys.last; ++dy) {
    const int y = shownY_[dy], wy = layout_.y + dy;
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + wy * surface->pitch);
    for (int dx = xs.first; dx <= xs.last; ++dx) {
      const uint32_t colour = colours[colourAt(shownX_[dx], y)];
      if (fourBytes) {
        out[layout_.x + dx] = colour;
      } else {
        SDL_Rect pixel{layout_.x + dx, wy, 1, 1};
        SDL_FillRect(surface, &pixel, colour);
      }
    }
  }
}

void SdlHost::drawRegion(SDL_Surface* surface, const IndexedScreen& screen, const Rect& region,
                         const CursorImage& cursor) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb6 c = screen.palette()[i];
    colours[i] = SDL_MapRGB(surface->format, eightBits(c.red), eightBits(c.green), eightBits(c.blue));
  }
  drawArea(surface, region, colours, [&](int x, int y) { return screen.row(y)[x]; });
  const Rect box = cursorRect(cursor);
  const Rect overlap{std::max(box.x1, region.x1), std::max(box.y1, region.y1), std::min(box.x2, region.x2),
                     std::min(box.y2, region.y2)};
  if (overlap.empty()) return;
  // The driver's cursor over the picture: screen AND screen mask, XOR cursor
  // mask, on colour numbers.
  const int left = pointer_.x - cursor.hotX, top = pointer_.y - cursor.hotY;
  drawArea(surface, overlap, colours, [&](int x, int y) {
    const uint16_t bit = 0x8000 >> (x - left);
    uint8_t c = screen.row(y)[x];
    if (!(cursor.screenMask[y - top] & bit)) c = 0;
    if (cursor.cursorMask[y - top] & bit) c ^= 15;
    return c;
  });
}

SDL_Rect SdlHost::windowRect(const Rect& area) const {
  const Span xs = windowSpan(area.x1, area.x2, layout_.width, screenWidth);
  const Span ys = windowSpan(area.y1, area.y2, layout_.height, screenHeight);
  return SDL_Rect{layout_.x + xs.first, layout_.y + ys.first, xs.last - xs.first + 1, ys.last - ys.first + 1};
}

void SdlHost::present(IndexedScreen& screen, const CursorImage& cursor) {
  needsPresent_ = false;
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->w < 1 || surface->h < 1) return;
  // Draw for the surface at hand: its size is the truth, whatever events said.
  if (surface->w != windowWidth_ || surface->h != windowHeight_) placePicture(surface->w, surface->h);
  IndexedScreen::Changes changes = screen.takeChanges();
  std::vector<Rect>& areas = changes.areas;
  const Rect cursorNow = cursorRect(cursor);
  for (const Rect& r : {shownCursor_, cursorNow})
    if (!r.empty()) areas.push_back(r);
  shownCursor_ = cursorNow;
  const bool whole = fullRedraw_ || changes.palette;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    areas.assign(1, Rect{0, 0, screenWidth - 1, screenHeight - 1});
  }
  fullRedraw_ = false;
  if (areas.empty()) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (const Rect& area : areas) drawRegion(surface, screen, area, cursor);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  std::vector<SDL_Rect> rects;
  for (const Rect& a : areas) {
    const SDL_Rect r = windowRect(a);
    if (r.w > 0 && r.h > 0) rects.push_back(r);
  }
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

// In the title for a while; the title is the original's again after.
void SdlHost::showNotice(const std::string& line) {
  if (!window_) return;
  // Plain ASCII: SDL 2 sets the X11 title through the C locale, which garbles the rest.
  SDL_SetWindowTitle(window_, (title_ + " - " + line).c_str());
  titleBackAt_ = nowMicros() + savedTitleMicros;
}

bool SdlHost::sleepUntil(int64_t micros, int wake) {
  // Sleep most of the way, then spin the last fraction for accuracy.
  constexpr int64_t spinMicros = 60;
  const Woken woken = waitFor(micros - spinMicros, wake);
  if (woken != Woken::inTime) return woken == Woken::byWake;
  while (nowMicros() < micros) std::this_thread::yield();
  return false;
}

void start(const char* programName, const Options& options) {
  auto host = std::make_unique<SdlHost>(programName, options);
  if (options.setup) return startFromSetupScreen(programName, options, std::move(host));
  startRun(programName, options, std::move(host));
}

}  // namespace
}  // namespace platform

void startPlatform(const char* programName) { platform::start(programName, {}); }

void startPlatform(const char* programName, int argc, char** argv) {
  platform::start(programName, platform::readCommandLine(programName, argc, argv, platform::showErrorBox));
}
