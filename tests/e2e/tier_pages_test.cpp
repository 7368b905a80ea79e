// The chapter card (page 37) and the road through the whole pack, headless.
//
// The whole pack is played through the real pages from a first start: main
// menu, chapter select, each chapter's tray, every stage and every level by
// its stored solution, the card after each chapter, and the credits after the
// last stage. The card replays the chapter's levels on the stage view's play
// game, which moves the profile's current stage; the player's position must
// come back when the card closes and must be what any save writes, also the
// save when the game is closed with the card still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "online/social.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "ui/uibutton.h"

namespace {

const int PACK = 5;
const int FIRST_TIER = 29, LAST_TIER = 30;
const int PLAY_BUTTON = 0;  // main menu

int cardButton(int tier) { return KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(tier); }

std::vector<int> packLevels() {
  std::vector<int> levels;
  for (int tier = FIRST_TIER; tier <= LAST_TIER; ++tier)
    for (int i = 0; i < kelvoGetTierNumStages(tier); ++i)
      for (int slot = 0; slot < 4; ++slot) levels.push_back(kelvoGetStageLevel(kelvoGetTierStage(tier, i), slot));
  return levels;
}

// The tray position the game plays next: the first stage of the tier not yet complete.
int nextTrayPosition(int tier) {
  for (int i = 0; i < kelvoGetTierNumStages(tier); ++i)
    if (!kelvoIsStageComplete(kelvoGetTierStage(tier, i))) return i;
  return 0;
}

struct position {
  int stage, tier, level, pane;
  bool operator==(const position& o) const {
    return stage == o.stage && tier == o.tier && level == o.level && pane == o.pane;
  }
};

position profilePosition() {
  const kelvoProfile& p = *g_currentProfile;
  return position{p.currentStage, p.currentTier, p.currentLevel, p.currentPane};
}

std::string describe(const position& at) {
  return "stage " + std::to_string(at.stage) + " tier " + std::to_string(at.tier) + " level " +
         std::to_string(at.level) + " pane " + std::to_string(at.pane);
}

// A chapter solved perfectly with a stored run on every level, as playing it
// through would leave the profile.
void solveTier(int tier) {
  for (int i = 0; i < kelvoGetTierNumStages(tier); ++i) {
    const int stage = kelvoGetTierStage(tier, i);
    g_currentProfile->stageUnlocked[stage] = 1;
    for (int slot = 0; slot < 4; ++slot) {
      const int level = kelvoGetStageLevel(stage, slot);
      g_currentProfile->levelsCompleted[level] = 2;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
      if (const kelvoMoveList* solution = g_levelMaps[level].getSolution())
        g_currentProfile->replays[level].copyFrom(*solution);
    }
  }
}

// From the main menu to the first chapter's tray, with that chapter solved
// and its last stage current, then the tray's summary button.
void openCardFromTray(e2eDriver& d) {
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  solveTier(FIRST_TIER);
  // Where a player who has just played the chapter's last level stands.
  const int last = kelvoGetTierStage(FIRST_TIER, kelvoGetTierNumStages(FIRST_TIER) - 1);
  kelvoSetCurrentStage(last);
  g_currentProfile->currentPane = 3;
  g_currentProfile->currentLevel = kelvoGetStageLevel(last, 3);
  ASSERT_TRUE(d.click(PLAY_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
  ASSERT_TRUE(d.click(cardButton(FIRST_TIER)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_SUMMARY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDSHARE, 5.0f));
  EXPECT_FALSE(g_kelvoTierCard.returnToPlay);
}

// Waits until the card's replay has moved the profile off the stage of `from`.
::testing::AssertionResult waitReplayMoves(e2eDriver& d, const position& from) {
  return d.waitUntil([&] { return g_currentProfile->currentStage != from.stage; }, 120.0f,
                     "the replay moving the current stage");
}

// ---- the whole pack ---------------------------------------------------------------------

struct roadRecord {
  std::vector<int> cardTiers;  // tier of each card shown, in order
  std::vector<bool> cardReturns;
  int levelsPlayed = 0;
  int maxHistory = 0;
  bool sawCredits = false;
  std::vector<int> unexpected;
};

// Plays from the main menu until the main menu is reached again after the credits.
void playWholePack(e2eDriver& d, roadRecord& road) {
  for (int guard = 0; guard < 1000; ++guard) {
    ASSERT_TRUE(d.waitUntil([&] { return uiGetOutgoingPage() == 0 && d.topPageTakesInput(); }, 30.0f,
                            "a settled page"))
        << "after page " << d.topPage();
    road.maxHistory = std::max(road.maxHistory, g_ui.historyLength);
    const int page = d.topPage();
    const kelvoProfile& p = *g_currentProfile;
    switch (page) {
      case KELVO_PAGE_MAINMENU:
        if (road.sawCredits) return;
        ASSERT_TRUE(d.click(PLAY_BUTTON));
        break;
      case KELVO_PAGE_CHAPTERSELECT:
        ASSERT_TRUE(d.click(cardButton(p.currentTier))) << "tier " << p.currentTier;
        break;
      case KELVO_PAGE_CHAPTERTRAY:
        ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE + nextTrayPosition(p.currentTier)));
        break;
      case KELVO_PAGE_STAGE:
        ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + (p.currentPane & 3)));
        break;
      case KELVO_PAGE_GAME: {
        const int level = p.currentLevel;
        ASSERT_TRUE(d.playSolution()) << "level " << level;
        ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30.0f)) << "level " << level;
        EXPECT_NE(g_currentProfile->levelsCompleted[level], 0) << "level " << level;
        ++road.levelsPlayed;
        break;
      }
      case KELVO_PAGE_LEVELCOMPLETE:
        ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
        break;
      case KELVO_PAGE_STAGECOMPLETE:
        ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
        break;
      case KELVO_PAGE_CHAPTERTRAYNEXT:
        d.step(10);
        break;
      case KELVO_PAGE_LEADERBOARDSHARE: {
        const int tier = g_kelvoTierCard.tier;
        SCOPED_TRACE("card of tier " + std::to_string(tier));
        road.cardTiers.push_back(tier);
        road.cardReturns.push_back(g_kelvoTierCard.returnToPlay);
        EXPECT_NE(kelvoGetTierSolvedState(tier), 0);
        const int keptStage = g_kelvoTierCard.savedStage;
        EXPECT_TRUE(kelvoIsLastStageOfTier(keptStage)) << keptStage;
        // The replay starts on the chapter's first stage.
        EXPECT_EQ(g_currentProfile->currentStage, kelvoGetTierStage(tier, 0));
        d.stepSeconds(1.0f);
        ASSERT_TRUE(d.click(KELVO_TIER_BUTTON_OK));
        d.step(1);
        EXPECT_FALSE(g_kelvoTierCard.positionHeld);
        // Put back before the road goes on to the next chapter.
        EXPECT_EQ(g_currentProfile->currentStage, keptStage);
        break;
      }
      case KELVO_PAGE_CREDITS:
        road.sawCredits = true;
        ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
        break;
      default:
        road.unexpected.push_back(page);
        ASSERT_LT(road.unexpected.size(), 5u) << "pages off the road: " << ::testing::PrintToString(road.unexpected);
        d.tapKey(E2E_KEY_ESCAPE);
        break;
    }
  }
  FAIL() << "the road did not come back to the main menu";
}

