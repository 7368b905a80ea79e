/*
 * Builds and runs the rewards section's tabbed pages: the hub of progress rows, the awards list,
 * the two jewel grids and a bare backdrop page. Each Enter function stacks its rows top-down at a
 * running y offset and gives each row a draw hook. It then tells the scroll view the total height.
 * The hooks recompute their counts from the current profile and pack every frame, so rows stay
 * current without a rebuild. Each tick first runs kelvoRewardsTabsTick, which handles the HUD,
 * popups and leaving by back. Only when that returns true does the page read its own buttons, such
 * as leaderboard buttons, which submit the pack's scores before opening a board.
 */
#include "puzzle/pages/kelvoPagesRewards.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "input/touch.h"
#include "online/online.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLeaderboards.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

const int TEX_PROGRESS = KELVOTEX_ICON_PROGRESS;
const int TEX_JEWEL = KELVOTEX_ICON_JEWEL;
const int TEX_SECRET_LEVELS = KELVOTEX_ICON_SECRETLEVELS;
const int TEX_STORE = KELVOTEX_ICON_STORE;
const int TEX_PROFILE = KELVOTEX_ICON_PROFILE;
const int TEX_HINT_TOKEN = KELVOTEX_HINT_TOKEN;
const int TEX_TICK = KELVOTEX_TICK;
const int TEX_TICK_SECRET = KELVOTEX_TICK_CHALLENGES;
const int TEX_TICKPLUS = KELVOTEX_TICKPLUS;
const int TEX_TICKPLUS_SECRET = KELVOTEX_TICKPLUS_CHALLENGES;
const int TEX_AWARDS = KELVOTEX_ICON_ACHIEVEMENT;
const int TEX_JEWEL_PLINTH = KELVOTEX_JEWEL_PLINTH;
const int TEX_JEWEL_PLINTH_FOCUS = KELVOTEX_JEWEL_PLINTH_SELECTION;
const int TEX_JEWEL_ATLAS = KELVOTEX_GAME_ATLAS_JEWELS;
const int SPRITE_JEWEL = 49;

const int STRING_PROFILES = 101;
const int STRING_FIRST_PROFILE = 102;
const int STRING_JEWELS = 629;
const int STRING_FINISHED = 630;
const int STRING_PERFECT = 631;
const int STRING_TOKENS = 634;
const int STRING_AWARDS = 627;
const int STRING_GET_COINS = 659;
const int STRING_LEADERBOARD = 664;
const int STRING_SECRET_JEWELS = 1222;
const int STRING_SECRET_FINISHED = 1223;
const int STRING_SECRET_PERFECT = 1224;

const int PROFILE_FLAG_SECRET_LEVELS = 0x100000;
const int PACK_FLAG_SECRET_LEVELS = 0x200;

const uint32_t JEWEL_CELL_FLAGS = UIBUTTON_FLAG_SCROLLS;
const uint32_t GRID_ROW_FLAGS = UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER;
// Passed to uiSetScrollable by the jewel grids only; the hub and the awards list pass 0.
const uint32_t JEWEL_SCROLL_FLAGS = 0x40;

// Icons of another pack's content may not be loaded in this run; such an
// icon is left out rather than drawn from a texture that is not there.
int loadedIcon(int texture) { return texture >= 0 && rlTextureIDIsLoaded(texture) ? texture : -1; }

// Null when the texture is not loaded, so the tab is added without an icon rather than skipped.
rlTexture* tabSprite(int texture) { return loadedIcon(texture) >= 0 ? rlGetTexture(texture) : nullptr; }

float scale() { return uiGetScale(); }

const kelvoContentPack* pack() { return kelvoGetCurrentContentPackInfo(); }

// Both the profile's flag and the current pack's flag must be set, and no profile means false;
// this one test gates both the secret tab and the hub's three secret rows.
bool secretLevelsShown() {
  return g_currentProfile && (g_currentProfile->profileFlags & PROFILE_FLAG_SECRET_LEVELS) &&
         (kelvoGetCurrentPackFlags() & PACK_FLAG_SECRET_LEVELS);
}

