/*
 * Runs the game's side of in-app purchases over the fixed item table g_storeItems. init prefixes
 * each row's product id; start registers those ids with the platform store manager and may restore
 * silently; purchase or buyWithCoins begin a sale. Each frame, tick drains the manager's purchase
 * results, records ownership in g_kelvoState.purchases, grants the item and saves, then shows at
 * most one result popup or coin burst. The singleton g_store keeps the selected item and whether a
 * shown transaction still waits for its popup, which ties a purchase to its later result. init
 * must run before start or findItem, because both use the prefixed product ids.
 */
#include "puzzle/app/kelvoStore.h"

#include <cstring>

#include "audio/audio.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "online/online.h"
#include "online/store.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

#define STORE_PACKS_ALL 239
#define STORE_PACK_KEEPSAKE 64
#define STORE_TEX_COIN_PACK_SMALL 299
#define STORE_TEX_COIN_PACK 300
#define STORE_TEX_REMOVE_ADS 282
#define STORE_TEX_KEY 298
#define STORE_TEX_ABILITIES 327
#define STORE_TEX_JEWEL 277
#define STORE_TEX_REWIND 326
#define STORE_TEX_CHAPTER 325
#define STORE_TEX_SYNC 304
#define STORE_TEX_HINT_TOKEN 199
#define STORE_SOUND_COINS 22
#define STORE_PAGE_LEVEL 1
#define STORE_TEXT_OK 655

// The first argument equals the row index and matches the item constants in the header. The flags
// combine the header's bits: 0x3 is money and coins, and 0x145 is chapter, withheld,
// non-consumable and money, so the withheld bit keeps rows 11 to 16 from ever being available.
// coin_250 has a pack mask of 0, so it never passes isAvailable.
kelvoStoreItem g_storeItems[KELVO_NUM_STORE_ITEMS] = {
    kelvoStoreItem(0, "coin_50", 636, 0, 0, STORE_TEX_COIN_PACK_SMALL, 0x3, 50, STORE_PACKS_ALL),
    kelvoStoreItem(1, "coin_150", 636, 0, 0, STORE_TEX_COIN_PACK, 0x3, 150, STORE_PACKS_ALL),
    kelvoStoreItem(2, "coin_250", 636, 0, 0, -1, 0x3, 250, 0),
    kelvoStoreItem(3, "remove_ads", 637, 0, 0, STORE_TEX_REMOVE_ADS, 0x8D, 0, STORE_PACKS_ALL),
    kelvoStoreItem(4, "skeleton_key", 689, 690, 1311, STORE_TEX_KEY, 0x5, 0, STORE_PACKS_ALL),
    kelvoStoreItem(5, "upgrade", 1166, 0, 0, -1, 0x25, 0, STORE_PACKS_ALL),
    kelvoStoreItem(6, "test", 650, 0, 0, -1, 0x25, 0, STORE_PACKS_ALL),
    kelvoStoreItem(7, "ability_special", 1319, 1320, 0, STORE_TEX_ABILITIES, 0x5, 0, STORE_PACKS_ALL),
    kelvoStoreItem(8, "jewel_detector", 1303, 1304, 1313, STORE_TEX_JEWEL, 0x5, 0, STORE_PACKS_ALL),
    kelvoStoreItem(9, "rewind", 1321, 1322, 1323, STORE_TEX_REWIND, 0x5, 0, STORE_PACKS_ALL),
    kelvoStoreItem(10, "chapterpack_special", 1316, 1317, 0, STORE_TEX_CHAPTER, 0x45, 0, STORE_PACK_KEEPSAKE),
    kelvoStoreItem(11, "chapterpack_4", 1318, 0, 0, STORE_TEX_CHAPTER, 0x145, 0, STORE_PACK_KEEPSAKE),
    kelvoStoreItem(12, "chapterpack_5", 1318, 0, 0, STORE_TEX_CHAPTER, 0x145, 0, STORE_PACK_KEEPSAKE),
    kelvoStoreItem(13, "chapterpack_6", 1318, 0, 0, STORE_TEX_CHAPTER, 0x145, 0, STORE_PACK_KEEPSAKE),
    kelvoStoreItem(14, "chapterpack_7", 1318, 0, 0, STORE_TEX_CHAPTER, 0x145, 0, STORE_PACK_KEEPSAKE),
    kelvoStoreItem(15, "chapterpack_8", 1318, 0, 0, STORE_TEX_CHAPTER, 0x145, 0, STORE_PACK_KEEPSAKE),
    kelvoStoreItem(16, "chapterpack_9", 1318, 0, 0, STORE_TEX_CHAPTER, 0x145, 0, STORE_PACK_KEEPSAKE),
};

