/*
 * Runs three pages over the level in play. Page 15 lists hint offers; page 16 plays out a timed
 * hint purchase; page 54 shows the level's objectives as a checklist above a dust-covered clue box
 * that is rubbed or keyed open. `kelvoUseHint` is the shared entry for page 15's buttons. An owned
 * hint is applied at once by setting the game's hint mode and restarting the level. An affordable
 * one stores its kind in `s_kelvoHelpPages` and enters page 16, which previews the cost, spends
 * it, unlocks the hint and restarts. When the pack allows it, pages 15 and 54 share a tab bar. All
 * three read the current pane's game through `helpGame`, which reselects that pane.
 */
#include "puzzle/pages/kelvoPagesHelp.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/engine.h"
#include "fx/rubReveal.h"
#include "input/input.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoKeyPrompt.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

// Shared by `kelvoUseHint`, which writes the hint kind being bought, and page 16, which reads it
// and keeps its own progress flags here.
static kelvoHelpPagesState s_kelvoHelpPages = {KELVO_HINT_KIND_SOLUTION, false, false};

namespace {

const int PACK_FLAG_CLUE_HELP = 0x20;
const int STORE_ITEM_ALL_LOCATIONS = 8;
const int HOST_OPTION_SHOW_COLLECTED = 2;
const int MAP_FLAG_SECRET = 0x8000;
const int NUM_CLUE_OBJECTIVES = 6;
// Rows with these flags can be highlighted but never picked by a pointer.
const uint32_t ROW_NOT_CHOSEN = UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER;

// Row ids of page 15.
enum {
  ROW_HELP_INTRO = 1,
  ROW_HELP_SOLUTION = 2,
  ROW_HELP_COINS = 7,
  ROW_HELP_JEWEL = 9,
  ROW_HELP_PORTAL = 12,
  ROW_HELP_STORE_ITEM = 15,
};

// Row ids of page 54 (the objective rows take 2 up to 7).
enum {
  ROW_CLUE_HEADER = 1,
  ROW_CLUE_FIRST_OBJECTIVE = 2,
  ROW_CLUE_BOX = 8,
  ROW_CLUE_HINTS = 10,
};

enum {
  TEX_DUST = 150,
  TEX_FINGERPRINT_ALPHA = 149,
  TEX_HINT_BOX_COVERED = 249,
  TEX_HINT_BOX_CONTENT = 250,
  TEX_HINT_BOX_REVEALED = 251,
  TEX_HINT_BOX_HIGHLIGHT = 252,
  TEX_ICON_JEWEL = 277,
  TEX_ICON_ABOUT = 281,
  TEX_ICON_HINT = 286,
  TEX_ICON_CLUE = 311,
  TEX_ICON_SECRET_LEVELS = 314,
  TEX_ICON_PORTAL = 317,
};

enum {
  STR_SHOW = 625,
  STR_BUY = 648,
  STR_MORE_COINS = 659,
  STR_HINT = 677,
  STR_HELP_INTRO = 678,
  STR_SOLUTION_UNLOCKED = 677,
  STR_SOLUTION_LOCKED = 118,
  STR_JEWEL_HINT = 888,
  STR_SECRET_JEWEL_HINT = 1307,
  STR_JEWEL_COLLECTED = 1034,
  STR_SECRET_JEWEL_COLLECTED = 1308,
  STR_PORTAL_HINT = 1306,
  STR_OBJECTIVES = 931,
  STR_OBJECTIVE = 932,
  STR_RUB_TO_REVEAL = 1171,
  STR_KEY_TO_REVEAL = 1170,
  STR_GO_TO_BOX_TO_REVEAL = 1440,
};

// Rub spot size and sparkle colour are passed to the rub surface's update every tick while the
// clue is covered.
const float RUB_SPOT_SIZE = 0.225f;
const vec4 RUB_SPARKLE_COLOUR(0.4f, 0.4f, 0.45f, 0.5f);

kelvoGame* helpGame() {
  if (g_currentProfile) kelvoSelectGame(g_currentProfile->currentPane & 3);
  return kelvoGetCurrentGame();
}

// Returns -1 with no profile or an out-of-table level. Callers test `level >= 0` before indexing
// profile arrays, so a non-negative result also means the profile exists.
int currentLevel() {
  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  return kelvoIsValidLevel(level) ? level : -1;
}

// Not validated: this is passed straight into the jewel query.
int currentStage() { return g_currentProfile ? g_currentProfile->currentStage : -1; }

bool isPhone() { return engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE; }

bool hostOption(int option) { return g_kelvoState.hostOptions[option] != 0; }

void playSound(int sound) { audioPlaySound(sound, AUDIO_CHANNEL_EFFECTS, false); }

// With host option 2 set, collected jewels count as not collected, so their hint button stays on
// offer.
bool jewelShownCollected(int level) {
  return level >= 0 && kelvoIsJewelCollected(level) && !hostOption(HOST_OPTION_SHOW_COLLECTED);
}

// Owning store item 8 makes jewel and portal locations free on every level. Page 15 treats them as
// owned, and `kelvoUseHint` records them per level.
bool locationsOwned() { return kelvoStoreIsOwned(STORE_ITEM_ALL_LOCATIONS); }

// A row that is read, never chosen.
uiButton* addTextRow(int id, float y, float height) {
  uiButton* row = kelvoAddLabelRow(id, y, height);
  if (row) {
    uiButtonSetFlags(row, UIBUTTON_FLAG_LIST_ITEM, false);
    uiButtonSetFlags(row, ROW_NOT_CHOSEN, true);
  }
  return row;
}

// A hint row's button: "Show" when the hint is owned, else the price.
void addHintButton(uiButton* row, bool owned, int useId, int buyId, int kind) {
  if (owned) {
    kelvoAddRowButton(row, useId, STR_SHOW, false);
    return;
  }
  uiButton* b = kelvoAddRowButton(row, buyId, 0, false);
  if (!b) return;
  uiButtonSetUserValue(b, kelvoGetHintPrice(kind));
  uiButtonSetCallback(b, 1, kelvoStoreDrawCoinPrice);
  kelvoStoreDrawCoinPrice(b);
}

// A missing row measures 0, so the running y does not advance for it.
float rowHeight(const uiButton* row) { return row ? rectHeight(uiButtonGetRect(row)) : 0.0f; }

// Draws nothing when the store has no such item.
bool drawStoreItemRow(uiButton* row) {
  const kelvoStoreItem* item = g_store.getItem(STORE_ITEM_ALL_LOCATIONS);
  if (!item) return true;
  return kelvoDrawRowText(row, item->iconTextureId, strGet(item->titleTextId), strGet(item->descriptionTextId), false,
                          true);
}

bool drawCoinsRow(uiButton* row) { return kelvoDrawRowText(row, -1, strGet(STR_MORE_COINS), nullptr, false, false); }

// One line of text in a row, without the row's box: the clue page's rows sit on
// the panel as a checklist.
void drawRowLine(uiButton* row, const char* text, float height, bool centred) {
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font || !row || !text) return;
  const float s = uiGetScale();
  const float a = uiGetAlpha();
  // Uses the row's hit rect: text is vertically centred and either centred across it or inset 30
  // scaled units from its left.
  const vec4 D = row->drawHitRect;
  fontSetHeight(font, height);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const vec4 white(1, 1, 1, a), shadow(0, 0, 0, a);
  if (centred) {
    fontSetAlign(font, 1, 1);
    fontPrintShadowed(font, (D.x + D.z) * 0.5f, (D.y + D.w) * 0.5f, text, white, shadow);
  } else {
    fontSetAlign(font, 0, 1);
    fontPrintShadowed(font, D.x + 30.0f * s, (D.y + D.w) * 0.5f, text, white, shadow);
  }
}

