// The game's default key and pad bindings. Engine actions 0..7 drive the
// interface toolkit; forwarding them onto game actions lets one binding of a
// game action drive the toolkit as well.
#include "engine/engine.h"
#include "input/input.h"
#include "puzzle/app/kelvoBindings.h"
#include "puzzle/rules/kelvoInput.h"

namespace {

// Keyboard scan codes (the DirectInput numbering the input layer uses).
enum {
  KEY_ESCAPE = 1,
  KEY_W = 17,
  KEY_R = 19,
  KEY_U = 22,
  KEY_RETURN = 28,
  KEY_A = 30,
  KEY_S = 31,
  KEY_D = 32,
  KEY_Z = 44,
  KEY_X = 45,
  KEY_C = 46,
  KEY_SPACE = 57,
  KEY_UP = 200,
  KEY_LEFT = 203,
  KEY_RIGHT = 205,
  KEY_DOWN = 208,
};

struct defaultKeyBind {
  int action;
  int key;
};

// In the order they are added.
const defaultKeyBind KEYBOARD_BINDS[] = {
    {15, KEY_RETURN}, {15, KEY_SPACE}, {16, KEY_ESCAPE}, {8, KEY_UP},  {9, KEY_DOWN}, {10, KEY_LEFT}, {11, KEY_RIGHT},
    {8, KEY_W},       {9, KEY_S},      {10, KEY_A},      {11, KEY_D},  {17, KEY_R},   {12, KEY_RETURN}, {12, KEY_SPACE},
    {13, KEY_Z},      {14, KEY_X},     {18, KEY_C},      {19, KEY_S},  {20, KEY_U},
};

// Engine action i is forwarded to game action ENGINE_ACTION_TARGETS[i].
const int ENGINE_ACTION_TARGETS[KELVO_NUM_ENGINE_ACTIONS] = {15, 16, 8, 9, 10, 11, 13, 14};

void bindKey(int action, int key) { inputAddActionBind(action, INPUT_DEVICE_KEYBOARD, key, -1, 0.0f); }
// A pad binding names the button by its number (1 to 25): "any pad" finds the
// button's mirrored key itself, and the prompts look its picture up by number.
void bindPad(int action, int button) { inputAddActionBind(action, INPUT_DEVICE_GAMEPAD, button, -1, 0.0f); }

}  // namespace

void kelvoBindDefaultKeys() {
  inputClearActions();
  for (const defaultKeyBind& b : KEYBOARD_BINDS) bindKey(b.action, b.key);
  if (engineGetSystemVariant() == 2) bindPad(20, 25);
  bindPad(21, 1);
  if (inputDoesSchemeAllowPad()) {
    int accept = engineShouldSwapButtons() ? 10 : 8;
    int cancel = accept == 8 ? 10 : 8;
    bindPad(15, accept);
    bindPad(16, cancel);
    bindPad(20, cancel);
    bindPad(12, accept);
    bindPad(17, 7);
    bindPad(18, 9);
    bindPad(19, 9);
  }
  bindPad(15, 1);
  bindPad(16, 2);
  bindPad(KELVO_ACTION_UP, 3);
  bindPad(KELVO_ACTION_DOWN, 4);
  bindPad(KELVO_ACTION_LEFT, 5);
  bindPad(KELVO_ACTION_RIGHT, 6);
  inputSetAnalogAsDpad(0, true, -1);
  bindPad(13, 11);
  bindPad(14, 12);
  for (int i = 0; i < KELVO_NUM_ENGINE_ACTIONS; ++i) inputMapAction(i, ENGINE_ACTION_TARGETS[i]);
}