int collectedJewels() {
  int count = 0;
  return kelvoCountPackJewels(PACK, &count, false);
}

TEST(TierPages, TheWholePackThroughThePagesThenTheSummaryCardAndARestart) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  roadRecord road;
  playWholePack(d, road);
  if (HasFatalFailure()) return;

  const std::vector<int> levels = packLevels();
  EXPECT_EQ(road.levelsPlayed, (int)levels.size());
  EXPECT_TRUE(road.unexpected.empty()) << ::testing::PrintToString(road.unexpected);
  // One card per chapter, each on the way to the next play.
  EXPECT_EQ(road.cardTiers, (std::vector<int>{FIRST_TIER, LAST_TIER}));
  EXPECT_EQ(road.cardReturns, (std::vector<bool>{true, true}));
  EXPECT_LT(road.maxHistory, UI_HISTORY_NUM);
  EXPECT_FALSE(g_ui.historyOverflowLogged);

  // The page order: the first chapter's card leads to the chapter select of
  // the second; the second's card to the credits; the credits back to the menu.
  const std::vector<int> trace = d.pageTraceIds();
  auto after = [&](int page, int from) {
    for (size_t i = from; i < trace.size(); ++i)
      if (trace[i] == page) return (int)i;
    return -1;
  };
  const int firstCard = after(KELVO_PAGE_LEADERBOARDSHARE, 0);
  ASSERT_GE(firstCard, 0);
  EXPECT_EQ(after(KELVO_PAGE_CHAPTERSELECT, firstCard), firstCard + 1) << ::testing::PrintToString(trace);
  const int secondCard = after(KELVO_PAGE_LEADERBOARDSHARE, firstCard + 1);
  ASSERT_GE(secondCard, 0);
  EXPECT_EQ(after(KELVO_PAGE_CREDITS, secondCard), secondCard + 1) << ::testing::PrintToString(trace);
  EXPECT_EQ(trace.back(), KELVO_PAGE_MAINMENU);

  for (int level : levels) EXPECT_EQ(g_currentProfile->levelsCompleted[level], 2) << "level " << level;
  EXPECT_TRUE(kelvoIsPackFinished(PACK));
  EXPECT_EQ(kelvoGetTierSolvedState(FIRST_TIER), 2);
  EXPECT_EQ(kelvoGetTierSolvedState(LAST_TIER), 2);
  const int pearls = g_currentProfile->pearls[PACK];
  EXPECT_EQ(pearls, kelvoGetPackPearls(g_currentProfile, PACK, false));
  EXPECT_GT(pearls, 0);
  const int jewels = collectedJewels();
  int jewelLevels = 0;
  for (int level : levels) jewelLevels += kelvoIsJewelCollected(level) ? 1 : 0;
  EXPECT_EQ(jewels, jewelLevels);

  // The summary button of a solved chapter's tray: the card replays the
  // chapter, and closing it leaves the player where they were.
  ASSERT_TRUE(d.click(PLAY_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
  const int tier = g_currentProfile->currentTier;
  ASSERT_TRUE(d.click(cardButton(tier)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  const position before = profilePosition();
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_SUMMARY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDSHARE, 5.0f));
  EXPECT_EQ(g_kelvoTierCard.tier, tier);
  EXPECT_FALSE(g_kelvoTierCard.returnToPlay);
  EXPECT_TRUE(g_kelvoTierCard.allReplays);
  ASSERT_TRUE(waitReplayMoves(d, before));
  d.clearPageTrace();
  ASSERT_TRUE(d.click(KELVO_TIER_BUTTON_OK));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 5.0f));
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_TRUE(profilePosition() == before) << describe(profilePosition()) << " instead of " << describe(before);
  // The card went over the tray and nothing else was entered.
  for (int page : d.pageTraceIds()) EXPECT_EQ(page, KELVO_PAGE_CHAPTERTRAY);

  // A restart on the same files keeps it all.
  EXPECT_EQ(d.stop(), 0);
  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  for (int level : levels) EXPECT_EQ(g_currentProfile->levelsCompleted[level], 2) << "level " << level;
  EXPECT_TRUE(kelvoIsPackFinished(PACK));
  EXPECT_EQ(g_currentProfile->pearls[PACK], pearls);
  EXPECT_EQ(collectedJewels(), jewels);
  EXPECT_TRUE(profilePosition() == before) << describe(profilePosition()) << " instead of " << describe(before);
  EXPECT_EQ(second.stop(), 0);
}

