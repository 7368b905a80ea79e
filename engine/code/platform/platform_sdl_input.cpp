// The SDL side of input: the keyboard state in DirectInput key codes, mouse
// events as pointer events, and SDL game controllers in four slots.
#include <SDL.h>

#include <cstring>

#include "engine/engine.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"

struct platformSdlInput {
  bool opened;
  bool ownsControllerSubsystem;
  uint8_t scancodeToKey[SDL_NUM_SCANCODES];
  bool tableBuilt;
  bool pressedSincePoll[256];
  SDL_GameController* pads[PLATFORM_PAD_SLOTS];
  SDL_JoystickID padIds[PLATFORM_PAD_SLOTS];
  bool captured;
  Uint32 captureWindowId;
  // The captured pointer's poll only stands in for motion events that did not
  // come: SDL's global pointer position is a cache that only raw device motion
  // refreshes, so a pointer moved any other way (a warp, a remote desktop, a
  // test driver) leaves it at the press point while the motion events go on.
  bool motionSincePoll;
  int lastGlobalX, lastGlobalY;
  // The motion of one pass over the event queue is one pointer move, to the
  // cursor's latest place: X reports every step of the mouse, and the pointer
  // module keeps only the first few moves of a frame.
  bool motionPending;
  int motionX, motionY;
  // A warp of the cursor by the game: motion events made before it may still
  // be in the queue, at places the cursor has since left. They are dropped up
  // to the warp's own event (the first at its target); any left after that
  // pass are gone with it.
  bool warpPending;
  int warpX, warpY;
  // A press older than the warp (before its event in the queue) began a new
  // gesture where the player pressed: the warp was made for the drag the
  // release before it ended, so the motion after the press is the player's
  // and the warp's own event is the game's stale pull, not a move.
  bool warpOutlived;
  // Whether a device follows the game's warps shows in its first report after
  // one: a mouse goes on from the warp's target, while a touch screen, a
  // tablet, a remote desktop or a virtual machine's tablet pointer puts the
  // cursor back where the hand is. Either goes on by about the step it made
  // last, so the report is read against both places moved on by that step,
  // and the nearer tells which. Against the bare places a quick mouse pulled
  // back lands nearer the hand's, and a hand that a warp ran ahead of by a
  // step or two nearer the warp's. A report read as the hand's goes to the
  // pointer with TOUCH_FLAG_ABSOLUTE, which takes the pulls back.
  bool pullCheck;
  int handX, handY;  // where the device last put the cursor itself
  // The device's last step, from the place it went on from (the warp's target
  // for a device that followed the warp); none yet after a press.
  int stepX, stepY;
  // A warp made while the one before still waited for the device's report:
  // a report older than the new warp's own motion is then the first after
  // the earlier warp, and shows which place the device goes on from.
  bool earlierWarp;
  int earlierWarpX, earlierWarpY;
  int motionFlags;  // of the pass's motion
};

static platformSdlInput s_sdlInput;

// =============================================================================
// Keyboard
// =============================================================================

struct platformScancodeRow {
  SDL_Scancode scancode;
  uint8_t key;
};

// SDL scancodes and DirectInput key codes both name physical positions, so a
// binding means the same key on every layout.
static const platformScancodeRow PLATFORM_SCANCODE_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},  // the same position on ISO keyboards
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro / ABNT C1
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

static void platformSdlBuildScancodeTable() {
  if (s_sdlInput.tableBuilt) return;
  memset(s_sdlInput.scancodeToKey, 0, sizeof(s_sdlInput.scancodeToKey));
  for (const platformScancodeRow& row : PLATFORM_SCANCODE_TABLE) s_sdlInput.scancodeToKey[row.scancode] = row.key;
  s_sdlInput.tableBuilt = true;
}

int platformSdlScancodeToKey(int scancode) {
  platformSdlBuildScancodeTable();
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return s_sdlInput.scancodeToKey[scancode];
}

// =============================================================================
// Game controllers
// =============================================================================

