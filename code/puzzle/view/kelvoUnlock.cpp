// The unlock dialogs. Indices come from pages and pending records, so every
// write into the profile's unlock arrays is range-checked first.
#include "puzzle/view/kelvoUnlock.h"

#include "audio/audio.h"
#include "base/debug.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoViewServices.h"
#include "ui/ui.h"
#include "ui/uifocus.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

#define UNLOCK_POPUP_FLAGS 2
#define UNLOCK_KEY_ICON KELVOTEX_ICON_KEY
#define UNLOCK_COIN_ICON KELVOTEX_TICKLOCKED_CHALLENGES

// Each check accepts 0 up to one below its count, so negative indices and any index at or past the
// end fail.
static bool unlockStageIndexOk(int i) { return i >= 0 && i < KELVO_NUM_STAGES; }
static bool unlockLevelIndexOk(int i) { return i >= 0 && i < KELVO_NUM_LEVELS; }
static bool unlockTierIndexOk(int i) { return i >= 0 && i < KELVO_NUM_TIERS; }

// Whether a pending coin unlock names something that exists: the tokens are
// spent only for an unlock that can be written.
static bool unlockCoinIndexOk(int kind, int index) {
  // Coin kinds are 0 stage, 1 chapter (tier), 2 level, the order of the coin dialog's dispatch
  // below, not the key dialog's.
  switch (kind) {
    case 0:
      return unlockStageIndexOk(index);
    case 1:
      return unlockTierIndexOk(index);
    case 2:
      return unlockLevelIndexOk(index);
    default:
      return false;
  }
}

// An unknown tier gives an empty name, so the analytics call still gets a string.
static const char* unlockTierName(int tier) {
  const kelvoTierInfo* info = kelvoGetTierInfo(tier);
  return info ? strGetEnglish(info->nameStrId) : "";
}

static const char* unlockLevelName(int level) { return strGetEnglish(g_mapLibrary.getNameStrId(level)); }

// The unlock writes themselves; false (with a log line) for an index that
// names nothing, so a bad pending record never writes outside the arrays.
static bool unlockStage(int stage, const char* event) {
  if (!g_currentProfile || !unlockStageIndexOk(stage)) {
    engineLog("unlock: no stage %d\n", stage);
    return false;
  }
  g_currentProfile->stageUnlocked[stage] = 1;
  analyticsLogEventParam(event, "Stage", kelvoGetStageName(stage, 0));
  kelvoRequestSave(false);
  // Stages are marked new with kind 1 here, chapters with kind 0 in unlockChapter.
  kelvoMarkNewUnlock(1, stage);
  return true;
}

static bool unlockLevel(int level, const char* event) {
  if (!g_currentProfile || !unlockLevelIndexOk(level)) {
    engineLog("unlock: no level %d\n", level);
    return false;
  }
  audioPlaySound(KELVOSND_UI_UNLOCK, 0, false);
  analyticsLogEventParam(event, "Level", unlockLevelName(level));
  g_currentProfile->levelUnlocked[level] = 1;
  kelvoRequestSave(false);
  return true;
}

static bool unlockChapter(int tier, const char* event) {
  if (!g_currentProfile || !unlockTierIndexOk(tier)) {
    engineLog("unlock: no chapter %d\n", tier);
    return false;
  }
  g_currentProfile->tierUnlocked[tier] = 1;
  analyticsLogEventParam(event, "Chapter", unlockTierName(tier));
  kelvoMarkNewUnlock(0, tier);
  // Unlocking a chapter also opens its first stage, but only when that stage index is in range;
  // the chapter itself is already written either way.
  const int first = kelvoGetTierStage(tier, 0);
  if (unlockStageIndexOk(first)) g_currentProfile->stageUnlocked[first] = 1;
  kelvoRequestSave(false);
  return true;
}

// ===========================================================================
// Key dialog
// ===========================================================================

void kelvoShowUnlockWithKeyDialog(int kind, int index) {
  // The pending record is stored before the popup opens because the confirm callback reads it back
  // instead of taking arguments; it is range-checked only later, inside the unlock writes.
  g_kelvoStage.pendingKey.kind = kind;
  g_kelvoStage.pendingKey.index = index;
  int text = 0;
  // Kinds other than 0, 1 and 2 leave text at 0; confirming then reaches the default case and
  // unlocks nothing.
  if (kind == 0) text = 691;
  if (kind == 1) text = 692;
  if (kind == 2) text = 693;
  uiPopup(UNLOCK_POPUP_FLAGS, strGet(text), UNLOCK_KEY_ICON, 2, 661, 660, 0, kelvoUnlockWithKeyConfirmed);
}

bool kelvoUnlockWithKeyConfirmed(uiButton* result) {
  uiPopupClose();
  // A null result and any button other than id 1 count as cancel; the popup is already closed
  // either way.
  if (!result || result->id != 1) {
    audioPlaySound(KELVOSND_MENU_BACK, 0, false);
    return true;
  }
  audioPlaySound(KELVOSND_MENU_FORWARD, 0, false);
  const int index = g_kelvoStage.pendingKey.index;
  switch (g_kelvoStage.pendingKey.kind) {
    case 0:
      unlockStage(index, "UNLOCK_WITH_KEY");
      break;
    case 1:
      unlockLevel(index, "UNLOCK_WITH_KEY");
      break;
    case 2:
      unlockChapter(index, "UNLOCK_WITH_KEY");
      break;
    default:
      break;
  }
  return true;
}

// ===========================================================================
// Coin dialog
// ===========================================================================

