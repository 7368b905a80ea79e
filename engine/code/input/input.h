// Keyboard, mouse buttons, game pad and action bindings.
//
// The platform reports what it saw each frame (the 256-byte keyboard state,
// pointer presses through the pointer module, pad buttons and sticks); the
// update turns that into uniform key records with down / pressed / released
// edges, held time, auto-repeat and an analog value. Game code asks about
// actions, never about keys.
#pragma once

#include <cstdint>

#include "util/vector.h"

// ---- devices and sources ----------------------------------------------------
enum {
  INPUT_DEVICE_POINTER = 0,
  INPUT_DEVICE_KEYBOARD = 1,
  INPUT_DEVICE_MOUSE = 2,
  INPUT_DEVICE_GAMEPAD = 3,
};

enum {
  INPUT_SOURCE_POINTER = 1,
  INPUT_SOURCE_KEYBOARD = 2,
  INPUT_SOURCE_MOUSE = 4,
};

// The interface toolkit's own actions; the game maps them onto its actions.
enum {
  INPUT_ACTION_ACCEPT = 0,
  INPUT_ACTION_BACK = 1,
  INPUT_ACTION_UP = 2,
  INPUT_ACTION_DOWN = 3,
  INPUT_ACTION_LEFT = 4,
  INPUT_ACTION_RIGHT = 5,
  INPUT_ACTION_PREV_TAB = 6,
  INPUT_ACTION_NEXT_TAB = 7,
};

// ---- key ids ----------------------------------------------------------------
// 0-255 keyboard keys by DirectInput key code, 256/257 the mouse's left and
// right buttons, 258-282 the pad buttons 1-25 (button n is key 257 + n).
#define KEYINPUT_MAX 283
#define INPUT_KEYBOARD_BUFFER_SIZE 256
#define INPUT_KEY_MOUSE_LEFT 256
#define INPUT_KEY_MOUSE_RIGHT 257
#define INPUT_KEY_PAD_FIRST 258

// The keyboard codes the engine and the game bind by number.
enum {
  INPUT_KEY_ESCAPE = 1,
  INPUT_KEY_BACKSPACE = 14,
  INPUT_KEY_W = 17,
  INPUT_KEY_RETURN = 28,
  INPUT_KEY_LEFT_ALT = 56,
  INPUT_KEY_SPACE = 57,
  INPUT_KEY_NUMPAD_ENTER = 156,
  INPUT_KEY_RIGHT_ALT = 184,
  INPUT_KEY_UP = 200,
  INPUT_KEY_LEFT = 203,
  INPUT_KEY_RIGHT = 205,
  INPUT_KEY_DOWN = 208,
};

// Bits of keyInput::state / input.
#define INPUT_KEY_DOWN_BIT 0x01
#define INPUT_KEY_LATCHED_BIT 0x02
#define INPUT_KEY_REPEAT_BIT 0x04
#define INPUT_KEY_REPEATING_BIT 0x08

struct keyInput {
  uint8_t state;     // this frame: bit 0 down, bit 2 auto-repeat fired
  uint8_t current;   // reported bits taken at this frame's update
  uint8_t previous;  // reported bits of the previous update
  uint8_t input;     // reported for the next update: bit 0 down, bit 1 latched, bit 3 repeating phase
  uint8_t changed;   // the down bit differs from the previous update's
  float heldTime;
  float repeatTimer;
  float value;  // analog strength of the latest report, 0..1
};

// ---- pad --------------------------------------------------------------------
#define INPUT_PAD_BUTTONS 26
#define INPUT_PAD_STICKS 3

// Pad button ids (the keyId of a gamepad bind).
enum {
  INPUT_PAD_START = 1,
  INPUT_PAD_BACK = 2,
  INPUT_PAD_DPAD_UP = 3,
  INPUT_PAD_DPAD_DOWN = 4,
  INPUT_PAD_DPAD_LEFT = 5,
  INPUT_PAD_DPAD_RIGHT = 6,
  INPUT_PAD_Y = 7,
  INPUT_PAD_A = 8,
  INPUT_PAD_X = 9,
  INPUT_PAD_B = 10,
  INPUT_PAD_LEFT_SHOULDER = 11,
  INPUT_PAD_RIGHT_SHOULDER = 12,
  INPUT_PAD_LSTICK_UP = 17,
  INPUT_PAD_LSTICK_DOWN = 18,
  INPUT_PAD_LSTICK_LEFT = 19,
  INPUT_PAD_LSTICK_RIGHT = 20,
  INPUT_PAD_RSTICK_UP = 21,
  INPUT_PAD_RSTICK_DOWN = 22,
  INPUT_PAD_RSTICK_LEFT = 23,
  INPUT_PAD_RSTICK_RIGHT = 24,
  INPUT_PAD_BUTTON_25 = 25,
};

