/*
 * Builds the store and leaderboard pages as scrolling lists of label rows, each with a draw hook
 * that restyles the row every frame. The store lists a coin balance row, one row per item that
 * kelvoStoreShowsItem passes, and a restore row when anything can be restored. The store tick
 * turns a buy-button press into a purchase or a coin purchase while g_store is not busy. The
 * leaderboard pages show a header, one row per entry of g_leaderboardCache.live and an optional
 * bottom row. Top, my-rank and next presses ask the cache for another slice, and the page is
 * rebuilt in place once the cache reports the request done.
 */
#include "puzzle/pages/kelvoPagesStore.h"

#include <algorithm>

#include "engine/analytics.h"
#include "engine/engine.h"
#include "online/online.h"
#include "online/store.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLeaderboards.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesRewards.h"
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

const int STRING_RESTORE = 638;
const int STRING_RESTORE_TITLE = 639;
const int STRING_RESTORE_TEXT = 640;
const int STRING_BUY = 648;
const int STRING_OFFLINE = 649;
const int STRING_OWNED = 651;
const int STRING_TOP = 929;
const int STRING_MY_RANK = 867;
const int STRING_MORE = 868;
const int STRING_EMPTY_ENTRY = 954;
const int TEX_SYNC = KELVOTEX_ICON_SYNCTOCLOUD;
const int TEX_TAB_GLOBAL = KELVOTEX_ICON_GLOBAL;
const int TEX_TAB_FRIENDS = KELVOTEX_ICON_FRIENDS;
const int TEX_TAB_DAY = KELVOTEX_ICON_24H;
// Sizes are in unscaled units; every use multiplies them by scale().
const float ROW_HEIGHT = 55.0f;
const float SCORE_ROW_HEIGHT = 45.0f;
const float ROW_BUTTON_HEIGHT = 35.0f;
const float ROW_BUTTON_GAP = 15.0f;
const float LABEL_WRAP = 120.0f;

// Icons of another pack's content may not be loaded in this run; such an
// icon is left out rather than drawn from a texture that is not there.
int loadedIcon(int texture) { return texture >= 0 && rlTextureIDIsLoaded(texture) ? texture : -1; }

// Gives null instead of fetching a texture that is not loaded.
rlTexture* tabSprite(int texture) { return loadedIcon(texture) >= 0 ? rlGetTexture(texture) : nullptr; }

float scale() { return uiGetScale(); }

storeManager* manager() { return storeGetManager(); }

// False when there is no store manager, as well as when the manager reports no network.
bool networkAvailable() {
  storeManager* m = manager();
  return m && m->isNetworkAvailable();
}

// A row's own button takes the id after the row's: item i has row 4 + 2i and button 5 + 2i, and
// the restore row 2 has button 3.
uiButton* rowButton(uiButton* row) { return row ? uiFindButton(row->id + 1) : nullptr; }

}  // namespace

// ===========================================================================
// Pages 36 and 60: the store
// ===========================================================================

bool kelvoStoreShowsItem(int item) {
  // A missing or unlisted item is never shown, and the bundle card also needs kelvoShowBundleCard.
  const kelvoStoreItem* i = g_store.getItem(item);
  if (!i || !i->isListed()) return false;
  if (item == KELVO_STORE_ITEM_CHAPTER_BUNDLE && !kelvoShowBundleCard()) return false;
  // The bundle is no bargain once either of its abilities is owned.
  if (item == KELVO_STORE_ITEM_ABILITIES &&
      (g_store.isOwned(KELVO_STORE_ITEM_JEWEL_DETECTOR) || g_store.isOwned(KELVO_STORE_ITEM_REWIND)))
    return false;
  // A chapter product is hidden once its tier is unlocked without the item being owned. An owned
  // one stays listed so its row can show the owned label. A product whose kelvoTierOfProduct is
  // negative is not hidden by this check.
  if (i->flags & KELVO_STORE_CHAPTER) {
    const int tier = kelvoTierOfProduct(item);
    if (tier >= 0 && kelvoIsTierUnlocked(tier, false) && !g_store.isOwned(item)) return false;
  }
  return true;
}

