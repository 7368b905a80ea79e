#include "ui/ui.h"

#include "engine/engine.h"
#include "engine/debug.h"

void uiInit() {}
bool uiSetup() { return true; }
void uiUnSetup() {}
void glyphInit() {}
void glyphSetup() {}
void glyphTick() {}
void glyphUnSetup() {}

static float s_subtitleClock;
void subtitleInit() { s_subtitleClock = 0; }
void subtitleSetup() { s_subtitleClock = 0; }
void subtitleTick() { s_subtitleClock += engineGetBaseDeltaSecs(); }
void subtitleUnSetup() {}

static CFont* s_uiFonts[FONTSTYLE_NUM];

bool uiRegisterFont(int fontStyle, CFont* font) {
  ENGINE_ASSERT(fontStyle>=0 && fontStyle<FONTSTYLE_NUM);
  s_uiFonts[fontStyle] = font;
  return true;
}

CFont* uiGetFont(int fontStyle) {
  ENGINE_ASSERT(fontStyle>=0 && fontStyle<FONTSTYLE_NUM);
  return s_uiFonts[fontStyle];
}
