#include "puzzle/pages/kelvoPagesLanguage.h"

#include <algorithm>

#include "base/debug.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "file/file.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uifocus.h"
#include "util/lang.h"
#include "util/str_util.h"

// The language chosen on the page and not switched to yet, -1 none.
static int s_pendingLanguage = -1;

namespace {

const int STRING_CHOOSE_LANGUAGE = 592;
const int STRING_NOTICE = 17;
const int NOTICE_STATE_SHOWN = 1;
const char* const FONT_FOLDER = "font";

enum languageGroup { GROUP_ALWAYS, GROUP_EUROPEAN, GROUP_ASIAN };

struct languageButton {
  int id;
  int stringId;
  int language;
  languageGroup group;
};

// Page order; the Asian buttons do not follow the language numbering.
const languageButton LANGUAGE_BUTTONS[KELVO_NUM_LANGUAGE_BUTTONS] = {
    {1, 607, 0, GROUP_ALWAYS},     // english
    {2, 608, 1, GROUP_EUROPEAN},   // french
    {3, 609, 2, GROUP_EUROPEAN},   // german
    {4, 610, 3, GROUP_EUROPEAN},   // italian
    {5, 611, 4, GROUP_EUROPEAN},   // spanish
    {6, 612, 5, GROUP_EUROPEAN},   // polish
    {7, 613, 6, GROUP_EUROPEAN},   // portuguese
    {8, 615, 7, GROUP_ASIAN},      // chinese
    {9, 614, 10, GROUP_ASIAN},     // japanese
    {10, 617, 9, GROUP_ASIAN},     // taiwanese
    {11, 616, 8, GROUP_ASIAN},     // korean
};
// Buttons 2..5 stay in the first column; the rest go to the second when there is one.
const int LAST_FIRST_COLUMN_BUTTON = 5;

bool groupAllowed(languageGroup group) {
  const kelvoState& s = g_kelvoState;
  switch (group) {
    case GROUP_EUROPEAN: return s.allowLanguageSelectEuropean;
    case GROUP_ASIAN: return s.allowLanguageSelectAsian;
    default: return true;
  }
}

// A language is offered only when its group is switched on and its strings are
// there; English always is.
bool buttonOffered(const languageButton& b) {
  if (b.group == GROUP_ALWAYS) return true;
  return groupAllowed(b.group) && langIsEnabled(b.language);
}

bool languageFontAvailable(int language) {
  const kelvoLanguageFont* row = kelvoGetLanguageFont(language);
  // Languages without a font of their own use the main font, already loaded.
  if (!row) return true;
  return fileExists(engineMakeAssetPath(FONT_FOLDER, row->file));
}

// Where the header was going when the page was opened from the settings: the
// page brings it down for its title, and puts it back on the way out, so the
// settings pages show the same bar before and after.
float s_headerFound = 0.0f;

void backToSettings() {
  if (uiGetPreviousPage() != 0)
    uiEnterPreviousPage();
  else
    uiEnterPageRestore(KELVO_PAGE_SETTINGMENU);
  g_kelvoHud.headerTarget = s_headerFound;
}

void leaveAfterChoice() {
  kelvoState& s = g_kelvoState;
  if (s.languagePageAtStart) {
    s.languagePageAtStart = false;
    g_kelvoStage.firstStartLanguage = false;
    kelvoHudEndMessage();
    // The first start is over. From now on the fade page leads to the start
    // page, and the history is left as any start leaves it: entered again from
    // the settings, a page still in it would cut the history back to its first
    // visit, behind which lies only the fade page.
    s.firstPage = kelvoGetStartPage();
    uiEnterPage(kelvoGetStartPage(), false);
    uiPopHistory(KELVO_PAGE_LANGUAGE);
  } else {
    backToSettings();
  }
}

}  // namespace

int kelvoLanguageOfButton(int buttonId) {
  for (const languageButton& b : LANGUAGE_BUTTONS)
    if (b.id == buttonId) return b.language;
  return -1;
}

bool kelvoSwitchLanguage(int language) {
  const int previous = strGetLanguage();
  if (language == previous) return true;
  if (language < 0 || language >= LANGUAGE_NUM || !langIsEnabled(language)) {
    engineLog("Language %d is not offered: keeping %s\n", language, langGetName(previous));
    return false;
  }
  if (!languageFontAvailable(language)) {
    engineLog("No font for %s: keeping %s\n", langGetName(language), langGetName(previous));
    return false;
  }
  const bool fontWasLoaded = fontIsLoaded(&g_kelvoFonts.textFont);
  strSetLanguage(language);
  kelvoReloadFonts();
  if (fontWasLoaded && !fontIsLoaded(&g_kelvoFonts.textFont)) {
    engineLog("The font for %s did not load: keeping %s\n", langGetName(language), langGetName(previous));
    strSetLanguage(previous);
    kelvoReloadFonts();
    return false;
  }
  engineLog("Language switched to %s\n", langGetName(language));
  return true;
}