// The count function's return value, the found count, is dropped; only the total written through
// the pointer is kept. A total of 0 hides the jewel tab.
int packJewelTotal() {
  int total = 0;
  kelvoCountCurrentPackJewels(&total, false);
  return total;
}

int packSecretJewelTotal() {
  int total = 0;
  kelvoCountCurrentPackSecretJewels(&total);
  return total;
}

// The current pack's board at a column of its row: 5 perfect, 6 jewels, 7 to
// 9 the other boards; -1 none.
int packBoard(int column) {
  // Column numbers are shared by the hub rows, openPackBoard and the jewel grid; e.g. the finished
  // row uses 7 and so otherBoards[0].
  const kelvoContentPack* p = pack();
  if (!p) return -1;
  switch (column) {
    case 5: return p->perfectBoard;
    case 6: return p->jewelsBoard;
    case 7: return p->otherBoards[0];
    case 8: return p->otherBoards[1];
    case 9: return p->otherBoards[2];
    default: return -1;
  }
}

// Decides whether a hub row gets its leaderboard button; a column without a board passes -1 to the
// cache.
bool boardAvailable(int column) { return g_leaderboardCache.isBoardAvailable(packBoard(column)); }

void openPackBoard(int column) {
  // Pack scores are submitted before the board for the column opens.
  kelvoSubmitPackScores();
  g_leaderboardCache.openBoard(packBoard(column), nullptr);
}

// Places a row of fixed scaled height at *y and puts the draw hook in callback slot 0. The caller
// must call endRow after any resize, such as kelvoFitRowToText, so that y advances by the row's
// final height.
uiButton* addRow(int id, float* y, bool withButton, int buttonId, int buttonString, bool withLogo,
                 uiButtonHook draw) {
  uiButton* row = kelvoAddLabelRowWithButton(id, *y, KELVO_REWARDS_ROW_HEIGHT * scale(), withButton, buttonId,
                                             buttonString, withLogo);
  uiButtonSetCallback(row, 0, draw);
  return row;
}

void endRow(uiButton* row, float* y) { *y += uiButtonGetHeight(row); }

// The tabbed pages' vertical scrolling, back button and tab bar; the scroll
// view spans the content rectangle.
void beginTabbedPage(uint32_t scrollFlags) {
  uiSetScrollable(UI_SCROLL_VERTICAL, scrollFlags);
  kelvoAddRewardsBackButton();
  kelvoAddRewardsTabs();
  // The content rectangle's top (y) and bottom (w) edges bound the scroll view; x and z are its
  // left and right edges, as the jewel grid's width shows.
  const vec4 c = uiGetContentRect();
  uiSetScrollView(c.y, c.w);
}

// E.g. 3 found of 20 gives "3 / 20".
const char* countText(int done, int total) { return engineFormat("%d / %d", done, total); }

}  // namespace

// ===========================================================================
// Tab bar and the shared tick
// ===========================================================================

void kelvoAddRewardsBackButton() { kelvoAddBackButton(); }

// Tab indices are handed out in order of adding, so a missing tab leaves no gap. E.g. with jewels,
// no secret levels and store offers, the tabs are progress 0, jewels 1, store 2. On the coin store
// page, only the store tab is added.
void kelvoAddRewardsTabs() {
  const int page = uiThisPageID();
  int index = 0;
  if (page != KELVO_PAGE_COINSTORE) {
    uiAddTab(index++, 0, tabSprite(TEX_PROGRESS), KELVO_PAGE_REWARDS);
    if (packJewelTotal() > 0) uiAddTab(index++, 0, tabSprite(TEX_JEWEL), KELVO_PAGE_REWARDSTAB);
    if (secretLevelsShown()) uiAddTab(index++, 0, tabSprite(TEX_SECRET_LEVELS), KELVO_PAGE_REWARDSTAB2);
  }
  if (g_store.hasOffers() || page == KELVO_PAGE_COINSTORE)
    uiAddTab(index++, 0, tabSprite(TEX_STORE), KELVO_PAGE_STORE);
  vec4 body, title;
  kelvoLayoutPagePanel(body, title, true, true, 10.0f * scale());
  // Keeps the tab bar from starting left of the panel body.
  title.x = std::max(title.x, body.x);
  uiSetTabBar(title);
  uiSetPanel(body);
}