// The row is fitted to its title and description, so its height varies; y advances by the height
// it actually got. The buy button starts hidden, and kelvoStoreDrawItemRow decides each frame what
// it shows.
void kelvoStoreAddItemRow(int rowId, int buttonId, int item, float& y) {
  if (!kelvoStoreShowsItem(item)) return;
  const kelvoStoreItem* i = g_store.getItem(item);
  uiButton* row = kelvoAddLabelRowWithButton(rowId, y, ROW_HEIGHT * scale(), true, buttonId, STRING_BUY, false);
  const std::string title = i->getTitle();
  kelvoFitRowToText(row, true, title.c_str(), i->getDescription(), true);
  uiButtonSetCallback(row, 0, kelvoStoreDrawItemRow);
  uiButtonSetUserValue(row, item);
  y += uiButtonGetHeight(row);
  uiButton* button = uiFindButton(buttonId);
  if (!button) return;
  uiButtonSetVisible(button, false);
  // For coin-priced items the button's foreground hook draws the price, reading it from the
  // button's user value, which is the item's amount.
  if (i->flags & KELVO_STORE_COIN_PRICED) {
    uiButtonSetCallback(button, 1, kelvoStoreDrawCoinPrice);
    uiButtonSetUserValue(button, i->amount);
  }
}

// Rows are laid out from y = 0 as tokens, then items in index order, then restore. The final y
// becomes the scroll content height.
void kelvo_storeEnter() {
  const float s = scale();
  uiSetScrollable(UI_SCROLL_VERTICAL, 0);
  kelvoAddRewardsBackButton();
  kelvoAddRewardsTabs();
  const vec4 c = uiGetContentRect();
  uiSetScrollView(c.y, c.w);
  float y = 0.0f;
  uiButton* tokens = kelvoAddLabelRow(KELVO_STORE_ROW_TOKENS, y, ROW_HEIGHT * s);
  uiButtonSetCallback(tokens, 0, kelvoDrawHintTokensRow);
  y += uiButtonGetHeight(tokens);
  // A hidden item leaves a gap in the ids but not in the layout, because y only grows for rows
  // actually added.
  for (int item = 0; item < KELVO_NUM_STORE_ITEMS; ++item)
    kelvoStoreAddItemRow(KELVO_STORE_ITEM_ROW(item), KELVO_STORE_ITEM_BUTTON(item), item, y);
  if (g_store.hasRestorableItems()) {
    uiButton* row = kelvoAddLabelRowWithButton(KELVO_STORE_ROW_RESTORE, y, ROW_HEIGHT * s, true,
                                               KELVO_STORE_BUTTON_RESTORE, STRING_RESTORE, false);
    kelvoFitRowToText(row, true, strGet(STRING_RESTORE_TITLE), strGet(STRING_RESTORE_TEXT), true);
    uiButtonSetCallback(row, 0, kelvoStoreDrawRestoreRow);
    if (uiButton* b = uiFindButton(KELVO_STORE_BUTTON_RESTORE)) uiButtonSetVisible(b, false);
    y += uiButtonGetHeight(row);
  }
  uiSetScrollContent(y);
  analyticsLogEventParam("SCREEN_STORE", "Started", "");
}

void kelvo_storeTick(bool live) {
  // Presses are ignored while g_store is busy, so no second transaction starts during one. The
  // tick also stops on any frame where kelvoRewardsTabsTick returns false.
  if (!live || !kelvoRewardsTabsTick() || g_store.isBusy()) return;
  const int pressed = uiGetPressedID();
  if (pressed == KELVO_STORE_BUTTON_RESTORE) {
    g_store.restore(false);
    return;
  }
  // Only odd offsets from item row 4 are buy buttons. Pressed 9 gives 9 - 4 = 5, which is odd, so
  // item (9 - 5) / 2 = 2. Pressed 8, the row of item 2, gives an even offset and is ignored, as is
  // any id below 5.
  if (pressed < KELVO_STORE_ITEM_BUTTON(0) || (pressed - KELVO_STORE_ITEM_ROW(0)) % 2 != 1) return;
  const int item = (pressed - KELVO_STORE_ITEM_BUTTON(0)) / 2;
  const kelvoStoreItem* i = g_store.getItem(item);
  if (!i) return;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  // The forward sound plays even for an owned item, but nothing is bought.
  if (g_store.isOwned(item)) return;
  // Money items go through the store's purchase; every other item is bought with coins.
  if (i->isMoneyItem())
    g_store.purchase(item);
  else
    g_store.buyWithCoins(item);
}

