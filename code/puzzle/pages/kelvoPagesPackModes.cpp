/*
 * Builds and runs two pages: the mode book (page 25) and the end picture (page 19). The mode book
 * lays out one custom button per mode from the current pack's mode row, draws each with its
 * picture or, without one, its label alone, and routes presses through pressMode to the tutorial,
 * level select, another pack or the edition-link page. The end picture covers the screen with a
 * single button that leads to the credits, and draws a shining picture and a caption whose alpha
 * follows the transition.
 */
#include "puzzle/pages/kelvoPagesPackModes.h"

#include <algorithm>

#include "engine/engine.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesArt.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

const int TEX_BOOK_BACKGROUND = 104;
const int TEX_GAME_COMPLETE = 228;
const int TEX_GAME_COMPLETE_MASK = 229;
const int TEX_ICON_COMPLETE = 216;
const int TEX_ICON_COMPLETE_MASK = 217;
const int STRING_WELL_DONE = 36;
const int LANGUAGE_ENGLISH = 0;
// With cross-promotion disabled, a pack shows only its first modes; for example, a row listing 4
// shows 2.
const int MAX_MODES_WITHOUT_PROMOTION = 2;
const int MODE_OTHER_PACK_TARGET = 2;

// Screen height over the engine's reference height, or over 320 when none is set; for example, a
// 640-pixel screen with no reference gives 2.
float unitU() {
  const float H = uiGetScreenHeight();
  return g_engine.referenceHeight > 0.0f ? H / g_engine.referenceHeight : H / 320.0f;
}

// Null for an invalid pack; row[0] holds the mode count, followed by three-int records.
const int* modeRow(int pack) { return kelvoIsValidPack(pack) ? kelvoPackModes[pack] : nullptr; }

// The record of mode i: {button id, string id, texture id}.
const int* modeRecord(const int* row, int i) { return row + 1 + 3 * i; }

// The mode's picture belongs to its pack's art; in another pack's run only
// the label shows.
bool drawPackModeButton(uiButton* button) {
  // textureId stays -1 when the record carries no picture.
  int stringId = 0, textureId = -1;
  if (!kelvoModeButtonRecord(button, &stringId, &textureId)) return true;
  // Drawn in full when there is no picture or it is loaded; otherwise the code below prints the
  // label alone.
  if (textureId < 0 || kelvoPageTextureReady(textureId)) return kelvoDrawModeButton(button);
  if (!uiIsTopSlot()) return true;
  if (CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT)) {
    const vec4& r = button->drawRect;
    fontSetHeight(font, 22.0f * unitU());
    fontSetAlign(font, 1, 4);
    // Label centred on the rect's midpoint, with x/z as the horizontal edges and y/w as the
    // vertical ones.
    fontPrint(font, 0.5f * (r.x + r.z), 0.5f * (r.y + r.w), strGet(stringId), vec4(1, 1, 1, uiGetAlpha()));
  }
  return true;
}

void pressMode(int pressed) {
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  switch (pressed) {
    case KELVO_PACKMODE_TUTORIAL:
      // The tutorial opens only if the pack has a valid tutorial tier with at least one stage;
      // otherwise the press does nothing, not even a sound.
      if (pack && kelvoIsValidTier(pack->tutorialTier) && kelvoGetTierNumStages(pack->tutorialTier) > 0) {
        kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
        kelvoOpenStageTitle(kelvoGetTierStage(pack->tutorialTier, 0), 3.0f, false);
      }
      break;
    case KELVO_PACKMODE_PLAY:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiEnterPage(KELVO_PAGE_LEVELSELECT, false);
      break;
    case KELVO_PACKMODE_OTHER_PACK:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      // The pack switches before the main menu page is looked up, so that the lookup sees the new
      // pack.
      kelvoSwitchContentPack(MODE_OTHER_PACK_TARGET);
      uiEnterPage(kelvoGetMainMenuPage(), false);
      uiSetTransitionTime(1.5f);
      break;
    case KELVO_PACKMODE_EDITION_LINK:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiEnterPage(KELVO_PAGE_EDITIONLINK, false);
      break;
    // Zero or any id not listed here, such as the back button's, is ignored.
    default:
      break;
  }
}

}  // namespace

int kelvoPackModeCount(int pack) {
  const int* row = modeRow(pack);
  if (!row) return 0;
  // Clamps the row's count to 0..4; for example, a count of 5 gives 4, which drops to 2 without
  // promotion.
  const int n = std::max(0, std::min(row[0], 4));
  return g_kelvoState.disableCrossPromotion ? std::min(n, MAX_MODES_WITHOUT_PROMOTION) : n;
}

// ---- page 25: the mode book -------------------------------------------------------