// Returns false when a popup is shown this frame or the back path has left the page. Returns true
// while dragging or while the UI takes no input, and when nothing was pressed for back, so the
// caller goes on to its own buttons.
bool kelvoRewardsTabsTick() {
  const bool fromGame = g_kelvoState.submenuFromGame;
  kelvoHudTick(0, fromGame, fromGame ? 6.0f : 3.0f, true);
  if (uiPopupShowNext()) return false;
  if (touchIsDragging() || !uiTakesInput()) return true;
  const bool back = uiBackPressed();
  if (uiGetPressedID() != KELVO_BACK_BUTTON && !back) return true;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
  uiEnterPreviousPage();
  const int entered = uiGetCurrentPage();
  // Outside a game, the destination sets the transition length: 0.25 s to either main menu, 1.5 s
  // to the chapter tray, 1.25 s anywhere else. From a game, only a return to the game page sets
  // one.
  if (!fromGame) {
    if (entered == KELVO_PAGE_MAINMENU || entered == KELVO_PAGE_MAINMENU2)
      uiSetTransitionTime(0.25f);
    else if (entered == KELVO_PAGE_CHAPTERTRAY)
      uiSetTransitionTime(1.5f);
    else
      uiSetTransitionTime(1.25f);
  } else if (entered == KELVO_PAGE_GAME) {
    uiSetTransitionTime(0.25f);
    // Back in the game, the current pane's board is made fully opaque again; with no profile this
    // is skipped.
    if (g_currentProfile) {
      if (kelvoGame* game = kelvoGetGame(g_currentProfile->currentPane)) game->setBoardAlpha(1.0f);
    }
  }
  return false;
}

// ===========================================================================
// Rows
// ===========================================================================

const char* kelvoRewardsJewelsText() {
  int total = 0;
  const int found = kelvoCountCurrentPackJewels(&total, false);
  return countText(found, total);
}

const char* kelvoRewardsTokensText() {
  return engineFormat("%d", g_currentProfile ? g_currentProfile->hintTokens : 0);
}

const char* kelvoRewardsLevelsText(int minState, bool secretOnly) {
  int total = 0;
  // Counts levels of the rewards pack at or above minState. The callers pass 1 for the finished
  // rows and 2 for the perfect rows, and secretOnly for the secret rows.
  const int done = kelvoCountPackLevelsWithBonus(kelvoGetCurrentRewardsPack(), minState, &total, false, secretOnly);
  return countText(done, total);
}

bool kelvoDrawProfileRow(uiButton* row) {
  const int profile = g_kelvoState.currentProfile;
  // The profile name is the first profile string offset by the index; e.g. profile 2 reads
  // STRING_FIRST_PROFILE + 2.
  return kelvoDrawRowText(row, loadedIcon(TEX_PROFILE), strGet(STRING_FIRST_PROFILE + profile), nullptr, true, false);
}

bool kelvoDrawJewelsRow(uiButton* row) {
  return kelvoDrawRowText(row, loadedIcon(TEX_JEWEL), strGet(STRING_JEWELS), kelvoRewardsJewelsText(), true, false);
}

bool kelvoDrawHintTokensRow(uiButton* row) {
  return kelvoDrawRowText(row, loadedIcon(TEX_HINT_TOKEN), strGet(STRING_TOKENS), kelvoRewardsTokensText(), true, false);
}

bool kelvoDrawFinishedLevelsRow(uiButton* row) {
  return kelvoDrawRowText(row, loadedIcon(TEX_TICK), strGet(STRING_FINISHED), kelvoRewardsLevelsText(1, false), true, false);
}

bool kelvoDrawPerfectLevelsRow(uiButton* row) {
  return kelvoDrawRowText(row, loadedIcon(TEX_TICKPLUS), strGet(STRING_PERFECT), kelvoRewardsLevelsText(2, false), true, false);
}

bool kelvoDrawFinishedSecretLevelsRow(uiButton* row) {
  return kelvoDrawRowText(row, loadedIcon(TEX_TICK_SECRET), strGet(STRING_SECRET_FINISHED), kelvoRewardsLevelsText(1, true),
                          true, false);
}

