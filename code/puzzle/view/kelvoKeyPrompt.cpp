// Key and pad-button names inside prompts, in the player's language.
#include "puzzle/view/kelvoKeyPrompt.h"

#include "input/input.h"
#include "ui/glyph.h"
#include "util/str_util.h"

namespace {

enum {
  // "%s" in most languages; Korean "%s 키를", Japanese "%sキー", Polish "klawisz %s".
  STR_KEY_PHRASE = 1441,
  // The same for a pad's button, whose "%s" is its picture: Korean "%s 버튼을".
  STR_PAD_BUTTON_PHRASE = 1442,
  STR_KEY_ENTER = 1443,
  STR_KEY_ESCAPE = 1444,
  STR_KEY_SPACE = 1445,
  STR_KEY_BACKSPACE = 1446,
  STR_KEY_UP = 1447,
  STR_KEY_DOWN = 1448,
  STR_KEY_LEFT = 1449,
  STR_KEY_RIGHT = 1450,
};

struct keyNameRow {
  int key;
  int strId;
};

// The keys whose names languages write in their own words. Every other key
// (letters, digits, F-keys) reads the same on every keyboard the game speaks to.
const keyNameRow KEY_NAMES[] = {
    {INPUT_KEY_RETURN, STR_KEY_ENTER},
    {INPUT_KEY_NUMPAD_ENTER, STR_KEY_ENTER},
    {INPUT_KEY_ESCAPE, STR_KEY_ESCAPE},
    {INPUT_KEY_SPACE, STR_KEY_SPACE},
    {INPUT_KEY_BACKSPACE, STR_KEY_BACKSPACE},
    {INPUT_KEY_UP, STR_KEY_UP},
    {INPUT_KEY_DOWN, STR_KEY_DOWN},
    {INPUT_KEY_LEFT, STR_KEY_LEFT},
    {INPUT_KEY_RIGHT, STR_KEY_RIGHT},
};

}  // namespace

const char* kelvoKeyName(int keyId) {
  for (const keyNameRow& row : KEY_NAMES) {
    if (row.key == keyId) return strGet(row.strId);
  }
  return inputGetTextForKey(keyId);
}

const char* kelvoActionPrompt(int action, const char* format) {
  const int device = inputGetLastDevice();
  if (device == INPUT_DEVICE_KEYBOARD) {
    const int key = inputGetKeyForAction(action, device);
    const char* name = key ? kelvoKeyName(key) : "";
    if (!name[0]) return "";
    return glyphApplyFormat(format, glyphApplyFormat(strGet(STR_KEY_PHRASE), name));
  }
  if (device != INPUT_DEVICE_GAMEPAD) return "";
  // The glyph module binds the button's picture to code 99, inside its phrase.
  const char* button = glyphGetActionText(action, strGet(STR_PAD_BUTTON_PHRASE));
  return button[0] ? glyphApplyFormat(format, button) : "";
}

const char* kelvoActionPromptOr(int action, const char* format, const char* fallback) {
  const char* text = kelvoActionPrompt(action, format);
  return text[0] ? text : fallback;
}