// The checklist lists the goals the rules name for the level and ticks those
// already met.
int objectivesOf(const kelvoGame* game) { return game->getGoalBits(); }
// The checklist shows a row for each set bit of the goal bits and ticks it when the same bit of
// the help-topic bits is set.
int objectivesMetOf(const kelvoGame* game) { return game->getHelpTopicBits(); }

// The covered box names the accept key. It holds the focus when the page opens;
// after a switch of tabs by key the focus rests on the clue's own tab instead,
// where accept has nothing else to do, so there it uncovers the clue too. On
// any other control accept does that control's work.
bool acceptUncoversClue(int id) { return id == KELVO_CLUE_BUTTON_BOX || uiIsSelectedTab(id); }

void enterOverLevel(int page, float secs) {
  uiEnterPage(page, false);
  uiSetTransitionTime(secs);
}

}  // namespace

// =============================================================================
// Shared
// =============================================================================

void kelvo_overlayDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  rlSetScissor(vec4(0, 0, uiGetScreenWidth(), uiGetScreenHeight()));
  kelvoDrawDimOverlay(0.5f);
}

// Tab 0 opens the clue page and tab 1 the hints page. The tab bar's left edge is clamped so it
// never starts left of the panel.
void kelvoSetupHintTabs() {
  uiAddTab(0, 0, rlGetTexture(TEX_ICON_CLUE), KELVO_PAGE_CLUE);
  uiAddTab(1, 0, rlGetTexture(TEX_ICON_HINT), KELVO_PAGE_HELPMENU);
  vec4 panel, tabs;
  kelvoLayoutPagePanel(panel, tabs, true, true, 10.0f * uiGetScale());
  tabs.x = std::max(tabs.x, panel.x);
  uiSetTabBar(tabs);
  uiSetPanel(panel);
}