void kelvoShowUnlockWithCoinsDialog(int kind, int index) {
  // The current stage, not index, prices a level unlock.
  const int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
  int price = 0, paragraph = 0;
  // A stage or tier index out of range leaves price and paragraph at 0.
  if (kind == 0 && unlockStageIndexOk(index)) {
    price = kelvoGetStageUnlockPrice(index);
    paragraph = 913;
  } else if (kind == 1 && unlockTierIndexOk(index)) {
    price = kelvoGetTierUnlockPrice(index);
    paragraph = 914;
  } else if (kind == 2) {
    // Levels cost half the current stage's price; the id only names the level.
    price = kelvoGetLevelUnlockPrice(stage);
    paragraph = 28;
  }
  g_kelvoStage.pendingCoin.kind = kind;
  g_kelvoStage.pendingCoin.index = index;
  g_kelvoStage.pendingCoin.price = price;

  // The key-store button is a third button, added only while the key item can be bought.
  const bool keyForSale = kelvoStoreCanPurchase(KELVO_UNLOCK_KEY_ITEM);
  const int numButtons = keyForSale ? 3 : 2;
  const int tokens = g_currentProfile ? g_currentProfile->hintTokens : 0;
  // Short only when the store can also sell coins: with 3 tokens, a price of 10 and coins on sale,
  // isShort is true and the first button gets its own label; with no coin store, isShort stays
  // false and the price is drawn on it.
  const bool isShort = tokens < price && kelvoStoreCanBuyCoins();

  const char* text;
  const kelvoTierInfo* tier = (kind == 1 && unlockTierIndexOk(index)) ? kelvoGetTierInfo(index) : nullptr;
  // Tiers with flag 0x10 get a single formatted text with no paragraph before the price.
  if (tier && (tier->flags & 0x10)) {
    text = strFormat(strGet(keyForSale ? 915 : 916), "d", price);
  } else {
    const char* pricePart = strFormat(strGet(keyForSale ? 919 : 920), "d", price);
    text = engineFormat("%s\n\n%s", strGet(paragraph), pricePart);
  }
  uiPopup(UNLOCK_POPUP_FLAGS, text, UNLOCK_COIN_ICON, numButtons, isShort ? 659 : 0, keyForSale ? 922 : 660, 660,
          kelvoUnlockWithCoinsConfirmed);

  if (!isShort) {
    // Button 1 draws the price through the callback, which reads it from userValue.
    if (uiButton* b = uiFindButtonOnPage(1, UI_POPUP_PAGE_ID)) {
      uiButtonSetCallback(b, 1, kelvoStoreDrawCoinPrice);
      b->userValue = price;
    }
  }
  // The focus rests on Cancel (the last button), so a stray accept press
  // never spends tokens or leaves for the store. The popup's slot is the
  // active one right after it opens.
  if (uiButton* last = uiFindButtonOnPage(numButtons, UI_POPUP_PAGE_ID)) uiMoveFocus(last);
}

bool kelvoUnlockWithCoinsConfirmed(uiButton* result) {
  // A null result becomes button 0 and falls through to the final cancel.
  const int button = result ? result->id : 0;
  const int price = g_kelvoStage.pendingCoin.price;
  const bool keyForSale = kelvoStoreCanPurchase(KELVO_UNLOCK_KEY_ITEM);
  // Validity is checked only once the tokens would cover the price; an invalid record with too few
  // tokens goes on to the store branch and spends nothing.
  if (button == 1 && g_currentProfile && g_currentProfile->hintTokens >= price &&
      !unlockCoinIndexOk(g_kelvoStage.pendingCoin.kind, g_kelvoStage.pendingCoin.index)) {
    engineLog("unlock: pending coin unlock %d/%d names nothing, no tokens spent\n", g_kelvoStage.pendingCoin.kind,
              g_kelvoStage.pendingCoin.index);
    uiPopupClose();
    audioPlaySound(KELVOSND_MENU_REJECT, 0, false);
    return true;
  }
  if (button == 1 && g_currentProfile && g_currentProfile->hintTokens >= price) {
    uiPopupClose();
    audioPlaySound(KELVOSND_MENU_FORWARD, 0, false);
    // Tokens are spent before the write; the shown count is then set straight to the new balance.
    kelvoSpendHintTokens(price);
    g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
    const int index = g_kelvoStage.pendingCoin.index;
    switch (g_kelvoStage.pendingCoin.kind) {
      case 0:
        unlockStage(index, "UNLOCK_WITH_COINS");
        break;
      case 1:
        unlockChapter(index, "UNLOCK_WITH_COINS");
        break;
      case 2:
        unlockLevel(index, "UNLOCK_WITH_COINS");
        break;
      default:
        break;
    }
    kelvoRequestSave(false);
    return true;
  }
  // Button 1 with too few tokens: to the coin store if it can sell coins, otherwise a refusal.
  if (button == 1) {
    if (kelvoStoreCanBuyCoins()) {
      uiPopupClose();
      audioPlaySound(KELVOSND_MENU_FORWARD, 0, false);
      uiEnterPage(KELVO_PAGE_COINSTORE, false);
    } else {
      // Refused: the dialog stays open and the token counter draws attention.
      audioPlaySound(KELVOSND_MENU_REJECT, 0, false);
      g_kelvoHud.tokenPulse = 0.5f;
    }
    return true;
  }
  // Button 2 leads to the store only when the key is for sale; without it, button 2 is the cancel
  // button and reaches the close below.
  if (button == 2 && keyForSale) {
    uiPopupClose();
    audioPlaySound(KELVOSND_MENU_FORWARD, 0, false);
    uiEnterPage(KELVO_PAGE_COINSTORE, false);
    return true;
  }
  uiPopupClose();
  audioPlaySound(KELVOSND_MENU_BACK, 0, false);
  return true;
}
