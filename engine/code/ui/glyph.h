// Input-prompt glyphs: the picture of the key or pad button bound to an action,
// drawn at a position or inlined into a text (control code 99 for pad buttons,
// the key's name for keyboard keys), with a white flash after a press.
#pragma once

#include "util/vector.h"

struct rlTexture;

#define GLYPH_NUM_SETS 8
#define GLYPH_SET_SIZE 26
#define GLYPH_CONTROL_CODE 99
#define GLYPH_FLASH_SECS 0.25f
#define GLYPH_BLINK_RATE 1.5f
// Key records start this long after their last press.
#define GLYPH_IDLE_SECS 20.0f
#define GLYPH_NUM_KEYS 256

struct inputGlyph {
  int used;
  vec4 uv;
  vec4 blinkUv;
  float angle;
  float aspect;
  float size;
  float textSize;
};

struct inputGlyphSet {
  inputGlyph glyphs[GLYPH_SET_SIZE];
};

// Seconds since each key was last down, kept per device because the input module's
// key records hold the analog value, not the release time.
struct glyphKeyTimes {
  float keyboard[GLYPH_NUM_KEYS];
  float pad[GLYPH_SET_SIZE];
};

extern inputGlyphSet g_glyphSets[GLYPH_NUM_SETS];
extern rlTexture* g_glyphTextures[GLYPH_NUM_SETS];
extern glyphKeyTimes g_glyphKeyTimes;

void glyphInit();
void glyphSetup();
void glyphTick();
void glyphUnSetup();
void glyphSetupSet(int set, int layout);
void glyphSetTexture(int set, rlTexture* texture);
inputGlyphSet* glyphGetSet(int set);
int glyphGetSetForDevice(int device);
bool glyphIsBlinkPhase();
float glyphGetKeyIdleTime(int device, int keyId);
void glyphRenderButton(int device, int keyId, float x, float y, float size, float alpha);
void glyphDrawAction(int action, float x, float y, float size, float alpha);
const char* glyphGetActionText(int action, const char* format);
const char* glyphGetActionTextOr(int action, const char* format, const char* fallback);
// The format with its first "%s" replaced by the prompt and "%%" by "%"; every
// other conversion is kept as plain text, so a translated format cannot read
// arguments that were never passed.
const char* glyphApplyFormat(const char* format, const char* prompt);
