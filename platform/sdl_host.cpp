// The desktop host: one SDL2 window showing the indexed screen at the largest
// whole scale that fits, keyboard by physical key position, mouse in screen
// pixels. Uses the window surface, not a renderer, so that no OpenGL is loaded.
#include <SDL.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "keymap.h"
#include "options.h"
#include "program.h"
#include "runtime.h"
#include "x11_wakeups.h"

namespace platform {
namespace {

// Holds the window and the mapping between screen pixels and window pixels. `pollInput` feeds
// events to `handle`, which fills the input and notes when a redraw is due; `present` then draws
// only what changed. Every method that needs the window copes with there being none, so a run can
// go on without one.
class SdlHost : public Host {
 public:
  // The hints are set before `openWindow` starts SDL's video, which reads them.
  SdlHost(std::string title, const Options& options) : title_(std::move(title)), options_(options) {
    // Our own SIGINT handler stands for Ctrl-Break; no OpenGL for a software window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Sleeps end when asked, so waits need little spinning.
    prctl(PR_SET_TIMERSLACK, 1UL);
    tolerateLateWakeups();
  }
  ~SdlHost() override { closeWindow(); }

  bool openWindow() override;
  void closeWindow() override;
  void pollInput(Input& input, int64_t restUntil) override;
  void present(IndexedScreen& screen, const CursorImage& cursor) override;
  bool needsPresent() const override { return needsPresent_; }
  // Counts from the host's making on a clock that never goes back, so times can be compared
  // whatever happens to the system's date.
  int64_t nowMicros() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  }
  void sleepUntil(int64_t micros) override;

 private:
  using Clock = std::chrono::steady_clock;

  void handle(const SDL_Event& event, Input& input);
  void placePicture();
  Rect cursorRect(const CursorImage& cursor) const;
  void drawRegion(SDL_Surface* surface, const IndexedScreen& screen, const Rect& region,
                  const CursorImage& cursor);

