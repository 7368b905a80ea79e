// The simulated store: price texts, the purchase result table and transactions,
// and the social manager's login request.
#include <gtest/gtest.h>

#include <string>

#include "online/social.h"
#include "online/store.h"
#include "testsupport.h"
#include "util/vector.h"

namespace {

// Exercises the simulated store manager and the social manager through their public state. The
// fixture resets the engine's random state, takes the global store from storeGetManager, and
// brackets each test with setup and unSetup. Tests cover price lookup and parsing, the purchase
// result table and its capacity, purchases and restores that finish inside the call, the default
// service answers, a subclass that refuses purchases, and the social manager's login request
// handling.
class Store : public ::testing::Test {
 protected:
  // Resetting the random state first makes each test start the random purchase and restore
  // outcomes from the same point.
  void SetUp() override {
    engineRandomReset();
    store = storeGetManager();
    ASSERT_NE(store, nullptr);
    store->setup();
  }
  void TearDown() override { store->unSetup(); }
  storeManager* store = nullptr;
};

// Items added before requestPrices have no price text yet. A pointer taken from findPrice before
// the request is filled in by it, so it reads 0.79 afterwards. Ids never added, and a null id,
// stay unanswered.
TEST_F(Store, PriceTextsOnlyOnceRequestedAndOnlyForListedItems) {
  store->addItem("hints_10");
  store->addItem("pack_2");
  storeItemPrice* listed = store->findPrice("pack_2");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(store->getPriceText("hints_10"), nullptr);
  EXPECT_FALSE(store->hasItemPrices());

  store->requestPrices();
  EXPECT_TRUE(store->hasItemPrices());
  EXPECT_TRUE(store->pricesRequested);
  EXPECT_FALSE(store->pricesFailed);
  EXPECT_STREQ(store->getPriceText("hints_10"), "$0.79");
  EXPECT_EQ(store->getPriceText("never_added"), nullptr);
  EXPECT_EQ(store->getPriceText(nullptr), nullptr);
  EXPECT_DOUBLE_EQ(listed->getPrice(), 0.79);  // an earlier answer stays valid
  EXPECT_EQ(store->findPrice("never_added"), nullptr);

  // Calling setup again on a store that is already set up empties its item list, so earlier ids
  // are no longer found.
  store->setup();
  EXPECT_EQ(store->findPrice("pack_2"), nullptr);
  EXPECT_EQ(store->getPriceText("pack_2"), nullptr);
}

// The number is read from the first digit onward, and text with no digit gives 0. In "1,49 kr" the
// comma ends the number, giving 1.0. The stored text is kept exactly as given.
TEST(StoreItemPrice, ParsesFromTheFirstDigit) {
  struct {
    const char* text;
    double price;
  } cases[] = {{"$0.79", 0.79}, {"EUR 1.99", 1.99}, {"12", 12.0}, {"free", 0.0}, {"", 0.0}, {"1,49 kr", 1.0}};
  for (const auto& c : cases) {
    storeItemPrice item;
    item.setPriceText(c.text);
    item.parsePrice();
    EXPECT_DOUBLE_EQ(item.getPrice(), c.price) << c.text;
    EXPECT_STREQ(item.getPriceText(), c.text);
  }
}

// setItemPurchased returns the existing entry for a repeated id and overwrites its flags.
// firstPurchaseResult skips entries marked handled, and popPurchaseResult removes the last entry
// added.
TEST_F(Store, ResultTable) {
  ASSERT_TRUE(store->startTransaction(0, 0));
  EXPECT_FALSE(store->transactionFinished);
  storePurchaseResult* first = store->setItemPurchased("pack_2", false, false);
  storePurchaseResult* again = store->setItemPurchased("pack_2", true, true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(store->numResults, 1);
  EXPECT_TRUE(again->purchased);
  EXPECT_TRUE(again->restored);
  EXPECT_FALSE(again->handled);

  store->setItemPurchased("hints_10", true, false);
  EXPECT_EQ(store->firstPurchaseResult(), first);
  first->handled = true;
  EXPECT_EQ(store->firstPurchaseResult()->itemId, "hints_10");

  // A full table drops further items but still updates the ones it holds.
  for (int i = 2; i < STORE_MAX_RESULTS; i++) {
    std::string item = "item" + std::to_string(i);
    ASSERT_NE(store->setItemPurchased(item.c_str(), true, false), nullptr);
  }
  EXPECT_EQ(store->setItemPurchased("one_too_many", true, false), nullptr);
  EXPECT_NE(store->setItemPurchased("hints_10", false, false), nullptr);
  EXPECT_EQ(store->numResults, STORE_MAX_RESULTS);

  storePurchaseResult* last = store->popPurchaseResult();
  ASSERT_NE(last, nullptr);
  // The first two ids fill slots 0 and 1, and the loop fills the rest. The popped last entry is
  // therefore the one numbered STORE_MAX_RESULTS minus one, which this expectation names item19.
  EXPECT_EQ(last->itemId, "item19");
  EXPECT_EQ(store->numResults, STORE_MAX_RESULTS - 1);

  store->finishTransaction(false);
  EXPECT_TRUE(store->transactionFinished);
  EXPECT_FALSE(store->transactionSuccess);

  store->resetTransaction();
  EXPECT_EQ(store->popPurchaseResult(), nullptr);
  EXPECT_EQ(store->firstPurchaseResult(), nullptr);
  EXPECT_EQ(store->transactionKind, 1);
}

// Each purchase starts and finishes its transaction inside the call with a random outcome. Twenty
// tries are expected to produce both outcomes.
TEST_F(Store, PurchasesAndRestoresFinishWithinTheCall) {
  logCapture log;
  int bought = 0, refused = 0;
  for (int i = 0; i < 20; i++) {
    store->purchase("pack_2");
    EXPECT_TRUE(store->transactionFinished);
    EXPECT_EQ(store->transactionKind, 0);
    ASSERT_EQ(store->numResults, 1);
    EXPECT_EQ(store->results[0].itemId, "pack_2");
    // The single result's purchased flag mirrors the transaction's success.
    EXPECT_EQ(store->results[0].purchased, store->transactionSuccess);
    (store->transactionSuccess ? bought : refused)++;
  }
  EXPECT_GT(bought, 0);
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(log.contains("Can purchase\n"));
  EXPECT_TRUE(log.contains("Item pack_2 purchase=1\n"));
  EXPECT_TRUE(log.contains("Finished transaction - success = 0\n"));

  int coins = 0, empty = 0;
  for (int i = 0; i < 20; i++) {
    // Restores report success whether they return one coin_1 result or none.
    store->restorePurchases(1);
    EXPECT_TRUE(store->transactionSuccess);  // even when nothing came back
    EXPECT_EQ(store->transactionKind, 1);
    if (store->numResults == 1) {
      EXPECT_EQ(store->results[0].itemId, "coin_1");
      coins++;
    } else {
      EXPECT_EQ(store->numResults, 0);
      empty++;
    }
  }
  EXPECT_GT(coins, 0);
  EXPECT_GT(empty, 0);
}

TEST_F(Store, ServiceAnswers) {
  EXPECT_TRUE(store->isNetworkAvailable());
  EXPECT_TRUE(store->canPurchase());
  EXPECT_TRUE(store->canRequestPrices());
  EXPECT_FALSE(store->shouldRestorePurchases());
  // An unrecognised service name leaves the service index at 0, named "default".
  store->setPurchasingService("amazon");
  EXPECT_EQ(store->getPurchasingService(), 0);
  EXPECT_STREQ(store->getPurchasingServiceName(), "default");
}

// A store whose service refuses purchases logs it and starts no transaction.
class closedStore : public storeManager {
 public:
  // Overriding only this answer is enough to make startTransaction refuse.
  bool canPurchase() override { return false; }
};

// A refused start returns false yet still marks the transaction finished and logs the refusal. A
// separately constructed manager does not become the global one.
TEST(StoreTransaction, RefusedWhenPurchasingIsUnavailable) {
  closedStore closed;
  closed.setup();
  logCapture log;
  EXPECT_FALSE(closed.startTransaction(0, 0));
  EXPECT_TRUE(log.contains("Cannot pruchase\n"));
  EXPECT_TRUE(closed.transactionFinished);
  EXPECT_EQ(storeGetManager(), g_storeManager);  // a second instance leaves the global alone
  EXPECT_NE(storeGetManager(), &closed);
}

// The social manager reports itself unavailable. unSetup clears the login state, and tick consumes
// a pending login request without creating a web view.
TEST(Social, InactiveButTracksALoginRequest) {
  socialManager* social = socialGetManager();
  ASSERT_NE(social, nullptr);
  social->setup();
  EXPECT_FALSE(social->isAvailable());
  EXPECT_FALSE(social->secondAvailable);
  social->loggedIn = true;
  social->userName = "someone";
  social->unSetup();
  EXPECT_FALSE(social->loggedIn);
  EXPECT_EQ(social->userName, "");
  social->loginRequested = true;
  social->tick();
  EXPECT_FALSE(social->loginRequested);
  EXPECT_EQ(webViewGet(), nullptr);
}

}  // namespace