// With all locations owned, the jewel and portal flags for this level are recorded before the
// ownership test, so the hint counts as owned. An owned hint closes popups, sets the hint mode on
// the current pane's game and restarts the level. Otherwise a balance below the price only rejects
// and pulses the token counter. An affordable hint goes to page 16, which checks the spend again.
void kelvoUseHint(int kind) {
  kelvoProfile* p = g_currentProfile;
  const int level = currentLevel();
  if (!p || level < 0) return;
  if (locationsOwned()) {
    if (kind == KELVO_HINT_KIND_JEWEL) p->showJewelUnlocked[level] = 1;
    if (kind == KELVO_HINT_KIND_PORTAL) p->showPortalUnlocked[level] = 1;
  }
  const bool owned = (kind == KELVO_HINT_KIND_JEWEL && p->showJewelUnlocked[level]) ||
                     (kind == KELVO_HINT_KIND_PORTAL && p->showPortalUnlocked[level]) ||
                     kelvoIsHintUnlocked(kind, level);
  if (owned) {
    uiPopupClose();
    playSound(KELVO_SOUND_MENU_FORWARD);
    if (kelvoGame* game = helpGame()) game->setHintMode(kind);
    kelvoRestartCurrentLevel();
    playSound(KELVO_SOUND_CLUE_REVEAL);
    return;
  }
  if (p->hintTokens < kelvoGetHintPrice(kind)) {
    playSound(KELVO_SOUND_MENU_REJECT);
    g_kelvoHud.tokenPulse = 0.5f;
    return;
  }
  uiPopupClose();
  s_kelvoHelpPages.hintPurchaseType = kind;
  uiEnterPage(KELVO_PAGE_BUYHINT, false);
  playSound(KELVO_SOUND_MENU_FORWARD);
  playSound(KELVO_SOUND_CLUE_REVEAL);
}

// =============================================================================
// Page 15: the hints
// =============================================================================

void kelvo_helpEnter() {
  const float s = uiGetScale();
  // Tabs appear only when the pack's flags include 0x20; otherwise the page has a plain panel and
  // no tab bar.
  const bool tabs = (kelvoGetCurrentPackFlags() & PACK_FLAG_CLUE_HELP) != 0;
  if (tabs) {
    kelvoSetupHintTabs();
  } else {
    uiSetPanel(kelvoGetPagePanelRect(false, true));
  }
  uiMakeTabbed(tabs);
  kelvoAddBackButton();
  const vec4 c = uiGetContentRect();
  // Rows are placed from y = 0 in scroll space and each adds its height to y. The total becomes
  // the scroll content height at the end.
  uiSetScrollView(c.y, c.w);

  const int level = currentLevel();
  const kelvoGame* game = helpGame();
  const float h = 55.0f * s;
  float y = 0.0f;

  if (uiButton* row = addTextRow(ROW_HELP_INTRO, y, h)) {
    kelvoFitRowToText(row, true, strGet(STR_HELP_INTRO), nullptr, false);
    uiButtonSetCallback(row, 0, kelvoDrawHelpIntroRow);
    y += rowHeight(row);
  }
  // The solution row appears only when the current game has a solution. Its draw hook is chosen
  // here, so an unlock shows once the page is entered again.
  if (level >= 0 && game && game->hasSolution()) {
    const bool unlocked = kelvoIsHintUnlocked(KELVO_HINT_KIND_SOLUTION, level);
    uiButton* row = kelvoAddLabelRow(ROW_HELP_SOLUTION, y, h);
    uiButtonSetCallback(row, 0, unlocked ? kelvoDrawSolutionRowUnlocked : kelvoDrawSolutionRowLocked);
    addHintButton(row, unlocked, KELVO_HELP_BUTTON_SOLUTION_USE, KELVO_HELP_BUTTON_SOLUTION_BUY,
                  KELVO_HINT_KIND_SOLUTION);
    y += rowHeight(row);
  }
  if (level >= 0 && kelvoLevelHasJewel(level, currentStage())) {
    uiButton* row = kelvoAddLabelRow(ROW_HELP_JEWEL, y, h);
    uiButtonSetCallback(row, 0, kelvoDrawJewelHintRow);
    // A jewel already shown as collected gets no button and becomes a read-only row; its draw adds
    // the collected line.
    if (!jewelShownCollected(level)) {
      // Dereferencing the profile is sound here because `level >= 0` implies a profile.
      const bool owned = g_currentProfile->showJewelUnlocked[level] || locationsOwned();
      addHintButton(row, owned, KELVO_HELP_BUTTON_JEWEL_USE, KELVO_HELP_BUTTON_JEWEL_BUY, KELVO_HINT_KIND_JEWEL);
    } else {
      uiButtonSetFlags(row, UIBUTTON_FLAG_LIST_ITEM, false);
      uiButtonSetFlags(row, ROW_NOT_CHOSEN, true);
    }
    y += rowHeight(row);
  }
  if (level >= 0 && g_mapLibrary.hasLinkedLevel(level)) {
    uiButton* row = kelvoAddLabelRow(ROW_HELP_PORTAL, y, h);
    uiButtonSetCallback(row, 0, kelvoDrawPortalHintRow);
    const bool owned = g_currentProfile->showPortalUnlocked[level] || locationsOwned();
    addHintButton(row, owned, KELVO_HELP_BUTTON_PORTAL_USE, KELVO_HELP_BUTTON_PORTAL_BUY, KELVO_HINT_KIND_PORTAL);
    y += rowHeight(row);
  }
  if (kelvoStoreCanPurchase(STORE_ITEM_ALL_LOCATIONS)) {
    uiButton* row = kelvoAddLabelRowWithButton(ROW_HELP_STORE_ITEM, y, h, true, KELVO_HELP_BUTTON_STORE_ITEM, STR_BUY,
                                               false);
    if (const kelvoStoreItem* item = g_store.getItem(STORE_ITEM_ALL_LOCATIONS))
      kelvoFitRowToText(row, true, strGet(item->titleTextId), strGet(item->descriptionTextId), true);
    uiButtonSetCallback(row, 0, drawStoreItemRow);
    y += rowHeight(row);
  }
  if (g_store.canBuyCoins()) {
    uiButton* row = kelvoAddLabelRowWithButton(ROW_HELP_COINS, y, h, true, KELVO_HELP_BUTTON_COINS, STR_MORE_COINS,
                                               false);
    uiButtonSetCallback(row, 0, drawCoinsRow);
    y += rowHeight(row);
  }
  uiSetScrollable(UI_SCROLL_VERTICAL, 0);
  uiSetScrollContent(y);
}

