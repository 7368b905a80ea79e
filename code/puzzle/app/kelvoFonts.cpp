#include "puzzle/app/kelvoFonts.h"

#include <algorithm>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoFontTables.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "ui/uidraw.h"
#include "util/str_util.h"
#include "util/vector.h"

kelvoFonts g_kelvoFonts;

static const char* KELVO_FONT_FOLDER = "font";
// The generated font files give their full line height; lines sit closer.
static const float KELVO_MAIN_FONT_LINE_TIGHTEN = 5.0f;
static const int KELVO_TEXT_ENCODING_UTF8 = 1;

const char* kelvoGetMainFontFile(int screenWidth, int screenHeight) {
  int longSide = std::max(screenWidth, screenHeight);
  // Rows go from the largest minimum down; the last has no minimum.
  for (const kelvoMainFontFile& row : g_mainFontFiles) {
    if (longSide >= row.minLongSide) return row.file;
  }
  return g_mainFontFiles[KELVO_NUM_MAIN_FONT_FILES - 1].file;
}

const kelvoLanguageFont* kelvoGetLanguageFont(int language) {
  for (const kelvoLanguageFont& row : g_languageFonts) {
    if (row.language == language) return &row;
  }
  return nullptr;
}

// A font file the game cannot use leaves its texts unreadable: the player
// hears which file and why.
static bool loadFontFile(CFont* font, const char* file) {
  std::string why;
  const int faults = engineGetFaultCount();
  if (font->Load(KELVO_FONT_FOLDER, file, &why) == 0) return true;
  // A damaged archive entry the file layer has reported already.
  if (engineGetFaultCount() == faults)
    engineReportFault("A font cannot be loaded: %s. Reinstalling the game mends this.", why.c_str());
  return false;
}

bool kelvoLoadMainFont(CFont* font) {
  const char* file = kelvoGetMainFontFile(engineGetScreenSizeX(), engineGetScreenSizeY());
  const bool loaded = loadFontFile(font, file);
  font->SetLineSpacing(font->GetFontHeight() - KELVO_MAIN_FONT_LINE_TIGHTEN);
  font->SetTextEncoding(KELVO_TEXT_ENCODING_UTF8);
  font->SetTextScale(1.0f);
  return loaded;
}

bool kelvoLoadTextFont() {
  const kelvoLanguageFont* row = kelvoGetLanguageFont(strGetLanguage());
  if (!row) return kelvoLoadMainFont(&g_kelvoFonts.textFont);
  const bool loaded = loadFontFile(&g_kelvoFonts.textFont, row->file);
  g_kelvoFonts.textFont.SetTextEncoding(KELVO_TEXT_ENCODING_UTF8);
  g_kelvoFonts.textFont.SetTextScale(row->textScale);
  return loaded;
}

void kelvoReleaseTextFont() { g_kelvoFonts.textFont.UnregisterAll(); }

void kelvoReleaseFonts() {
  kelvoReleaseTextFont();
  g_kelvoFonts.mainFont.UnregisterAll();
}

bool kelvoReloadFonts() {
  kelvoReleaseTextFont();
  const bool loaded = kelvoLoadTextFont();
  g_kelvoFonts.textFont.LoadTextures();
  return loaded;
}

void kelvoReloadAllFonts() {
  kelvoLoadMainFont(&g_kelvoFonts.mainFont);
  g_kelvoFonts.mainFont.LoadTextures();
  kelvoLoadTextFont();
  g_kelvoFonts.textFont.LoadTextures();
}

bool kelvoSetupFonts() {
  uiRegisterFont(KELVO_FONT_STYLE_TEXT, &g_kelvoFonts.textFont);
  uiRegisterFont(KELVO_FONT_STYLE_MAIN, &g_kelvoFonts.mainFont);
  // The text font is often the main font's file again: one damaged file is
  // told once.
  return kelvoLoadMainFont(&g_kelvoFonts.mainFont) && kelvoLoadTextFont();
}

void kelvoSetupTextIcons() {
  // The interface follows the header: both scale by the device class's header
  // height, not by the bare screen height. A nearly square screen has room
  // for a larger interface than its short header gives, at a fixed 1.7.
  uiSetScale(engineIsSquareScreen() ? KELVO_SQUARE_SCREEN_UI_SCALE : kelvoHudScale());
  const kelvoGame* game = kelvoGetCurrentGame();
  if (!game) return;
  const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
  CFont& font = g_kelvoFonts.textFont;
  for (const kelvoTextIcon& icon : g_textIcons) {
    if (icon.spriteRow < 0) {
      font.SetControlCodeToTexture(icon.code, icon.texture, icon.width, icon.height, white);
      continue;
    }
    vec4 uv;
    int texture = game->getSpriteUV(icon.spriteRow, icon.frame, &uv.x, &uv.y, &uv.z, &uv.w, false);
    if (icon.innerPart) uv = rectSubRect(uv, vec4(0.1f, 0.1f, 0.9f, 0.9f));
    font.SetControlCodeToTextureUV(icon.code, texture, uv.x, uv.y, uv.z, uv.w, icon.width, icon.height, white);
  }
}
