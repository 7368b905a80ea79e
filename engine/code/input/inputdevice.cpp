/*
 * Reads the active back end's input devices once a frame and turns what they report into key,
 * stick and pointer reports for the input and pointer modules. Set-up picks the SDL device when
 * the engine runs the SDL back end and the headless one otherwise, registers keyboard and mouse as
 * sources, opens the device and probes every pad slot. Each poll first repeats set-up if it has
 * not run or the sources are gone. It then reads the keyboard into the input module's buffer,
 * passes a captured mouse position to the pointer module, probes one pad slot when a period
 * boundary is crossed, and reads each connected pad.
 */
#include "input/inputdevice.h"

#include <cstring>

#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "platform/platform.h"

platformInputGlobals g_platformInput;

// Pad buttons by state bit, in the order they are reported.
struct platformPadButtonRow {
  int32_t mask;
  int32_t deviceType;
  int32_t buttonId;
};

// Walked until the row whose mask is -1. The thumb-press bits have no row, so they are never
// reported.
static const platformPadButtonRow PLATFORM_PAD_BUTTON_TABLE[] = {
    {PLATFORM_PAD_START, INPUT_DEVICE_GAMEPAD, INPUT_PAD_START},
    {PLATFORM_PAD_BACK, INPUT_DEVICE_GAMEPAD, INPUT_PAD_BACK},
    {PLATFORM_PAD_DPAD_UP, INPUT_DEVICE_GAMEPAD, INPUT_PAD_DPAD_UP},
    {PLATFORM_PAD_DPAD_DOWN, INPUT_DEVICE_GAMEPAD, INPUT_PAD_DPAD_DOWN},
    {PLATFORM_PAD_DPAD_LEFT, INPUT_DEVICE_GAMEPAD, INPUT_PAD_DPAD_LEFT},
    {PLATFORM_PAD_DPAD_RIGHT, INPUT_DEVICE_GAMEPAD, INPUT_PAD_DPAD_RIGHT},
    {PLATFORM_PAD_Y, INPUT_DEVICE_GAMEPAD, INPUT_PAD_Y},
    {PLATFORM_PAD_A, INPUT_DEVICE_GAMEPAD, INPUT_PAD_A},
    {PLATFORM_PAD_X, INPUT_DEVICE_GAMEPAD, INPUT_PAD_X},
    {PLATFORM_PAD_B, INPUT_DEVICE_GAMEPAD, INPUT_PAD_B},
    {PLATFORM_PAD_LEFT_SHOULDER, INPUT_DEVICE_GAMEPAD, INPUT_PAD_LEFT_SHOULDER},
    {PLATFORM_PAD_RIGHT_SHOULDER, INPUT_DEVICE_GAMEPAD, INPUT_PAD_RIGHT_SHOULDER},
    {-1, 0, 0},
};

// =============================================================================
// Set-up and tear-down
// =============================================================================

bool enginePlatformSetupInputDevice() {
  g_platformInput.device = enginePlatformGetBackend() == platformGetSdlBackend() ? platformGetSdlInputDevice()
                                                                                  : platformGetHeadlessInputDevice();
  g_platformInput.setUp = true;
  inputSetSources(INPUT_SOURCE_KEYBOARD | INPUT_SOURCE_MOUSE);
  inputSetDefaultDevice(INPUT_DEVICE_MOUSE);
  g_platformInput.keyboardOpen = g_platformInput.device->open();
  if (!g_platformInput.keyboardOpen) engineLog("Failed to open the keyboard\n");
  // The pads are probed even when the keyboard failed to open; the result reflects the keyboard
  // alone.
  for (int slot = 0; slot < PLATFORM_PAD_SLOTS; slot++) enginePlatformDoPadCheck(slot);
  return g_platformInput.keyboardOpen;
}

void enginePlatformCloseInputDevice() {
  if (g_platformInput.device) g_platformInput.device->close();
  // The value-initialised struct nulls the device and clears setUp, so the next poll sets the
  // devices up again.
  g_platformInput = platformInputGlobals();
}

// =============================================================================
// Polling
// =============================================================================