// A new controller takes the lowest free slot, and keeps it until it is
// unplugged, so slots follow the order of connection.
static void platformSdlAddController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  int freeSlot = -1;
  for (int slot = 0; slot < PLATFORM_PAD_SLOTS; slot++) {
    if (s_sdlInput.pads[slot] && s_sdlInput.padIds[slot] == id) return;
    if (!s_sdlInput.pads[slot] && freeSlot < 0) freeSlot = slot;
  }
  if (freeSlot < 0) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    engineLog("Could not open game controller %d: %s\n", deviceIndex, SDL_GetError());
    return;
  }
  s_sdlInput.pads[freeSlot] = pad;
  s_sdlInput.padIds[freeSlot] = id;
  const char* name = SDL_GameControllerName(pad);
  engineLog("Game controller \"%s\" in slot %d\n", name ? name : "", freeSlot);
  // Found at once rather than at the slot's next probe.
  enginePlatformDoPadCheck(freeSlot);
}

static void platformSdlRemoveController(SDL_JoystickID id) {
  for (int slot = 0; slot < PLATFORM_PAD_SLOTS; slot++) {
    if (s_sdlInput.pads[slot] && s_sdlInput.padIds[slot] == id) {
      SDL_GameControllerClose(s_sdlInput.pads[slot]);
      s_sdlInput.pads[slot] = nullptr;
      s_sdlInput.padIds[slot] = -1;
    }
  }
}

struct platformSdlButtonRow {
  SDL_GameControllerButton button;
  uint16_t mask;
};

static const platformSdlButtonRow PLATFORM_SDL_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, PLATFORM_PAD_A},
    {SDL_CONTROLLER_BUTTON_B, PLATFORM_PAD_B},
    {SDL_CONTROLLER_BUTTON_X, PLATFORM_PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, PLATFORM_PAD_Y},
    {SDL_CONTROLLER_BUTTON_BACK, PLATFORM_PAD_BACK},
    {SDL_CONTROLLER_BUTTON_START, PLATFORM_PAD_START},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PLATFORM_PAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PLATFORM_PAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PLATFORM_PAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PLATFORM_PAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PLATFORM_PAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PLATFORM_PAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PLATFORM_PAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PLATFORM_PAD_DPAD_RIGHT},
};

// SDL's y axes point down and reach 32767 at most; the pad logic wants y up.
static int16_t platformSdlFlipAxis(Sint16 v) { return v == -32768 ? (int16_t)32767 : (int16_t)-v; }

// SDL's triggers run 0..32767; the pad logic's 0..255.
static uint8_t platformSdlTrigger(Sint16 v) { return v <= 0 ? 0 : (uint8_t)((int)v * 255 / 32767); }

static bool platformSdlReadPad(int slot, platformPadState* state) {
  if (slot < 0 || slot >= PLATFORM_PAD_SLOTS) return false;
  SDL_GameController* pad = s_sdlInput.pads[slot];
  if (!pad || !SDL_GameControllerGetAttached(pad)) return false;
  memset(state, 0, sizeof(*state));
  for (const platformSdlButtonRow& row : PLATFORM_SDL_BUTTONS) {
    if (SDL_GameControllerGetButton(pad, row.button)) state->buttons |= row.mask;
  }
  state->leftTrigger = platformSdlTrigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  state->rightTrigger = platformSdlTrigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  state->thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  state->thumbLY = platformSdlFlipAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  state->thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
  state->thumbRY = platformSdlFlipAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  return true;
}

// =============================================================================
// The device
// =============================================================================

static bool platformSdlInputOpen() {
  platformSdlBuildScancodeTable();
  for (int slot = 0; slot < PLATFORM_PAD_SLOTS; slot++) s_sdlInput.padIds[slot] = -1;
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      // Without pads the keyboard and the mouse still work.
      engineLog("Game controllers unavailable: %s\n", SDL_GetError());
    } else {
      s_sdlInput.ownsControllerSubsystem = true;
    }
  }
  s_sdlInput.opened = true;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    for (int i = 0; i < SDL_NumJoysticks(); i++) platformSdlAddController(i);
  }
  return true;
}

