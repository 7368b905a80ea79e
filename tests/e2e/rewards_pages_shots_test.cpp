// The rewards section drawn by OpenGL at 1280x720, written under e2e-shots/
// for review. As shipped: the hub (33) and the jewel grid (35) after a level
// with its jewel. With the store switched on, a store manager that sells and
// awards to show: the store (36), the coin store (60) and the awards list (18).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "e2edriver.h"
#include "kelvoreset.h"
#include "engine/engine.h"
#include "online/store.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesRewards.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

const int WIDTH = 1280, HEIGHT = 720;
const int EDITION_PACK = 5;
// The awards of another edition's pack, shown in this pack for the picture;
// that pack's icon sheets are not in this edition's archive, so the rows come
// without icons.
const int AWARDS_PACK_BIT = 0x2;
const int AWARD_ICONS_EARNED = 58, AWARD_ICONS_OPEN = 59;

class sellingStore : public storeManager {
 public:
  bool canPurchase() override { return true; }
  bool isNetworkAvailable() override { return true; }
};

class RewardsShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  }
  void TearDown() override {
    if (d.running()) d.stop();
    if (m_savedStore) g_storeManager = m_savedStore;
  }
  void start(const std::string& storeXml = "") {
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = WIDTH;
    options.height = HEIGHT;
    options.storeXml = storeXml;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }
  // The page entered, its fade over, then drawn; false when the run came up
  // at another size than asked.
  bool shoot(const char* name, e2eImage* out) {
    d.stepSeconds(1.0f);
    *out = d.screenshot(name);
    EXPECT_FALSE(out->empty()) << name;
    if (out->width != WIDTH) return false;
    EXPECT_FALSE(out->isUniform()) << name;
    EXPECT_GT(out->coarseColourCount(), 20) << name;
    return true;
  }

  sellingStore m_store;
  storeManager* m_savedStore = nullptr;
  e2eDriver d;
};

TEST_F(RewardsShots, HubAndJewelsAsShipped) {
  start();
  // Two levels finished, one of them perfect, and a jewel, as a save carries them.
  d.inFrame([] {
    const int stage = kelvoGetTierStage(kelvoGetContentPackInfo(EDITION_PACK)->firstTier, 0);
    g_currentProfile->levelsCompleted[kelvoGetStageLevel(stage, 0)] = 2;
    g_currentProfile->levelsCompleted[kelvoGetStageLevel(stage, 1)] = 1;
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int level = kelvoGetStageLevel(stage, slot);
      if (kelvoLevelHasJewel(level, stage)) {
        g_currentProfile->jewelCollected[level] = 1;
        break;
      }
    }
  });
  ASSERT_TRUE(d.click(KELVO_MAINMENU_REWARDS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDS, 5));
  e2eImage hub;
  if (!shoot("page33_rewards", &hub)) GTEST_SKIP() << "the run came up at " << hub.width << " wide";
  ASSERT_TRUE(d.click(uiTabID(1)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDSTAB, 5));
  d.inFrame([] {
    // The first collected jewel in focus, so its name shows under the grid.
    for (int i = 0; uiFindButton(KELVO_JEWELS_FIRST_CELL + i); ++i) {
      int variant = 0;
      bool collected = false;
      kelvoGetJewelListEntry(i, &variant, &collected);
      if (!collected) continue;
      uiMoveFocus(uiFindButton(KELVO_JEWELS_FIRST_CELL + i));
      uiSetFocusVisible(true);
      break;
    }
  });
  e2eImage jewels;
  shoot("page35_jewels", &jewels);
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(RewardsShots, StoreCoinStoreAndAwardsWithFakes) {
  std::string xml;
  ASSERT_TRUE(testReadFile(testSourcePath("data/store/store.xml"), &xml));
  const std::string off = "purchasingEnabled=\"false\"";
  ASSERT_NE(xml.find(off), std::string::npos);
  xml.replace(xml.find(off), off.size(), "purchasingEnabled=\"true\"");
  m_savedStore = g_storeManager;
  g_storeManager = &m_store;
  start(xml);

  ASSERT_TRUE(d.click(KELVO_MAINMENU_REWARDS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDS, 5));
  ASSERT_TRUE(d.click(KELVO_REWARDS_BUTTON_BUY_COINS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORE, 5));
  e2eImage store;
  if (!shoot("page36_store", &store)) GTEST_SKIP() << "the run came up at " << store.width << " wide";

  d.inFrame([] { uiEnterPage(KELVO_PAGE_COINSTORE, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_COINSTORE, 5));
  e2eImage coins;
  shoot("page60_coinstore", &coins);

  // Another pack's awards in this pack, some earned.
  kelvoContentPack& pack = kelvoTestContentPacks()[EDITION_PACK];
  const kelvoContentPack saved = pack;
  d.inFrame([&pack] {
    pack.contentBit |= AWARDS_PACK_BIT;
    pack.iconTextures[0] = AWARD_ICONS_EARNED;
    pack.iconTextures[1] = AWARD_ICONS_OPEN;
    for (int award : {35, 38, 41, 46}) g_currentProfile->awards[award].complete = true;
    uiEnterPage(KELVO_PAGE_AWARDS, false);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_AWARDS, 5));
  int done = 0, total = 0;
  awardCountCompleted(done, total);
  EXPECT_EQ(done, 4);
  EXPECT_GT(total, 4);
  e2eImage awards;
  shoot("page18_awards", &awards);
  d.inFrame([&pack, saved] { pack = saved; });
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
