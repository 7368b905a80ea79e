// The rewards section in the whole game, headless. As shipped: the hub from
// the main menu and from the pause page, its numbers against the profile, the
// jewel grid, and nothing of the store, the leaderboards or the award toasts.
// With a store switched on and a store manager that does as told: the store's
// list, a coin pack bought, and the road from an unlock dialog short of coins
// through the coin store and back to the unlock. With a signed-in service
// standing in: the leaderboard view pages and the summary rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "online/online.h"
#include "online/store.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoLeaderboards.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesPrompts.h"
#include "puzzle/pages/kelvoPagesRewards.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesStore.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "util/str_util.h"

namespace {

const int FIRST_STAGE = 88;
const int FIRST_TIER = 29;
const int FIRST_CARD = KELVO_CHAPTER_CARD_BUTTON_BASE + 10;
const int SOUND_COINS = 22;

// The tab targets of the page in view, in bar order.
std::vector<int> tabTargets() {
  std::vector<int> pages;
  const uiPage* page = uiGetPageSlot(UI_SLOT_MAIN);
  for (int i = 0; i < page->numTabs; ++i) pages.push_back(page->tabs[i].targetPage);
  return pages;
}

bool onPage(int id) { return uiFindButtonOnPage(id, uiGetCurrentPage()) != nullptr; }

// The store items the page lists, by their rows.
std::vector<int> listedItems() {
  std::vector<int> items;
  for (int item = 0; item < KELVO_NUM_STORE_ITEMS; ++item)
    if (onPage(KELVO_STORE_ITEM_ROW(item))) items.push_back(item);
  return items;
}

// "done / total" read back.
void readCount(const char* text, int* done, int* total) {
  *done = *total = -1;
  sscanf(text, "%d / %d", done, total);
}

std::string shippedStoreXml() {
  std::string xml;
  EXPECT_TRUE(testReadFile(testSourcePath("data/store/store.xml"), &xml));
  return xml;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The store switched on; adverts as asked.
std::string storeOnXml(bool adverts) {
  std::string xml = replaced(shippedStoreXml(), "purchasingEnabled=\"false\"", "purchasingEnabled=\"true\"");
  if (adverts) xml = replaced(xml, "adverts=\"false\"", "adverts=\"true\"");
  return xml;
}

// A store that is always reachable and grants every purchase at once.
class fakeStore : public storeManager {
 public:
  bool canPurchase() override { return true; }
  bool isNetworkAvailable() override { return true; }
  void purchase(const char* itemId) override {
    bought.push_back(itemId);
    startTransaction(0, 0);
    setItemPurchased(itemId, true, false);
    finishTransaction(true);
  }
  void restorePurchases(int kind) override {
    startTransaction(kind, 0);
    finishTransaction(true);
  }
  std::vector<std::string> bought;
};

class RewardsPages : public ::testing::Test {
 protected:
  void TearDown() override {
    if (d.running()) d.stop();
    if (m_savedStore) g_storeManager = m_savedStore;
    onlineTestSetService(ONLINE_PLATFORM_NONE, false);
  }

  void start(const e2eOptions& options = e2eOptions()) {
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }
  void startWithStore(bool adverts = false) {
    if (!m_savedStore) m_savedStore = g_storeManager;
    g_storeManager = &m_store;
    e2eOptions options;
    options.storeXml = storeOnXml(adverts);
    start(options);
  }

  void openHubFromMainMenu() {
    ASSERT_TRUE(d.click(KELVO_MAINMENU_REWARDS));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDS, 5));
  }

