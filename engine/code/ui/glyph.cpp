// Input-prompt glyphs.
#include "ui/glyph.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "input/input.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"

// One prompt table per set index. glyphSetup fills each set from the layout of the same number,
// and glyphSetupSet can refill any set from another layout.
inputGlyphSet g_glyphSets[GLYPH_NUM_SETS];
// Stays null until glyphSetTexture names a picture for the set. Drawing hands the pointer on as it
// is, and glyphGetActionText reports a null one as texture id -1.
rlTexture* g_glyphTextures[GLYPH_NUM_SETS];
glyphKeyTimes g_glyphKeyTimes;

// These two keyboard keys draw a picture from the keyboard set (slot 1 for Enter, slot 2 for
// Backspace) over the key cap instead of their name.
static const int GLYPH_KEY_ENTER = 28;
static const int GLYPH_KEY_BACKSPACE = 14;

// =============================================================================
// Sets and layouts
// =============================================================================

static void glyphSet(inputGlyphSet* set, int index, const vec4& uv, float angle, float aspect, float size,
                     float textSize) {
  // blinkUv starts equal to uv, so a glyph without its own blink picture looks the same in both
  // blink phases. The index must be below GLYPH_SET_SIZE.
  inputGlyph& g = set->glyphs[index];
  g.used = 1;
  g.uv = g.blinkUv = uv;
  g.angle = angle;
  g.aspect = aspect;
  g.size = size;
  g.textSize = textSize;
}

// Face buttons Y, A, X, B on the lower half and the shoulders on the upper half,
// the arrangement of every pad picture sheet this toolkit draws.
static void glyphSetFaceAndShoulders(inputGlyphSet* set) {
  // Slots 7 to 10 take the four quarter-wide cells of the lower half, right to left, drawn 1.25
  // times the requested size and 0.9 as tall as wide. The shoulder slots 11 and 12 are drawn at
  // the requested size.
  glyphSet(set, 7, vec4(0.75f, 0.5f, 1.0f, 1.0f), 0, 0.9f, 1.25f, 0.9f);
  glyphSet(set, 8, vec4(0.5f, 0.5f, 0.75f, 1.0f), 0, 0.9f, 1.25f, 0.9f);
  glyphSet(set, 9, vec4(0.25f, 0.5f, 0.5f, 1.0f), 0, 0.9f, 1.25f, 0.9f);
  glyphSet(set, 10, vec4(0.0f, 0.5f, 0.25f, 1.0f), 0, 0.9f, 1.25f, 0.9f);
  glyphSet(set, 11, vec4(0.009765625f, 0.015625f, 0.509765625f, 0.2578125f), 0, 1, 1, 1);
  glyphSet(set, 12, vec4(0.009765625f, 0.26953125f, 0.42647058f, 0.51171875f), 0, 1, 1, 1);
}

// An index outside the sets does nothing. A layout the switch does not know leaves the set empty.
void glyphSetupSet(int setIndex, int layout) {
  inputGlyphSet* set = glyphGetSet(setIndex);
  if (!set) return;
  *set = inputGlyphSet();
  switch (layout) {
    case 0:
    case 1:
      glyphSet(set, 0, vec4(0, 0, 0.5f, 0.5f), 0, 1, 1.2f, 1);
      glyphSet(set, 1, vec4(0, 0.75f, 0.5f, 1), 0, 0.75f, 1, 1);
      glyphSet(set, 2, vec4(0, 0.5f, 0.5f, 0.75f), 0, 0.75f, 1, 1);
      break;
    case 2: {
      // Slots 3 to 6 all show the same cell, each turned by its own angle.
      const float angles[4] = {180, 0, 90, 270};
      for (int i = 0; i < 4; i++) glyphSet(set, 3 + i, vec4(0.75f, 0.0f, 1.0f, 0.25f), angles[i], 1, 1.1f, 1);
      glyphSetFaceAndShoulders(set);
      break;
    }
    case 3:
    case 5:
      glyphSetFaceAndShoulders(set);
      break;
    case 4:
      glyphSet(set, 1, vec4(0.5f, 0.25f, 0.75f, 0.5f), 0, 0.75f, 1.3f, 1);
      glyphSet(set, 2, vec4(0.5f, 0, 0.75f, 0.25f), 0, 0.75f, 1.3f, 1);
      glyphSetFaceAndShoulders(set);
      break;
    case 6:
    case 7:
      glyphSet(set, 1, vec4(0.5f, 0.25f, 0.75f, 0.5f), 0, 0.75f, 1.3f, 1);
      glyphSet(set, 2, vec4(0.5f, 0, 0.75f, 0.25f), 0, 0.75f, 1.3f, 1);
      glyphSetFaceAndShoulders(set);
      glyphSet(set, 25, vec4(0.75f, 0.25f, 1.0f, 0.5f), 0, 0.75f, 1.3f, 1);
      // Only layout 6 gives slot 8 a second picture, so that button alternates between its two
      // cells at GLYPH_BLINK_RATE.
      if (layout == 6) set->glyphs[8].blinkUv = vec4(0.75f, 0.0f, 1.0f, 0.25f);
      break;
    default:
      break;
  }
}

