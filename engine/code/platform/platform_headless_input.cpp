// Scripted input for the headless back end: tests hold and release keys, move
// and press the mouse, and plug pads in and out between frames; the per-frame
// poll reads that state exactly as it reads real devices.
#include <cstring>

#include "input/inputdevice.h"
#include "input/touch.h"

// Test hooks write keys, taps, the cursor and pads into the static s_headlessInput, and mouse
// hooks also forward at once to the touch layer. The platformInputDevice table
// s_headlessInputDevice reads that state back when enginePlatformPollInput runs, which
// platformHeadlessInputPoll triggers. A tap lasts for one keyboard read, a held key until it is
// released. Key codes and pad slots out of range are ignored.
struct platformHeadlessInput {
  // Indexed by key code 0 to 255; platformHeadlessValidKey drops any other code.
  bool held[256];
  // Set by a tap and cleared by the next keyboard read, so the key reads as down exactly once.
  bool tapped[256];
  bool keyboardFails;
  bool captured;
  int cursorX, cursorY;
  bool padPresent[PLATFORM_PAD_SLOTS];
  platformPadState pads[PLATFORM_PAD_SLOTS];
};

static platformHeadlessInput s_headlessInput;

static bool platformHeadlessValidKey(int key) { return key >= 0 && key < 256; }

// Value-initialising clears everything: keys up, no capture, no pads, cursor at 0,0.
void platformHeadlessInputReset() { s_headlessInput = platformHeadlessInput(); }

void platformHeadlessInputPoll() { enginePlatformPollInput(); }

void platformHeadlessKeyDown(int key) {
  if (platformHeadlessValidKey(key)) s_headlessInput.held[key] = true;
}

void platformHeadlessKeyUp(int key) {
  if (platformHeadlessValidKey(key)) s_headlessInput.held[key] = false;
}

void platformHeadlessKeyTap(int key) {
  if (platformHeadlessValidKey(key)) s_headlessInput.tapped[key] = true;
}

void platformHeadlessFailKeyboard(bool fail) { s_headlessInput.keyboardFails = fail; }

// The mouse behaves as the window's messages do: a left press captures the
// mouse, the release is reported only while captured.
void platformHeadlessMouseMove(int x, int y) {
  s_headlessInput.cursorX = x;
  s_headlessInput.cursorY = y;
  touchMoved((float)x, (float)y, 0);
}

void platformHeadlessMouseDown(int x, int y) {
  s_headlessInput.cursorX = x;
  s_headlessInput.cursorY = y;
  s_headlessInput.captured = true;
  touchBegan((float)x, (float)y, 0);
}

// A release without a captured press sends no touchEnded; capture ends either way.
void platformHeadlessMouseUp(int x, int y) {
  s_headlessInput.cursorX = x;
  s_headlessInput.cursorY = y;
  if (s_headlessInput.captured) touchEnded((float)x, (float)y, 0);
  s_headlessInput.captured = false;
}

void platformHeadlessRightClick(int x, int y) { touchAltClick((float)x, (float)y); }

bool platformHeadlessIsMouseCaptured() { return s_headlessInput.captured; }

// Plugging in and updating a pad are the same call; each later read returns this copy unchanged.
void platformHeadlessSetPad(int slot, const platformPadState& state) {
  if (slot < 0 || slot >= PLATFORM_PAD_SLOTS) return;
  s_headlessInput.padPresent[slot] = true;
  s_headlessInput.pads[slot] = state;
}

void platformHeadlessRemovePad(int slot) {
  if (slot < 0 || slot >= PLATFORM_PAD_SLOTS) return;
  s_headlessInput.padPresent[slot] = false;
}

// ---- the device --------------------------------------------------------------

static bool headlessInputOpen() { return true; }
static void headlessInputClose() {}

// Down keys read 0x80 and up keys 0, and at most 256 bytes are written. A failing read still fills
// the buffer with every key up and still clears taps.
static bool headlessInputReadKeyboard(uint8_t* buffer, int size) {
  bool ok = !s_headlessInput.keyboardFails;
  for (int i = 0; i < size && i < 256; i++) {
    buffer[i] = ok && (s_headlessInput.held[i] || s_headlessInput.tapped[i]) ? 0x80 : 0;
  }
  memset(s_headlessInput.tapped, 0, sizeof(s_headlessInput.tapped));
  return ok;
}

// The position is given only while a press holds the capture.
static bool headlessInputGetCapturedMouse(int* x, int* y) {
  if (!s_headlessInput.captured) return false;
  *x = s_headlessInput.cursorX;
  *y = s_headlessInput.cursorY;
  return true;
}

// Ends capture without touchEnded, so a later platformHeadlessMouseUp reports nothing.
static void headlessInputReleaseMouseCapture() { s_headlessInput.captured = false; }

// An absent or out-of-range pad leaves state untouched and returns false.
static bool headlessInputReadPad(int slot, platformPadState* state) {
  if (slot < 0 || slot >= PLATFORM_PAD_SLOTS || !s_headlessInput.padPresent[slot]) return false;
  *state = s_headlessInput.pads[slot];
  return true;
}

static const platformInputDevice s_headlessInputDevice = {
    "headless",
    headlessInputOpen,
    headlessInputClose,
    headlessInputReadKeyboard,
    headlessInputGetCapturedMouse,
    headlessInputReleaseMouseCapture,
    headlessInputReadPad,
};

const platformInputDevice* platformGetHeadlessInputDevice() { return &s_headlessInputDevice; }