// ---- the kept position ---------------------------------------------------------------------

position keptByCard() {
  return position{g_kelvoTierCard.savedStage, g_kelvoTierCard.savedTier, g_kelvoTierCard.savedLevel,
                  g_kelvoTierCard.savedPane};
}

// The card's replay moves the profile's stage. A save while it runs leaves
// the replay where it was (the kept position goes only into the file); back
// closes the card and puts the player's position back, and so does the
// leaderboard popup that may follow the card. Closing the game with the card
// open saves the kept position too.
TEST(TierPages, TheCardKeepsThePlayersPositionThroughSavesBackAndTearDown) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openCardFromTray(d);
  if (HasFatalFailure()) return;
  const position kept = keptByCard();
  ASSERT_TRUE(waitReplayMoves(d, kept));
  const position replaying = profilePosition();
  d.inFrame([] { kelvoSaveState(); });
  EXPECT_TRUE(profilePosition() == replaying) << describe(profilePosition()) << " instead of " << describe(replaying);
  EXPECT_TRUE(g_kelvoTierCard.positionHeld);

  d.clearSoundCounts();
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 5.0f));
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), 1);
  EXPECT_FALSE(g_kelvoTierCard.positionHeld);
  EXPECT_TRUE(profilePosition() == kept) << describe(profilePosition()) << " instead of " << describe(kept);

  // The leaderboard popup in place of the card (only ever reached when
  // signed in to a service): its OK ends the card's sequence the same way.
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_SUMMARY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDSHARE, 5.0f));
  ASSERT_TRUE(waitReplayMoves(d, kept));
  d.inFrame([] { uiPopupOpenPage(KELVO_PAGE_LEADERBOARDVIEW); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDVIEW, 5.0f));
  ASSERT_TRUE(d.click(KELVO_BOARD_BUTTON_OK));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 5.0f));
  EXPECT_FALSE(g_kelvoTierCard.positionHeld);
  EXPECT_TRUE(profilePosition() == kept) << describe(profilePosition()) << " instead of " << describe(kept);

  // The game closed while the card replays.
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_SUMMARY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDSHARE, 5.0f));
  ASSERT_TRUE(waitReplayMoves(d, kept));
  ASSERT_TRUE(g_kelvoTierCard.positionHeld);
  EXPECT_EQ(d.stop(), 0);
  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  EXPECT_TRUE(profilePosition() == kept) << describe(profilePosition()) << " instead of " << describe(kept);
  EXPECT_EQ(kelvoGetTierSolvedState(FIRST_TIER), 2);
  EXPECT_EQ(second.stop(), 0);
}