// =============================================================================
// Life cycle
// =============================================================================

void glyphInit() {
  // Idle times start at GLYPH_IDLE_SECS, far past GLYPH_FLASH_SECS, so no key flashes when the
  // game starts.
  for (rlTexture*& t : g_glyphTextures) t = nullptr;
  for (float& t : g_glyphKeyTimes.keyboard) t = GLYPH_IDLE_SECS;
  for (float& t : g_glyphKeyTimes.pad) t = GLYPH_IDLE_SECS;
}

void glyphSetup() {
  for (int i = 2; i < GLYPH_NUM_SETS; i++) glyphSetupSet(i, i);
  glyphSetupSet(0, 0);
  glyphSetupSet(1, 1);
}

// A pad key counts as down when the record for pad -1 or pad 0 has the down bit. A missing record
// counts as up.
static bool glyphKeyDown(int device, int keyId) {
  if (device == INPUT_DEVICE_GAMEPAD) {
    for (int pad : {-1, 0}) {
      const keyInput* record = inputGetKeyRecord(INPUT_DEVICE_GAMEPAD, keyId, pad);
      if (record && (record->state & INPUT_KEY_DOWN_BIT)) return true;
    }
    return false;
  }
  const keyInput* record = inputGetKeyRecord(INPUT_DEVICE_KEYBOARD, keyId, 0);
  return record && (record->state & INPUT_KEY_DOWN_BIT);
}

// A held key's time is set back to 0 each tick, and a released key's time grows by the frame time,
// capped at GLYPH_IDLE_SECS. Example: with 0.016 s frames a released key reaches 0.25 s after
// about 16 ticks, and its flash is over. Pad key 0 is not polled, and glyphDrawAction and
// glyphGetActionText treat key 0 as unbound.
void glyphTick() {
  const float dt = engineGetBaseDeltaSecs();
  for (int key = 0; key < GLYPH_NUM_KEYS; key++) {
    float& t = g_glyphKeyTimes.keyboard[key];
    t = glyphKeyDown(INPUT_DEVICE_KEYBOARD, key) ? 0.0f : std::min(t + dt, GLYPH_IDLE_SECS);
  }
  for (int key = 1; key < GLYPH_SET_SIZE; key++) {
    float& t = g_glyphKeyTimes.pad[key];
    t = glyphKeyDown(INPUT_DEVICE_GAMEPAD, key) ? 0.0f : std::min(t + dt, GLYPH_IDLE_SECS);
  }
}

void glyphUnSetup() {}

// =============================================================================
// Queries
// =============================================================================

void glyphSetTexture(int set, rlTexture* texture) {
  // An index outside the sets is ignored.
  if (set >= 0 && set < GLYPH_NUM_SETS) g_glyphTextures[set] = texture;
}

inputGlyphSet* glyphGetSet(int set) { return (set >= 0 && set < GLYPH_NUM_SETS) ? &g_glyphSets[set] : nullptr; }

// The variant check comes first, so on that variant every device, pad, keyboard or other, uses set
// 6. Any other device gets -1, which glyphGetSet turns into null.
int glyphGetSetForDevice(int device) {
  if (engineGetSystemVariant() == 2) return 6;
  if (device == INPUT_DEVICE_GAMEPAD) return 4;
  if (device == INPUT_DEVICE_KEYBOARD) return 0;
  return -1;
}