// The single store instance that the popup callbacks and view services go through.
kelvoStore g_store;

// ===========================================================================
// Items
// ===========================================================================

kelvoStoreItem::kelvoStoreItem(int index_, const char* name_, int title, int description, int extra, int icon,
                               int flags_, int amount_, int packMask_)
    : productId(name_),
      name(name_),
      index(index_),
      titleTextId(title),
      descriptionTextId(description),
      extraTextId(extra),
      iconTextureId(icon),
      flags(flags_),
      amount(amount_),
      packMask(packMask_) {}

// A null prefix or suffix counts as empty. The id is rebuilt from name each time, so calling init
// twice does not stack prefixes.
void kelvoStoreItem::setProductId(const char* prefix, const char* suffix) {
  productId = std::string(prefix ? prefix : "") + name + (suffix ? suffix : "");
}

// Hidden or withheld rows are ruled out first. A row must then share a bit of its pack mask with
// the state's content flags and have a name, and the advert-removal row is offered only while
// adverts are on.
bool kelvoStoreItem::isAvailable() const {
  if (flags & (KELVO_STORE_HIDDEN | KELVO_STORE_WITHHELD)) return false;
  if (!(packMask & g_kelvoState.contentFlags) || name.empty()) return false;
  if (index == KELVO_STORE_ITEM_REMOVE_ADS) return g_kelvoState.adverts;
  return true;
}

// Titles and offers are table texts used as formats: each goes through the
// checked formatter, so a text whose conversions are not the expected ones is
// shown as it stands.
const char* kelvoStoreItem::getTitle() const {
  const char* title = strGet(titleTextId);
  if (flags & KELVO_STORE_COINS) return strFormat(title, "d", amount);
  // A chapter row gets its tier's name formatted in; when kelvoTierNameOfProduct gives 0, the raw
  // title is returned.
  if (flags & KELVO_STORE_CHAPTER) {
    const int chapterName = kelvoTierNameOfProduct(index);
    if (chapterName) return strFormat(title, "s", strGet(chapterName));
  }
  return title;
}

const char* kelvoStoreItem::getCoinOfferText() const {
  // Rows with the offer-text bit, such as the advert-removal row (0x8D), use a text with only the
  // amount; all other rows combine their title and the amount.
  if (flags & KELVO_STORE_OFFER_TEXT) return strFormat(strGet(657), "d", amount);
  const std::string title = getTitle();
  return strFormat(strGet(656), "sd", title.c_str(), amount);
}

// Null when the row has no description text (id 0).
const char* kelvoStoreItem::getDescription() const { return descriptionTextId ? strGet(descriptionTextId) : nullptr; }

// ===========================================================================
// Start and queries
// ===========================================================================

void kelvoStore::init() {
  // Every row's product id becomes the edition's prefix, then the row name; for example, prefix
  // abc. turns coin_50 into abc.coin_50.
  const char* prefix = kelvoGetEditionInfo()->storeIdPrefix;
  for (kelvoStoreItem& item : g_storeItems) item.setProductId(prefix, "");
}

void kelvoStore::start() {
  resultPending = false;
  storeManager* manager = storeGetManager();
  if (!manager) return;
  // Restores only when some offered money item is non-consumable and the manager asks for it. The
  // restore is silent, so no popup is left pending.
  if (hasRestorableItems() && manager->shouldRestorePurchases()) {
    engineLog("Trying to restore purchases\n");
    restore(true);
  }
  // Every row is registered with the manager, available or not.
  for (const kelvoStoreItem& item : g_storeItems) manager->addItem(item.getName());
}

bool kelvoStore::isPurchasingEnabled() const { return g_kelvoState.purchasingEnabled; }

