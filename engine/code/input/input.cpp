/*
 * Keeps all input state in one static record: per-frame key records, bound actions, the first pad
 * and which device was used last. The platform writes reports during a frame (keyboard bytes,
 * touch queries, stick positions, inputSetKeyPressed). inputUpdate then turns them into each key
 * record's state for the game to query until the next update. A report lasts one update: each
 * key's down bit in `input` is cleared once it has been read, so a held key must be reported every
 * frame. Actions are lists of bindings to key records, and an action may redirect one level to
 * another action's bindings.
 */
#include "input/input.h"

#include "engine/engine.h"
#include "input/touch.h"

// The module's only state; inputInit resets it to defaults and inputSetup fills in the action
// table and settings.
static inputState s_input;

// =============================================================================
// Key names
// =============================================================================

struct inputKeyName {
  int code;
  const char* name;
};

// Display names by DirectInput key code. Every key is named by its unshifted
// cap, so the bracket keys read "[" and "]", and the numeric-pad keys share the
// "NumPad" spelling.
static const inputKeyName INPUT_KEY_NAMES[] = {
    {1, "Esc"},           {2, "1"},
    {3, "2"},             {4, "3"},
    {5, "4"},             {6, "5"},
    {7, "6"},             {8, "7"},
    {9, "8"},             {10, "9"},
    {11, "0"},            {12, "-"},
    {13, "="},            {14, "Backspace"},
    {15, "Tab"},          {16, "Q"},
    {17, "W"},            {18, "E"},
    {19, "R"},            {20, "T"},
    {21, "Y"},            {22, "U"},
    {23, "I"},            {24, "O"},
    {25, "P"},            {26, "["},
    {27, "]"},            {28, "Enter"},
    {29, "Left Ctrl"},    {30, "A"},
    {31, "S"},            {32, "D"},
    {33, "F"},            {34, "G"},
    {35, "H"},            {36, "J"},
    {37, "K"},            {38, "L"},
    {39, ";"},            {40, "'"},
    {41, "`"},            {42, "Left Shift"},
    {43, "\\"},           {44, "Z"},
    {45, "X"},            {46, "C"},
    {47, "V"},            {48, "B"},
    {49, "N"},            {50, "M"},
    {51, ","},            {52, "."},
    {53, "/"},            {54, "Right Shift"},
    {55, "NumPad *"},     {56, "Left Alt"},
    {57, "Space"},        {58, "Caps Lock"},
    {59, "F1"},           {60, "F2"},
    {61, "F3"},           {62, "F4"},
    {63, "F5"},           {64, "F6"},
    {65, "F7"},           {66, "F8"},
    {67, "F9"},           {68, "F10"},
    {69, "Num Lock"},     {70, "Scroll Lock"},
    {71, "NumPad 7"},     {72, "NumPad 8"},
    {73, "NumPad 9"},     {74, "NumPad -"},
    {75, "NumPad 4"},     {76, "NumPad 5"},
    {77, "NumPad 6"},     {78, "NumPad +"},
    {79, "NumPad 1"},     {80, "NumPad 2"},
    {81, "NumPad 3"},     {82, "NumPad 0"},
    {83, "NumPad ."},     {87, "F11"},
    {88, "F12"},          {146, ":"},
    {156, "NumPad Enter"}, {157, "Right Ctrl"},
    {181, "NumPad /"},    {184, "Right Alt"},
    {197, "Pause Break"}, {199, "Home"},
    {200, "Up"},          {201, "PgUp"},
    {203, "Left"},        {205, "Right"},
    {207, "End"},         {208, "Down"},
    {209, "PgDn"},        {210, "Insert"},
    {211, "Delete"},      {219, "Left Win"},
    {220, "Right Win"},
};

// =============================================================================
// Life cycle
// =============================================================================

void inputInit() { s_input = inputState(); }

bool inputSetup() {
  // The table lives inside the module's record, so it cannot fail to exist.
  s_input.actions = s_input.actionTable;
  s_input.numActions = INPUT_NUM_ACTIONS;
  // Must follow the two assignments above: inputClearActions returns early while `actions` is null
  // and clears only the first numActions records.
  inputClearActions();
  s_input.scheme = 0;
  inputClearAnalogSticks();
  // With these values a held key repeats first after 0.5 s, then every 0.2 s.
  inputSetRepeat(true, 0.5f, 0.2f);
  inputSetAnalogDeadZoneY(false);
  inputSetAnalogDeadZoneX(false);
  s_input.menuPointer = false;
  return true;
}