// The clock times 1.5 makes one blink cycle last about 0.667 s. The second half of each cycle is
// the blink phase. Example: at totalTime 1.0, t is 1.5, its fraction is 0.5, and the answer is
// true.
bool glyphIsBlinkPhase() {
  const float t = g_engine.totalTime * GLYPH_BLINK_RATE;
  return t - std::floor(t) >= 0.5f;
}

// Keys outside the tables are reported as idle, so they never flash.
float glyphGetKeyIdleTime(int device, int keyId) {
  if (device == INPUT_DEVICE_GAMEPAD) return (keyId >= 0 && keyId < GLYPH_SET_SIZE) ? g_glyphKeyTimes.pad[keyId] : GLYPH_IDLE_SECS;
  return (keyId >= 0 && keyId < GLYPH_NUM_KEYS) ? g_glyphKeyTimes.keyboard[keyId] : GLYPH_IDLE_SECS;
}

// The white flash of a key just pressed: alpha 1 while held, fading out over
// 0.25 s after release; false once it has faded.
static bool glyphFlash(int device, int keyId, vec4* colour) {
  // Example: 0.1 s after release the flash alpha is 1 - 0.1 / 0.25 = 0.6.
  const float t = glyphGetKeyIdleTime(device, keyId);
  if (t >= GLYPH_FLASH_SECS) return false;
  *colour = vec4(1, 1, 1, 1.0f - t / GLYPH_FLASH_SECS);
  return true;
}

// =============================================================================
// Drawing
// =============================================================================

static vec4 glyphRect(const inputGlyph& g, float x, float y, float size) {
  // The width is size times the glyph's own size, and the height is that width times its aspect,
  // centred on x, y. Example: size 40 on a face button (size 1.25, aspect 0.9) gives 50 by 45, so
  // the rect spans x±25 and y±22.5.
  const float w = size * g.size, h = w * g.aspect;
  return vec4(x - w * 0.5f, y - h * 0.5f, x + w * 0.5f, y + h * 0.5f);
}

static void glyphDrawOne(rlTexture* t, const inputGlyph& g, const vec4& uv, float x, float y, float size,
                         const vec4& colour, float angle) {
  rlRenderRotated(t, glyphRect(g, x, y, size), uv, colour, angle);
}

// Draws only for a pad or a keyboard. The flash alpha is multiplied by the caller's alpha, so a
// fading prompt's flash fades with it.
void glyphRenderButton(int device, int keyId, float x, float y, float size, float alpha) {
  if (device != INPUT_DEVICE_GAMEPAD && device != INPUT_DEVICE_KEYBOARD) return;
  const int setIndex = glyphGetSetForDevice(device);
  const inputGlyphSet* set = glyphGetSet(setIndex);
  if (!set) return;
  rlTexture* t = g_glyphTextures[setIndex];
  const vec4 c(1, 1, 1, alpha);
  vec4 flash;
  const bool flashing = glyphFlash(device, keyId, &flash);
  flash.w *= alpha;

  if (device == INPUT_DEVICE_GAMEPAD) {
    // A pad key outside the set, or a slot the layout left unused, draws nothing.
    if (keyId < 0 || keyId >= GLYPH_SET_SIZE || !set->glyphs[keyId].used) return;
    const inputGlyph& g = set->glyphs[keyId];
    const vec4& uv = glyphIsBlinkPhase() ? g.blinkUv : g.uv;
    // The glyph is drawn in blend mode 2, and the flash is drawn as a second copy of the same quad
    // in mode 3, after which mode 2 is set again.
    rlSetBlendMode(2);
    glyphDrawOne(t, g, uv, x, y, size, c, g.angle);
    if (flashing) {
      rlSetBlendMode(3);
      glyphDrawOne(t, g, uv, x, y, size, flash, g.angle);
      rlSetBlendMode(2);
    }
    return;
  }

  // Slot 0 is the key cap that every keyboard prompt is drawn on, with or without a flash.
  const inputGlyph& cap = set->glyphs[0];
  rlSetBlendMode(2);
  glyphDrawOne(t, cap, cap.uv, x, y, size, c, 0);
  if (flashing) {
    rlSetBlendMode(3);
    glyphDrawOne(t, cap, cap.uv, x, y, size, flash, 0);
    rlSetBlendMode(2);
  }
  // Enter and Backspace draw their picture over the cap, without the flash and without a name.
  if (keyId == GLYPH_KEY_ENTER || keyId == GLYPH_KEY_BACKSPACE) {
    const inputGlyph& g = set->glyphs[keyId == GLYPH_KEY_ENTER ? 1 : 2];
    glyphDrawOne(t, g, g.uv, x, y, size, c, 0);
    return;
  }
  // The key name is centred both ways in the cap's rect and shrinks to fit it. The shadow is black
  // at the caller's alpha.
  const char* name = inputGetTextForKey(keyId);
  CFont* font = uiGetFont(0);
  if (!font || !name || !name[0]) return;
  // A long key name is drawn smaller rather than past its cap.
  fontPrintInBox(font, glyphRect(cap, x, y, size), size, 1, 1, false, name, c, vec4(0, 0, 0, alpha));
}