  std::string title_;
  Options options_;
  Clock::time_point start_ = Clock::now();
  SDL_Window* window_ = nullptr;
  // Screen pixel x begins at window pixel offsetX_ + x * scale_. Drawing and the mouse both use
  // this, so only `placePicture` sets it.
  int scale_ = 1, offsetX_ = 0, offsetY_ = 0;
  // `needsPresent_` asks for a call of `present`; `fullRedraw_` makes that call repaint
  // everything, margins included.
  bool needsPresent_ = false, fullRedraw_ = true;
  MouseState mouse_;
  Rect shownCursor_;  // where the cursor was last drawn, in screen pixels
};

// Without a display SDL falls back on a driver that shows nothing; a window
// that no one can see or close is no window.
bool showsWindows(const char* videoDriver) {
  // A string_view must not be made from a null pointer.
  const std::string_view name = videoDriver ? videoDriver : "";
  return name != "offscreen" && name != "dummy";
}

bool SdlHost::openWindow() {
  if (window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!showsWindows(SDL_GetCurrentVideoDriver())) {
    // SDL counts the starts of a subsystem, so each way out that fails takes back the one above.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Starts at the bare screen size: if the bounds cannot be had, the room left for the frame makes
  // the division 0 and the scale becomes 1.
  SDL_Rect usable{0, 0, screenWidth, screenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  // Leave room for the window's frame.
  const int scale = std::max(1, std::min((usable.w - 16) / screenWidth, (usable.h - 48) / screenHeight));
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screenWidth * scale, screenHeight * scale, flags);
  if (!window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The system's pointer is hidden because `drawRegion` draws the game's own.
  SDL_ShowCursor(SDL_DISABLE);
  // The window may not have the size asked for, above all in full screen, so the scale is worked
  // out again from the real one.
  placePicture();
  return true;
}

void SdlHost::closeWindow() {
  if (!window_) return;
  SDL_DestroyWindow(window_);
  // Makes a second call harmless, the destructor's for one, and lets `openWindow` start afresh.
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlHost::placePicture() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Were the screen 320 wide, a window of 1000 would give scale 3 and a margin of (1000 - 960) / 2
  // = 20. A window smaller than the screen keeps scale 1 and offset 0.
  scale_ = std::max(1, std::min(w / screenWidth, h / screenHeight));
  offsetX_ = std::max(0, (w - screenWidth * scale_) / 2);
  offsetY_ = std::max(0, (h - screenHeight * scale_) / 2);
  fullRedraw_ = needsPresent_ = true;
}

// Rests until the given time at most: the first event ends the rest, and whatever else is queued
// is handled with it. Without a window no event can come, so the whole rest is slept.
void SdlHost::pollInput(Input& input, int64_t restUntil) {
  if (!window_) {
    if (restUntil > nowMicros()) sleepUntil(restUntil);
    return;
  }
  SDL_Event event;
  const int64_t rest = restUntil - nowMicros();
  // SDL waits in whole milliseconds, so 2500 micros wait 2. The lower bound also keeps out times
  // already past: -1500 would become -1, which SDL takes as a wait without end.
  if (rest >= 1000 && SDL_WaitEventTimeout(&event, static_cast<int>(rest / 1000)))
    handle(event, input);
  while (SDL_PollEvent(&event)) handle(event, input);
}

void SdlHost::handle(const SDL_Event& event, Input& input) {
  switch (event.type) {
    case SDL_QUIT:
      input.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quit = true;
      // This event comes for every change of size, also one the program makes by switching to full
      // screen, not just for the user's resizing.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) placePicture();
      // What the window showed may be lost, and the screen's own list of changes knows nothing of
      // that.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) fullRedraw_ = needsPresent_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = key.mod & KMOD_ALT, ctrl = key.mod & KMOD_CTRL;
      // Alt+Enter belongs to the host and never reaches the game's keys.
      if (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
        // Repeats are swallowed, or holding the keys would flip the window back and forth.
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
      // A key without a translation is dropped.
      if (auto pc = translateKey(key.scancode, modifiers)) input.keys.push(*pc);
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = 0, y = 0;
      // Asked of SDL, not read from the event, since motion and button events keep their positions
      // in different structures.
      const uint32_t buttons = SDL_GetMouseState(&x, &y);
      // Undoes the offset and the scale: with offset 20 and scale 3, window x 125 is pixel 35. In
      // the margins the mouse sticks to the nearest edge.
      mouse_.x = static_cast<int16_t>(std::clamp((x - offsetX_) / scale_, 0, screenWidth - 1));
      mouse_.y = static_cast<int16_t>(std::clamp((y - offsetY_) / scale_, 0, screenHeight - 1));
      // Bit 0 is the left button and bit 1 the right; others are ignored.
      mouse_.buttons = static_cast<uint8_t>(((buttons & SDL_BUTTON_LMASK) ? 1 : 0) |
                                            ((buttons & SDL_BUTTON_RMASK) ? 2 : 0));
      // Compared before `input.mouse` is overwritten. A button alone changes nothing on the
      // picture.
      if (input.mouse.x != mouse_.x || input.mouse.y != mouse_.y) needsPresent_ = true;
      input.mouse = mouse_;
      break;
    }
    default:
      break;
  }
}

// Corners are inclusive, so 16 pixels end at +15. With the mouse at x 3 and a hot spot at 7 the
// image starts at -4 and is cut to 0 to 11.
Rect SdlHost::cursorRect(const CursorImage& cursor) const {
  if (!cursor.visible) return Rect{};
  const int x = mouse_.x - cursor.hotX, y = mouse_.y - cursor.hotY;
  return Rect{std::max(x, 0), std::max(y, 0), std::min(x + 15, screenWidth - 1),
              std::min(y + 15, screenHeight - 1)};
}

// Paints the region from the screen, then the part of the cursor that lies in it. The region must
// lie within the screen, as rows are read without a check.
void SdlHost::drawRegion(SDL_Surface* surface, const IndexedScreen& screen, const Rect& region,
                         const CursorImage& cursor) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb6 c = screen.palette()[i];
    // Repeats the top bits at the bottom so that the full range is reached: 63 becomes 252 + 3 =
    // 255, and 21 becomes 84 + 1 = 85.
    const auto eight = [](uint8_t six) { return static_cast<uint8_t>((six << 2) | (six >> 4)); };
    colours[i] = SDL_MapRGB(surface->format, eight(c.red), eight(c.green), eight(c.blue));
  }
  const auto put = [&](int x, int y, uint8_t colour) {
    const int sx = offsetX_ + x * scale_, sy = offsetY_ + y * scale_;
    // Pixels of another size are left to SDL; the direct writes below fit only 4 bytes.
    if (surface->format->BytesPerPixel != 4) {
      SDL_Rect block{sx, sy, scale_, scale_};
      SDL_FillRect(surface, &block, colours[colour]);
      return;
    }
    for (int dy = 0; dy < scale_; ++dy) {
      // The pitch is in bytes and may exceed the visible row, so it is added before the cast; `sx`
      // counts pixels and is added after.
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                              (sy + dy) * surface->pitch) + sx;
      std::fill(out, out + scale_, colours[colour]);
    }
  };
  // At scale 1 each pixel is one write, so this skips the block filling of `put` with the same
  // result.
  if (surface->format->BytesPerPixel == 4 && scale_ == 1) {
    for (int y = region.y1; y <= region.y2; ++y) {
      const uint8_t* in = screen.row(y);
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                              (offsetY_ + y) * surface->pitch) + offsetX_;
      for (int x = region.x1; x <= region.x2; ++x) out[x] = colours[in[x]];
    }
  } else {
    for (int y = region.y1; y <= region.y2; ++y)
      for (int x = region.x1; x <= region.x2; ++x) put(x, y, screen.row(y)[x]);
  }
  if (!cursor.visible) return;
  // The driver's cursor over the picture: screen AND screen mask, XOR cursor
  // mask, on colour numbers.
  const int left = mouse_.x - cursor.hotX, top = mouse_.y - cursor.hotY;
  for (int cy = 0; cy < 16; ++cy) {
    for (int cx = 0; cx < 16; ++cx) {
      const int x = left + cx, y = top + cy;
      // Keeps the cursor inside the region being repainted, and with that inside the screen.
      if (x < region.x1 || x > region.x2 || y < region.y1 || y > region.y2) continue;
      const uint16_t bit = 0x8000 >> cx;
      // Read from the screen, not from the surface, so areas that overlap can be painted twice
      // without the XOR undoing itself.
      uint8_t c = screen.row(y)[x];
      // Screen bit 1 with cursor bit 0 leaves the picture; 0 and 0 give colour 0, 0 and 1 give 15,
      // and 1 and 1 invert, so 6 becomes 9.
      if (!(cursor.screenMask[cy] & bit)) c = 0;
      if (cursor.cursorMask[cy] & bit) c ^= 15;
      put(x, y, c);
    }
  }
}