// Collects this frame's reports into key records' `input`, then turns `input` into `state`. The
// controller runs before the key loop because it writes the mirrored pad keys' `input`, which the
// loop must see this same frame.
void inputUpdate() {
  s_input.mouseIdleTime += engineGetBaseDeltaSecs();

  if (s_input.sources & INPUT_SOURCE_KEYBOARD) {
    bool anyDown = false;
    for (int i = 0; i < INPUT_KEYBOARD_BUFFER_SIZE; i++) {
      // A set high bit in a buffer byte marks that key as down; the byte's index is used as the
      // key id.
      if (s_input.keyboardBuffer[i] & 0x80) {
        inputSetKeyPressed(INPUT_DEVICE_KEYBOARD, i, 0, 1.0f);
        anyDown = true;
      }
    }
    if (anyDown) inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  }

  if (s_input.sources & INPUT_SOURCE_MOUSE) {
    if (touchWasPressed()) {
      inputSetKeyPressed(INPUT_DEVICE_MOUSE, INPUT_KEY_MOUSE_LEFT, 0, 1.0f);
      inputSetLastDevice(INPUT_DEVICE_MOUSE);
    }
    if (touchIsAltClick()) {
      inputSetKeyPressed(INPUT_DEVICE_MOUSE, INPUT_KEY_MOUSE_RIGHT, 0, 1.0f);
      inputSetLastDevice(INPUT_DEVICE_MOUSE);
    }
    if (touchHasMoved()) inputSetLastDevice(INPUT_DEVICE_MOUSE);
  }

  if ((s_input.sources & INPUT_SOURCE_POINTER) && touchIsDragging()) {
    inputSetLastDevice(INPUT_DEVICE_POINTER);
    // Set after inputSetLastDevice, which clears menuPointer; setting it first would be undone at
    // once.
    s_input.menuPointer = touchIsSynthetic();
  }

  if (!s_input.padsDisabled) inputUpdateController(0);

  for (int i = 0; i < KEYINPUT_MAX; i++) inputUpdateKey(&s_input.keys[i]);
}

// Copies `input` into `state`. It marks `changed` when the down bit differs from last update's,
// and times how long a key is held and when it repeats. A key pressed this frame has heldTime 0
// and no repeat.
void inputUpdateKey(keyInput* record) {
  float dt = engineGetBaseDeltaSecs();
  record->changed = 0;
  record->state = record->input;
  record->current = record->input;
  // Only the down bit counts as a change; the latched and repeating bits do not.
  if ((record->state ^ record->previous) & INPUT_KEY_DOWN_BIT) record->changed = 1;
  record->previous = record->current;

  if (record->state & INPUT_KEY_DOWN_BIT) {
    if (record->changed) {
      record->heldTime = 0;
      record->repeatTimer = 0;
      record->input &= (uint8_t)~INPUT_KEY_REPEATING_BIT;
    } else {
      record->heldTime += dt;
      record->repeatTimer += dt;
      // One repeat per frame at most; the remainder carries over so long frames lose no time.
      if (record->input & INPUT_KEY_REPEATING_BIT) {
        if (record->repeatTimer >= s_input.repeatRate) {
          record->repeatTimer -= s_input.repeatRate;
          record->state |= INPUT_KEY_REPEAT_BIT;
        }
      } else if (record->repeatTimer >= s_input.repeatDelay) {
        record->repeatTimer -= s_input.repeatDelay;
        record->state |= INPUT_KEY_REPEAT_BIT;
        record->input |= INPUT_KEY_REPEATING_BIT;
      }
    }
  }

  // Down and repeat are cleared from `input` so the key reads up next update unless it is reported
  // again. A latched key re-asserts down on its own.
  record->input &= (uint8_t) ~(INPUT_KEY_DOWN_BIT | INPUT_KEY_REPEAT_BIT);
  if (record->input & INPUT_KEY_LATCHED_BIT) record->input |= INPUT_KEY_DOWN_BIT;
}

// =============================================================================
// Reports from the platform
// =============================================================================

void inputSetSources(int mask) { s_input.sources = mask; }

void inputSetDefaultDevice(int device) {
  s_input.defaultDevice = device;
  s_input.lastDevice = device;
}

