// The platform's input devices: how the keyboard, the captured mouse and the
// game pads are read once per frame and reported to the input and pointer
// modules. The logic here is the same for every back end; what touches the
// system sits behind a small device table, with one device on SDL
// (platform_sdl_input.cpp) and a scripted one for tests
// (platform_headless_input.cpp).
#pragma once

#include <cstdint>

// One pad's state in the shape the pad logic was written for: XInput's button
// bits, triggers 0..255 and sticks -32768..32767 with y pointing up.
struct platformPadState {
  uint16_t buttons;
  uint8_t leftTrigger, rightTrigger;
  int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};

enum : uint16_t {
  PLATFORM_PAD_DPAD_UP = 0x0001,
  PLATFORM_PAD_DPAD_DOWN = 0x0002,
  PLATFORM_PAD_DPAD_LEFT = 0x0004,
  PLATFORM_PAD_DPAD_RIGHT = 0x0008,
  PLATFORM_PAD_START = 0x0010,
  PLATFORM_PAD_BACK = 0x0020,
  PLATFORM_PAD_LEFT_THUMB = 0x0040,
  PLATFORM_PAD_RIGHT_THUMB = 0x0080,
  PLATFORM_PAD_LEFT_SHOULDER = 0x0100,
  PLATFORM_PAD_RIGHT_SHOULDER = 0x0200,
  PLATFORM_PAD_A = 0x1000,
  PLATFORM_PAD_B = 0x2000,
  PLATFORM_PAD_X = 0x4000,
  PLATFORM_PAD_Y = 0x8000,
};

#define PLATFORM_PAD_SLOTS 4
#define PLATFORM_PAD_LEFT_DEAD_ZONE 7849
#define PLATFORM_PAD_RIGHT_DEAD_ZONE 8689
#define PLATFORM_PAD_TRIGGER_THRESHOLD 30
// Seconds between two probes; the four slots take turns.
#define PLATFORM_PAD_PROBE_PERIOD 5.0f

// What a back end offers for input.
struct platformInputDevice {
  const char* name;
  bool (*open)();   // opens the keyboard and the pads; false: no keyboard
  void (*close)();
  bool (*readKeyboard)(uint8_t* buffer, int size);  // 0x80 per down key; false: the read failed
  bool (*getCapturedMouse)(int* x, int* y);         // true while a left press holds the capture
  void (*releaseMouseCapture)();
  bool (*readPad)(int slot, platformPadState* state);  // false: no pad answers in that slot
};

const platformInputDevice* platformGetSdlInputDevice();
const platformInputDevice* platformGetHeadlessInputDevice();

struct platformInputGlobals {
  const platformInputDevice* device;
  bool setUp;
  bool keyboardOpen;
  bool padConnected[PLATFORM_PAD_SLOTS];
};
extern platformInputGlobals g_platformInput;

// Opens the devices of the active platform back end, tells the input module the
// sources of this platform (keyboard and mouse) and the default device (the
// mouse), and probes the four pad slots.
bool enginePlatformSetupInputDevice();
void enginePlatformCloseInputDevice();
// The per-frame poll: keyboard, captured mouse, pads. Sets the devices up on
// first use.
void enginePlatformPollInput();
void enginePlatformDoPadCheck(int slot);
void enginePlatformProcessXInputState(const platformPadState* state, int pad);
void enginePlatformProcessStick(int stick, int x, int y, int pad);
void enginePlatformReleaseMouseCapture();

// ---- SDL glue (platform_sdl_input.cpp) ----------------------------------------
// Key id (0..255) for an SDL scancode, 0 for keys the keyboard table lacks.
int platformSdlScancodeToKey(int scancode);

// ---- headless scripted input (platform_headless_input.cpp) --------------------
// The state persists until changed, so a test scripts each frame by changing it
// between frames. Mouse positions are client pixels.
void platformHeadlessInputReset();
void platformHeadlessInputPoll();
void platformHeadlessKeyDown(int key);
void platformHeadlessKeyUp(int key);
// Down for exactly one poll, like a key pressed and released between two frames.
void platformHeadlessKeyTap(int key);
void platformHeadlessFailKeyboard(bool fail);
void platformHeadlessMouseMove(int x, int y);
void platformHeadlessMouseDown(int x, int y);
void platformHeadlessMouseUp(int x, int y);
void platformHeadlessRightClick(int x, int y);
bool platformHeadlessIsMouseCaptured();
void platformHeadlessSetPad(int slot, const platformPadState& state);
void platformHeadlessRemovePad(int slot);
