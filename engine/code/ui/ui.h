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

// Fonts by style: 0 the text font, 1 the main font. A style outside 0..1 stops
// the program; a style with no font registered gives null.
#define FONTSTYLE_NUM 2
class CFont;
bool uiRegisterFont(int fontStyle, CFont* font);
CFont* uiGetFont(int fontStyle);