bool kelvoDrawPerfectSecretLevelsRow(uiButton* row) {
  return kelvoDrawRowText(row, loadedIcon(TEX_TICKPLUS_SECRET), strGet(STRING_SECRET_PERFECT), kelvoRewardsLevelsText(2, true),
                          true, false);
}

bool kelvoDrawSecretJewelsRow(uiButton* row) {
  int total = 0;
  const int found = kelvoCountCurrentPackSecretJewels(&total);
  return kelvoDrawRowText(row, loadedIcon(TEX_SECRET_LEVELS), strGet(STRING_SECRET_JEWELS), countText(found, total), true,
                          false);
}

bool kelvoDrawAwardsCountRow(uiButton* row) {
  int done = 0, total = 0;
  // Both counts come back through the references, starting from 0.
  awardCountCompleted(done, total);
  return kelvoDrawRowText(row, loadedIcon(TEX_AWARDS), strGet(STRING_AWARDS), countText(done, total),
                          !uiIsLastButton(row, false), false);
}

bool kelvoDrawAwardRow(uiButton* row) {
  if (!row) return true;
  // The award index was stored as the row's user value in kelvo_awardsEnter.
  const int award = row->userValue;
  const kelvoContentPack* p = pack();
  const bool complete = awardIsComplete(award);
  kelvoDrawRowText(row, -1, awardGetTitle(award), awardGetDescription(award), !uiIsLastButton(row, false), true);
  vec4 uv;
  // Slot 0 of the pack's icon textures is used for a completed award and slot 1 otherwise. The
  // icon is drawn only when that texture is loaded and the award has a UV rectangle.
  const int texture = p ? p->iconTextures[complete ? 0 : 1] : -1;
  if (loadedIcon(texture) >= 0 && awardGetIconUV(award, uv)) kelvoDrawRowIconUV(row, texture, uv);
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  // Without the text font, the title, description and icon are still drawn but the reward amount
  // is not.
  if (!font) return true;
  const float s = scale();
  const float a = uiGetAlpha();
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  fontSetHeight(font, 22.0f * s);
  fontSetAlign(font, 2, 4);
  // The reward amount is right-aligned at the row text's right edge, 5 scaled units below the row
  // top.
  fontPrintShadowed(font, kelvoRowTextRight(row), row->drawHitRect.y + 5.0f * s,
                    engineFormat("%d ^09", awardGetReward(award)), vec4(1, 1, 1, a), vec4(0, 0, 0, a));
  return true;
}

bool kelvoDrawEmptyRow(uiButton* row) {
  if (row) uiDrawBox(row->drawHitRect);
  return true;
}

bool kelvoDrawJewelCell(uiButton* cell) {
  if (!cell) return true;
  const vec4 d = cell->drawRect;
  const vec4 white(1, 1, 1, uiGetAlpha());
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // The focused plinth is a whole plinth of its own: it takes the plain one's
  // place under the jewel, so the focus never hides what the cell holds.
  const bool focused = uiButtonHasState(cell, UIBUTTON_STATE_FOCUSED) && uiGetPage()->focusVisible;
  // The plinth is skipped when its texture is not loaded; the jewel can still draw.
  const int plinth = loadedIcon(focused ? TEX_JEWEL_PLINTH_FOCUS : TEX_JEWEL_PLINTH);
  if (plinth >= 0) rlRenderRectFull(rlGetTexture(plinth), d, white);
  int variant = 0;
  bool collected = false;
  // The cell id minus the first cell id is the jewel-list index. Secret cells start after the
  // normal jewels, so the index continues: with 20 normal jewels, secret cell 3 has id 28 and
  // index 23. Uncollected jewels show only the plinth.
  if (kelvoGetJewelListEntry(cell->id - KELVO_JEWELS_FIRST_CELL, &variant, &collected) && collected) {
    // The atlas rows are the same for every game; any slot's game answers.
    const kelvoGame* game = kelvoGetCurrentGame();
    // Falls back to slot 0's game when no game is current.
    if (!game) game = kelvoGetGame(0);
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (game && loadedIcon(TEX_JEWEL_ATLAS) >= 0 &&
        game->getSpriteUV(SPRITE_JEWEL, variant, &u0, &v0, &u1, &v1, false) >= 0)
      rlRenderRect(rlGetTexture(TEX_JEWEL_ATLAS), d, vec4(u0, v0, u1, v1), white);
  }
  return false;
}

