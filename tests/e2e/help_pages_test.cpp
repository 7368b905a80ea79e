// The help pages over a level in the whole game, headless: the clue page
// opened from the level and from the pause menu, its tab to the hint list,
// buying a hint through the purchase page (the counter, the balance, the
// unlock and the save, each at its moment), refusals, owned hints and the way
// back. The clue box itself is in clue_page_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "kelvoreset.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

const int STAGE = 88;
const int HINTS_TAB = -6;  // the second tab button
const int CLUE_TAB = -5;

std::vector<std::string> g_levelEvents;
void recordLevelEvent(const char* name) { g_levelEvents.push_back(name); }
int countEvents(const char* name) {
  int n = 0;
  for (const std::string& e : g_levelEvents) n += e == name;
  return n;
}

class HelpPages : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPrice = g_stages[STAGE].price;
    g_levelEvents.clear();
    kelvoSetLevelEventHook(recordLevelEvent);
    start(e2eOptions());
  }
  void TearDown() override {
    kelvoSetLevelEventHook(nullptr);
    kelvoTestStages()[STAGE].price = savedPrice;
  }

  void start(const e2eOptions& options) {
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  void openStage() {
    d.inFrame([] {
      g_currentProfile->currentTier = 29;
      kelvoGoToStage(STAGE, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            15, "play to begin"));
  }

  void setTokens(int tokens, int price) {
    d.inFrame([tokens, price] {
      g_currentProfile->hintTokens = g_currentProfile->hintTokensShown = tokens;
      kelvoTestStages()[STAGE].price = price;
    });
  }

  // From the level (C key) or the pause menu (its help entry).
  void openHelp(int opener) {
    if (opener == KELVO_PAGE_PAUSEMENU) {
      d.tapKey(E2E_KEY_ESCAPE);
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 3));
      ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_HELP));
    } else {
      d.tapKey(E2E_KEY_C);
    }
    // This edition's pack has clues: help opens on the clue page.
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
  }

  void openHints(int opener) {
    openHelp(opener);
    ASSERT_TRUE(d.click(HINTS_TAB));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_HELPMENU, 3));
  }

  int level() const { return g_currentProfile->currentLevel; }

  e2eDriver d;
  int savedPrice = 0;
};

// ---- buying a hint --------------------------------------------------------------------

