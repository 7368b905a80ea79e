// The language page (28): one button per offered language. A press shows the
// notice banner; the switch itself (strings, fonts, the page left, a save)
// happens on the next tick, so the banner is drawn once before the work. On a
// first start the page stands instead of the main menu: it has no way back and
// leads to the start page.
#pragma once

#define KELVO_NUM_LANGUAGE_BUTTONS 11

// The language a button of the page selects, -1 for any other id.
int kelvoLanguageOfButton(int buttonId);

// Switches strings and fonts to the language. A language without strings or a
// font that cannot be loaded keeps the present language; false then.
bool kelvoSwitchLanguage(int language);

void kelvo_languageEnter();
void kelvo_languageTick(bool live);
void kelvo_languageDraw(bool live);