// The prompt follows the device last used. Key 0 means the action has no binding on that device,
// so nothing is drawn.
void glyphDrawAction(int action, float x, float y, float size, float alpha) {
  const int device = inputGetLastDevice();
  const int key = inputGetKeyForAction(action, device);
  if (key == 0) return;
  glyphRenderButton(device, key, x, y, size, alpha);
}

// =============================================================================
// Prompts in text
// =============================================================================

const char* glyphApplyFormat(const char* format, const char* prompt) {
  // A null prompt counts as empty, and a null format gives the prompt alone. Example: "Press %s to
  // %s 100%%" with prompt "^99" gives "Press ^99 to %s 100%".
  if (!prompt) prompt = "";
  if (!format) return engineFormat("%s", prompt);
  std::string out;
  bool substituted = false;
  for (const char* p = format; *p; p++) {
    // A lone '%' at the end sees '\0' next, so it falls through and is copied as it is.
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p++;
    } else if (p[0] == '%' && p[1] == 's' && !substituted) {
      out += prompt;
      substituted = true;
      p++;
    } else {
      out += *p;
    }
  }
  // The built text goes to engineFormat as the argument of a plain "%s", so no '%' left in it is
  // read as a conversion.
  return engineFormat("%s", out.c_str());
}

// A keyboard prompt is the key's name. A pad prompt sets control code 99 of font 0 to the glyph's
// picture and answers "^99". Any other device, or a missing binding or an unused slot, answers "".
const char* glyphGetActionText(int action, const char* format) {
  const int device = inputGetLastDevice();
  const int key = inputGetKeyForAction(action, device);
  if (key == 0) return "";
  if (device == INPUT_DEVICE_KEYBOARD) return glyphApplyFormat(format, inputGetTextForKey(key));
  if (device != INPUT_DEVICE_GAMEPAD) return "";

  const int setIndex = glyphGetSetForDevice(device);
  const inputGlyphSet* set = glyphGetSet(setIndex);
  if (!set || key < 0 || key >= GLYPH_SET_SIZE || !set->glyphs[key].used) return "";
  const inputGlyph& g = set->glyphs[key];
  CFont* font = uiGetFont(0);
  if (font) {
    const vec4& uv = glyphIsBlinkPhase() ? g.blinkUv : g.uv;
    const rlTexture* t = g_glyphTextures[setIndex];
    // Each call rewrites slot 99 of font 0, so a text holding "^99" shows whichever glyph was set
    // last before it is drawn. The blink phase and flash are those at the time of the call, and
    // the size is in fractions of the font's line height.
    font->SetControlCodeToTextureUV(GLYPH_CONTROL_CODE, t ? t->id : -1, uv.x, uv.y, uv.z, uv.w, g.textSize,
                                    g.textSize * g.aspect, vec4(1, 1, 1, 1));
    vec4 flash;
    // With no flash the glow is set fully transparent, so the glow of an earlier prompt does not
    // linger.
    font->SetControlCodeGlow(GLYPH_CONTROL_CODE, glyphFlash(device, key, &flash) ? flash : vec4(0, 0, 0, 0));
  }
  return glyphApplyFormat(format, "^99");
}

// The fallback is used whenever the prompt comes out empty: unbound, an unknown device, or an
// unused slot.
const char* glyphGetActionTextOr(int action, const char* format, const char* fallback) {
  const char* text = glyphGetActionText(action, format);
  return text[0] ? text : fallback;
}