kelvoStoreItem* kelvoStore::getItem(int item) const {
  return item >= 0 && item < KELVO_NUM_STORE_ITEMS ? &g_storeItems[item] : nullptr;
}

int kelvoStore::findItem(const char* productId) const {
  if (!productId) return -1;
  for (int i = 0; i < KELVO_NUM_STORE_ITEMS; ++i) {
    // An exact match on the prefixed product id is required. Ids that contain android.test fall
    // back to the test row 6.
    if (g_storeItems[i].productId == productId) return i;
  }
  if (strstr(productId, "android.test")) return KELVO_STORE_ITEM_TEST;
  return -1;
}

bool kelvoStore::isItemAvailable(int item) const {
  const kelvoStoreItem* i = getItem(item);
  return i && i->isAvailable();
}

static bool storeManagerCanPurchase() {
  storeManager* manager = storeGetManager();
  return manager && manager->canPurchase();
}

bool kelvoStore::canPurchase(int item) const {
  return isPurchasingEnabled() && storeManagerCanPurchase() && isItemAvailable(item);
}

bool kelvoStore::canBuyCoins() const {
  if (!isPurchasingEnabled() || !storeManagerCanPurchase()) return false;
  for (const kelvoStoreItem& item : g_storeItems) {
    if (item.isAvailable() && (item.flags & KELVO_STORE_COINS)) return true;
  }
  return false;
}

bool kelvoStore::hasOffers() const {
  if (!isPurchasingEnabled()) return false;
  // Coin-priced rows need no platform purchase, so they count even when the manager cannot buy;
  // money rows need the manager.
  const bool managerCan = storeManagerCanPurchase();
  for (const kelvoStoreItem& item : g_storeItems) {
    if (item.isAvailable() && (!item.isMoneyItem() || managerCan)) return true;
  }
  return false;
}

bool kelvoStore::hasRestorableItems() const {
  for (const kelvoStoreItem& item : g_storeItems) {
    if (item.isAvailable() && item.isMoneyItem() && item.isNonConsumable()) return true;
  }
  return false;
}

bool kelvoStore::isOwned(int item) const {
  // Reads the saved flag for any row, consumable or not; setOwned below writes only non-consumable
  // rows.
  return item >= 0 && item < KELVO_NUM_STORE_ITEMS && g_kelvoState.purchases[item];
}

void kelvoStore::setOwned(int item, bool owned) {
  const kelvoStoreItem* i = getItem(item);
  // Only non-consumable rows are written; for a coin pack this call does nothing.
  if (i && i->isNonConsumable()) g_kelvoState.purchases[item] = owned;
}

double kelvoStore::getPrice(int item) const {
  const kelvoStoreItem* i = getItem(item);
  storeManager* manager = storeGetManager();
  if (!i || !manager) return 0.0;
  const storeItemPrice* price = manager->findPrice(i->getName());
  // Returns 0.0 when the item, the manager or its price is missing.
  return price ? price->getPrice() : 0.0;
}

bool kelvoStore::isBusy() const {
  const storeManager* manager = storeGetManager();
  // Busy while a transaction is still running, and also once the price request has failed.
  return manager && (!manager->transactionFinished || manager->pricesFailed);
}

// No popups on the level page or over another popup. Until this holds, tick leaves non-silent
// results queued.
bool kelvoStore::canShowPopups() const { return uiGetCurrentPage() != STORE_PAGE_LEVEL && !uiPopupIsOpen(); }

// ===========================================================================
// Buying
// ===========================================================================

void kelvoStore::purchase(int item) {
  kelvoStoreItem* i = getItem(item);
  storeManager* manager = storeGetManager();
  if (!i || !manager) return;
  // selected and resultPending let tick's result popup find this purchase later.
  onPurchaseStarted();
  selected = item;
  resultPending = true;
  engineLog("Purchase using account, product ID=%s\n", i->getName());
  analyticsLogEventParam("SCREEN_STORE", "Attempt to purchase", i->getName());
  manager->purchase(i->getName());
}