  // The first stage opened as the chapter tray opens it, played once the intro is over.
  void openStage() {
    d.inFrame([] {
      g_currentProfile->currentTier = FIRST_TIER;
      kelvoGoToStage(FIRST_STAGE, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            15, "play to begin"));
  }

  void openFirstTray() {
    ASSERT_TRUE(d.click(KELVO_MAINMENU_PLAY));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
    ASSERT_TRUE(d.click(FIRST_CARD));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  }

  fakeStore m_store;
  storeManager* m_savedStore = nullptr;
  e2eDriver d;
};

// ---- as shipped -------------------------------------------------------------------

TEST_F(RewardsPages, HubFromTheMainMenuOffersNoStoreBoardsOrToasts) {
  start();
  openHubFromMainMenu();
  // Progress and jewels only: no store tab, no board buttons, no coin button.
  EXPECT_EQ(tabTargets(), (std::vector<int>{KELVO_PAGE_REWARDS, KELVO_PAGE_REWARDSTAB}));
  for (int row : {KELVO_REWARDS_ROW_JEWELS, KELVO_REWARDS_ROW_TOKENS, KELVO_REWARDS_ROW_FINISHED,
                  KELVO_REWARDS_ROW_PERFECT})
    EXPECT_TRUE(onPage(row)) << row;
  for (int id : {KELVO_REWARDS_BUTTON_JEWELS_BOARD, KELVO_REWARDS_BUTTON_FINISHED_BOARD,
                 KELVO_REWARDS_BUTTON_PERFECT_BOARD, KELVO_REWARDS_BUTTON_BUY_COINS, KELVO_REWARDS_ROW_SECRET_JEWELS})
    EXPECT_FALSE(onPage(id)) << id;
  // This edition's pack has no awards: nothing to toast, nothing to count.
  d.stepSeconds(1.0f);
  EXPECT_EQ(awardGetToastAward(), -1);
  EXPECT_NE(g_kelvoHud.messageId, KELVO_HUD_MESSAGE_AWARD);
  int done = 0, total = 0;
  awardCountCompleted(done, total);
  EXPECT_EQ(total, 0);

  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(RewardsPages, HubFromPauseCountsWhatWasPlayedAndBackReturnsToPause) {
  start();
  openStage();
  const int level = g_currentProfile->currentLevel;
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_EQ(g_currentProfile->levelsCompleted[level], 2);
  d.tapKey(E2E_KEY_RETURN);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
  // A jewel of another stage, as a saved profile would carry it.
  int jewelLevel = -1;
  const int otherStage = kelvoGetTierStage(FIRST_TIER, 1);
  for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE && jewelLevel < 0; ++slot) {
    const int candidate = kelvoGetStageLevel(otherStage, slot);
    if (kelvoIsValidLevel(candidate) && kelvoLevelHasJewel(candidate, otherStage)) jewelLevel = candidate;
  }
  d.inFrame([jewelLevel] {
    if (jewelLevel >= 0) g_currentProfile->jewelCollected[jewelLevel] = 1;
  });

  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_REWARDS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDS, 5));

  int finished = 0, perfect = 0, jewels = 0;
  for (int i = 0; i < KELVO_NUM_LEVELS; ++i) {
    finished += g_currentProfile->levelsCompleted[i] >= 1;
    perfect += g_currentProfile->levelsCompleted[i] >= 2;
    jewels += g_currentProfile->jewelCollected[i] != 0;
  }
  int levels = 0;
  for (int tier = kelvoGetCurrentContentPackInfo()->firstTier; tier <= kelvoGetCurrentContentPackInfo()->lastTier;
       ++tier)
    for (int k = 0; k < kelvoGetTierNumStages(tier); ++k)
      for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot)
        levels += kelvoIsValidLevel(kelvoGetStageLevel(kelvoGetTierStage(tier, k), slot));
  int done = 0, total = 0;
  readCount(kelvoRewardsLevelsText(1, false), &done, &total);
  EXPECT_EQ(done, finished);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(total, levels);
  readCount(kelvoRewardsLevelsText(2, false), &done, &total);
  EXPECT_EQ(done, perfect);
  EXPECT_EQ(total, levels);
  EXPECT_EQ(std::string(kelvoRewardsTokensText()), std::to_string(g_currentProfile->hintTokens));
  int jewelTotal = 0;
  readCount(kelvoRewardsJewelsText(), &done, &jewelTotal);
  EXPECT_EQ(done, jewels);
  EXPECT_GT(jewelTotal, 0);

  // The jewel tab: one cell per jewel of the pack, the collected ones full.
  ASSERT_TRUE(d.click(uiTabID(1)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDSTAB, 2));
  int cells = 0, full = 0;
  for (int i = 0; i < jewelTotal + 5; ++i) {
    if (!onPage(KELVO_JEWELS_FIRST_CELL + i)) continue;
    ++cells;
    int variant = 0;
    bool collected = false;
    kelvoGetJewelListEntry(i, &variant, &collected);
    full += collected;
  }
  EXPECT_EQ(cells, jewelTotal);
  EXPECT_EQ(full, jewels);
  if (jewelLevel >= 0) {
    EXPECT_EQ(full, 1);
  }

  // Back skips the section's pages to the pause page.
  d.clearPageTrace();
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 5));
  EXPECT_EQ(d.pageTraceIds().front(), KELVO_PAGE_PAUSEMENU);
  EXPECT_EQ(d.stop(), 0);
}