void kelvo_helpTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  kelvoHudTick(0, true, 6.0f, true);
  // A stored popup with none open re-enters the page without a transition, so rows are rebuilt
  // (for example after a purchase), then shows that popup.
  if (!uiPopupIsOpen() && uiPopupStored()) {
    uiEnterWithoutTransition(uiThisPageID(), false);
    uiPopupShowNext();
    return;
  }
  if (!uiTakesInput()) return;
  // One action per tick, in this order. Back returns to the previous page, while a release outside
  // every button drops straight back to the level.
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    uiPopupClose();
    playSound(KELVO_SOUND_MENU_BACK);
    uiEnterPreviousPage();
    uiSetTransitionTime(0.25f);
  } else if (pressed == KELVO_HELP_BUTTON_SOLUTION_BUY || pressed == KELVO_HELP_BUTTON_SOLUTION_USE) {
    kelvoUseHint(KELVO_HINT_KIND_SOLUTION);
  } else if (pressed == KELVO_HELP_BUTTON_JEWEL_BUY || pressed == KELVO_HELP_BUTTON_JEWEL_USE) {
    kelvoUseHint(KELVO_HINT_KIND_JEWEL);
  } else if (pressed == KELVO_HELP_BUTTON_PORTAL_BUY || pressed == KELVO_HELP_BUTTON_PORTAL_USE) {
    kelvoUseHint(KELVO_HINT_KIND_PORTAL);
  } else if (pressed == KELVO_HELP_BUTTON_COINS) {
    uiPopupClose();
    playSound(KELVO_SOUND_MENU_FORWARD);
    g_kelvoState.submenuFromGame = true;
    // The store is entered without a transition and told it was opened from a level.
    uiEnterWithoutTransition(KELVO_PAGE_STORE, false);
  } else if (pressed == KELVO_HELP_BUTTON_STORE_ITEM) {
    playSound(KELVO_SOUND_MENU_FORWARD);
    // The purchase is only started; the page stays, and its rows change once it is rebuilt.
    g_store.purchase(STORE_ITEM_ALL_LOCATIONS);
  } else if (kelvoReleasedOutside()) {
    uiPopupClose();
    playSound(KELVO_SOUND_MENU_BACK);
    enterOverLevel(KELVO_PAGE_GAME, 0.25f);
  }
}

// Each row hook returns the negation of `kelvoDrawRowText`'s result.
bool kelvoDrawHelpIntroRow(uiButton* row) {
  return !kelvoDrawRowText(row, TEX_ICON_ABOUT, strGet(STR_HELP_INTRO), nullptr, false, true);
}

bool kelvoDrawSolutionRowUnlocked(uiButton* row) {
  return !kelvoDrawRowText(row, TEX_ICON_HINT, strGet(STR_SOLUTION_UNLOCKED), nullptr, false, true);
}

bool kelvoDrawSolutionRowLocked(uiButton* row) {
  return !kelvoDrawRowText(row, TEX_ICON_HINT, strGet(STR_SOLUTION_LOCKED), nullptr, false, true);
}