uint8_t* inputGetKeyboardBuffer() { return s_input.keyboardBuffer; }
int inputGetKeyboardBufferSize() { return INPUT_KEYBOARD_BUFFER_SIZE; }

// Ignored for gamepads while pads are disabled. `value` stays in the record until the next report
// overwrites it.
void inputSetKeyPressed(int deviceType, int keyId, int padIndex, float value) {
  if (deviceType == INPUT_DEVICE_GAMEPAD && s_input.padsDisabled) return;
  keyInput* record = inputGetKeyRecord(deviceType, keyId, padIndex);
  if (!record) return;
  record->input |= INPUT_KEY_DOWN_BIT;
  record->value = value;
}

// The first parameter is not used; only the delay and the rate are stored.
void inputSetRepeat(bool, float delay, float rate) {
  s_input.repeatDelay = delay;
  s_input.repeatRate = rate;
}

// =============================================================================
// Key records and keys
// =============================================================================

static void inputCheckKeyId(int keyID) {
  if (keyID < 0 || keyID >= KEYINPUT_MAX)
    engineAssertFailed("keyID>=0 && keyID<KEYINPUT_MAX", nullptr, __FILE__, __LINE__, __func__);
}

// Keyboard and mouse ids index the shared `keys` array directly. Gamepad ids go to pad 0's own
// buttons, or with padIndex -1 to their mirrors in `keys`. Any other pad index, or an id out of
// range, gives null.
keyInput* inputGetKeyRecord(int deviceType, int keyId, int padIndex) {
  if (deviceType == INPUT_DEVICE_GAMEPAD) {
    if (keyId < 0 || keyId >= INPUT_PAD_BUTTONS) return nullptr;
    if (padIndex == 0) return &s_input.pad.buttons[keyId];
    // Button 0 maps to keys[0]; button 3 maps to keys[INPUT_KEY_PAD_FIRST + 2].
    if (padIndex == -1) return &s_input.keys[keyId == 0 ? 0 : INPUT_KEY_PAD_FIRST - 1 + keyId];
    return nullptr;
  }
  if (keyId < 0 || keyId >= KEYINPUT_MAX) return nullptr;
  return &s_input.keys[keyId];
}

float inputGetKeyValue(int deviceType, int keyId, int padIndex) {
  keyInput* record = inputGetKeyRecord(deviceType, keyId, padIndex);
  return record ? record->value : 0.0f;
}

// These queries read `state`, so they reflect the last inputUpdateKey, not reports made since.
bool inputIsKeyPressed(int keyID) {
  inputCheckKeyId(keyID);
  return (s_input.keys[keyID].state & INPUT_KEY_DOWN_BIT) != 0;
}

bool inputIsNewKeyPressed(int keyID) {
  inputCheckKeyId(keyID);
  const keyInput& key = s_input.keys[keyID];
  return (key.state & INPUT_KEY_DOWN_BIT) && key.changed;
}

bool inputIsKeyReleased(int keyID) {
  inputCheckKeyId(keyID);
  const keyInput& key = s_input.keys[keyID];
  return !(key.state & INPUT_KEY_DOWN_BIT) && key.changed;
}

bool inputIsKeyHeldDuration(int keyID, float seconds) {
  inputCheckKeyId(keyID);
  const keyInput& key = s_input.keys[keyID];
  return (key.state & INPUT_KEY_DOWN_BIT) && key.heldTime >= seconds;
}

// Zeroing `state` makes the pressed, new-press and held tests fail for this key until the next
// inputUpdateKey rebuilds state from `input`.
void inputClearKeyPress(int keyID) {
  inputCheckKeyId(keyID);
  s_input.keys[keyID].state = 0;
}

// =============================================================================
// Actions
// =============================================================================

static inputAction* inputGetActionRecord(int action) {
  // Also the test that rejects a mapping target which names no action.
  if (!s_input.actions || action < 0 || action >= s_input.numActions) return nullptr;
  return &s_input.actions[action];
}

void inputClearActions() {
  if (!s_input.actions) return;
  for (int i = 0; i < s_input.numActions; i++) inputClearAction(i);
}

void inputClearAction(int action) {
  inputAction* actionPtr = inputGetActionRecord(action);
  if (!actionPtr) return;
  actionPtr->mappedToAction = KEYACTIONMAP_NULL;
  actionPtr->numKeyBinds = 0;
  // Every slot is reset, not just the first numKeyBinds, so stale binds never linger.
  for (keyBind& bind : actionPtr->binds) bind = keyBind();
}

