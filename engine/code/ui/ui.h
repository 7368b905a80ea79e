// The interface toolkit's life-cycle calls.
#pragma once

void uiInit();
bool uiSetup();
void uiUnSetup();
void glyphInit();
void glyphSetup();
void glyphTick();
void glyphUnSetup();
void subtitleInit();
void subtitleSetup();
void subtitleTick();
void subtitleUnSetup();