// The chapter select and the tray from it offer a store button only while the
// store has something to sell; as shipped they have none, not a hidden one.
TEST_F(RewardsPages, ChapterPagesHaveAStoreButtonOnlyWhileTheStoreSells) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store ? "store on" : "as shipped");
    if (store)
      startWithStore();
    else
      start();
    ASSERT_NO_FATAL_FAILURE(openFirstTray());
    for (int page : {KELVO_PAGE_CHAPTERTRAY, KELVO_PAGE_CHAPTERSELECT}) {
      if (page == KELVO_PAGE_CHAPTERSELECT) {
        ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
        ASSERT_TRUE(d.waitPage(page, 5));
      }
      const uiButton* button = uiFindButtonOnPage(KELVO_CHAPTER_BUTTON_STORE, page);
      EXPECT_EQ(button != nullptr, store) << page;
      if (button) {
        EXPECT_TRUE(uiButtonIsVisible(button)) << page;
      }
    }
    if (store) {
      ASSERT_TRUE(d.click(KELVO_CHAPTER_BUTTON_STORE));
      EXPECT_TRUE(d.waitPage(KELVO_PAGE_STORE, 5));
    }
    ASSERT_EQ(d.stop(), 0);
  }
}

// ---- a store that sells --------------------------------------------------------------

TEST_F(RewardsPages, StoreListsThisEditionsItems) {
  const struct {
    bool adverts;
    std::vector<int> items;
  } cases[] = {
      {false, {0, 1, 4, 7, 8, 9}},
      {true, {0, 1, 3, 4, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adverts ? "adverts" : "no adverts");
    startWithStore(c.adverts);
    openHubFromMainMenu();
    EXPECT_EQ(tabTargets().back(), KELVO_PAGE_STORE);
    EXPECT_TRUE(onPage(KELVO_REWARDS_BUTTON_BUY_COINS));
    ASSERT_TRUE(d.click(uiTabID((int)tabTargets().size() - 1)));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORE, 2));
    EXPECT_EQ(listedItems(), c.items);
    EXPECT_TRUE(onPage(KELVO_STORE_ROW_RESTORE));
    EXPECT_TRUE(onPage(KELVO_STORE_ROW_TOKENS));
    // Every buy button shows the store's price once prices are in.
    d.step(3);
    for (int item : c.items) {
      const uiButton* b = uiFindButton(KELVO_STORE_ITEM_BUTTON(item));
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(uiButtonIsVisible(b)) << item;
      EXPECT_STREQ(b->label, STORE_SIMULATED_PRICE) << item;
    }
    ASSERT_EQ(d.stop(), 0);
  }
}

