// Pads through the SDL host's game-controller code, as SDL's virtual joysticks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/gamepads.h"
#include "level_files.h"

namespace {

// SDL's joysticks, so that virtual pads can be plugged in before the pads
// start, as real ones may be. SDL is left as it was found: while something
// else holds the joysticks, SDL does not forget its controllers.
class JoysticksOn {
 public:
  JoysticksOn() { EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
  ~JoysticksOn() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
};

// A pad plugged in as a virtual joystick; the host sees it at its next look
// at the events: a game controller of SDL's own
// layout, or with `odd` one that SDL has no mapping for.
class VirtualPad {
 public:
  explicit VirtualPad(bool odd = false) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = odd ? SDL_JOYSTICK_TYPE_UNKNOWN : SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = odd ? 2 : SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = odd ? 8 : SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = odd ? 0x1234 : 0;
    desc.product_id = odd ? 0x5678 : 0;
    desc.name = odd ? "odd stick" : "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { unplug(); }

  void unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }
  // SDL's button and axis numbers; the odd stick's in its own numbering.
  void press(int button) {
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
    SDL_JoystickUpdate();
  }
  void tilt(int axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    SDL_JoystickUpdate();
  }
  static std::string guidOfOdd() {
    JoysticksOn on;
    VirtualPad pad(true);
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad.joystick_), guid, sizeof guid);
    return guid;
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

class Gamepads : public ::testing::Test {
 protected:
  void TearDown() override { pads.stop(); }

  // The codes typed by the events so far, as nextKey would return them.
  std::vector<int> typed() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads.handle(event, keys);
    std::vector<int> codes;
    while (keys.waiting()) codes.push_back(keys.take());
    return codes;
  }

  platform::Gamepads pads;
  platform::KeyQueue keys;
};

using Codes = std::vector<int>;

TEST_F(Gamepads, PadsSteerThePlayersInPlugOrderAndKeepTheirNumbersThroughUnplugging) {
  JoysticksOn on;
  VirtualPad first;  // plugged in before the window opens
  pads.start("");
  VirtualPad second;
  EXPECT_EQ(typed(), Codes{});
  first.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  second.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  second.tilt(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  first.press(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(typed(), (Codes{'w', ';', '\'', 27}));
  first.unplug();
  VirtualPad third, fourth, fifth, sixth;
  EXPECT_EQ(typed(), Codes{});
  third.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // took player 1
  second.press(SDL_CONTROLLER_BUTTON_DPAD_UP);    // still player 2
  fourth.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // player 3: the down arrow
  fifth.tilt(SDL_CONTROLLER_AXIS_LEFTX, -32768);  // player 4: keypad 4
  sixth.press(SDL_CONTROLLER_BUTTON_DPAD_UP);     // none
  sixth.press(SDL_CONTROLLER_BUTTON_START);
  third.press(SDL_CONTROLLER_BUTTON_START);
  third.press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(typed(), (Codes{'d', '[', 0, 80, '4', 0, '4', '1'}));
  pads.stop();
}

// A pad unknown to SDL: a mapping in the configuration folder's file, or in
// SDL_GAMECONTROLLERCONFIG, makes it a pad; without one it types nothing.
TEST_F(Gamepads, APadUnknownToSdlIsKnownByTheMappingFileOrTheEnvironment) {
  ScratchDirectory dir;
  const std::string mapping = VirtualPad::guidOfOdd() + ",odd stick,a:b0,b:b1,back:b2,start:b3,dpup:b4,"
                              "dpright:b5,dpdown:b6,dpleft:b7,leftx:a0,lefty:a1,platform:Linux,\n";
  std::ofstream("gamecontrollerdb.txt") << "# mappings\n" << mapping;
  for (const std::string how : {"none", "file", "environment"}) {
    if (how == "environment") setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
    JoysticksOn on;
    VirtualPad odd(true);
    pads.start(how == "file" ? "gamecontrollerdb.txt" : "no such file");
    EXPECT_EQ(typed(), Codes{});
    odd.press(5);
    odd.press(2);
    EXPECT_EQ(typed(), how == "none" ? Codes{} : (Codes{'d', 27})) << how;
    pads.stop();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
  }
}

TEST_F(Gamepads, AMappingFileThatIsAFolderIsOneLineAndThePadsStillPlay) {
  ScratchDirectory dir;
  std::filesystem::create_directory("gamecontrollerdb.txt");
  testing::internal::CaptureStderr();
  pads.start("gamecontrollerdb.txt");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "gamecontrollerdb.txt: not a plain file\n");
  VirtualPad pad;
  EXPECT_EQ(typed(), Codes{});
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(typed(), Codes{'s'});
}

}  // namespace
