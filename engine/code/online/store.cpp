/*
 * Runs purchases, restores and price requests entirely inside this class: a purchase succeeds or
 * fails by engineRandom, every added item gets the same price text, and the outcome lands at once
 * in a fixed table of up to STORE_MAX_RESULTS rows. Each purchase or restore calls
 * startTransaction, which empties the table, then records rows through setItemPurchased and ends
 * with finishTransaction. The game then reads the rows with firstPurchaseResult or
 * popPurchaseResult.
 */
#include "online/store.h"

#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "online/online.h"
#include "util/vector.h"

static storeManager s_storeManagerInstance;
// The destructor sets this back to null when the static instance goes away, so storeGetManager
// returns null after that.
storeManager* g_storeManager = &s_storeManagerInstance;

storeManager* storeGetManager() { return g_storeManager; }

storeManager::storeManager()
    : numResults(0),
      pricesRequested(false),
      pricesReady(false),
      pricesFailed(false),
      transactionSuccess(true),
      transactionFinished(true),
      transactionKind(1),
      transactionValue(0),
      purchasingService(0) {}

storeManager::~storeManager() {
  if (g_storeManager == this) g_storeManager = nullptr;
}

void storeManager::setup() {
  pricesReady = false;
  pricesRequested = false;
  pricesFailed = false;
  prices.clear();
  purchasingService = 0;
  resetTransaction();
}

void storeManager::unSetup() {}

bool storeManager::isNetworkAvailable() { return onlineIsNetworkAvailable(); }

bool storeManager::canPurchase() { return true; }

void storeManager::purchase(const char* itemId) {
  startTransaction(0, 0);
  // The row is written before finishTransaction, so a caller that sees transactionFinished also
  // finds the item's result.
  bool success = engineRandom() % 2 == 0;
  setItemPurchased(itemId, success, false);
  finishTransaction(success);
}

void storeManager::restorePurchases(int kind) {
  startTransaction(kind, 0);
  // A restore reports success even when no row is recorded.
  if (engineRandom() % 2 == 0) setItemPurchased("coin_1", true, false);
  finishTransaction(true);
}

bool storeManager::shouldRestorePurchases() { return false; }

void storeManager::consumePurchase(const char*) {}

bool storeManager::canRequestPrices() { return true; }

void storeManager::requestPrices() {
  // Only items added before this call get a price; pricesReady stays true for items added later,
  // which keep empty text and 0.
  for (storeItemPrice& item : prices) {
    item.setPriceText(STORE_SIMULATED_PRICE);
    item.parsePrice();
  }
  pricesFailed = false;
  pricesReady = true;
  pricesRequested = true;
}

storePurchaseResult* storeManager::setItemPurchased(const char* itemId, bool purchased, bool flag) {
  // A null id is stored as the empty string, so a later null finds the same row.
  if (!itemId) itemId = "";
  engineLog("Item %s purchase=%d\n", itemId, (int)purchased);
  storePurchaseResult* result = nullptr;
  for (int index = 0; index < numResults; index++) {
    if (results[index].itemId == itemId) {
      result = &results[index];
      break;
    }
  }
  if (!result) {
    // With all rows used, nothing is recorded and the caller gets null, though the log line above
    // was still written.
    if (numResults >= STORE_MAX_RESULTS) return nullptr;
    result = &results[numResults++];
    *result = storePurchaseResult();
    result->itemId = itemId;
  }
  result->purchased = purchased;
  result->restored = flag;
  return result;
}

bool storeManager::startTransaction(int kind, int value) {
  if (!canPurchase()) {
    engineLog("Cannot pruchase\n");
    return false;
  }
  engineLog("Can purchase\n");
  // Rows from an earlier transaction that were never popped are dropped here.
  resetTransaction();
  transactionFinished = false;
  // Kind and value keep only their low byte: 300 is stored as 44.
  transactionKind = (uint8_t)kind;
  transactionValue = (uint8_t)value;
  return true;
}

void storeManager::resetTransaction() {
  numResults = 0;
  transactionSuccess = true;
  transactionFinished = true;
  transactionKind = 1;
  transactionValue = 0;
}

void storeManager::finishTransaction(bool success) {
  engineLog("Finished transaction - success = %d\n", (int)success);
  transactionFinished = true;
  transactionSuccess = success;
}

storePurchaseResult* storeManager::firstPurchaseResult() {
  for (int index = 0; index < numResults; index++) {
    if (!results[index].handled) return &results[index];
  }
  return nullptr;
}

storePurchaseResult* storeManager::popPurchaseResult() {
  if (numResults < 1) return nullptr;
  // The row stays intact in the table until a later result overwrites it.
  return &results[--numResults];
}

void storeManager::addItem(const char* itemId) {
  storeItemPrice item;
  item.itemId = itemId ? itemId : "";
  // A repeated id is appended again; findPrice always returns the first one.
  prices.push_back(item);
}

storeItemPrice* storeManager::findPrice(const char* itemId) {
  if (!itemId) return nullptr;
  for (storeItemPrice& item : prices) {
    if (item.itemId == itemId) return &item;
  }
  return nullptr;
}

const char* storeManager::getPriceText(const char* itemId) {
  if (!pricesReady) return nullptr;
  storeItemPrice* item = findPrice(itemId);
  return item ? item->getPriceText() : nullptr;
}

void storeManager::setPurchasingService(const char* name) { purchasingService = purchasingServiceFromName(name); }

// Every name gives 0, so setPurchasingService always stores 0.
int storeManager::purchasingServiceFromName(const char*) { return 0; }

const char* storeManager::getPurchasingServiceName() { return "default"; }

void storeItemPrice::setPriceText(const char* text) {
  priceText = text ? text : "";
}

void storeItemPrice::parsePrice() {
  const char* digit = priceText.c_str();
  while (*digit && (*digit < '0' || *digit > '9')) digit++;
  // For "$0.79" the scan stops at "0.79", and strtod gives 0.79.
  price = *digit ? strtod(digit, nullptr) : 0.0;
}