void kelvo_packModesEnter() {
  kelvoAddBackButton();
  const int pack = kelvoGetCurrentContentPack();
  const int* row = modeRow(pack);
  const int n = kelvoPackModeCount(pack);
  // One column for one or two modes, two columns for three or four.
  const int columns = n < 3 ? 1 : 2;
  for (int i = 0; i < n; ++i) {
    const int* mode = modeRecord(row, i);
    uiButton* b = uiAddButtonCustom(mode[0], 0);
    float x0, y0, x1, y1;
    // Cells in mode order: (0, 0), (1, 0), (0, 1), (1, 1).
    kelvoGetWidePanelButtonRect(columns, i % 2, i / 2, &x0, &y0, &x1, &y1);
    uiButtonSetRectEdges(b, x0, y0, x1, y1);
    b->userValue = kelvoModeButtonValue(mode[1], mode[2]);
    uiButtonSetCallback(b, 0, drawPackModeButton);
  }
  // Once the tutorial is done or some level counts, focus starts on the second mode instead of the
  // first.
  if (n >= 2 && (kelvoIsPackTutorialComplete() || kelvoCountAllLevels(1, true, true) > 0)) {
    if (uiButton* second = uiFindButton(modeRecord(row, 1)[0])) uiMoveFocus(second);
  }
}

void kelvo_packModesTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  g_pageFade += engineGetBaseDeltaSecs();
  // Back and mode presses are read only while the UI takes input.
  if (!uiTakesInput()) return;
  if (kelvoBackChosen()) {
    uiEnterPage(kelvoGetMainMenuPage(), false);
    uiSetTransitionTime(0.25f);
    return;
  }
  pressMode(uiGetPressedID());
}

void kelvo_packModesDraw(bool live) {
  if (!live) return;
  // The book texture fills the panel twice: whole on the left half, and mirrored horizontally on
  // the right half by reversing u.
  if (uiIsTopSlot() && kelvoPageTextureReady(TEX_BOOK_BACKGROUND)) {
    float x0, y0, x1, y1;
    kelvoGetWidePanelRect(&x0, &y0, &x1, &y1);
    const float cx = 0.5f * (x0 + x1);
    const vec4 white(1, 1, 1, uiGetAlpha());
    kelvoDrawPageTexture(TEX_BOOK_BACKGROUND, vec4(x0, y0, cx, y1), vec4(0, 0, 1, 1), white);
    kelvoDrawPageTexture(TEX_BOOK_BACKGROUND, vec4(cx, y0, x1, y1), vec4(1, 0, 0, 1), white);
  }
  kelvoHudDrawHeader();
}

// ---- page 19: the end picture -----------------------------------------------------------

void kelvo_endPictureEnter() {
  // The glow behind the picture fades in afresh, as behind the main menu.
  kelvoResetMenuParticles();
  uiButton* screen = uiAddButtonCustom(KELVO_ENDPICTURE_BUTTON_SCREEN, 0);
  uiButtonSetRectEdges(screen, 0.0f, 0.0f, uiGetScreenWidth(), uiGetScreenHeight());
  // Restarting the fade makes the picture's shine start from zero.
  g_pageFade = 0.0f;
}

void kelvo_endPictureTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  g_pageFade += engineGetBaseDeltaSecs();
  // A tap anywhere or back both lead to the credits.
  if (uiGetPressedID() == KELVO_ENDPICTURE_BUTTON_SCREEN || uiBackPressed()) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
    uiEnterPage(KELVO_PAGE_CREDITS, false);
    uiSetTransitionTime(1.5f);
  }
}

void kelvo_endPictureDraw(bool live) {
  if (!live) return;
  // When arriving from the stage-complete page, the level select is drawn underneath.
  if (uiGetOutgoingPage() == KELVO_PAGE_STAGECOMPLETE) kelvo_levelSelectDraw(true);
  kelvoHudDrawHeader();
  const float b = uiGetAfterTransition();
  // b is the transition's progress and serves as alpha; before it rises above zero, only the
  // header draws.
  if (b <= 0.0f) return;
  const float W = uiGetScreenWidth(), u = unitU(), s = uiGetScale();
  const bool english = strGetLanguage() == LANGUAGE_ENGLISH;
  const int picture = english ? TEX_GAME_COMPLETE : TEX_ICON_COMPLETE;
  const int mask = english ? TEX_GAME_COMPLETE_MASK : TEX_ICON_COMPLETE_MASK;
  // The English picture is 256x110 units; other languages get a 90x90 icon.
  const float w = (english ? 256.0f : 90.0f) * u, h = (english ? 110.0f : 90.0f) * u;
  const float top = 70.0f * u;
  if (kelvoPageTextureReady(picture) && kelvoPageTextureReady(mask))
    kelvoDrawShineQuad(picture, mask, 0.5f * (W - w), top, 0.5f * (W + w), top + h, vec4(1, 1, 1, b), g_pageFade);
  if (CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT)) {
    // The caption scales with uiGetScale, while its position scales with unitU.
    fontSetHeight(font, 27.0f * s);
    fontSetAlign(font, 1, 4);
    fontPrintShadowed(font, 0.5f * W, 200.0f * u, strGet(STRING_WELL_DONE), vec4(1, 1, 1, b), vec4(0, 0, 0, b));
  }
}
