// Font files and the inline text icons the game binds on its text font.
#pragma once

#define KELVO_NUM_MAIN_FONT_FILES 3
#define KELVO_NUM_LANGUAGE_FONTS 4
#define KELVO_NUM_TEXT_ICONS 55

// The main font file: the first row whose minLongSide the screen's longer side
// reaches (rows in descending order, the last one has 0).
struct kelvoMainFontFile {
  int minLongSide;
  const char* file;
};

// Text font of a language written in its own script; every other language
// uses the main font file.
struct kelvoLanguageFont {
  int language;
  const char* file;
  float textScale;
};

// One inline icon ("^NN" in a text): a whole texture, or frame `frame` of a
// sprite row of the current game's atlas. Sizes are fractions of the line height.
struct kelvoTextIcon {
  int code;
  int texture;    // -1: a sprite picture
  int spriteRow;  // -1: a whole texture
  int frame;
  float width;
  float height;
  bool innerPart;  // only the 0.1..0.9 portion of the sprite's UV rectangle
};

extern const kelvoMainFontFile g_mainFontFiles[KELVO_NUM_MAIN_FONT_FILES];
extern const kelvoLanguageFont g_languageFonts[KELVO_NUM_LANGUAGE_FONTS];
extern const kelvoTextIcon g_textIcons[KELVO_NUM_TEXT_ICONS];