// With a sharing service the card offers its two share buttons; they wait
// while a share is under way, and a login that was only asked for holds
// nothing up.
TEST(TierPages, ShareButtonsWaitWhileAShareIsUnderWay) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  d.inFrame([] { socialGetManager()->available = true; });
  openCardFromTray(d);
  if (HasFatalFailure()) return;
  auto enabled = [](int id) {
    const uiButton* b = uiFindButtonOnPage(id, KELVO_PAGE_LEADERBOARDSHARE);
    EXPECT_NE(b, nullptr) << "share button " << id;
    return b && uiButtonIsVisible(b) && uiButtonIsEnabled(b);
  };
  const int shares[] = {KELVO_TIER_BUTTON_FACEBOOK, KELVO_TIER_BUTTON_TWITTER};
  for (int id : shares) EXPECT_TRUE(enabled(id)) << id;

  d.inFrame([] { socialGetManager()->secondAvailable = true; });
  d.step(2);
  for (int id : shares) EXPECT_FALSE(enabled(id)) << id << " while a share is pending";

  d.inFrame([] {
    socialGetManager()->secondAvailable = false;
    socialGetManager()->loginRequested = true;
  });
  d.step(2);
  for (int id : shares) EXPECT_TRUE(enabled(id)) << id << " once nothing is pending";
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