void kelvo_languageEnter() {
  const kelvoState& st = g_kelvoState;
  const float s = uiGetScale();
  const float W = uiGetScreenWidth();
  const bool phone = engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE;
  const bool twoColumns = st.allowLanguageSelectEuropean && (phone || st.allowLanguageSelectAsian);
  const float column1[2] = {30.0f * s, 210.0f * s};
  const float column2[2] = {twoColumns ? W - 30.0f * s - 180.0f * s : column1[0],
                            twoColumns ? W - 30.0f * s : column1[1]};
  const float h = 35.0f * s;
  const float gap = (phone && langNumEnabled() > 10 ? 8.0f : 15.0f) * s;
  const float firstTop = kelvoHudHeaderHeight() + 10.0f * s;

  // On a first start there is nothing to go back to; the header comes down
  // instead, so that its message asks for a language.
  g_kelvoStage.firstStartLanguage = st.languagePageAtStart;
  if (st.languagePageAtStart) {
    g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
  } else {
    kelvoAddBackButton();
    s_headerFound = g_kelvoHud.headerTargetBefore;
  }

  float top = firstTop;
  bool secondColumn = false;
  uiButton* placed[KELVO_NUM_LANGUAGE_BUTTONS] = {};
  bool inSecond[KELVO_NUM_LANGUAGE_BUTTONS] = {};
  int count = 0;
  float widest = column1[1] - column1[0];
  for (const languageButton& def : LANGUAGE_BUTTONS) {
    if (!buttonOffered(def)) continue;
    if (def.id > LAST_FIRST_COLUMN_BUTTON && !secondColumn) {
      secondColumn = true;
      if (twoColumns) top = firstTop;
    }
    const float* column = secondColumn ? column2 : column1;
    uiButton* b = uiAddButton(def.id, UIBUTTON_FLAG_GROW_RIGHT, def.stringId);
    // Each language is named in its own name and script; the main font
    // holds those few characters of the other scripts too. Should it lack
    // one, the language's text font draws the name.
    const bool mainDraws = fontMissingGlyphs(uiGetFont(KELVO_FONT_STYLE_MAIN), strGet(def.stringId)) == 0;
    uiButtonSetFontStyle(b, mainDraws ? KELVO_FONT_STYLE_MAIN : KELVO_FONT_STYLE_TEXT);
    uiButtonSetRectEdgesScaled(b, column[0], top, column[1], top + h, uiGetButtonHitScale());
    const vec4 r = uiButtonGetRect(b);
    widest = std::max(widest, r.z - r.x);
    placed[count] = b;
    inSecond[count++] = secondColumn && twoColumns;
    top += h + gap;
  }
  // Every button as wide as the longest name; the second column keeps its
  // right edge at the screen's margin.
  for (int i = 0; i < count; ++i) {
    const vec4 r = uiButtonGetRect(placed[i]);
    const float x0 = inSecond[i] ? column2[1] - widest : column1[0];
    uiButtonSetRectEdgesScaled(placed[i], x0, r.y, x0 + widest, r.w, uiGetButtonHitScale());
  }
  // Keys and pads start on the language in use.
  for (const languageButton& def : LANGUAGE_BUTTONS) {
    if (def.language != strGetLanguage()) continue;
    if (uiButton* current = uiFindButton(def.id)) uiMoveFocus(current);
  }
  s_pendingLanguage = -1;
}

void kelvo_languageTick(bool live) {
  if (!live) return;
  kelvoState& s = g_kelvoState;
  kelvoHudTick(STRING_CHOOSE_LANGUAGE, false, 3.0f, false);

  if (s_pendingLanguage != -1) {
    kelvoSwitchLanguage(s_pendingLanguage);
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    leaveAfterChoice();
    kelvoRequestSave(false);
    s_pendingLanguage = -1;
    kelvoHideNoticeBanner(false);
    return;
  }

  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    // The first start has to end with a language.
    if (s.languagePageAtStart) return;
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
    backToSettings();
    return;
  }
  if (pressed == -1) {
    if (!s.languagePageAtStart && uiIsReleasedOutside()) {
      kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
      uiEnterPage(s.submenuFromGame ? KELVO_PAGE_GAME : kelvoGetMainMenuPage(), false);
      uiSetTransitionTime(0.25f);
    }
    return;
  }
  const int language = kelvoLanguageOfButton(pressed);
  if (language < 0) {
    engineLog("Language page: no language for button %d\n", pressed);
    return;
  }
  s_pendingLanguage = language;
  analyticsLogEventParam("SCREEN_SETTINGMENU", "Language", "");
  kelvoShowNoticeBanner(STRING_NOTICE, NOTICE_STATE_SHOWN, false);
}

void kelvo_languageDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  if (!g_kelvoState.submenuFromGame) return;
  rlSetScissor(vec4(0, 0, uiGetScreenWidth(), uiGetScreenHeight()));
  kelvoDrawDimOverlay(0.5f);
}
