#include "ui/ui.h"

#include "engine/engine.h"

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