bool kelvoDrawJewelNameRow(uiButton* row) {
  const int selected = uiGetSelectedID();
  // Ids below the first cell (the count row, board button, grid and this footer) show an empty
  // box.
  if (selected < KELVO_JEWELS_FIRST_CELL) return kelvoDrawEmptyRow(row);
  int variant = 0;
  bool collected = false;
  // The name is shown whether or not the jewel is collected; the collected flag is read but not
  // used here.
  const char* name = kelvoGetJewelListEntry(selected - KELVO_JEWELS_FIRST_CELL, &variant, &collected);
  return kelvoDrawRowText(row, -1, name ? name : "", nullptr, false, false);
}

// ===========================================================================
// Page 33: the hub
// ===========================================================================

void kelvo_rewardsEnter() {
  // Rows go top-down: profile (only with the profile switch), jewels (only if the pack has
  // jewels), tokens, finished, perfect, then the three secret rows when shown. Each board button
  // exists only when its column's board is available.
  beginTabbedPage(0);
  const kelvoContentPack* p = pack();
  float y = 0.0f;
  if (kelvoShowProfileSwitch()) {
    uiButton* row = addRow(KELVO_REWARDS_ROW_PROFILE, &y, true, KELVO_REWARDS_BUTTON_PROFILE, STRING_PROFILES, false,
                           kelvoDrawProfileRow);
    endRow(row, &y);
  }
  if (p && p->hasJewels) {
    uiButton* row = addRow(KELVO_REWARDS_ROW_JEWELS, &y, boardAvailable(6), KELVO_REWARDS_BUTTON_JEWELS_BOARD,
                           STRING_LEADERBOARD, true, kelvoDrawJewelsRow);
    endRow(row, &y);
  }
  {
    // The tokens row carries a buy-coins button only when the store can sell coins.
    uiButton* row = addRow(KELVO_REWARDS_ROW_TOKENS, &y, g_store.canBuyCoins(), KELVO_REWARDS_BUTTON_BUY_COINS,
                           STRING_GET_COINS, false, kelvoDrawHintTokensRow);
    endRow(row, &y);
  }
  {
    uiButton* row = addRow(KELVO_REWARDS_ROW_FINISHED, &y, boardAvailable(7), KELVO_REWARDS_BUTTON_FINISHED_BOARD,
                           STRING_LEADERBOARD, true, kelvoDrawFinishedLevelsRow);
    // Resized to fit its label before endRow, so y takes the fitted height.
    kelvoFitRowToText(row, true, strGet(STRING_FINISHED), "0", true);
    endRow(row, &y);
  }
  {
    uiButton* row = addRow(KELVO_REWARDS_ROW_PERFECT, &y, boardAvailable(5), KELVO_REWARDS_BUTTON_PERFECT_BOARD,
                           STRING_LEADERBOARD, true, kelvoDrawPerfectLevelsRow);
    kelvoFitRowToText(row, true, strGet(STRING_PERFECT), "0", true);
    endRow(row, &y);
  }
  if (secretLevelsShown()) {
    uiButton* row = addRow(KELVO_REWARDS_ROW_SECRET_FINISHED, &y, boardAvailable(8),
                           KELVO_REWARDS_BUTTON_SECRET_FINISHED_BOARD, STRING_LEADERBOARD, true,
                           kelvoDrawFinishedSecretLevelsRow);
    endRow(row, &y);
    row = addRow(KELVO_REWARDS_ROW_SECRET_PERFECT, &y, boardAvailable(9), KELVO_REWARDS_BUTTON_SECRET_PERFECT_BOARD,
                 STRING_LEADERBOARD, true, kelvoDrawPerfectSecretLevelsRow);
    endRow(row, &y);
    // The secret jewel row has no button.
    row = addRow(KELVO_REWARDS_ROW_SECRET_JEWELS, &y, false, 0, 0, false, kelvoDrawSecretJewelsRow);
    endRow(row, &y);
  }
  uiSetScrollContent(y);
}

