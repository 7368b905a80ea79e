// The game's side of the store: the 17 store items, which are offered, buying
// them with money through the platform's store manager or with hint tokens (the
// game's coins), applying the manager's purchase results, and the result popups
// and coin burst. Ownership of non-consumable items lives in the game state
// (kelvoState::purchases) and is saved under the items' product ids.
#pragma once

#include <string>

#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoViewServices.h"  // the store queries it gives the view; the chapter answers it asks
#include "util/vector.h"

struct uiButton;

enum {
  KELVO_STORE_MONEY = 0x1,
  KELVO_STORE_COINS = 0x2,
  KELVO_STORE_NON_CONSUMABLE = 0x4,
  KELVO_STORE_OFFER_TEXT = 0x8,
  KELVO_STORE_COIN_PRICED = 0x10,
  KELVO_STORE_HIDDEN = 0x20,
  KELVO_STORE_WITHHELD = 0x40,
  KELVO_STORE_NO_ADS = 0x80,  // carried by the advert-removal row; read by nothing
  KELVO_STORE_CHAPTER = 0x100,
};

// Rows with a meaning of their own.
enum {
  KELVO_STORE_ITEM_REMOVE_ADS = 3,
  KELVO_STORE_ITEM_KEY = 4,
  KELVO_STORE_ITEM_TEST = 6,
  KELVO_STORE_ITEM_ABILITIES = 7,
  KELVO_STORE_ITEM_JEWEL_DETECTOR = 8,
  KELVO_STORE_ITEM_REWIND = 9,
  KELVO_STORE_ITEM_CHAPTER_BUNDLE = 10,
  KELVO_STORE_ITEM_FIRST_CHAPTER = 11,
  KELVO_STORE_ITEM_LAST_CHAPTER = 16,
};

#define KELVO_STORE_PAGE 36
#define KELVO_STORE_COINS_PAGE 60

class kelvoStoreItem {
 public:
  kelvoStoreItem(int index, const char* name, int title, int description, int extra, int icon, int flags, int amount,
                 int packMask);

  const char* getName() const { return productId.c_str(); }
  const char* getTitle() const;
  const char* getCoinOfferText() const;
  const char* getDescription() const;
  int getAmount() const { return amount; }
  int getFlags() const { return flags; }
  bool isMoneyItem() const { return (flags & KELVO_STORE_MONEY) != 0; }
  bool isNonConsumable() const { return (flags & KELVO_STORE_NON_CONSUMABLE) != 0; }
  bool isConsumable() const { return !isNonConsumable(); }
  bool isAvailable() const;
  bool isListed() const { return isAvailable(); }
  void setProductId(const char* prefix, const char* suffix);

  std::string productId;
  std::string name;
  int index;
  int titleTextId;
  int descriptionTextId;
  int extraTextId;
  int iconTextureId;
  int flags;
  int amount;
  int packMask;
};

extern kelvoStoreItem g_storeItems[KELVO_NUM_STORE_ITEMS];

class kelvoStore {
 public:
  void init();
  void start();
  void tick();

  bool isPurchasingEnabled() const;
  kelvoStoreItem* getItem(int item) const;
  int findItem(const char* productId) const;
  bool isItemAvailable(int item) const;
  bool canPurchase(int item) const;
  bool canBuyCoins() const;
  bool hasOffers() const;
  bool hasRestorableItems() const;
  bool isOwned(int item) const;
  void setOwned(int item, bool owned);
  double getPrice(int item) const;

  void purchase(int item);
  void buyWithCoins(int item);
  void restore(bool silent);
  void grantItem(int item);
  void revokeItem(int item);
  void markChapterNew(int tier);
  void showPurchaseResult(int item, bool success, bool restored, int errorCode);
  void spawnCoinBurst(int item, vec2 point);
  bool canShowPopups() const;
  bool isBusy() const;
  void openAtItem(int item);
  void onPurchaseStarted() {}
  void onTickStart() {}

  int selected = 0;  // the item of the last purchase or coin offer
  bool resultPending = false;  // a purchase or shown restore waits for its popup
};

extern kelvoStore g_store;

// Popup callbacks of the coin offers.
bool kelvoStoreOnCoinOfferButton(uiButton* button);
bool kelvoStoreOnCoinBuyButton(uiButton* button);
// (kelvoStoreDrawCoinPrice, the coin price label of a button whose user value
// is the price, is a view service.)

// Whether an item is owned; the store's price of an item (0 none) and its price
// text (null none).
bool kelvoStoreIsOwned(int item);
float kelvoStoreGetPrice(int item);
const char* kelvoStoreGetPriceText(int item);
bool kelvoShowBundleCard();