TEST_F(HelpPages, BoughtSolutionCountsDownThenUnlocksSavesAndRestartsInHintMode) {
  openStage();
  const int lvl = level();
  ASSERT_EQ(g_currentProfile->hintsUnlocked[lvl], -1);

  // Short of tokens: refused with a pulse of the counter, and the page stays.
  setTokens(1, 2);
  openHints(KELVO_PAGE_GAME);
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_SOLUTION_BUY));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_REJECT), 1);
  EXPECT_GT(g_kelvoHud.tokenPulse, 0.0f);
  d.step(30);
  EXPECT_EQ(d.topPage(), KELVO_PAGE_HELPMENU);
  EXPECT_EQ(g_currentProfile->hintTokens, 1);
  EXPECT_EQ(g_currentProfile->hintsUnlocked[lvl], -1);

  setTokens(10, 2);
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_SOLUTION_BUY));
  ASSERT_EQ(d.topPage(), KELVO_PAGE_BUYHINT);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), 1);
  d.inFrame([] { g_kelvoState.saveRequested = false; });

  // Frame by frame on page 16: the shown count drops past 1 s, the balance past 2 s.
  bool sawDrop = false;
  for (int frame = 0; frame < 300 && d.topPage() == KELVO_PAGE_BUYHINT; ++frame) {
    const float t = g_pageFade;
    if (t <= KELVO_BUY_HINT_SHOWN_AT) {
      EXPECT_EQ(g_currentProfile->hintTokensShown, 10) << "at " << t;
    } else if (t <= KELVO_BUY_HINT_SPEND_AT) {
      EXPECT_EQ(g_currentProfile->hintTokensShown, 8) << "at " << t;
      sawDrop = true;
    }
    if (t <= KELVO_BUY_HINT_SPEND_AT) {
      EXPECT_EQ(g_currentProfile->hintTokens, 10) << "at " << t;
      EXPECT_EQ(g_currentProfile->hintsUnlocked[lvl], -1) << "at " << t;
      EXPECT_FALSE(g_kelvoState.saveRequested) << "at " << t;
    }
    d.step(1);
  }
  EXPECT_TRUE(sawDrop);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
  EXPECT_EQ(g_currentProfile->hintTokens, 8);
  EXPECT_EQ(g_currentProfile->hintTokensShown, 8);
  EXPECT_EQ(g_currentProfile->hintsUnlocked[lvl], 0);
  // Written at the next calm moment (not during play).
  EXPECT_TRUE(g_kelvoState.saveRequested);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_HINT_UP), 1);
  EXPECT_EQ(countEvents("GAME_SOLUTION_USED"), 1);
  EXPECT_EQ(e2eCurrentGame()->getHintMode(), KELVOGAME_HINT_SOLUTION);

  // The header's clue button now cancels the shown solution.
  d.clearSoundCounts();
  d.tapKey(E2E_KEY_C);
  d.step(2);
  EXPECT_EQ(e2eCurrentGame()->getHintMode(), KELVOGAME_HINT_NONE);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);
  EXPECT_EQ(d.topPage(), KELVO_PAGE_GAME);

  // Owned now: the hint list offers it without a price and uses it at once.
  openHints(KELVO_PAGE_GAME);
  ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_SOLUTION_USE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
  EXPECT_EQ(g_currentProfile->hintTokens, 8);
  EXPECT_EQ(e2eCurrentGame()->getHintMode(), KELVOGAME_HINT_SOLUTION);
}

// One purchase per visit of page 16, and the shown count drops only by what
// is really spent: at price 0 and with "unlock all" the balance stays.
TEST_F(HelpPages, OnePurchasePerVisit) {
  struct purchaseCase {
    const char* name;
    int price;
    bool unlockAll;
    int tokensAfter;
  };
  const purchaseCase cases[] = {{"price two", 2, false, 8}, {"free", 0, false, 10}, {"unlock all", 2, true, 10}};
  openStage();
  for (const purchaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    setTokens(10, c.price);
    d.inFrame([&] {
      g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = c.unlockAll ? 1 : 0;
      g_currentProfile->hintsUnlocked[level()] = -1;
      e2eCurrentGame()->clearHintMode();
    });
    g_levelEvents.clear();
    openHints(KELVO_PAGE_GAME);
    d.clearSoundCounts();
    ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_SOLUTION_BUY));
    ASSERT_EQ(d.topPage(), KELVO_PAGE_BUYHINT);
    int lowestShown = g_currentProfile->hintTokensShown;
    for (int frame = 0; frame < 300 && d.topPage() == KELVO_PAGE_BUYHINT; ++frame) {
      d.step(1);
      lowestShown = std::min(lowestShown, g_currentProfile->hintTokensShown);
    }
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
    d.step(60);
    EXPECT_EQ(countEvents("GAME_SOLUTION_USED"), 1);
    EXPECT_EQ(d.soundCount(KELVO_SOUND_HINT_UP), 1);
    EXPECT_EQ(g_currentProfile->hintTokens, c.tokensAfter);
    EXPECT_EQ(g_currentProfile->hintTokensShown, c.tokensAfter);
    EXPECT_EQ(lowestShown, c.tokensAfter);
    EXPECT_EQ(g_currentProfile->hintsUnlocked[level()], 0);
  }
  d.inFrame([] { g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0; });

  // The balance falls short while the page counts (spent elsewhere): nothing
  // is given, the counter shows the real balance, and the hint list returns.
  setTokens(10, 2);
  d.inFrame([this] {
    g_currentProfile->hintsUnlocked[level()] = -1;
    e2eCurrentGame()->clearHintMode();
  });
  openHints(KELVO_PAGE_GAME);
  ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_SOLUTION_BUY));
  ASSERT_TRUE(d.waitUntil([] { return g_pageFade > KELVO_BUY_HINT_SHOWN_AT; }, 3, "the counter's drop"));
  d.inFrame([] { g_currentProfile->hintTokens = 1; });
  d.clearSoundCounts();
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_HELPMENU, 3));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_REJECT), 1);
  EXPECT_EQ(g_currentProfile->hintTokens, 1);
  EXPECT_EQ(g_currentProfile->hintTokensShown, 1);
  EXPECT_EQ(g_currentProfile->hintsUnlocked[level()], -1);
}