// Draws white text with a black shadow, centred in the button's draw rect and wrapped at
// LABEL_WRAP scaled. It is used where the button itself is hidden. The row parameter is not read.
void kelvoStoreDrawButtonLabel(uiButton*, uiButton* button, const char* text) {
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!button || !font || !text) return;
  const float s = scale();
  const float a = uiGetAlpha();
  const vec4 d = button->drawRect;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  fontSetHeight(font, 22.0f * s);
  fontSetAlign(font, 1, 1);
  fontPrintWrappedShadowed(font, (d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, LABEL_WRAP * s, text, vec4(1, 1, 1, a),
                           vec4(0, 0, 0, a));
}

void kelvoStoreDrawOwnedLabel(uiButton* row, uiButton* button) {
  kelvoStoreDrawButtonLabel(row, button, strGet(STRING_OWNED));
}

// Recomputes the row's look each frame from ownership, network and busy state. The spinner shows
// for an unowned item while online and busy when prices failed, or when this is the selected item
// and transactionValue is zero. The icon is dropped while spinning, and a divider is drawn unless
// this is the last row.
bool kelvoStoreDrawItemRow(uiButton* row) {
  if (!row) return true;
  const int item = row->userValue;
  const kelvoStoreItem* i = g_store.getItem(item);
  if (!i) return true;
  storeManager* m = manager();
  const bool owned = g_store.isOwned(item);
  const bool network = networkAvailable();
  const bool busy = g_store.isBusy();
  const bool spinning = !owned && network && busy && m &&
                        (m->pricesFailed || (item == g_store.selected && !m->transactionValue));
  if (spinning) kelvoDrawRowSpinner(row);
  const std::string title = i->getTitle();
  kelvoDrawRowText(row, spinning ? -1 : loadedIcon(i->iconTextureId), title.c_str(), i->getDescription(),
                   !uiIsLastButton(row, true), spinning);
  uiButton* button = rowButton(row);
  if (!button) return true;
  // The button is hidden and disabled while busy, and only the priced branch below shows it again.
  // Online with failed prices, the row shows neither button nor label.
  uiButtonSetVisible(button, false);
  uiButtonSetEnabled(button, !busy);
  uiButtonSetFontStyle(button, 0);
  if (owned) {
    kelvoStoreDrawOwnedLabel(row, button);
  } else if (!network) {
    kelvoStoreDrawButtonLabel(row, button, strGet(STRING_OFFLINE));
  } else if (m && !m->pricesFailed) {
    uiButtonSetVisible(button, true);
    if (m->hasItemPrices()) {
      const char* price = m->getPriceText(i->getName());
      // The platform price text replaces the buy label only for items not priced in coins, and
      // only when it is non-empty.
      if (price && price[0] && !(i->flags & KELVO_STORE_COIN_PRICED)) {
        uiButtonSetLabel(button, price);
        uiButtonSetFontStyle(button, 1);
      }
    }
  }
  return true;
}

bool kelvoStoreDrawRestoreRow(uiButton* row) {
  if (!row) return true;
  storeManager* m = manager();
  const bool busy = g_store.isBusy();
  // The restore spinner needs a non-zero transactionValue, the opposite of the item rows'
  // selected-item test.
  const bool spinning = busy && m && m->transactionValue;
  if (spinning) kelvoDrawRowSpinner(row);
  kelvoDrawRowText(row, spinning ? -1 : loadedIcon(TEX_SYNC), strGet(STRING_RESTORE_TITLE), strGet(STRING_RESTORE_TEXT), false,
                   spinning);
  uiButton* button = rowButton(row);
  if (!button) return true;
  if (networkAvailable()) {
    uiButtonSetEnabled(button, !busy);
    uiButtonSetVisible(button, true);
  } else {
    uiButtonSetVisible(button, false);
    kelvoStoreDrawButtonLabel(row, button, strGet(STRING_OFFLINE));
  }
  return true;
}

// ===========================================================================
// Pages 42 to 44: the leaderboard views
// ===========================================================================