void inputAddActionBind(int action, int deviceType, int keyId, int padIndex, float threshold) {
  inputAction* actionPtr = inputGetActionRecord(action);
  if (!actionPtr) return;
  if (actionPtr->numKeyBinds >= MAX_KEYBINDS_PER_ACTION) {
    engineAssertFailed("actionPtr->numKeyBinds<MAX_KEYBINDS_PER_ACTION", "Too many key binds per input action",
                       __FILE__, __LINE__, __func__);
  }
  keyBind& bind = actionPtr->binds[actionPtr->numKeyBinds++];
  bind.deviceType = deviceType;
  bind.keyId = keyId;
  bind.padIndex = padIndex;
  bind.threshold = threshold;
  // Adding a bind drops any mapping, so the action uses its own binds again.
  actionPtr->mappedToAction = KEYACTIONMAP_NULL;
}

void inputMapAction(int action, int target) {
  inputAction* actionPtr = inputGetActionRecord(action);
  // A mapping to an action that does not exist is ignored and the old mapping stays.
  if (!actionPtr || !inputGetActionRecord(target)) return;
  actionPtr->mappedToAction = target;
}

// Follows one level of mapping. When the mapping names no valid action, the action's own binds are
// used.
inputAction* inputGetMappedKeyAction(int action) {
  inputAction* actionPtr = inputGetActionRecord(action);
  if (!actionPtr) return nullptr;
  inputAction* target = inputGetActionRecord(actionPtr->mappedToAction);
  if (!target) return actionPtr;
  actionPtr = target;
  // Chains are not followed: the target must use its own binds.
  if (actionPtr->mappedToAction != KEYACTIONMAP_NULL) {
    engineAssertFailed("actionPtr->mappedToAction==KEYACTIONMAP_NULL", "Error: Cannot have recursive action mappings\n",
                       __FILE__, __LINE__, __func__);
  }
  return actionPtr;
}

enum inputActionTest { INPUT_TEST_PRESSED, INPUT_TEST_NEW, INPUT_TEST_NEW_OR_REPEAT, INPUT_TEST_RELEASED };

// True when any one bind passes. A released test needs only up-and-changed and ignores thresholds.
static bool inputTestAction(int action, float threshold, inputActionTest test) {
  const inputAction* actionPtr = inputGetMappedKeyAction(action);
  if (!actionPtr) return false;
  for (int i = 0; i < actionPtr->numKeyBinds; i++) {
    const keyBind& bind = actionPtr->binds[i];
    const keyInput* key = inputGetKeyRecord(bind.deviceType, bind.keyId, bind.padIndex);
    if (!key) continue;
    bool down = (key->state & INPUT_KEY_DOWN_BIT) != 0;
    if (test == INPUT_TEST_RELEASED) {
      if (!down && key->changed) return true;
      continue;
    }
    // The stricter threshold wins. With a bind at 0.3 and a caller at 0.5, a key value of 0.4
    // fails.
    float t = threshold > bind.threshold ? threshold : bind.threshold;
    if (!down || t > key->value) continue;
    if (test == INPUT_TEST_PRESSED) return true;
    if (key->changed) return true;
    if (test == INPUT_TEST_NEW_OR_REPEAT && (key->state & INPUT_KEY_REPEAT_BIT)) return true;
  }
  return false;
}

bool inputIsActionPressed(int action, float threshold) { return inputTestAction(action, threshold, INPUT_TEST_PRESSED); }

bool inputIsNewActionPressed(int action, float threshold) { return inputTestAction(action, threshold, INPUT_TEST_NEW); }

bool inputIsNewActionPressedOrRepeated(int action, float threshold) {
  return inputTestAction(action, threshold, INPUT_TEST_NEW_OR_REPEAT);
}

bool inputIsActionReleased(int action) { return inputTestAction(action, 0.0f, INPUT_TEST_RELEASED); }

// Returns the first bind's key on that device. 0 means none, which cannot be told apart from key
// id 0.
int inputGetKeyForAction(int action, int deviceType) {
  const inputAction* actionPtr = inputGetMappedKeyAction(action);
  if (!actionPtr) return 0;
  for (int i = 0; i < actionPtr->numKeyBinds; i++) {
    if (actionPtr->binds[i].deviceType == deviceType) return actionPtr->binds[i].keyId;
  }
  return 0;
}