// The store opened at an item: the item's buy button takes the focus and the
// list scrolls to it, and both stay. The advert's "get it" opens it so at the
// advert's item; the last item lies below the fold.
TEST_F(RewardsPages, TheStoreOpensAtAnItemAndStaysThere) {
  startWithStore();
  ASSERT_NO_FATAL_FAILURE(openStage());
  d.inFrame([] { uiEnterPage(KELVO_PAGE_ADVERT, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_ADVERT, 5));
  ASSERT_TRUE(d.click(KELVO_PROMPT_BUTTON_LINK));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORE, 5));
  for (int item : {KELVO_PROMPT_ADVERT_STORE_ITEM, (int)KELVO_STORE_ITEM_REWIND}) {
    SCOPED_TRACE(item);
    if (item != KELVO_PROMPT_ADVERT_STORE_ITEM) {
      d.inFrame([] { uiEnterPage(KELVO_PAGE_MAINMENU, false); });
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
      d.inFrame([item] { g_store.openAtItem(item); });
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORE, 5));
    }
    for (float wait : {0.0f, 1.0f}) {
      d.stepSeconds(wait);
      EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_STORE_ITEM_BUTTON(item)) << wait;
      vec4 view;
      d.inFrame([&] { view = uiGetContentRect(); });
      const uiButton* row = uiFindButton(KELVO_STORE_ITEM_ROW(item));
      ASSERT_NE(row, nullptr);
      const vec4 r = uiButtonGetDrawRect(row);
      EXPECT_GE(r.y, view.y - 0.5f) << "the item's row is out of view above, " << wait;
      EXPECT_LE(r.w, view.w + 0.5f) << "the item's row is out of view below, " << wait;
    }
  }
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(RewardsPages, ACoinPackAddsItsCoinsAndSavesAtOnce) {
  startWithStore();
  openHubFromMainMenu();
  ASSERT_TRUE(d.click(KELVO_REWARDS_BUTTON_BUY_COINS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORE, 2));
  d.step(3);
  const int tokens = g_currentProfile->hintTokens;
  const size_t logAt = d.log().size();
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_STORE_ITEM_BUTTON(1)));
  d.step(2);
  EXPECT_EQ(m_store.bought, (std::vector<std::string>{g_storeItems[1].getName()}));
  EXPECT_EQ(g_currentProfile->hintTokens, tokens + 150);
  EXPECT_EQ(g_currentProfile->hintTokensShown, tokens + 150);
  EXPECT_NE(d.log().find("Saving state to", logAt), std::string::npos);
  // The result shows over the store with the coins flying out.
  ASSERT_TRUE(d.waitUntil([] { return uiPopupIsOpen(); }, 2, "the result popup"));
  EXPECT_EQ(d.soundCount(SOUND_COINS), 1);
  EXPECT_EQ(std::string(kelvoRewardsTokensText()), std::to_string(tokens + 150));
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(RewardsPages, ShortOfCoinsTheUnlockGoesThroughTheCoinStore) {
  startWithStore();
  openFirstTray();
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
  g_currentProfile->levelPlayTime[kelvoGetStageLevel(FIRST_STAGE, 0)] = 5.0f;
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10.0f));
  ASSERT_FALSE(kelvoIsLevelSlotUnlocked(FIRST_STAGE, 2));
  d.stepSeconds(1.5f);
  d.inFrame([] { g_currentProfile->hintTokens = g_currentProfile->hintTokensShown = 0; });

  // Short: the dialog's first button leads to the coin store.
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + 2));
  ASSERT_TRUE(d.waitUntil([] { return uiPopupIsOpen(); }, 2, "the coins dialog"));
  d.stepSeconds(0.5f);
  ASSERT_TRUE(d.click(1));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_COINSTORE, 5));
  // Only the store tab, pointing at the full store.
  EXPECT_EQ(tabTargets(), (std::vector<int>{KELVO_PAGE_STORE}));
  d.step(3);
  ASSERT_TRUE(d.click(KELVO_STORE_ITEM_BUTTON(1)));
  ASSERT_TRUE(d.waitUntil([] { return uiPopupIsOpen(); }, 2, "the result popup"));
  EXPECT_EQ(g_currentProfile->hintTokens, 150);
  d.stepSeconds(0.5f);
  ASSERT_TRUE(d.click(1));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_COINSTORE, 5));
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 5));

  // Back on the stage: now the same dialog unlocks.
  const int price = kelvoGetLevelUnlockPrice(FIRST_STAGE);
  ASSERT_LE(price, 150);
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + 2));
  ASSERT_TRUE(d.waitUntil([] { return uiPopupIsOpen(); }, 2, "the coins dialog"));
  d.stepSeconds(0.5f);
  ASSERT_TRUE(d.click(1));
  d.step(2);
  EXPECT_TRUE(kelvoIsLevelSlotUnlocked(FIRST_STAGE, 2));
  EXPECT_EQ(g_currentProfile->hintTokens, 150 - price);
  EXPECT_EQ(d.stop(), 0);
}