void kelvo_rewardsTick(bool live) {
  if (!live || !kelvoRewardsTabsTick()) return;
  switch (uiGetPressedID()) {
    // Buy coins and profile switch work without sign-in; buy coins enters the store without a
    // transition and plays no sound.
    case KELVO_REWARDS_BUTTON_BUY_COINS:
      uiEnterWithoutTransition(KELVO_PAGE_STORE, false);
      return;
    case KELVO_REWARDS_BUTTON_PROFILE:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiEnterPage(KELVO_PAGE_SWITCHPROFILE, false);
      return;
    default:
      break;
  }
  // Leaderboard presses do nothing unless signed in.
  if (!onlineIsSignedIn()) return;
  switch (uiGetPressedID()) {
    case KELVO_REWARDS_BUTTON_JEWELS_BOARD: openPackBoard(6); break;
    case KELVO_REWARDS_BUTTON_FINISHED_BOARD: openPackBoard(7); break;
    case KELVO_REWARDS_BUTTON_PERFECT_BOARD: openPackBoard(5); break;
    case KELVO_REWARDS_BUTTON_SECRET_FINISHED_BOARD: openPackBoard(8); break;
    case KELVO_REWARDS_BUTTON_SECRET_PERFECT_BOARD: openPackBoard(9); break;
    default: break;
  }
}

// ===========================================================================
// Page 18: the awards list
// ===========================================================================

void kelvo_awardsEnter() {
  beginTabbedPage(0);
  const float h = KELVO_REWARDS_ROW_HEIGHT * scale();
  float y = 0.0f;
  // The count row comes first; award rows follow it.
  uiButton* count = kelvoAddLabelRow(KELVO_AWARDS_ROW_COUNT, y, h);
  uiButtonSetCallback(count, 0, kelvoDrawAwardsCountRow);
  y += uiButtonGetHeight(count);
  // Earned awards first, then the rest, each group in number order.
  for (int pass = 0; pass < 2; ++pass) {
    for (int a = 0; a < KELVO_NUM_AWARDS; ++a) {
      // Pass 0 takes completed awards and pass 1 the rest, skipping unlisted ones. E.g. awards 0
      // to 3 with 1 and 3 complete list as 1, 3, 0, 2. Row ids stay KELVO_AWARDS_FIRST_ROW plus
      // the award number, not the position.
      if (!awardIsListed(a) || awardIsComplete(a) != (pass == 0)) continue;
      uiButton* row = kelvoAddLabelRow(KELVO_AWARDS_FIRST_ROW + a, y, h);
      uiButtonSetUserValue(row, a);
      kelvoFitRowToText(row, true, awardGetTitle(a), awardGetDescription(a), false);
      uiButtonSetCallback(row, 0, kelvoDrawAwardRow);
      y += uiButtonGetHeight(row);
    }
  }
  uiSetScrollContent(y);
}

void kelvo_awardsTick(bool live) {
  if (live) kelvoRewardsTabsTick();
}

// ===========================================================================
// Pages 35 and 58: the jewel grids
// ===========================================================================