namespace {

// Phones use a fixed 30 scaled. Other devices scale 75 by logical height over the reference
// height, which is 320 when unset. A logical height of 640 against 320 gives 150.
float tabBarHeight() {
  if (engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE) return 30.0f * scale();
  const float reference = g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : 320.0f;
  return 75.0f * g_engine.logicalHeight / reference;
}

const kelvoLeaderboardDef* currentBoard() { return g_leaderboardCache.getBoardDef(g_leaderboardCache.board); }

bool requestRunning() { return onlineGetLeaderboardState() == ONLINE_LEADERBOARD_RETRIEVING; }

// Each request disables the button that made it; the other request buttons keep their state.
void requestAndDisable(int button, bool before, int rank) {
  if (before)
    g_leaderboardCache.requestBeforeRank(rank);
  else
    g_leaderboardCache.requestFromRank(rank);
  if (uiButton* b = uiFindButton(button)) uiButtonSetEnabled(b, false);
}

// The answer to a request rebuilds the page with the scroll where it was;
// the focus goes to the row of the rank the request started from.
void rebuildAfterRequest() {
  // The scroll and selection are read before the page is entered again, and the scroll is put back
  // after.
  uiPage* page = uiGetPage();
  const float scroll = page->scrollPos;
  const int selected = uiGetSelectedID();
  uiEnterWithoutTransition(uiThisPageID(), false);
  uiSetScrollPos(scroll);
  int focus = selected;
  // After a failed request the focus stays on the id that was selected. Otherwise it goes to the
  // header, or to the anchor rank's row when the request was a before or from request and the
  // anchor is in the live range. An anchor of rank 51 at index 10 focuses button 16. A negative
  // findIndex clamps to the first row.
  if (!g_leaderboardCache.hasRequestFailed()) {
    focus = KELVO_LEADERBOARD_ROW_HEADER;
    const leaderboardResults& live = g_leaderboardCache.live;
    const int state = g_leaderboardCache.requestState;
    if ((state == KELVO_LEADERBOARD_REQUEST_BEFORE || state == KELVO_LEADERBOARD_REQUEST_FROM) &&
        live.isRankInRange(g_leaderboardCache.anchorRank)) {
      focus = KELVO_LEADERBOARD_FIRST_ROW + std::max(0, live.findIndex(g_leaderboardCache.anchorRank));
    }
  }
  uiButton* b = uiFindButton(focus);
  // The focus is only moved, and the view scrolled to it, when the page can scroll.
  if (b && uiCanScroll()) {
    uiMoveFocus(b);
    uiSetScrollViewOnFocus();
    uiApplyScroll();
  }
}

}  // namespace