void kelvoStore::restore(bool silent) {
  storeManager* manager = storeGetManager();
  if (!manager) return;
  if (!silent) onPurchaseStarted();
  // A silent restore waits for no popup. A shown one lets tick show the closing popup when no
  // result row comes back.
  resultPending = !silent;
  manager->restorePurchases(silent ? 1 : 0);
}

void kelvoStore::buyWithCoins(int item) {
  const kelvoStoreItem* i = getItem(item);
  // Owned items, unknown rows and a missing profile get no offer.
  if (!i || isOwned(item) || !g_currentProfile) return;
  const std::string offer = i->getCoinOfferText();
  // With enough tokens, a two-button popup appears whose button id 1 runs
  // kelvoStoreOnCoinBuyButton on the selected item. For example, 30 tokens against an amount of 25
  // pass; 20 do not.
  if (g_currentProfile->hintTokens >= i->amount) {
    selected = item;
    uiPopup(2, offer.c_str(), kelvoGetAboutIcon(), 2, 661, 660, 0, kelvoStoreOnCoinBuyButton);
    return;
  }
  const char* text = engineFormat("%s\n%s", offer.c_str(), strGet(658));
  const int page = uiGetCurrentPage();
  // With too few tokens, the player gets only a one-button notice on the store pages or when no
  // coin pack can be bought; anywhere else, a second button leads to the store page.
  if (page == KELVO_STORE_PAGE || page == KELVO_STORE_COINS_PAGE || !canBuyCoins()) {
    uiPopup(0, text, kelvoGetAboutIcon(), 1, 660, 0, 0, nullptr);
  } else {
    uiPopup(2, text, kelvoGetAboutIcon(), 2, 659, 660, 0, kelvoStoreOnCoinOfferButton);
  }
}

bool kelvoStoreOnCoinOfferButton(uiButton* button) {
  uiPopupClose();
  // Button id 1 opens the store page; any other button only closes the popup.
  if (button && button->id == 1) uiEnterPage(KELVO_STORE_PAGE, false);
  return true;
}

bool kelvoStoreOnCoinBuyButton(uiButton* button) {
  uiPopupClose();
  if (button && button->id == 1) {
    const int item = g_store.selected;
    // Acts on the item that buyWithCoins stored in g_store.selected: it grants the item, marks it
    // owned, saves, then shows the success popup.
    g_store.grantItem(item);
    g_store.setOwned(item, true);
    kelvoRequestSave(false);
    g_store.showPurchaseResult(item, true, false, 0);
  }
  return true;
}

void kelvoStore::markChapterNew(int tier) {
  // Only tiers not yet unlocked are marked new.
  if (!kelvoIsTierUnlocked(tier, false)) kelvoMarkNewUnlock(0, tier);
}

void kelvoStore::grantItem(int item) {
  const kelvoStoreItem* i = getItem(item);
  if (!i || !g_currentProfile) return;
  if (i->flags & KELVO_STORE_COINS) {
    // hintTokensShown is set equal to hintTokens after each change to the token count.
    kelvoAddHintTokens(i->amount);
    g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
  }
  if (i->flags & KELVO_STORE_COIN_PRICED) {
    kelvoSpendHintTokens(i->amount);
    g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
  }
  if (item == KELVO_STORE_ITEM_REMOVE_ADS) onlineSignOut();
  if (i->flags & KELVO_STORE_CHAPTER) {
    const int tier = kelvoTierOfProduct(item);
    if (tier >= 0) kelvoMarkNewUnlock(0, tier);
  }
  if (item == KELVO_STORE_ITEM_CHAPTER_BUNDLE) {
    // The bundle marks six tiers, 28 down to 23, as new and writes the six chapter rows 11 to 16
    // as purchased directly, without going through setOwned.
    for (int tier = 28; tier >= 23; --tier) markChapterNew(tier);
    for (int c = KELVO_STORE_ITEM_FIRST_CHAPTER; c <= KELVO_STORE_ITEM_LAST_CHAPTER; ++c) g_kelvoState.purchases[c] = true;
  }
  if (item == KELVO_STORE_ITEM_ABILITIES) {
    // The abilities row also makes both the jewel detector and rewind rows owned.
    g_kelvoState.purchases[KELVO_STORE_ITEM_JEWEL_DETECTOR] = true;
    g_kelvoState.purchases[KELVO_STORE_ITEM_REWIND] = true;
  }
  analyticsLogEventParam("SCREEN_STORE", "Purchased", i->getName());
}