// The jewel's place: owned with the store's all-locations item, it is used at
// once without the purchase page; once the jewel is collected its row offers
// nothing.
TEST_F(HelpPages, JewelHintOwnedThroughTheStoreAndCollectedJewel) {
  openStage();
  const int lvl = level();
  if (!kelvoLevelHasJewel(lvl, STAGE)) GTEST_SKIP() << "the first level has no jewel";
  setTokens(0, 2);
  openHints(KELVO_PAGE_GAME);
  float x = 0, y = 0;
  EXPECT_TRUE(d.buttonCentre(KELVO_HELP_BUTTON_JEWEL_BUY, &x, &y));
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));

  d.inFrame([] { g_kelvoState.purchases[8] = true; });
  openHints(KELVO_PAGE_GAME);
  d.clearPageTrace();
  ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_JEWEL_USE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
  EXPECT_EQ(d.pageTraceIds(), std::vector<int>{KELVO_PAGE_GAME});
  EXPECT_EQ(g_currentProfile->showJewelUnlocked[lvl], 1);
  EXPECT_EQ(e2eCurrentGame()->getHintMode(), KELVOGAME_HINT_JEWEL);
  EXPECT_EQ(g_currentProfile->hintTokens, 0);

  d.inFrame([lvl] {
    g_kelvoState.purchases[8] = false;
    g_currentProfile->jewelCollected[lvl] = 1;
  });
  openHints(KELVO_PAGE_GAME);
  EXPECT_FALSE(d.buttonCentre(KELVO_HELP_BUTTON_JEWEL_BUY, &x, &y));
  EXPECT_FALSE(d.buttonCentre(KELVO_HELP_BUTTON_JEWEL_USE, &x, &y));
}

// ---- the way back ---------------------------------------------------------------------

// Back from the clue page, or from the hints reached through its tab, returns
// to the page that opened them; the two pages are one family and never each
// other's back target. A release outside the panel goes straight to the level.
TEST_F(HelpPages, BackReturnsToTheOpener) {
  struct backCase {
    const char* name;
    int opener;
    bool throughHintsTab;
  };
  const backCase cases[] = {{"clue from the level", KELVO_PAGE_GAME, false},
                            {"clue from the pause menu", KELVO_PAGE_PAUSEMENU, false},
                            {"hints from the level", KELVO_PAGE_GAME, true},
                            {"hints from the pause menu", KELVO_PAGE_PAUSEMENU, true}};
  openStage();
  for (const backCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.throughHintsTab) {
      openHints(c.opener);
      // Back and forth between the tabs first.
      ASSERT_TRUE(d.click(CLUE_TAB));
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
      ASSERT_TRUE(d.click(KELVO_CLUE_BUTTON_HINTS));
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_HELPMENU, 3));
    } else {
      openHelp(c.opener);
    }
    d.clearSoundCounts();
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(c.opener, 3));
    EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);
    if (c.opener == KELVO_PAGE_PAUSEMENU) {
      ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_RESUME));
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
    }
  }

  ASSERT_TRUE(d.click(KELVO_GAME_BUTTON_CLUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
  ASSERT_TRUE(d.clickAt(8.0f, uiGetScreenHeight() * 0.5f));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
}

}  // namespace