void enginePlatformPollInput() {
  // The input module forgets its sources when the engine is initialised again;
  // the devices then report them anew.
  if (!g_platformInput.setUp || !inputDoesSourceExist(INPUT_SOURCE_KEYBOARD | INPUT_SOURCE_MOUSE))
    enginePlatformSetupInputDevice();
  const platformInputDevice* device = g_platformInput.device;

  // A failed read leaves no key down in this frame rather than stale ones.
  uint8_t* buffer = inputGetKeyboardBuffer();
  if (!device->readKeyboard(buffer, inputGetKeyboardBufferSize()))
    memset(buffer, 0, (size_t)inputGetKeyboardBufferSize());

  int x, y;
  if (device->getCapturedMouse(&x, &y)) touchMoved((float)x, (float)y, 0);

  // The slots take turns: one probe each time the total time crosses a multiple
  // of the probe period, so a pad plugged in later is found within four periods.
  float total = g_engine.totalTime;
  // Example: with a period of 5, totalTime 10.02 and frameDelta 0.05, now is 2 and before is 1, so
  // slot 2 is probed.
  int now = (int)(total / PLATFORM_PAD_PROBE_PERIOD);
  int before = (int)((total - g_engine.frameDelta) / PLATFORM_PAD_PROBE_PERIOD);
  if (now != before && now >= 0) enginePlatformDoPadCheck(now % PLATFORM_PAD_SLOTS);

  for (int slot = 0; slot < PLATFORM_PAD_SLOTS; slot++) {
    // A slot marked disconnected after a failed read is skipped until the rotating probe reaches
    // it again.
    if (!g_platformInput.padConnected[slot]) continue;
    platformPadState state;
    if (device->readPad(slot, &state))
      enginePlatformProcessXInputState(&state, slot);
    else
      g_platformInput.padConnected[slot] = false;
  }
}

void enginePlatformDoPadCheck(int slot) {
  if (slot < 0 || slot >= PLATFORM_PAD_SLOTS) return;
  platformPadState state;
  // A slot counts as connected only if a device exists and it answers a read.
  g_platformInput.padConnected[slot] = g_platformInput.device && g_platformInput.device->readPad(slot, &state);
}

void enginePlatformProcessXInputState(const platformPadState* state, int pad) {
  for (const platformPadButtonRow* row = PLATFORM_PAD_BUTTON_TABLE; row->mask != -1; row++) {
    // Only pressed buttons are reported; the input update treats an unreported key as up.
    if (state->buttons & row->mask) inputSetKeyPressed(row->deviceType, row->buttonId, pad, 1.0f);
  }
  // A trigger above 30 (of 255) reports the same key as its shoulder button, so bindings cannot
  // tell the two apart.
  if (state->leftTrigger > PLATFORM_PAD_TRIGGER_THRESHOLD)
    inputSetKeyPressed(INPUT_DEVICE_GAMEPAD, INPUT_PAD_LEFT_SHOULDER, pad, 1.0f);
  if (state->rightTrigger > PLATFORM_PAD_TRIGGER_THRESHOLD)
    inputSetKeyPressed(INPUT_DEVICE_GAMEPAD, INPUT_PAD_RIGHT_SHOULDER, pad, 1.0f);
  enginePlatformProcessStick(0, state->thumbLX, state->thumbLY, pad);
  enginePlatformProcessStick(1, state->thumbRX, state->thumbRY, pad);
}

static float platformStickAxis(int v, int deadZone) {
  // Removes the dead zone and rescales the rest to about -1..1. Example: left stick v = 20000 with
  // dead zone 7849 gives 12151 / 24918 ≈ 0.49.
  if (v < -deadZone) return (float)(v + deadZone) / (float)(32767 - deadZone);
  if (v > deadZone) return (float)(v - deadZone) / (float)(32767 - deadZone);
  return 0.0f;
}

void enginePlatformProcessStick(int stick, int x, int y, int pad) {
  // A stick index other than 0 or 1 gets no dead zone.
  int deadZone = stick == 0 ? PLATFORM_PAD_LEFT_DEAD_ZONE : stick == 1 ? PLATFORM_PAD_RIGHT_DEAD_ZONE : 0;
  // The pad's y points up; the engine's y points down.
  vec2 value(platformStickAxis(x, deadZone), -platformStickAxis(y, deadZone));
  inputSetCurrentStick(stick, &value, pad);
}

void enginePlatformReleaseMouseCapture() {
  if (g_platformInput.device) g_platformInput.device->releaseMouseCapture();
}