#define INPUT_STICK_FLAG_AS_DPAD 0x1
#define INPUT_DEFAULT_DEAD_ZONE 0.4f
// Squared stick length beyond which a stick counts as used.
#define INPUT_STICK_USED_LENGTH_SQ 0.3f

struct inputController {
  keyInput buttons[INPUT_PAD_BUTTONS];  // by pad button id; 0 unused
  int32_t stickFlags[INPUT_PAD_STICKS];
  vec2 stick[INPUT_PAD_STICKS];          // this frame, x right, y down, -1..1
  vec2 stickReported[INPUT_PAD_STICKS];  // latest values from the platform
  vec2 stickRest[INPUT_PAD_STICKS];      // what a reported slot falls back to
};

// ---- actions ----------------------------------------------------------------
#define INPUT_NUM_ACTIONS 32
#define MAX_KEYBINDS_PER_ACTION 8
#define KEYACTIONMAP_NULL (-1)

struct keyBind {
  int32_t deviceType;
  int32_t keyId;
  int32_t padIndex;  // 0: pad 0's own record; -1: any pad, through the mirrored keys
  float threshold;
};

struct inputAction {
  int32_t mappedToAction;
  int32_t numKeyBinds;
  keyBind binds[MAX_KEYBINDS_PER_ACTION];
};

// ---- the module's state -----------------------------------------------------
struct inputState {
  int32_t sources;
  bool padsDisabled;
  int32_t defaultDevice;
  int32_t lastDevice;
  float mouseIdleTime;
  bool menuPointer;
  int32_t scheme;
  int32_t numActions;
  inputAction* actions;  // null until set up
  uint8_t keyboardBuffer[INPUT_KEYBOARD_BUFFER_SIZE];
  keyInput keys[KEYINPUT_MAX];
  inputController pad;
  float repeatDelay, repeatRate;
  float deadZoneY, deadZoneX;
  bool schemeChanged;
  bool rearTouchpad;
  inputAction actionTable[INPUT_NUM_ACTIONS];
};

// ---- life cycle -------------------------------------------------------------
void inputInit();
bool inputSetup();
void inputUpdate();
void inputUpdateKey(keyInput* record);

// ---- reports from the platform ----------------------------------------------
void inputSetSources(int mask);
void inputSetDefaultDevice(int device);
uint8_t* inputGetKeyboardBuffer();
int inputGetKeyboardBufferSize();
void inputSetKeyPressed(int deviceType, int keyId, int padIndex, float value);
void inputSetRepeat(bool enabled, float delay, float rate);

// ---- key records and keys ---------------------------------------------------
keyInput* inputGetKeyRecord(int deviceType, int keyId, int padIndex);
float inputGetKeyValue(int deviceType, int keyId, int padIndex);
bool inputIsKeyPressed(int keyID);
bool inputIsNewKeyPressed(int keyID);
bool inputIsKeyReleased(int keyID);
bool inputIsKeyHeldDuration(int keyID, float seconds);
void inputClearKeyPress(int keyID);

// ---- actions ----------------------------------------------------------------
void inputClearActions();
void inputClearAction(int action);
void inputAddActionBind(int action, int deviceType, int keyId, int padIndex, float threshold);
void inputMapAction(int action, int target);
inputAction* inputGetMappedKeyAction(int action);
bool inputIsActionPressed(int action, float threshold = 0.0f);
bool inputIsNewActionPressed(int action, float threshold = 0.0f);
bool inputIsNewActionPressedOrRepeated(int action, float threshold = 0.0f);
bool inputIsActionReleased(int action);
int inputGetKeyForAction(int action, int deviceType);
float inputGetActionValue(int action, int deviceType, int padIndex);
const char* inputGetTextForKey(int keyId);

// ---- device tracking and settings -------------------------------------------
int inputGetLastDevice();
void inputSetLastDevice(int device);
bool inputIsKeyboardOrPad();
bool inputIsMouseOrTouch();
bool inputIsMenuPointer();
bool inputIsMouseIdle();
bool inputDoesSourceExist(int mask);
int inputGetCurrentScheme();
bool inputDoesSchemeAllowPad();
bool inputCheckSchemeChanged();
bool inputIsCursorLocked();
void inputEnableRearTouchpad(bool enable);

// ---- pad --------------------------------------------------------------------
void inputSetCurrentStick(int stick, const vec2* value, int pad);
void inputUpdateController(int pad);
void inputSetAnalogAsDpad(int stick, bool on, int pad);
void inputSetAnalogDeadZoneX(bool use, float value = INPUT_DEFAULT_DEAD_ZONE);
void inputSetAnalogDeadZoneY(bool use, float value = INPUT_DEFAULT_DEAD_ZONE);
void inputClearAnalogSticks();
inputController* inputGetController(int pad);
void inputDisablePads(bool disable);

// Read access for tests and tools.
const inputState* inputGetState();