// Returns the stored value of the first matching bind, whether or not that key is down now.
float inputGetActionValue(int action, int deviceType, int padIndex) {
  const inputAction* actionPtr = inputGetMappedKeyAction(action);
  if (!actionPtr) return 0.0f;
  for (int i = 0; i < actionPtr->numKeyBinds; i++) {
    const keyBind& bind = actionPtr->binds[i];
    if (bind.deviceType != deviceType) continue;
    // padIndex -1 accepts a gamepad bind on any pad index.
    if (deviceType == INPUT_DEVICE_GAMEPAD && padIndex != -1 && padIndex != bind.padIndex) continue;
    const keyInput* key = inputGetKeyRecord(bind.deviceType, bind.keyId, bind.padIndex);
    if (key) return key->value;
  }
  return 0.0f;
}

// Linear search; an unnamed code gives the empty string.
const char* inputGetTextForKey(int keyId) {
  for (const inputKeyName& row : INPUT_KEY_NAMES) {
    if (row.code == keyId) return row.name;
  }
  return "";
}

// =============================================================================
// Device tracking and settings
// =============================================================================

int inputGetLastDevice() { return s_input.lastDevice; }

// Any device change ends menu-pointer mode. Choosing the mouse restarts the idle clock, which
// inputUpdate advances every frame.
void inputSetLastDevice(int device) {
  s_input.lastDevice = device;
  s_input.menuPointer = false;
  if (device == INPUT_DEVICE_MOUSE) s_input.mouseIdleTime = 0;
}

bool inputIsKeyboardOrPad() {
  return s_input.lastDevice == INPUT_DEVICE_KEYBOARD || s_input.lastDevice == INPUT_DEVICE_GAMEPAD;
}

bool inputIsMouseOrTouch() {
  return s_input.lastDevice == INPUT_DEVICE_POINTER || s_input.lastDevice == INPUT_DEVICE_MOUSE;
}

bool inputIsMenuPointer() { return s_input.menuPointer && inputIsMouseOrTouch(); }

// The idle clock is reset only when the mouse becomes the last device, so this is false while the
// mouse is in use.
bool inputIsMouseIdle() { return s_input.lastDevice != INPUT_DEVICE_MOUSE && s_input.mouseIdleTime > 3.0f; }

bool inputDoesSourceExist(int mask) { return (s_input.sources & mask) != 0; }
int inputGetCurrentScheme() { return s_input.scheme; }
bool inputDoesSchemeAllowPad() { return s_input.scheme != 5; }

// Reads and clears the flag, so only the first caller after a change sees true.
bool inputCheckSchemeChanged() {
  bool changed = s_input.schemeChanged;
  s_input.schemeChanged = false;
  return changed;
}

bool inputIsCursorLocked() { return false; }
void inputEnableRearTouchpad(bool enable) { s_input.rearTouchpad = enable; }

// =============================================================================
// Pad
// =============================================================================

// Buttons pressed by a stick, by row: stick 0, stick 1, the direction pad.
static const int INPUT_STICK_BUTTONS[3][4] = {
    {INPUT_PAD_LSTICK_UP, INPUT_PAD_LSTICK_DOWN, INPUT_PAD_LSTICK_LEFT, INPUT_PAD_LSTICK_RIGHT},
    {INPUT_PAD_RSTICK_UP, INPUT_PAD_RSTICK_DOWN, INPUT_PAD_RSTICK_LEFT, INPUT_PAD_RSTICK_RIGHT},
    {INPUT_PAD_DPAD_UP, INPUT_PAD_DPAD_DOWN, INPUT_PAD_DPAD_LEFT, INPUT_PAD_DPAD_RIGHT},
};
#define INPUT_STICK_ROW_DPAD 2

// Only pad 0 is kept. The position is stored as reported and applied at the next
// inputUpdateController.
void inputSetCurrentStick(int stick, const vec2* value, int pad) {
  if (pad != 0 || stick < 0 || stick >= INPUT_PAD_STICKS || s_input.padsDisabled) return;
  s_input.pad.stickReported[stick] = *value;
}