bool kelvoDrawJewelHintRow(uiButton* row) {
  const int level = currentLevel();
  // On a secret level the icon and both texts switch to their secret forms.
  const bool secret = level >= 0 && (g_mapLibrary.getFlags(level) & MAP_FLAG_SECRET) != 0;
  const char* second = nullptr;
  if (jewelShownCollected(level)) second = strGet(secret ? STR_SECRET_JEWEL_COLLECTED : STR_JEWEL_COLLECTED);
  return !kelvoDrawRowText(row, secret ? TEX_ICON_SECRET_LEVELS : TEX_ICON_JEWEL,
                           strGet(secret ? STR_SECRET_JEWEL_HINT : STR_JEWEL_HINT), second, false, true);
}

bool kelvoDrawPortalHintRow(uiButton* row) {
  return !kelvoDrawRowText(row, TEX_ICON_PORTAL, strGet(STR_PORTAL_HINT), nullptr, false, true);
}

// =============================================================================
// Page 16: buying a hint
// =============================================================================

void kelvo_buyHintEnter() {
  // `g_pageFade` serves as this page's clock from 0. Both flags are cleared so each visit counts
  // and spends once.
  g_pageFade = 0.0f;
  s_kelvoHelpPages.purchaseCounted = false;
  s_kelvoHelpPages.purchaseDone = false;
}

void kelvo_buyHintTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, true, 3.0f, false);
  g_pageFade += engineGetBaseDeltaSecs();
  kelvoProfile* p = g_currentProfile;
  kelvoHelpPagesState& st = s_kelvoHelpPages;
  const int level = currentLevel();
  // After the purchase ends, ticks only advance the HUD and the clock.
  if (st.purchaseDone) return;
  if (!p || level < 0) {
    // Nothing to buy for: the page has no button of its own, so it leaves.
    st.purchaseDone = true;
    uiEnterPreviousPage();
    return;
  }
  const int kind = s_kelvoHelpPages.hintPurchaseType;
  const int price = kelvoGetHintPrice(kind);
  // With "unlock all" the hint is given: the counter shows the real balance.
  const bool spends = !hostOption(KELVO_HOST_OPTION_UNLOCK_ALL);

  // Two moments: past SHOWN_AT the counter previews the cost, and past SPEND_AT the real spend
  // happens. With 10 tokens and price 3 the counter shows 7 first. The balance becomes 7 only at
  // the spend. The price is clamped to at least 0 for the preview.
  if (g_pageFade > KELVO_BUY_HINT_SHOWN_AT && !st.purchaseCounted) {
    st.purchaseCounted = true;
    if (spends) p->hintTokensShown = p->hintTokens - std::max(0, price);
    g_kelvoHud.tokenPulse = 0.5f;
    playSound(KELVO_SOUND_HINT_UP);
  }
  if (!(g_pageFade > KELVO_BUY_HINT_SPEND_AT)) return;
  st.purchaseDone = true;
  // The spend is checked again here because the balance may have changed while the page ran.
  if (spends && !kelvoSpendHintTokens(price)) {
    // The balance fell short since the hint was chosen: nothing is given.
    p->hintTokensShown = p->hintTokens;
    g_kelvoHud.tokenPulse = 0.5f;
    playSound(KELVO_SOUND_MENU_REJECT);
    uiEnterPreviousPage();
    return;
  }
  // Resyncs the counter to the real balance, whether tokens were spent or not.
  p->hintTokensShown = p->hintTokens;
  if (kind == KELVO_HINT_KIND_SOLUTION) {
    p->hintsUnlocked[level] = 0;
    kelvoSendLevelEvent("GAME_SOLUTION_USED");
  } else if (kind == KELVO_HINT_KIND_JEWEL) {
    p->showJewelUnlocked[level] = 1;
    kelvoSendLevelEvent("GAME_JEWEL_LOCATION_USED");
  } else if (kind == KELVO_HINT_KIND_PORTAL) {
    p->showPortalUnlocked[level] = 1;
    kelvoSendLevelEvent("GAME_PORTAL_LOCATION_USED");
  }
  // Saves once the unlock is written, then applies the hint mode and restarts the level.
  kelvoRequestSave(false);
  if (kelvoGame* game = helpGame()) game->setHintMode(kind);
  kelvoRestartCurrentLevel();
}

void kelvo_buyHintDraw(bool live) { kelvo_overlayDraw(live); }

// =============================================================================
// Page 54: objectives and the clue
// =============================================================================

int kelvoCountClueObjectives() {
  const kelvoGame* game = helpGame();
  if (!game) return 0;
  const int bits = objectivesOf(game);
  int n = 0;
  for (int i = 0; i < NUM_CLUE_OBJECTIVES; ++i)
    if (bits & (1 << i)) ++n;
  return n;
}

bool kelvoIsClueLayoutCompact() {
  const vec4 c = uiGetContentRect();
  const float s = uiGetScale();
  // Compact when there are at least 4 objectives and the content height is below 280 unscaled
  // units. The scale test keeps the division away from zero.
  return kelvoCountClueObjectives() >= 4 && s > 0.0f && (c.w - c.y) / s < 280.0f;
}