void kelvo_jewelsEnter() {
  // One function serves both grids; the page id picks the secret one.
  const bool secret = uiThisPageID() == KELVO_PAGE_REWARDSTAB2;
  beginTabbedPage(JEWEL_SCROLL_FLAGS);
  const float s = scale();
  const vec4 c = uiGetContentRect();
  // The secret grid has no board, so -1 is passed.
  const int board = secret ? -1 : packBoard(6);
  float y = 0.0f;
  // The board button exists only when signed in and the board is available.
  uiButton* count = kelvoAddLabelRowWithButton(KELVO_JEWELS_ROW_COUNT, y, 50.0f * s,
                                               onlineIsSignedIn() && g_leaderboardCache.isBoardAvailable(board),
                                               KELVO_JEWELS_BUTTON_BOARD, STRING_LEADERBOARD, true);
  uiButtonSetCallback(count, 0, secret ? kelvoDrawSecretJewelsRow : kelvoDrawJewelsRow);
  y += uiButtonGetHeight(count);

  const int n = secret ? packSecretJewelTotal() : packJewelTotal();
  const int columns = secret ? KELVO_SECRET_JEWELS_COLUMNS : KELVO_JEWELS_COLUMNS;
  // 15 scaled units of margin on each side; x0 below adds the left 15.
  const float width = c.z - c.x - 30.0f * s;
  float w = width / columns;
  // On the secret grid, on a non-phone platform whose target device type is 0 or tablet, the cell
  // width uses the wide column count while wrapping stays at 12 columns. E.g. a width of 900 gives
  // 50-unit cells instead of 75.
  if (secret && engineGetPlatformDeviceType() != ENGINE_DEVICE_PHONE &&
      (engineGetTargetDeviceType() == 0 || engineGetTargetDeviceType() == ENGINE_DEVICE_TABLET))
    w = width / KELVO_SECRET_JEWELS_COLUMNS_WIDE;
  // Rounds up to whole rows: 25 jewels in 22 columns make 2 rows. Cells are square, so the grid is
  // rows * w plus 5 scaled units tall.
  const int rows = (n + columns - 1) / columns;
  const float top = y + 5.0f * s;
  uiButton* grid = kelvoAddLabelRow(KELVO_JEWELS_ROW_GRID, top, rows * w + 5.0f * s);
  uiButtonSetFlags(grid, GRID_ROW_FLAGS, true);
  uiButtonSetCallback(grid, 0, kelvoDrawEmptyRow);
  // The jewels are drawn from the play atlas, which a run that has not played
  // a level yet may not have loaded.
  if (n > 0 && !rlTextureIDIsLoaded(TEX_JEWEL_ATLAS)) rlLoadTextureID(TEX_JEWEL_ATLAS, 0);
  // Secret cell ids start after the normal jewel count, so the two grids' ids never overlap and
  // the cell hook's list index runs on.
  const int first = KELVO_JEWELS_FIRST_CELL + (secret ? packJewelTotal() : 0);
  for (int i = 0; i < n; ++i) {
    uiButton* cell = uiAddButtonCustom(first + i, JEWEL_CELL_FLAGS);
    // Cell i sits at column i % columns and row i / columns; e.g. i = 23 with 22 columns is column
    // 1 of row 1.
    const float x0 = 15.0f * s + c.x + (i % columns) * w;
    const float y0 = (i / columns) * w + top;
    uiButtonSetRectEdges(cell, x0, y0, x0 + w, y0 + w);
    uiButtonSetCallback(cell, 0, kelvoDrawJewelCell);
  }
  // The name footer goes under the grid's final height.
  y = top + uiButtonGetHeight(grid);
  uiButton* name = kelvoAddLabelRow(KELVO_JEWELS_ROW_NAME, y, 45.0f * s);
  uiButtonSetFlags(name, GRID_ROW_FLAGS, true);
  uiButtonSetCallback(name, 0, kelvoDrawJewelNameRow);
  y += uiButtonGetHeight(name);
  if (uiButton* button = uiFindButton(KELVO_JEWELS_BUTTON_BOARD)) {
    // Down from the board button moves focus into the first cell; with no cells, no neighbour is
    // set.
    if (n > 0) uiButtonSetNeighbour(button, UIBUTTON_DOWN, uiFindButton(first));
  }
  uiSetScrollContent(y);
}

void kelvo_jewelsTick(bool live) {
  if (!live || !kelvoRewardsTabsTick()) return;
  if (uiGetPressedID() == KELVO_JEWELS_BUTTON_BOARD && onlineIsSignedIn()) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    kelvoSubmitPackScores();
    // The secret grid opens board -1, matching its enter.
    g_leaderboardCache.openBoard(uiThisPageID() == KELVO_PAGE_REWARDSTAB2 ? -1 : packBoard(6), nullptr);
  }
  // Passes true only while the selection is not a grid cell.
  uiMakeTabbed(uiGetSelectedID() < KELVO_JEWELS_FIRST_CELL);
}

// ===========================================================================
// Page 34: the blank backdrop
// ===========================================================================

void kelvo_rewardsBlankEnter() { kelvoAddRewardsBackButton(); }

// Only the shared tick runs, so back leaves as on the other pages.
void kelvo_rewardsBlankTick(bool live) {
  if (live) kelvoRewardsTabsTick();
}