static void platformSdlInputClose() {
  for (int slot = 0; slot < PLATFORM_PAD_SLOTS; slot++) {
    if (s_sdlInput.pads[slot]) SDL_GameControllerClose(s_sdlInput.pads[slot]);
    s_sdlInput.pads[slot] = nullptr;
    s_sdlInput.padIds[slot] = -1;
  }
  if (s_sdlInput.captured) SDL_CaptureMouse(SDL_FALSE);
  s_sdlInput.captured = false;
  if (s_sdlInput.ownsControllerSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s_sdlInput.ownsControllerSubsystem = false;
  s_sdlInput.opened = false;
  memset(s_sdlInput.pressedSincePoll, 0, sizeof(s_sdlInput.pressedSincePoll));
}

static bool platformSdlReadKeyboard(uint8_t* buffer, int size) {
  memset(buffer, 0, (size_t)size);
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int sc = 0; sc < count && sc < SDL_NUM_SCANCODES; sc++) {
    int key = s_sdlInput.scancodeToKey[sc];
    if (key && key < size && state[sc]) buffer[key] = 0x80;
  }
  // A key pressed and released between two polls still counts as down once,
  // so quick taps (and Alt-Enter typed in one go) are not lost.
  for (int key = 0; key < 256 && key < size; key++) {
    if (s_sdlInput.pressedSincePoll[key]) buffer[key] = 0x80;
  }
  memset(s_sdlInput.pressedSincePoll, 0, sizeof(s_sdlInput.pressedSincePoll));
  return true;
}