// With adverts on, the banner starts with the game, across the header between
// its button groups.
TEST_F(RewardsPages, AdvertsStartTheirBannerAcrossTheHeader) {
  for (bool adverts : {false, true}) {
    SCOPED_TRACE(adverts ? "adverts" : "no adverts");
    startWithStore(adverts);
    bool shown = false;
    vec4 banner;
    ASSERT_EQ(onlineTestGetAdvertBanner(&shown, &banner), adverts);
    if (adverts) {
      const float inset = kelvoHudButtonSize() + 25.0f * uiGetScale();
      EXPECT_EQ(shown, engineGetPlatformDeviceType() != ENGINE_DEVICE_PHONE);
      EXPECT_NEAR(banner.x, inset, 0.01f);
      EXPECT_NEAR(banner.y, 0.0f, 0.01f);
      EXPECT_NEAR(banner.z, uiGetScreenWidth() - inset, 0.01f);
      EXPECT_NEAR(banner.w, kelvoHudHeaderHeight(), 0.01f);
      EXPECT_GT(banner.z, banner.x);
    }
    ASSERT_EQ(d.stop(), 0);
  }
}

// ---- a signed-in service ---------------------------------------------------------------

class LeaderboardPages : public RewardsPages {
 protected:
  static const int BOARD = 3;  // a tier board of pack 0
  void SetUp() override {
    onlineTestSetService(ONLINE_PLATFORM_GAMECENTER, true);
    const_cast<kelvoLeaderboardDef&>(g_leaderboardDefs[BOARD]).platformIds.ids[0] = "LE_TEST";
  }
  void TearDown() override {
    const_cast<kelvoLeaderboardDef&>(g_leaderboardDefs[BOARD]).platformIds.ids[0] = nullptr;
    RewardsPages::TearDown();
  }
  static leaderboardResults page(int from, int count, int own, bool above, bool below) {
    leaderboardResults r;
    r.allocate(count, true);
    for (int rank = from; rank < from + count; ++rank)
      r.addEntry(rank, ("p" + std::to_string(rank)).c_str(), 1000 - rank);
    r.setOwnRank(own);
    r.setMoreFlags(above, below);
    return r;
  }
  // Serves the answer to the request in flight and lets the page take it.
  void serve(const leaderboardResults& answer) {
    d.inFrame([&answer] { onlineTestServeResults(answer, ONLINE_LEADERBOARD_READY); });
    d.step(2);
  }
  // The board's live view page, opened as the summary's sign-in button opens
  // it; its id.
  int openViewPage() {
    d.inFrame([] {
      g_kelvoState.contentFlags |= 1;
      g_leaderboardCache.openBoard(BOARD, nullptr);
    });
    const int viewPage = g_leaderboardCache.getModePage();
    EXPECT_TRUE(d.waitPage(viewPage, 5));
    return viewPage;
  }
  std::vector<std::string> ranks(leaderboardResults* table, int rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows; ++i) {
      kelvoLeaderboardRowText text;
      if (kelvoLeaderboardGetRowText(table, &g_leaderboardDefs[BOARD], i, text)) out.push_back(text.rank);
    }
    return out;
  }
};