const char* kelvoClueObjectiveText(int objective, int f) {
  // `has` requires every bit of its mask to be set in the feature flags `f`.
  auto has = [f](int bits) { return (f & bits) == bits; };
  // Objectives 2 to 4 share one form: a colour's icon, then the pieces of it.
  auto matchText = [&](const char* colour, int bitA, const char* iconA, int bitB, const char* iconB) {
    if (has(bitA) && has(bitB)) return strFormat(strGet(1041), "sss", colour, iconA, iconB);
    return strFormat(strGet(1040), "ss", colour, has(bitA) ? iconA : has(bitB) ? iconB : "");
  };
  switch (objective) {
    // Objective 0 reads flags 1 and 2, objective 1 reads 4 and 8, and objectives 2 to 4 read the
    // 0x10..0x200 pairs. Objective 1 with neither flag has its own plain text; an index outside
    // 0..5 gives an empty string.
    case 0:
      if (has(1) && has(2)) return strFormat(strGet(1036), "ss", "^01", "^19");
      return strFormat(strGet(1035), "s", has(1) ? "^01" : has(2) ? "^19" : "");
    case 1:
      if (has(4) && has(8)) return strFormat(strGet(1038), "ss", "^33", "^34");
      if (has(4) || has(8)) return strFormat(strGet(1037), "s", has(8) ? "^33" : "^34");
      return strGet(1039);
    case 2:
      return matchText("^35", 0x10, "^26", 0x20, "^38");
    case 3:
      return matchText("^36", 0x40, "^25", 0x80, "^39");
    case 4:
      return matchText("^37", 0x100, "^27", 0x200, "^40");
    case 5:
      return strGet(1367);
    default:
      return "";
  }
}

void kelvo_clueEnter() {
  const float s = uiGetScale();
  const bool phone = isPhone();
  kelvoSetupHintTabs();
  kelvoAddBackButton();
  const vec4 c = uiGetContentRect();
  const float contentH = c.w - c.y;
  uiSetScrollView(c.y, c.w);

  const kelvoGame* game = helpGame();
  const int level = currentLevel();
  const bool compact = kelvoIsClueLayoutCompact();
  const int count = kelvoCountClueObjectives();
  // Objective rows are 23 scaled units high when compact, otherwise 35.
  const float r = (compact ? 23.0f : 35.0f) * s;
  float y = 0.0f;

  uiButton* header = addTextRow(ROW_CLUE_HEADER, y, 50.0f * s);
  uiButtonSetCallback(header, 0, kelvoDrawClueHeaderRow);
  // The header keeps the objective count, so its draw picks the singular text for fewer than 2.
  uiButtonSetUserValue(header, count);
  // On phones the hints button lives in the header row. Elsewhere it gets its own row at the
  // bottom.
  if (phone) kelvoAddRowButton(header, KELVO_CLUE_BUTTON_HINTS, STR_HINT, false);
  // Compact layout pulls the first objective 10 scaled units up into the header.
  y += rowHeight(header) - (compact ? 10.0f * s : 0.0f);

  const int topics = game ? objectivesOf(game) : 0;
  int rowId = ROW_CLUE_FIRST_OBJECTIVE;
  for (int i = 0; i < NUM_CLUE_OBJECTIVES; ++i) {
    if (!(topics & (1 << i))) continue;
    // Row ids advance only for present objectives, so they stay contiguous from 2. The user value
    // keeps the objective's own index for its text.
    uiButton* row = addTextRow(rowId++, y, r);
    uiButtonSetCallback(row, 0, kelvoDrawClueObjectiveRow);
    uiButtonSetUserValue(row, i);
    y += r;
  }
  y += (compact || phone) ? 10.0f * s : 25.0f * s;

  // Secret levels get no clue box.
  const bool secret = level >= 0 && g_mapLibrary.isSecret(level);
  if (!secret) {
    uiButton* row = kelvoAddLabelRowWithButton(ROW_CLUE_BOX, y, 70.0f * s, true, KELVO_CLUE_BUTTON_BOX, 0, false);
    // The row itself draws nothing; only its linked box button is drawn, by `kelvoDrawClueBox`.
    uiButtonSetCallback(row, 0, [](uiButton*) { return false; });
    if (uiButton* box = uiButtonGetLinked(row)) {
      // The box grows 20 scaled units at top and bottom. The space left below it, minus a 10-unit
      // margin and, off phones, the 70-unit hints row, pushes it down: all of that space on
      // phones, half elsewhere.
      vec4 b = uiButtonGetRect(box);
      b.y -= 20.0f * s;
      b.w += 20.0f * s;
      float below = contentH - b.w - 10.0f * s;
      if (!phone) below -= 70.0f * s;
      if (below > 0.0f) {
        const float move = phone ? below : below * 0.5f;
        b.y += move;
        b.w += move;
      }
      // Width is 5.5 times the height, centred on the content rect. A box 100 high becomes 550
      // wide, spanning mid − 275 to mid + 275.
      const float half = rectHeight(b) * 5.5f * 0.5f;
      const float mid = (c.x + c.z) * 0.5f;
      b.x = mid - half;
      b.z = mid + half;
      uiButtonSetRectScaled(box, b, uiGetButtonHitScale());
      uiButtonSetCallback(box, 0, kelvoDrawClueBox);
      uiButtonSetCallback(box, 1, [](uiButton*) { return false; });
      // Content extends at least to the moved box's bottom, so scrolling can reach it.
      y = std::max(y + 70.0f * s, b.w);
    } else {
      y += 70.0f * s;
    }
  }
  if (!phone) {
    // The hints row sits at the bottom of the content area, or right below the content when that
    // runs taller.
    const float bottom = std::max(contentH, y + 70.0f * s);
    uiButton* row = kelvoAddLabelRowWithButton(ROW_CLUE_HINTS, bottom - 70.0f * s, 70.0f * s, true,
                                               KELVO_CLUE_BUTTON_HINTS, STR_HINT, false);
    uiButtonSetCallback(row, 0, [](uiButton*) { return false; });
    y = bottom;
  }
  // Found wherever it was added, header or bottom row: made an icon and widened 40 scaled units to
  // the left.
  if (uiButton* hints = uiFindButton(KELVO_CLUE_BUTTON_HINTS)) {
    uiButtonMakeIcon(hints, rlGetTexture(TEX_ICON_HINT));
    vec4 b = uiButtonGetRect(hints);
    b.x -= 40.0f * s;
    uiButtonSetRectScaled(hints, b, uiGetButtonHitScale());
  }
  // Frozen scrolling: the layout is sized to the content area and does not move.
  uiSetScrollable(UI_SCROLL_VERTICAL, UI_SCROLL_FROZEN);
  uiSetScrollContent(y);

  // A clue revealed before starts uncovered, unless the force-stage-intro host option is set. The
  // profile exists because the level is valid.
  if (level >= 0 && g_currentProfile->clueRevealed[level] && !hostOption(KELVO_HOST_OPTION_FORCE_STAGE_INTRO))
    kelvoRubSurfaceMarkRevealed(kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE));
  // The covered box names the accept key: it holds the focus, so that key (or
  // the pad's) uncovers it without first walking the focus down to it.
  const rubReveal* rub = kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE);
  uiButton* box = uiFindButton(KELVO_CLUE_BUTTON_BOX);
  // Focus moves to the box only while it is still covered.
  if (box && rub && !rub->isComplete()) uiMoveFocus(box);
}