static bool platformSdlGetCapturedMouse(int* x, int* y) {
  if (!s_sdlInput.captured) return false;
  SDL_Window* window = SDL_GetWindowFromID(s_sdlInput.captureWindowId);
  if (!window) return false;
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  const bool moved = gx != s_sdlInput.lastGlobalX || gy != s_sdlInput.lastGlobalY;
  s_sdlInput.lastGlobalX = gx;
  s_sdlInput.lastGlobalY = gy;
  const bool hadEvents = s_sdlInput.motionSincePoll;
  s_sdlInput.motionSincePoll = false;
  // The events are newer than the cache and come in order; an unchanged cache
  // says nothing new either. Nor does it stand in for the report that shows
  // whether the device followed a warp: a cache is no device's report.
  if (hadEvents || !moved || s_sdlInput.pullCheck) return false;
  SDL_GetWindowPosition(window, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
  return true;
}

static void platformSdlReleaseMouseCapture() {
  if (s_sdlInput.captured) SDL_CaptureMouse(SDL_FALSE);
  s_sdlInput.captured = false;
}

static const platformInputDevice s_sdlInputDevice = {
    "sdl",
    platformSdlInputOpen,
    platformSdlInputClose,
    platformSdlReadKeyboard,
    platformSdlGetCapturedMouse,
    platformSdlReleaseMouseCapture,
    platformSdlReadPad,
};

const platformInputDevice* platformGetSdlInputDevice() { return &s_sdlInputDevice; }

// =============================================================================
// Hooks of the SDL back end
// =============================================================================

// The pass's motion goes to the pointer before anything that must follow it.
static void platformSdlFlushMotion() {
  if (!s_sdlInput.motionPending) return;
  s_sdlInput.motionPending = false;
  touchMoved((float)s_sdlInput.motionX, (float)s_sdlInput.motionY, s_sdlInput.motionFlags);
  s_sdlInput.motionFlags = 0;
}

// Before a button event: the pass's motion, unless it ends where a press or a
// release that the pointer takes is placed. That event carries the place
// itself, and a move the pointer gains nothing from would take a place in the
// frame's short queue that the drag after the press needs (a release, a move
// and a press in one slow frame used to leave the held drag's motion out).
// Gives the flags the dropped move would have carried.
static int platformSdlFlushMotionBefore(bool pointerTakesButton, float x, float y) {
  if (pointerTakesButton && s_sdlInput.motionPending && (float)s_sdlInput.motionX == x &&
      (float)s_sdlInput.motionY == y) {
    const int flags = s_sdlInput.motionFlags;
    s_sdlInput.motionPending = false;
    s_sdlInput.motionFlags = 0;
    return flags;
  }
  platformSdlFlushMotion();
  return 0;
}

// SDL marks the mouse events it makes from a touch; a finger is where it is,
// whatever the cursor does.
static int platformSdlDeviceFlags(Uint32 which) { return which == SDL_TOUCH_MOUSEID ? TOUCH_FLAG_ABSOLUTE : 0; }

// A place the device put the cursor at, having gone on from (fromX, fromY).
static void platformSdlTakePlace(int x, int y, int fromX, int fromY) {
  s_sdlInput.stepX = x - fromX;
  s_sdlInput.stepY = y - fromY;
  s_sdlInput.handX = x;
  s_sdlInput.handY = y;
}

// Whether the device's first report after a warp to (warpX, warpY) went on
// from there: nearer that place moved on by the device's last step than the
// hand's last place moved on by it. A tie goes to the mouse, the device the
// pull is made for; a touch never follows a warp.
static bool platformSdlFollowedWarp(int x, int y, Uint32 which, int warpX, int warpY) {
  if (platformSdlDeviceFlags(which) & TOUCH_FLAG_ABSOLUTE) return false;
  const long sx = s_sdlInput.stepX, sy = s_sdlInput.stepY;
  const long toHandX = x - (s_sdlInput.handX + sx), toHandY = y - (s_sdlInput.handY + sy);
  const long toWarpX = x - (warpX + sx), toWarpY = y - (warpY + sy);
  return toWarpX * toWarpX + toWarpY * toWarpY <= toHandX * toHandX + toHandY * toHandY;
}

// A report of the device's own: the first after a warp shows whether the
// device followed it.
static int platformSdlReadReport(int x, int y, Uint32 which) {
  int flags = platformSdlDeviceFlags(which);
  int fromX = s_sdlInput.handX, fromY = s_sdlInput.handY;
  if (s_sdlInput.pullCheck) {
    if (platformSdlFollowedWarp(x, y, which, s_sdlInput.warpX, s_sdlInput.warpY)) {
      fromX = s_sdlInput.warpX;
      fromY = s_sdlInput.warpY;
    } else {
      flags |= TOUCH_FLAG_ABSOLUTE;
    }
  }
  s_sdlInput.pullCheck = false;
  s_sdlInput.earlierWarp = false;
  platformSdlTakePlace(x, y, fromX, fromY);
  return flags;
}

// A report older than the warp's own motion. It is where the hand was, and
// the step that led there. For a mouse the cursor has left it, so it moves
// nothing; but when it is the first report after the warp before, and shows
// a device that did not follow that one, it is where the hand is now:
// true, to be taken with TOUCH_FLAG_ABSOLUTE.
static bool platformSdlReadOlderReport(int x, int y, Uint32 which) {
  int fromX = s_sdlInput.handX, fromY = s_sdlInput.handY;
  bool hands = false;
  if (s_sdlInput.earlierWarp) {
    s_sdlInput.earlierWarp = false;
    if (platformSdlFollowedWarp(x, y, which, s_sdlInput.earlierWarpX, s_sdlInput.earlierWarpY)) {
      fromX = s_sdlInput.earlierWarpX;
      fromY = s_sdlInput.earlierWarpY;
    } else {
      hands = true;
    }
  }
  platformSdlTakePlace(x, y, fromX, fromY);
  return hands;
}

// Where a button event happened. SDL gives the place of the last motion it
// read; while a warp's own motion has not come that is where the cursor was
// before the warp, and the cursor is now at the warp's target.
static void platformSdlButtonPlace(const SDL_Event* event, float* x, float* y) {
  const bool atWarp = s_sdlInput.warpPending && !s_sdlInput.warpOutlived;
  *x = (float)(atWarp ? s_sdlInput.warpX : event->button.x);
  *y = (float)(atWarp ? s_sdlInput.warpY : event->button.y);
}

void platformSdlInputNoteWarp(int x, int y) {
  s_sdlInput.earlierWarp = s_sdlInput.pullCheck;
  s_sdlInput.earlierWarpX = s_sdlInput.warpX;
  s_sdlInput.earlierWarpY = s_sdlInput.warpY;
  s_sdlInput.warpPending = true;
  s_sdlInput.warpX = x;
  s_sdlInput.warpY = y;
  s_sdlInput.warpOutlived = false;
  s_sdlInput.pullCheck = true;
  // Motion read before the warp is older than the warp.
  s_sdlInput.motionPending = false;
  s_sdlInput.motionFlags = 0;
}

void platformSdlInputHandleEvent(const SDL_Event* event) {
  switch (event->type) {
    case SDL_KEYDOWN: {
      int key = platformSdlScancodeToKey(event->key.keysym.scancode);
      if (key && !event->key.repeat) s_sdlInput.pressedSincePoll[key] = true;
      // A key press refreshes the pointer as a mouse move would (SDL's idea of
      // the cursor is out of date while a warp's motion has not come, and
      // until the device reports again it is the warp's, not the device's).
      SDL_Window* window = SDL_GetWindowFromID(event->key.windowID);
      if (window && SDL_GetMouseFocus() == window && !s_sdlInput.warpPending && !s_sdlInput.pullCheck) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        s_sdlInput.motionPending = true;
        s_sdlInput.motionX = x;
        s_sdlInput.motionY = y;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      s_sdlInput.motionSincePoll = true;
      const bool warpsOwn = event->motion.x == s_sdlInput.warpX && event->motion.y == s_sdlInput.warpY;
      if (s_sdlInput.warpPending && warpsOwn) {
        // The pointer is there already: the pull moved it.
        s_sdlInput.warpPending = false;
        s_sdlInput.warpOutlived = false;
        break;
      }
      if (s_sdlInput.warpPending && !s_sdlInput.warpOutlived) {
        if (!platformSdlReadOlderReport(event->motion.x, event->motion.y, event->motion.which)) break;
        s_sdlInput.motionFlags |= TOUCH_FLAG_ABSOLUTE;
      } else {
        s_sdlInput.motionFlags |= platformSdlReadReport(event->motion.x, event->motion.y, event->motion.which);
      }
      s_sdlInput.motionPending = true;
      s_sdlInput.motionX = event->motion.x;
      s_sdlInput.motionY = event->motion.y;
      // The pass reports one move, to where the mouse ended; the way it went
      // there is kept too.
      touchPassed((float)event->motion.x, (float)event->motion.y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      // Still before the warp's event, the press came before the warp: SDL
      // places it where the player's own motion had brought the cursor.
      if (event->button.button == SDL_BUTTON_LEFT && s_sdlInput.warpPending) s_sdlInput.warpOutlived = true;
      float x = 0, y = 0;
      platformSdlButtonPlace(event, &x, &y);
      platformSdlFlushMotionBefore(event->button.button == SDL_BUTTON_LEFT, x, y);
      if (event->button.button == SDL_BUTTON_LEFT) {
        // The capture keeps the release (and the drag) coming when the
        // pointer leaves the window.
        SDL_CaptureMouse(SDL_TRUE);
        s_sdlInput.captured = true;
        s_sdlInput.captureWindowId = event->button.windowID;
        SDL_GetGlobalMouseState(&s_sdlInput.lastGlobalX, &s_sdlInput.lastGlobalY);
        s_sdlInput.motionSincePoll = true;
        // A new gesture: the pulls were the one before's.
        s_sdlInput.pullCheck = false;
        s_sdlInput.earlierWarp = false;
        platformSdlTakePlace((int)x, (int)y, (int)x, (int)y);
        touchBegan(x, y, platformSdlDeviceFlags(event->button.which));
      } else if (event->button.button == SDL_BUTTON_RIGHT) {
        touchAltClick(x, y);
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      float x = 0, y = 0;
      platformSdlButtonPlace(event, &x, &y);
      const int flags =
          platformSdlFlushMotionBefore(event->button.button == SDL_BUTTON_LEFT && s_sdlInput.captured, x, y);
      if (event->button.button == SDL_BUTTON_LEFT) {
        if (s_sdlInput.captured) touchEnded(x, y, flags | platformSdlDeviceFlags(event->button.which));
        platformSdlReleaseMouseCapture();
        s_sdlInput.pullCheck = false;
        s_sdlInput.earlierWarp = false;
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (s_sdlInput.opened) platformSdlAddController(event->cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (s_sdlInput.opened) platformSdlRemoveController(event->cdevice.which);
      break;
    default:
      break;
  }
}

void platformSdlInputPoll() {
  platformSdlFlushMotion();
  // The warp's own motion comes in the first pass after it, or not at all
  // (SDL drops a motion that does not move its cursor).
  s_sdlInput.warpPending = false;
  s_sdlInput.warpOutlived = false;
  if (s_sdlInput.opened && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerUpdate();
  enginePlatformPollInput();
}