void inputUpdateController(int pad) {
  if (pad != 0) return;
  inputController& c = s_input.pad;
  for (int s = 0; s < INPUT_PAD_STICKS; s++) {
    c.stick[s] = c.stickReported[s];
    // Reset to the rest position, so a stick not reported before the next update reads as at rest.
    c.stickReported[s] = c.stickRest[s];
    const vec2 v = c.stick[s];
    // Only a stick pushed past this length counts as using the pad.
    if (v.x * v.x + v.y * v.y > INPUT_STICK_USED_LENGTH_SQ) inputSetLastDevice(INPUT_DEVICE_GAMEPAD);
    // A stick flagged as the direction pad presses the direction pad buttons instead of its own.
    int row = (c.stickFlags[s] & INPUT_STICK_FLAG_AS_DPAD) ? INPUT_STICK_ROW_DPAD : s;
    if (row >= 3) continue;  // stick 2 has buttons only when it acts as the direction pad
    const int* buttons = INPUT_STICK_BUTTONS[row];
    float dz = s_input.deadZoneY;
    // Scales the travel past the dead zone to 0..1: with dz 0.2 and y -0.6 the value is -0.4 /
    // -0.8 = 0.5, and y -1 gives 1. Negative y presses up.
    if (v.y < -dz) inputSetKeyPressed(INPUT_DEVICE_GAMEPAD, buttons[0], pad, (v.y + dz) / (dz - 1.0f));
    if (v.y > dz) inputSetKeyPressed(INPUT_DEVICE_GAMEPAD, buttons[1], pad, (v.y - dz) / (1.0f - dz));
    dz = s_input.deadZoneX;
    if (v.x < -dz) inputSetKeyPressed(INPUT_DEVICE_GAMEPAD, buttons[2], pad, (v.x + dz) / (dz - 1.0f));
    if (v.x > dz) inputSetKeyPressed(INPUT_DEVICE_GAMEPAD, buttons[3], pad, (v.x - dz) / (1.0f - dz));
  }
  // Runs after the sticks so buttons pressed by a stick are seen this frame. Button 0 is never
  // updated or mirrored.
  for (int b = 1; b < INPUT_PAD_BUTTONS; b++) {
    keyInput& button = c.buttons[b];
    inputUpdateKey(&button);
    if (button.state & INPUT_KEY_DOWN_BIT) {
      inputSetLastDevice(INPUT_DEVICE_GAMEPAD);
      // Copies a held button into its pad -1 mirror in `keys`, which inputUpdate's key loop then
      // updates.
      keyInput& mirror = s_input.keys[INPUT_KEY_PAD_FIRST - 1 + b];
      mirror.input |= INPUT_KEY_DOWN_BIT;
      mirror.value = button.value;
    }
  }
}

// Pad -1 is accepted alongside 0; both act on the one pad.
void inputSetAnalogAsDpad(int stick, bool on, int pad) {
  if (stick < 0 || stick >= INPUT_PAD_STICKS || (pad != 0 && pad != -1)) return;
  if (on)
    s_input.pad.stickFlags[stick] |= INPUT_STICK_FLAG_AS_DPAD;
  else
    s_input.pad.stickFlags[stick] &= ~INPUT_STICK_FLAG_AS_DPAD;
}

// A dead zone of 1 or more would divide by zero when the stick's buttons are scaled.
static float inputClampDeadZone(float value) {
  // Negative values and NaN, which fails every comparison, both become 0.
  if (!(value >= 0.0f)) return 0.0f;
  return value > 0.99f ? 0.99f : value;
}

void inputSetAnalogDeadZoneX(bool use, float value) {
  // Without `use`, the default dead zone is restored and `value` is ignored.
  s_input.deadZoneX = use ? inputClampDeadZone(value) : INPUT_DEFAULT_DEAD_ZONE;
}

void inputSetAnalogDeadZoneY(bool use, float value) {
  s_input.deadZoneY = use ? inputClampDeadZone(value) : INPUT_DEFAULT_DEAD_ZONE;
}

// Also zeroes the rest positions, so an unreported stick returns to the centre.
void inputClearAnalogSticks() {
  inputController& c = s_input.pad;
  for (int s = 0; s < INPUT_PAD_STICKS; s++) {
    c.stickFlags[s] = 0;
    c.stick[s] = vec2();
    c.stickReported[s] = vec2();
    c.stickRest[s] = vec2();
  }
}

// The index is ignored; there is one pad record.
inputController* inputGetController(int) { return &s_input.pad; }

void inputDisablePads(bool disable) { s_input.padsDisabled = disable; }

const inputState* inputGetState() { return &s_input; }