void kelvo_clueTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  kelvoHudTick(0, true, 6.0f, true);
  rubReveal* rub = kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE);
  const int level = currentLevel();
  // Once the dust has faded fully, the clue is recorded once per level: event, log line and save
  // happen only on the 0 to 1 change. Until then the surface is updated each tick with its rub
  // sounds.
  if (rub && rub->revealAlpha() <= 0.0f) {
    if (level >= 0 && g_currentProfile->clueRevealed[level] == 0) {
      g_currentProfile->clueRevealed[level] = 1;
      // The moment the clue counts as seen follows the dust's fade on the
      // game's clock: what drives the game from outside waits for this line.
      engineLog("Clue of level %d seen\n", level);
      kelvoSendLevelEvent("GAME_CLUE_USED");
      kelvoRequestSave(false);
    }
  } else if (rub) {
    rub->update(RUB_SPOT_SIZE, TEX_DUST, &RUB_SPARKLE_COLOUR, KELVO_SOUND_DUST_PRESS, KELVO_SOUND_DUST_DRAG,
                KELVO_SOUND_DUST_REVEAL_LITE, KELVO_SOUND_CLUE_REVEAL);
  }
  if (!uiTakesInput()) return;
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    playSound(KELVO_SOUND_MENU_BACK);
    uiEnterPreviousPage();
    uiSetTransitionTime(0.25f);
  } else if (kelvoReleasedOutside()) {
    playSound(KELVO_SOUND_MENU_BACK);
    enterOverLevel(KELVO_PAGE_GAME, 0.25f);
  } else if (pressed == KELVO_CLUE_BUTTON_HINTS) {
    playSound(KELVO_SOUND_MENU_FORWARD);
    uiEnterWithoutTransition(KELVO_PAGE_HELPMENU, false);
  } else if (acceptUncoversClue(pressed) && inputIsKeyboardOrPad() && rub && !rub->isComplete()) {
    rub->wipeClean(KELVO_SOUND_DUST_REVEAL_LITE, KELVO_SOUND_CLUE_REVEAL);
  }
}

bool kelvoDrawClueHeaderRow(uiButton* row) {
  const int text = uiButtonGetUserValue(row) < 2 ? STR_OBJECTIVE : STR_OBJECTIVES;
  drawRowLine(row, strGet(text), 27.0f * uiGetScale(), false);
  return false;
}