void kelvoStore::revokeItem(int) {}

// ===========================================================================
// Results
// ===========================================================================

void kelvoStore::tick() {
  storeManager* manager = storeGetManager();
  // Nothing is read while a transaction is still running.
  if (!manager || !manager->transactionFinished) return;
  onTickStart();
  bool changed = false;
  while (storePurchaseResult* result = manager->firstPurchaseResult()) {
    // The row is marked before the lookup, so a row skipped by the continue below is marked too.
    result->handled = true;
    const int item = findItem(result->itemId.c_str());
    if (item < 0) {
      // Skipped, not the end of the frame: items granted by earlier rows must
      // still be saved at once below.
      engineLog("Could not find %s in list\n", result->itemId.c_str());
      continue;
    }
    if (result->purchased) {
      engineLog("kelvoStore: Purchased item %s\n", result->itemId.c_str());
      // A repeat result for an owned item grants nothing and is flagged alreadyOwned, which keeps
      // it from a success popup below. Consumables are handed back with consumePurchase after the
      // grant.
      if (!isOwned(item)) {
        setOwned(item, true);
        grantItem(item);
        if (g_storeItems[item].isConsumable()) manager->consumePurchase(result->itemId.c_str());
      } else {
        result->alreadyOwned = true;
      }
      // changed is set for every purchased row, new or repeated, so the save below runs in both
      // cases.
      changed = true;
    } else if (result->revoked && isOwned(item)) {
      // Only an explicit withdrawal by the store takes an item away.
      setOwned(item, false);
      revokeItem(item);
      changed = true;
    }
  }
  // One save covers all rows of the frame.
  if (changed) kelvoRequestSave(true);

  // A nonzero transaction kind counts as silent.
  const bool silent = manager->transactionKind != 0;
  const bool success = manager->transactionFinished && manager->transactionSuccess;
  if (canShowPopups() || silent) {
    // In a silent transaction the result is popped even while popups cannot show, but the test
    // below then shows nothing for it.
    const storePurchaseResult* result = manager->popPurchaseResult();
    const int item = result ? findItem(result->itemId.c_str()) : -1;
    // A popup appears only for a new purchase or a failed transaction; a repeat of an owned item
    // shows nothing.
    if (result && !silent && item >= 0 && ((result->purchased && !result->alreadyOwned) || !success)) {
      resultPending = false;
      // Under purchasing service 1 no popup is shown. A success only spawns the coin burst at half
      // the width and 40 percent of the height, for example (512, 307.2) on 1024 by 768.
      if (manager->purchasingService != 1) {
        showPurchaseResult(item, success, result->restored, result->errorCode);
      } else if (success) {
        spawnCoinBurst(item, vec2(g_engine.logicalWidth * 0.5f, g_engine.logicalHeight * 0.4f));
      }
    }
  }
  // A shown purchase or restore whose transaction has a value but no result rows left still gets
  // one popup, with one of two texts picked by success. Purchasing service 1 gets no popup.
  if (manager->transactionValue && manager->numResults == 0 && resultPending && canShowPopups()) {
    resultPending = false;
    if (manager->purchasingService != 1) uiPopup(0, strGet(success ? 645 : 646), STORE_TEX_SYNC, 1, STORE_TEXT_OK, 0, 0, nullptr);
  }
  // Prices are requested again each frame until they are ready or the request has failed.
  if (manager->canRequestPrices() && !manager->pricesReady && !manager->pricesFailed) manager->requestPrices();
}