// Tabs take consecutive indexes, so a left-out friends tab leaves no hole. The global tab is
// always added.
void kelvo_leaderboardEnter() {
  const float s = scale();
  uiSetScrollable(UI_SCROLL_VERTICAL, 0);
  kelvoAddRewardsBackButton();
  int index = 0;
  if (g_leaderboardCache.isEnabled()) uiAddTab(index++, 0, tabSprite(TEX_TAB_FRIENDS), KELVO_PAGE_LEADERBOARD3);
  uiAddTab(index++, 0, tabSprite(TEX_TAB_GLOBAL), KELVO_PAGE_LEADERBOARD1);
  if (onlineGetPlatform() == ONLINE_PLATFORM_SCORELOOP_BB)
    uiAddTab(index++, 0, tabSprite(TEX_TAB_DAY), KELVO_PAGE_LEADERBOARD2);
  vec4 panel, tabs;
  kelvoLayoutPagePanel(panel, tabs, true, true, tabBarHeight());
  // The tab bar is kept from starting left of the panel.
  tabs.x = std::max(tabs.x, panel.x);
  uiSetTabBar(tabs);
  uiSetPanel(panel);
  const vec4 c = uiGetContentRect();
  uiSetScrollView(c.y, c.w);

  const leaderboardResults& live = g_leaderboardCache.live;
  const kelvoLeaderboardDef* board = currentBoard();
  const bool failed = g_leaderboardCache.hasRequestFailed();
  float y = 0.0f;
  uiButton* header = kelvoAddLabelRow(KELVO_LEADERBOARD_ROW_HEADER, y, ROW_HEIGHT * s);
  // A user value of 1 makes the header hook draw the title text. The bottom row uses 0 and gets
  // only the spinner.
  uiButtonSetUserValue(header, 1);
  uiButtonSetCallback(header, 0, kelvoLeaderboardDrawHeader);
  kelvoFitRowToText(header, true, board ? strGet(board->titleTextId) : "",
                    strGet(g_leaderboardCache.getModeTitle(g_leaderboardCache.getModeOfPage(uiThisPageID()))),
                    false);
  // The top and my-rank buttons appear only when there are entries above and the last request did
  // not fail. The header grows so it holds both buttons. At scale 1 with a 55-high header it grows
  // by 35 + 15 + 55 - 55 = 50.
  if (live.moreAbove && !failed) {
    kelvoAddRowButton(header, KELVO_LEADERBOARD_BUTTON_TOP, STRING_TOP, false);
    kelvoGrowRow(header, (ROW_BUTTON_HEIGHT + ROW_BUTTON_GAP) * s + ROW_HEIGHT * s - uiButtonGetHeight(header),
                 true);
    uiButton* previous = kelvoAddRowButton(header, KELVO_LEADERBOARD_BUTTON_PREVIOUS, STRING_MY_RANK, false);
    if (previous) uiButtonSetViewRect(previous, uiButtonGetRect(header));
  }
  y += uiButtonGetHeight(header);

  // After a failure one row stands in for the table, and its hook writes the offline text only
  // while the network is unavailable.
  if (failed) {
    uiButton* row = kelvoAddLabelRow(KELVO_LEADERBOARD_FIRST_ROW, y, SCORE_ROW_HEIGHT * s);
    uiButtonSetCallback(row, 0, kelvoLeaderboardDrawOffline);
    y += uiButtonGetHeight(row);
  } else {
    // Rows stop before id UI_PAGE_MAX_BUTTONS - 16, even when the table has more entries. Each
    // row's user value is its index into live.
    for (int i = 0; i < live.count && KELVO_LEADERBOARD_FIRST_ROW + i < UI_PAGE_MAX_BUTTONS - 16; ++i) {
      uiButton* row = kelvoAddLabelRow(KELVO_LEADERBOARD_FIRST_ROW + i, y, SCORE_ROW_HEIGHT * s);
      if (!row) break;
      uiButtonSetUserValue(row, i);
      uiButtonSetCallback(row, 0, kelvoLeaderboardDrawLiveRow);
      y += uiButtonGetHeight(row);
    }
    if (live.moreBelow) {
      uiButton* bottom = kelvoAddLabelRowWithButton(KELVO_LEADERBOARD_ROW_BOTTOM, y, ROW_HEIGHT * s, true,
                                                    KELVO_LEADERBOARD_BUTTON_NEXT, STRING_MORE, false);
      uiButtonSetUserValue(bottom, 0);
      uiButtonSetCallback(bottom, 0, kelvoLeaderboardDrawHeader);
      y += uiButtonGetHeight(bottom);
    }
  }
  uiSetScrollContent(y);
}

// The order of the steps matters. A finished request rebuilds the page and ends the frame before
// any input is read. Retrying runs last, and only while the failure stands.
void kelvo_leaderboardTick(bool live) {
  // A page on its way out neither takes answers nor asks again.
  if (!live) return;
  kelvoHudTick(0, g_kelvoState.submenuFromGame, 3.0f, false);
  if (g_leaderboardCache.onRequestDone()) {
    // A failed request is asked again in the next tick, after the page has
    // shown its offline row.
    rebuildAfterRequest();
    return;
  }
  if (uiTakesInput()) {
    const int pressed = uiGetPressedID();
    const leaderboardResults& table = g_leaderboardCache.live;
    if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
      kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
      // The cache's page callback runs after the previous page has been entered.
      uiEnterPreviousPage();
      if (g_leaderboardCache.pageCallback) g_leaderboardCache.pageCallback();
      return;
    }
    if (pressed == KELVO_LEADERBOARD_BUTTON_NEXT) {
      // Next asks from highestRank, my-rank asks before lowestRank, and top asks from rank 1.
      requestAndDisable(pressed, false, table.highestRank);
      return;
    }
    if (pressed == KELVO_LEADERBOARD_BUTTON_PREVIOUS) {
      requestAndDisable(pressed, true, table.lowestRank);
      return;
    }
    if (pressed == KELVO_LEADERBOARD_BUTTON_TOP) {
      requestAndDisable(pressed, false, 1);
      return;
    }
  }
  if (g_leaderboardCache.hasRequestFailed()) g_leaderboardCache.retryTick();
}

bool kelvoLeaderboardDrawHeader(uiButton* row) {
  if (!row) return true;
  const bool running = requestRunning();
  if (running) kelvoDrawRowSpinner(row);
  // Rows with user value 0 get only the spinner.
  if (row->userValue == 0) return true;
  const kelvoLeaderboardDef* board = currentBoard();
  const int modeTitle = g_leaderboardCache.getModeTitle(g_leaderboardCache.getModeOfPage(uiThisPageID()));
  // The board icon is left out while a request runs or when there is no board.
  kelvoDrawRowText(row, running || !board ? -1 : loadedIcon(board->iconTextureId), board ? strGet(board->titleTextId) : "",
                   strGet(modeTitle), true, true);
  return true;
}