void SdlHost::present(IndexedScreen& screen, const CursorImage& cursor) {
  needsPresent_ = false;
  if (!window_) return;
  // Asked for each time, since a change of size makes the earlier surface invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // Taken only after the early returns, so changes are not used up while there is nothing to draw
  // on.
  IndexedScreen::Changes changes = screen.takeChanges();
  std::vector<Rect>& areas = changes.areas;
  const Rect cursorNow = cursorRect(cursor);
  // The old place is repainted to wipe the cursor away, the new one to show it, even if the
  // picture below did not change.
  for (const Rect& r : {shownCursor_, cursorNow})
    if (!r.empty()) areas.push_back(r);
  shownCursor_ = cursorNow;
  // A new palette can recolour pixels whose numbers stayed the same, so no list of areas would be
  // enough.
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
  // The margins lie outside every area, so after blackening them the whole window has to be sent.
  if (whole) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  std::vector<SDL_Rect> rects;
  // Inclusive corners again: x 10 to 19 at scale 3 is 30 wide, starting 30 past the offset.
  for (const Rect& a : areas)
    rects.push_back(SDL_Rect{offsetX_ + a.x1 * scale_, offsetY_ + a.y1 * scale_,
                             (a.x2 - a.x1 + 1) * scale_, (a.y2 - a.y1 + 1) * scale_});
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlHost::sleepUntil(int64_t micros) {
  // Sleep most of the way, then spin the last fraction for accuracy.
  constexpr int64_t spinMicros = 60;
  // With 1000 micros left it sleeps 940 and yields through the rest. A time already past returns
  // at once.
  const int64_t rest = micros - nowMicros();
  if (rest > spinMicros) std::this_thread::sleep_for(std::chrono::microseconds(rest - spinMicros));
  while (nowMicros() < micros) std::this_thread::yield();
}

// Only installs the host; the window stays closed until `openWindow` is called. The program's name
// becomes its title.
void start(const char* programName, const Options& options) {
  installHost(std::make_unique<SdlHost>(programName, options));
  installInterruptHandler();
}

}  // namespace
}  // namespace platform

void startPlatform(const char* programName) { platform::start(programName, {}); }

// The command line is read before the host is made, because the host keeps its own copy of the
// options.
void startPlatform(const char* programName, int argc, char** argv) {
  platform::start(programName, platform::readCommandLine(programName, argc, argv));
}
