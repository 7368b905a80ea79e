// The game's two bitmap fonts and the inline icons of its texts. The main font
// is chosen by the size of the screen, the text font by the language (the main
// font file again for the languages written in Latin letters). They are the
// interface toolkit's font styles 1 and 0.
#pragma once

#include "puzzle/app/kelvoFontTables.h"
#include "ui/font.h"

#define KELVO_FONT_STYLE_TEXT 0
#define KELVO_FONT_STYLE_MAIN 1
#define KELVO_SQUARE_SCREEN_UI_SCALE 1.7f

struct kelvoFonts {
  CFont textFont;
  CFont mainFont;
};

extern kelvoFonts g_kelvoFonts;

// The main font file for a screen of this size in pixels.
const char* kelvoGetMainFontFile(int screenWidth, int screenHeight);
// The language font row of a language, or null for the Latin-letter languages.
const kelvoLanguageFont* kelvoGetLanguageFont(int language);

// The loaders are false when a font file is refused (the font stays as it
// was); the player is told which file and why.
bool kelvoLoadMainFont(CFont* font);
bool kelvoLoadTextFont();
void kelvoReleaseTextFont();
void kelvoReleaseFonts();
bool kelvoReloadFonts();
void kelvoReloadAllFonts();
// Registers both fonts with the toolkit and loads them (game initialisation);
// false when a font file was refused.
bool kelvoSetupFonts();
// The interface scale for this screen, then the icon bindings of the text font
// (only with a current game object, whose atlas the sprite icons come from).
void kelvoSetupTextIcons();