bool kelvoLeaderboardDrawOffline(uiButton* row) {
  if (row && !onlineIsNetworkAvailable()) kelvoDrawRowText(row, -1, strGet(STRING_OFFLINE), nullptr, false, false);
  return true;
}

bool kelvoLeaderboardDrawLiveRow(uiButton* row) {
  kelvoLeaderboardDrawRow(row, &g_leaderboardCache.live, currentBoard(), !uiIsLastButton(row, false));
  return true;
}

// Rank 7 gives "7. ". A result of 1 takes the board's singular unit and any other result the
// plural. With no board there is no unit, so the score reads "5 ". A row without an entry shows
// the empty-entry text as its name.
bool kelvoLeaderboardGetRowText(const leaderboardResults* table, const kelvoLeaderboardDef* board, int index,
                                kelvoLeaderboardRowText& out) {
  if (!table || index < 0 || index >= table->count || !table->entries) return false;
  const leaderboardEntry& entry = table->entries[index];
  out.own = table->isOwnRank(entry.rank);
  out.valid = entry.valid;
  out.rank = engineFormat("%d. ", entry.rank);
  out.name = entry.valid ? entry.userName : strGet(STRING_EMPTY_ENTRY);
  const int unit = board ? (entry.result == 1 ? board->unitTextId : board->unitPluralTextId) : 0;
  out.score = engineFormat("%d %s", entry.result, unit ? strGet(unit) : "");
  return true;
}

// The score is drawn right-aligned in beige. The rank is drawn left in gold for the player's own
// row and in white otherwise, and the name follows the rank. A row without an entry draws its name
// in the text font instead of the score font.
void kelvoLeaderboardDrawRow(uiButton* row, const leaderboardResults* table, const kelvoLeaderboardDef* board,
                             bool divider) {
  kelvoLeaderboardRowText text;
  if (!row || !kelvoLeaderboardGetRowText(table, board, row->userValue, text)) return;
  CFont* scoreFont = uiGetFont(KELVO_FONT_STYLE_MAIN);
  CFont* textFont = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!scoreFont || !textFont) return;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const vec4 d = row->drawHitRect;
  const float a = uiGetAlpha();
  const float s = scale();
  if (divider) uiDrawDivider(d.x, d.z, d.w);
  const float left = kelvoRowTextLeft(row, false), right = kelvoRowTextRight(row);
  const float cy = (d.y + d.w) * 0.5f;
  const vec4 shadow(0, 0, 0, a);
  const vec4 gold(COLOUR_GOLD.x, COLOUR_GOLD.y, COLOUR_GOLD.z, a);
  const vec4 white(COLOUR_WHITE.x, COLOUR_WHITE.y, COLOUR_WHITE.z, a);
  const vec4 beige(COLOUR_BEIGE.x, COLOUR_BEIGE.y, COLOUR_BEIGE.z, a);
  CFont* font = scoreFont;
  fontSetHeight(font, KELVO_ROW_TEXT_HEIGHT * s);
  fontSetAlign(font, 2, 1);
  fontPrintShadowed(font, right, cy, text.score.c_str(), beige, shadow);
  fontSetAlign(font, 0, 1);
  fontPrintShadowed(font, left, cy, text.rank.c_str(), text.own ? gold : white, shadow);
  const float rankWidth = fontTextWidth(font, text.rank.c_str());
  const float scoreWidth = fontTextWidth(font, text.score.c_str());
  if (!text.valid) {
    font = textFont;
    fontSetHeight(font, KELVO_ROW_TEXT_HEIGHT * s);
    fontSetAlign(font, 0, 1);
  }
  std::string name = text.name;
  // The name gets what is left after the rank, the score and a 10-scaled gap. It is measured in
  // the font it will be drawn with, and is pruned to fit with "..." appended.
  const float room = right - left - rankWidth - scoreWidth - 10.0f * s;
  if (fontTextWidth(font, name.c_str()) > room) name = font->PruneToWidth(name.c_str(), room) + "...";
  fontPrintShadowed(font, left + rankWidth, cy, name.c_str(), text.own ? gold : white, shadow);
}