void kelvoStore::showPurchaseResult(int item, bool success, bool restored, int errorCode) {
  const kelvoStoreItem* i = getItem(item);
  if (!i) return;
  // 642 is the text for every failure; error codes 3 and 4 change only the log line.
  int message = 642;
  int extra = 0;
  if (success) {
    message = restored ? 644 : 641;
    extra = i->extraTextId;
  } else if (errorCode == 3) {
    engineLog("User not allowed to make purchase\n");
  } else if (errorCode == 4) {
    engineLog("Product unavailable\n");
  } else {
    engineLog("Unknown purchase error\n");
  }
  const std::string title = i->getTitle();
  // With an extra text the lines are title, message, a blank line, then the extra text; without
  // one, title and message.
  const char* text = extra ? engineFormat("%s\n%s\n\n%s", title.c_str(), strGet(message), strGet(extra))
                           : engineFormat("%s\n%s", title.c_str(), strGet(message));
  uiPopupStore(0, text, i->iconTextureId, 1, STORE_TEXT_OK, 0, 0, nullptr);
  // Failures end here, with no coin burst and no follow-up popups.
  if (!success) return;
  const vec4 border = uiGetBorderRect();
  // The burst starts at the border rect's centre, with x and z summed and halved, and likewise y
  // and w.
  spawnCoinBurst(item, vec2((border.x + border.z) * 0.5f, (border.y + border.w) * 0.5f));
  // The abilities row also shows success popups for rewind and jewel detector. Neither of those is
  // the abilities row, so the recursion stops after one level.
  if (item == KELVO_STORE_ITEM_ABILITIES) {
    showPurchaseResult(KELVO_STORE_ITEM_REWIND, success, restored, errorCode);
    showPurchaseResult(KELVO_STORE_ITEM_JEWEL_DETECTOR, success, restored, errorCode);
  }
}

void kelvoStore::spawnCoinBurst(int item, vec2 point) {
  const kelvoStoreItem* i = getItem(item);
  // Only coin rows burst; for other rows, including the follow-up rows of showPurchaseResult,
  // nothing spawns.
  if (!i || !(i->flags & KELVO_STORE_COINS)) return;
  // Sizes scale with the UI. At a scale of 1.5, s is 60, which gives 120 and 300 for the first two
  // sizes and 30 for the next two.
  const float s = 40.0f * uiGetScale();
  const vec2 bias(0.0f, -0.5f);
  const vec4 white(1, 1, 1, 1);
  const int id = particleNewSpray(STORE_TEX_HINT_TOKEN, 20, &point, &bias, 2.0f * s, 5.0f * s, 10.0f, 0.5f * s,
                                  0.5f * s, 0.0f, &white, 2);
  particleSetBlend(id, 2, 2);
  particleSetShader(id, 1);
  particleSetGravity(id, 800.0f);
  audioPlaySound(STORE_SOUND_COINS, 0, false);
}

void kelvoStore::openAtItem(int item) {
  uiEnterPage(KELVO_STORE_PAGE, false);
  // The item's row hands the focus to its buy button, as it does for a
  // player moving through the list.
  uiButton* row = uiFindButton(2 * item + 4);
  // Row buttons have id 2*item+4, so item 3 is button 7. When the row has no linked button, the
  // row itself takes the focus.
  uiButton* buy = row ? uiButtonGetLinked(row) : nullptr;
  if (!buy) buy = row;
  if (!buy) return;
  uiMoveFocus(buy);
  uiSetScrollViewOnFocus();
  uiApplyScroll();
}

// ===========================================================================
// What the view asks of the store
// ===========================================================================

bool kelvoStoreDrawCoinPrice(uiButton* button) {
  if (!button) return true;
  const int value = button->userValue;
  // A user value of 1 picks one text and any other value picks another; the value is formatted in
  // either way.
  uiButtonSetLabel(button, strFormat(strGet(value == 1 ? 635 : 636), "d", value));
  return true;
}

bool kelvoStoreIsOwned(int item) { return g_store.isOwned(item); }
bool kelvoStoreCanPurchase(int item) { return g_store.canPurchase(item); }
bool kelvoStoreCanBuyCoins() { return g_store.canBuyCoins(); }
bool kelvoStoreHasOffers() { return g_store.hasOffers(); }
float kelvoStoreGetPrice(int item) { return static_cast<float>(g_store.getPrice(item)); }
const char* kelvoStoreGetPriceText(int item) {
  const kelvoStoreItem* i = g_store.getItem(item);
  storeManager* manager = storeGetManager();
  // Null when the item or the manager is missing.
  return i && manager ? manager->getPriceText(i->getName()) : nullptr;
}