TEST_F(LeaderboardPages, ViewPagesPageThroughTheLiveTable) {
  start();
  openViewPage();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(tabTargets(), (std::vector<int>{KELVO_PAGE_LEADERBOARD3, KELVO_PAGE_LEADERBOARD1}));
  const leaderboardResults first = page(1, 30, 4, false, true);
  serve(first);
  // The top of the board: no way up, a way down; the player's row in gold.
  EXPECT_FALSE(onPage(KELVO_LEADERBOARD_BUTTON_TOP));
  EXPECT_FALSE(onPage(KELVO_LEADERBOARD_BUTTON_PREVIOUS));
  EXPECT_TRUE(onPage(KELVO_LEADERBOARD_BUTTON_NEXT));
  EXPECT_TRUE(onPage(KELVO_LEADERBOARD_FIRST_ROW + 29));
  EXPECT_FALSE(onPage(KELVO_LEADERBOARD_FIRST_ROW + 30));
  kelvoLeaderboardRowText text;
  ASSERT_TRUE(kelvoLeaderboardGetRowText(&g_leaderboardCache.live, &g_leaderboardDefs[BOARD], 3, text));
  EXPECT_EQ(text.rank, "4. ");
  EXPECT_EQ(text.name, "p4");
  EXPECT_EQ(text.score, std::string("996 ") + strGet(904));
  EXPECT_TRUE(text.own);

  // Next asks from the last rank on; the answer keeps that rank in focus.
  // Scrolled down to the bottom row first, as a player would.
  d.inFrame([] {
    uiMoveFocus(uiFindButton(KELVO_LEADERBOARD_BUTTON_NEXT));
    uiSetScrollViewOnFocus();
    uiApplyScroll();
  });
  d.step(20);
  ASSERT_TRUE(d.click(KELVO_LEADERBOARD_BUTTON_NEXT));
  EXPECT_FALSE(uiButtonIsEnabled(uiFindButton(KELVO_LEADERBOARD_BUTTON_NEXT)));
  const leaderboardResults second = page(30, 30, 4, true, true);
  serve(second);
  EXPECT_TRUE(onPage(KELVO_LEADERBOARD_BUTTON_TOP));
  EXPECT_TRUE(onPage(KELVO_LEADERBOARD_BUTTON_PREVIOUS));
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_LEADERBOARD_FIRST_ROW);
  EXPECT_EQ(g_leaderboardCache.live.getRank(0), 30);

  // Another tab asks for its own view from the top.
  ASSERT_TRUE(d.click(uiTabID(1)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARD1, 2));
  EXPECT_EQ(g_leaderboardCache.mode, 0);
  EXPECT_EQ(g_leaderboardCache.live.count, 0);
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(LeaderboardPages, SummaryRowsShowTheTopAndThePlayersNeighbours) {
  start();
  const struct {
    int ownRank;
    int aroundFrom;
    std::vector<std::string> rows;
  } cases[] = {
      {4, 1, {"1. ", "2. ", "3. ", "4. ", "5. ", "6. "}},
      {50, 45, {"1. ", "2. ", "3. ", "49. ", "50. ", "51. "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ownRank);
    leaderboardResults* table = nullptr;
    d.inFrame([&] {
      g_kelvoState.contentFlags |= 1;
      g_leaderboardCache.getCache(BOARD, 0)->reset();
      ASSERT_TRUE(g_leaderboardCache.requestCache(BOARD, 0, true));
      onlineTestServeResults(page(1, 10, c.ownRank <= 10 ? c.ownRank : 0, false, true), ONLINE_LEADERBOARD_READY);
      g_leaderboardCache.onRequestDone();
      g_leaderboardCache.retryTick();
      onlineTestServeResults(page(c.aroundFrom, 10, c.ownRank, true, true), ONLINE_LEADERBOARD_READY);
      g_leaderboardCache.onRequestDone();
      table = g_leaderboardCache.getCachedTable(BOARD, 0);
    });
    ASSERT_NE(table, nullptr);
    std::vector<std::string> shown = ranks(table, 6);
    EXPECT_EQ(shown, c.rows);
    int ownRow = -1;
    for (int i = 0; i < 6; ++i) {
      kelvoLeaderboardRowText text;
      if (kelvoLeaderboardGetRowText(table, &g_leaderboardDefs[BOARD], i, text) && text.own) ownRow = i;
    }
    EXPECT_EQ(ownRow, c.ownRank == 4 ? 3 : 4);
  }
  EXPECT_EQ(d.stop(), 0);
}

// The summary popup over a closing tier card: its title row at the top of the
// card's content, the six rows below it, the last one clear of the buttons.
TEST_F(LeaderboardPages, SummaryPopupRowsStayInsideTheCardAboveItsButtons) {
  start();
  for (int view : {KELVO_PAGE_LEADERBOARDVIEW, KELVO_PAGE_LEADERBOARDVIEW2}) {
    SCOPED_TRACE(view);
    const int mode = view == KELVO_PAGE_LEADERBOARDVIEW ? 2 : 0;
    d.inFrame([&] {
      g_kelvoState.contentFlags |= 1;
      g_leaderboardCache.getCache(BOARD, mode)->reset();
      ASSERT_TRUE(g_leaderboardCache.requestCache(BOARD, mode, true));
      onlineTestServeResults(page(1, 10, 0, false, true), ONLINE_LEADERBOARD_READY);
      g_leaderboardCache.onRequestDone();
      g_leaderboardCache.retryTick();
      onlineTestServeResults(page(45, 10, 50, true, true), ONLINE_LEADERBOARD_READY);
      g_leaderboardCache.onRequestDone();
      g_kelvoTierCard.board = BOARD;
      uiPopupOpenPage(view);
    });
    ASSERT_NE(g_leaderboardCache.getCachedTable(BOARD, mode), nullptr);
    ASSERT_TRUE(d.waitPage(view, 5));
    vec4 content;
    d.inFrame([&] {
      uiSetSlot(UI_SLOT_OVERLAY);
      content = uiGetContentRect();
      uiSetSlot(UI_SLOT_MAIN);
    });
    const vec4 card = kelvoGetTierCardRect();
    const uiButton* title = uiFindButtonOnPage(KELVO_BOARD_TITLE_ROW, view);
    const uiButton* ok = uiFindButtonOnPage(KELVO_BOARD_BUTTON_OK, view);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_NEAR(uiButtonGetDrawRect(title).y, content.y, 1.0f);
    for (int i = 0; i < KELVO_LEADERBOARD_SUMMARY_ROWS; ++i) {
      const uiButton* row = uiFindButtonOnPage(KELVO_BOARD_FIRST_ROW + i, view);
      ASSERT_NE(row, nullptr) << i;
      const vec4 r = uiButtonGetDrawRect(row);
      EXPECT_GE(r.y, uiButtonGetDrawRect(title).w - 0.5f) << i;
      EXPECT_LE(r.w, card.w) << i;
      EXPECT_LE(r.w, uiButtonGetDrawRect(ok).y) << "row " << i << " runs over the OK button";
    }
    ASSERT_TRUE(d.click(KELVO_BOARD_BUTTON_OK));
    ASSERT_TRUE(d.waitUntil([] { return !uiPopupIsOpen(); }, 3, "the popup to close"));
  }
  EXPECT_EQ(d.stop(), 0);
}

// A failed page shows the offline row first, and is asked for again in the
// tick after.
TEST_F(LeaderboardPages, AFailedPageIsAskedAgainInTheNextTick) {
  start();
  const int viewPage = openViewPage();
  ASSERT_FALSE(HasFailure());
  // The simulated service answers (and is asked again) until a page is in.
  ASSERT_TRUE(d.waitUntil(
      [] { return onlineGetLeaderboardState() == ONLINE_LEADERBOARD_IDLE && !g_leaderboardCache.hasRequestFailed(); },
      60, "a page of the table"));
  ASSERT_NE(uiFindButtonOnPage(KELVO_LEADERBOARD_FIRST_ROW + 1, viewPage), nullptr) << "the table's rows";
  d.inFrame([] { onlineTestServeResults(leaderboardResults(), ONLINE_LEADERBOARD_FAILED); });
  d.step(1);
  EXPECT_TRUE(g_leaderboardCache.hasRequestFailed());
  EXPECT_NE(uiFindButtonOnPage(KELVO_LEADERBOARD_FIRST_ROW, viewPage), nullptr) << "the offline row";
  EXPECT_EQ(uiFindButtonOnPage(KELVO_LEADERBOARD_FIRST_ROW + 1, viewPage), nullptr);
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_IDLE) << "asked again in the tick that took the failure";
  d.step(1);
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_RETRIEVING) << "not asked again in the next tick";
  EXPECT_EQ(d.stop(), 0);
}

// Names from the service are shown with the interface font: a character the
// font cannot draw shows as '*'.
TEST_F(RewardsPages, LeaderboardNamesKeepToWhatTheFontCanDraw) {
  start();
  leaderboardResults page;
  page.allocate(2, true);
  page.addEntry(1, "Ada", 900);
  page.addEntry(2, "Sn\xE2\x98\x83w", 800);  // a snowman between the letters
  EXPECT_STREQ(page.getRankName(1), "Ada");
  EXPECT_STREQ(page.getRankName(2), "Sn*w");
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