bool kelvoDrawClueObjectiveRow(uiButton* row) {
  const kelvoGame* game = helpGame();
  if (!game) return false;
  const int i = uiButtonGetUserValue(row);
  // The mark shows whether that objective's bit is met. Text height is the standard row height,
  // capped at 85% of the row.
  const char* mark = (objectivesMetOf(game) & (1 << i)) ? "^31" : "^30";
  const char* text = engineFormat("%s  %s", mark, kelvoClueObjectiveText(i, game->getFeatureFlags()));
  const float h = std::min(KELVO_ROW_TEXT_HEIGHT * uiGetScale(), rectHeight(row->drawHitRect) * 0.85f);
  drawRowLine(row, text, h, false);
  return false;
}

bool kelvoDrawClueBox(uiButton* button) {
  rubReveal* rub = kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE);
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!rub || !button) return false;
  const float s = uiGetScale();
  const float a = std::min(1.0f, uiGetAlpha());
  const vec4 r = button->drawRect;
  // Reveal alpha is 1 while covered and falls to 0. The covered plate and prompt draw at a·b and
  // the revealed plate at (1 − b)·a, so at b = 0.25 they show at 0.25a and 0.75a.
  const float b = rub->revealAlpha();
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  if (font) fontSetAlign(font, 1, 1);

  if (b > 0.0f) {
    rlRenderRectFull(rlGetTexture(TEX_HINT_BOX_COVERED), r, vec4(1, 1, 1, a * b));
    if (font) {
      fontSetHeight(font, 22.0f * s);
      // Keys and pads are told the key that uncovers it (a pad's as its
      // picture); a pointer rubs. Where the focus rests on a control whose
      // accept does something else (the hints, back), the key alone would not
      // uncover it: the player is told to come to the box first.
      const char* rubText = strGet(STR_RUB_TO_REVEAL);
      // The key prompt names the accept action only where accept would uncover the clue; elsewhere
      // it tells the player to go to the box first. A pointer always gets the rub text.
      const int keyText = acceptUncoversClue(uiGetPage()->selectedId) ? STR_KEY_TO_REVEAL : STR_GO_TO_BOX_TO_REVEAL;
      const char* text =
          inputIsKeyboardOrPad() ? kelvoActionPromptOr(KELVO_ACTION_ACCEPT, strGet(keyText), rubText) : rubText;
      fontPrintWrappedShadowed(font, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, rectWidth(r) * 0.9f, text,
                               vec4(1, 1, 1, a * b), vec4(0, 0, 0, a * b));
    }
    // The rub rect is refreshed every draw, so rubbing tracks the box's current layout.
    rub->setRect(r);
    const vec4 uv(0, 0, 1, 1), image(1, 1, 1, a);
    rub->render(TEX_FINGERPRINT_ALPHA, TEX_HINT_BOX_CONTENT, &uv, &image, -1, nullptr, nullptr, -1);
    // Blending is set again after the rub's render, so the revealed plate below draws with alpha
    // blending whatever mode that render left.
    rlSetBlendMode(KELVO_BLEND_ALPHA);
  }
  const float shown = (1.0f - b) * a;
  rlRenderRectFull(rlGetTexture(TEX_HINT_BOX_REVEALED), r, vec4(1, 1, 1, shown));

  const kelvoGame* game = helpGame();
  const int clue = game ? game->getClueTextId() : 0;
  // A clue id of 0 means the game has no clue, so a fixed text is shown.
  const char* text = clue != 0 ? strGet(clue) : "No clue available";
  if (font && shown > 0.0f) {
    const float width = rectWidth(r) * 0.85f;
    fontSetHeight(font, 22.0f * s);
    // The clue drops to 18 scaled units when its wrapped height at 22 would exceed 70% of the
    // plate.
    if (kelvoMeasureTextHeight(font, width, text) > rectHeight(r) * 0.7f) fontSetHeight(font, 18.0f * s);
    fontSetAlign(font, 1, 1);
    const vec4 colour(kelvoClueTextColour.x, kelvoClueTextColour.y, kelvoClueTextColour.z, shown);
    // A clue is written to fit its plate in every language; naming the plate
    // lets a print observer hold it there.
    fontSetPrintBox(&r, 22.0f * s);
    fontPrintWrappedShadowed(font, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, width, text, colour,
                             vec4(0, 0, 0, shown));
    // The print box is cleared at once, so later prints are not held to the plate.
    fontSetPrintBox(nullptr, 0.0f);
  }
  // The focus frame extends 2 scaled units beyond the plate and shows only when focus is visible
  // under keyboard or pad.
  if (uiTestFocusVisible(button) && inputIsKeyboardOrPad()) {
    const float g = 2.0f * s;
    rlRenderRectFull(rlGetTexture(TEX_HINT_BOX_HIGHLIGHT), vec4(r.x - g, r.y - g, r.z + g, r.w + g),
                     vec4(1, 1, 1, a));
  }
  return false;
}
