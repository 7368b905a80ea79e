// The in-app purchase service: price requests, purchases, restores and a small
// table of purchase results that the game's store polls every frame. No
// purchasing service exists on this platform, so the class itself simulates one:
// every listed item gets the same price, a purchase succeeds or fails at random
// and a restore may return one coin item. The shipped store settings keep
// purchasing off; the simulation serves tests and builds that turn it on.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#define STORE_MAX_RESULTS 20
// The price text every item gets from the simulated store.
#define STORE_SIMULATED_PRICE "$0.79"

struct storePurchaseResult {
  std::string itemId;
  bool purchased = false;
  bool handled = false;       // set by the game once it has applied the result
  bool restored = false;      // the flag given to storeManager::setItemPurchased
  bool alreadyOwned = false;  // set by the game when the item was owned already
  int errorCode = 0;          // 3 user not allowed, 4 product unavailable, other values a general failure
  // The store withdrew the item (a refund or a cancelled entitlement). Only this
  // takes an owned item away: a failed or cancelled purchase says nothing about
  // what the player already owns.
  bool revoked = false;
};

struct storeItemPrice {
  std::string itemId;
  std::string priceText;
  double price = 0.0;

  void setPriceText(const char* text);
  const char* getPriceText() const { return priceText.c_str(); }
  double getPrice() const { return price; }
  // The decimal number that starts at the first digit of the price text, 0 without one.
  void parsePrice();
};

class storeManager {
 public:
  storeManager();
  virtual ~storeManager();

  virtual void setup();
  virtual void unSetup();
  virtual bool isNetworkAvailable();
  virtual bool canPurchase();
  virtual void purchase(const char* itemId);
  virtual void restorePurchases(int kind);
  virtual bool shouldRestorePurchases();
  virtual void consumePurchase(const char* itemId);
  virtual bool canRequestPrices();
  virtual void requestPrices();
  // Updates the result for the item, or appends one; null when the table is full.
  virtual storePurchaseResult* setItemPurchased(const char* itemId, bool purchased, bool flag);

  bool startTransaction(int kind, int value);
  void resetTransaction();
  void finishTransaction(bool success);
  storePurchaseResult* firstPurchaseResult();
  storePurchaseResult* popPurchaseResult();

  void addItem(const char* itemId);
  storeItemPrice* findPrice(const char* itemId);
  // Null before the prices are ready and for an item never added.
  const char* getPriceText(const char* itemId);
  bool hasItemPrices() const { return pricesReady; }

  int getPurchasingService() const { return purchasingService; }
  void setPurchasingServiceId(int service) { purchasingService = service; }
  void setPurchasingService(const char* name);
  int purchasingServiceFromName(const char* name);
  const char* getPurchasingServiceName();

  storePurchaseResult results[STORE_MAX_RESULTS];
  int numResults;
  std::list<storeItemPrice> prices;  // a list, so that findPrice's answers survive addItem
  bool pricesRequested;
  bool pricesReady;
  bool pricesFailed;
  bool transactionSuccess;
  bool transactionFinished;
  uint8_t transactionKind;
  uint8_t transactionValue;
  int purchasingService;
};

extern storeManager* g_storeManager;
storeManager* storeGetManager();
