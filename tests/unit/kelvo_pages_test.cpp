// The page framework without the rest of the game: the page table row by row,
// the routes between pages after a level and after a stage, the pack-dependent
// page choices, the quit popup's answers and the page kit's layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/touch.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFontTables.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesCredits.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesPackModes.h"
#include "puzzle/pages/kelvoPagesRewards.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesStore.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "kelvoreset.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

// ---- the table -----------------------------------------------------------------------

// Markers for a callback the table must have without naming which.
void someEnter() {}
void somePage(bool) {}
const uiPageEnterFn E = someEnter;
const uiPageFn T = somePage;
const uiPageFn F = somePage;
const uiPageFn NONE = nullptr;

struct pageRow {
  int id;
  uiPageEnterFn enter;
  uiPageFn tick, paintBack, paintFront;
  float secs;
  uint32_t flags;
  int family;
  int asRow;  // -1, or the row whose callbacks this one shares
};

// Every row of the game's page table, in its order: its callbacks (by name
// where one is given, else only whether the row has one), its transition,
// flags and family.
// clang-format off
const pageRow PAGE_ROWS[] = {
    {KELVO_PAGE_NONE, nullptr, NONE, NONE, NONE, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_GAME, kelvo_gameEnter, kelvo_gameTick, NONE, kelvo_gameDraw, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_PAUSEMENU, kelvo_pauseEnter, kelvo_pauseTick, NONE, kelvo_pauseDraw, 0.2f, 0x02, -1, -1},
    {KELVO_PAGE_LEVELCOMPLETE, kelvo_levelCompleteEnter, kelvo_levelCompleteTick, NONE, kelvo_levelCompleteDraw, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_STAGECOMPLETE, kelvo_stageCompleteEnter, kelvo_stageCompleteTick, NONE, kelvo_stageCompleteDraw, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_UNUSED5, nullptr, NONE, NONE, NONE, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_FADE, kelvo_fadeEnter, kelvo_fadeTick, NONE, kelvo_fadeDraw, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_MAINMENU, kelvo_mainMenuEnter, kelvo_mainMenuTick, NONE, kelvo_mainMenuDraw, 1.7f, 0x02, -1, -1},
    {KELVO_PAGE_MAINMENU2, nullptr, NONE, NONE, NONE, 1.7f, 0x02, -1, KELVO_PAGE_MAINMENU},
    {KELVO_PAGE_LEVELSELECT, kelvo_levelSelectEnter, kelvo_levelSelectTick, NONE, kelvo_levelSelectDraw, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_LEVELSELECTNEXT, kelvo_levelSelectNextEnter, kelvo_levelSelectNextTick, NONE, kelvo_levelSelectDraw, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_STAGE, kelvo_stageEnter, kelvo_stageTick, NONE, kelvo_stageDraw, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_SETTINGMENU, kelvo_settingsEnter, kelvo_settingsTick, NONE, kelvo_settingsDraw, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_SWITCHPROFILE, kelvo_switchProfileEnter, kelvo_switchProfileTick, NONE, kelvo_switchProfileDraw, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_CLEARPROFILE, kelvo_clearProfileEnter, kelvo_clearProfileTick, NONE, kelvo_clearProfileDraw, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_HELPMENU, kelvo_helpEnter, kelvo_helpTick, kelvo_overlayDraw, NONE, 0.25f, 0x4a, 2, -1},
    {KELVO_PAGE_BUYHINT, kelvo_buyHintEnter, kelvo_buyHintTick, NONE, kelvo_buyHintDraw, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_CREDITS, kelvo_creditsEnter, kelvo_creditsTick, NONE, kelvo_creditsDraw, 1.25f, 0x00, -1, -1},
    {KELVO_PAGE_AWARDS, kelvo_awardsEnter, kelvo_awardsTick, kelvoDrawPageBackground, NONE, 0.25f, 0x48, 0, -1},
    {KELVO_PAGE_ENDPICTURE, kelvo_endPictureEnter, kelvo_endPictureTick, NONE, kelvo_endPictureDraw, 4.0f, 0x00, -1, -1},
    {KELVO_PAGE_EMPTY, E, T, NONE, F, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_LINKPROMPT, E, T, NONE, F, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_SOCIALPROMPT, E, T, NONE, F, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_RATE, E, T, NONE, F, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_UNUSED24, nullptr, NONE, NONE, NONE, 0.5f, 0x02, -1, -1},
    {KELVO_PAGE_PACKMODES, kelvo_packModesEnter, kelvo_packModesTick, NONE, kelvo_packModesDraw, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_INFOMENU, E, T, NONE, F, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_GALLERY, E, T, NONE, F, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_LANGUAGE, E, kelvo_languageTick, NONE, F, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_CHAPTERSELECT, kelvo_chapterSelectEnter, kelvo_chapterSelectTick, NONE, kelvoDrawChapterSelect, 1.3f, 0x00, -1, -1},
    {KELVO_PAGE_CHAPTERTRAY, E, T, NONE, F, 1.3f, 0x20, -1, -1},
    {KELVO_PAGE_CHAPTERTRAYNEXT, E, T, NONE, F, 1.3f, 0x20, -1, -1},
    {KELVO_PAGE_CHAPTERREVEAL, E, T, NONE, F, 1.5f, 0x00, -1, -1},
    {KELVO_PAGE_REWARDS, kelvo_rewardsEnter, kelvo_rewardsTick, kelvoDrawPageBackground, NONE, 0.5f, 0x48, 0, -1},
    // Only a background; the page has an enter and tick of its own so that it
    // offers a way back.
    {KELVO_PAGE_REWARDSBLANK, E, T, kelvoDrawPageBackground, NONE, 0.5f, 0x00, 0, -1},
    {KELVO_PAGE_REWARDSTAB, kelvo_jewelsEnter, kelvo_jewelsTick, kelvoDrawPageBackground, NONE, 0.5f, 0x00, 0, -1},
    {KELVO_PAGE_STORE, kelvo_storeEnter, kelvo_storeTick, kelvoDrawPageBackground, NONE, 0.25f, 0x48, 0, -1},
    {KELVO_PAGE_LEADERBOARDSHARE, E, T, NONE, NONE, 0.5f, 0x10, -1, -1},
    {KELVO_PAGE_WEBVIEW, E, T, NONE, NONE, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_GAMEOPTIONS, E, T, NONE, kelvo_settingsDraw, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_AUDIOOPTIONS, E, T, NONE, kelvo_settingsDraw, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_STAGETITLE, E, T, NONE, NONE, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_LEADERBOARD1, kelvo_leaderboardEnter, kelvo_leaderboardTick, kelvoDrawPageBackground, NONE, 0.5f, 0x08, 1, -1},
    {KELVO_PAGE_LEADERBOARD2, nullptr, NONE, NONE, NONE, 0.5f, 0x08, 1, KELVO_PAGE_LEADERBOARD1},
    {KELVO_PAGE_LEADERBOARD3, nullptr, NONE, NONE, NONE, 0.5f, 0x08, 1, KELVO_PAGE_LEADERBOARD1},
    {KELVO_PAGE_CHAPTERSELECT2, nullptr, NONE, NONE, NONE, 1.3f, 0x00, -1, KELVO_PAGE_CHAPTERSELECT},
    {KELVO_PAGE_EMPTYOVERLAY, E, T, kelvo_overlayDraw, NONE, 0.25f, 0x08, 2, -1},
    {KELVO_PAGE_EDITIONLINK, E, T, NONE, NONE, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_LEADERBOARDVIEW, E, T, NONE, NONE, 0.25f, 0x18, 1, -1},
    {KELVO_PAGE_LEADERBOARDVIEW2, nullptr, NONE, NONE, NONE, 0.25f, 0x18, 1, KELVO_PAGE_LEADERBOARDVIEW},
    {KELVO_PAGE_DISPLAYOPTIONS, E, T, kelvoDrawPageBackground, NONE, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_STORYINTRO, E, T, NONE, F, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_STORYMIDPOINT, E, T, NONE, F, 1.0f, 0x00, -1, -1},
    {KELVO_PAGE_STORYENDING, E, T, NONE, F, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_CLUE, kelvo_clueEnter, kelvo_clueTick, kelvo_overlayDraw, NONE, 0.25f, 0x4a, 2, -1},
    {KELVO_PAGE_CUTSCENES, E, T, NONE, F, 0.1f, 0x00, -1, -1},
    {KELVO_PAGE_CONTROLOPTIONS, E, T, NONE, kelvo_settingsDraw, 0.25f, 0x02, -1, -1},
    {KELVO_PAGE_CONTROLLIST, E, T, kelvo_overlayDraw, NONE, 0.25f, 0x00, -1, -1},
    {KELVO_PAGE_REWARDSTAB2, nullptr, NONE, NONE, NONE, 0.5f, 0x00, 0, KELVO_PAGE_REWARDSTAB},
    {KELVO_PAGE_UNUSED59, nullptr, NONE, NONE, NONE, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_COINSTORE, nullptr, NONE, NONE, NONE, 0.25f, 0x48, -1, KELVO_PAGE_STORE},
    {KELVO_PAGE_OTHEREDITIONS, E, T, NONE, F, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_OPTIONSSUB, E, T, kelvo_settingsDraw, NONE, 0.5f, 0x00, -1, -1},
    {KELVO_PAGE_ADVERT, E, T, NONE, F, 1.5f, 0x00, -1, -1},
};
// clang-format on
// A page added to the game's page table and not here fails to build.
static_assert(sizeof(PAGE_ROWS) / sizeof(PAGE_ROWS[0]) == KELVO_PAGE_NUM, "a row here for every page of the game");

template <typename Fn>
void expectCallback(const char* what, Fn actual, Fn expected, Fn marker) {
  if (expected == marker)
    EXPECT_NE(actual, nullptr) << what;
  else
    EXPECT_EQ(actual, expected) << what;
}

TEST(PageTable, EveryRowHasItsCallbacksTransitionFlagsAndFamily) {
  for (int page = 0; page < KELVO_PAGE_NUM; ++page) {
    const pageRow& want = PAGE_ROWS[page];
    const uiPageDef& def = kelvoPageDefs[page];
    SCOPED_TRACE(std::string("page ") + std::to_string(page) + " " + kelvoGetPageName(page));
    ASSERT_EQ(want.id, page) << "the rows stand in the order of the page table";
    EXPECT_FLOAT_EQ(def.transitionSecs, want.secs);
    EXPECT_EQ(def.flags, want.flags);
    EXPECT_EQ(def.family, want.family);
    if (want.asRow >= 0) {
      const uiPageDef& shared = kelvoPageDefs[want.asRow];
      EXPECT_NE(shared.enter, nullptr);
      EXPECT_EQ(def.enter, shared.enter);
      EXPECT_EQ(def.tick, shared.tick);
      EXPECT_EQ(def.paintBack, shared.paintBack);
      EXPECT_EQ(def.paintFront, shared.paintFront);
      continue;
    }
    expectCallback("enter", def.enter, want.enter, E);
    expectCallback("tick", def.tick, want.tick, T);
    expectCallback("paintBack", def.paintBack, want.paintBack, F);
    expectCallback("paintFront", def.paintFront, want.paintFront, F);
  }
  // The tray after a stage draws as the tray.
  EXPECT_EQ(kelvoPageDefs[KELVO_PAGE_CHAPTERTRAYNEXT].paintFront, kelvoPageDefs[KELVO_PAGE_CHAPTERTRAY].paintFront);
  EXPECT_STREQ(kelvoGetPageName(KELVO_PAGE_ADVERT), "ADVERT");
  EXPECT_STREQ(kelvoGetPageName(KELVO_PAGE_NUM), "?");
}

TEST(PageTable, PackDecidesThePlayAndHelpPages) {
  struct row {
    int pack;
    int play;
    int help;
  };
  // Packs with chapters open the chapter select; map packs their modes when
  // they have any, else the level select. The clue page helps where the pack
  // asks for it.
  const row rows[] = {
      {0, KELVO_PAGE_PACKMODES, KELVO_PAGE_HELPMENU},     {1, KELVO_PAGE_PACKMODES, KELVO_PAGE_HELPMENU},
      {2, KELVO_PAGE_LEVELSELECT, KELVO_PAGE_HELPMENU},   {3, KELVO_PAGE_PACKMODES, KELVO_PAGE_HELPMENU},
      {4, KELVO_PAGE_CHAPTERSELECT, KELVO_PAGE_CLUE},     {5, KELVO_PAGE_CHAPTERSELECT, KELVO_PAGE_CLUE},
  };
  kelvoInitState();
  kelvoSetCurrentProfile(0);
  for (const row& r : rows) {
    EXPECT_EQ(kelvoGetPackPlayPage(r.pack), r.play) << r.pack;
    // The current pack is the current tier's.
    const int tier = g_contentPacks[r.pack].firstTier;
    if (tier < 0) continue;
    g_currentProfile->currentTier = tier;
    EXPECT_EQ(kelvoGetHelpPage(), r.help) << r.pack;
  }
  EXPECT_EQ(kelvoGetPackPlayPage(-1), KELVO_PAGE_LEVELSELECT);
}

// ---- routes ------------------------------------------------------------------------------

// Pack 5: tier 29 holds stages 88-91, tier 30 stages 92-95.
const int FIRST_STAGE = 88;
const int LAST_STAGE = 95;
const int TIER_A = 29;
const int TIER_B = 30;

class PageRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engine.logicalWidth = 1280;
    g_engine.logicalHeight = 720;
    g_engine.referenceWidth = 480;
    g_engine.referenceHeight = 320;
    kelvoTestResetGame();
    g_kelvoState.contentFlags = 0;
    kelvoEnableEditionPack();
    kelvoSetCurrentProfile(0);
    kelvoResetProfile();
    uiInit();
    uiSetup();
    uiRegisterPages(kelvoPageDefs, KELVO_PAGE_NUM);
    uiRegisterCallback(UI_HOOK_PAGE_CHANGE, kelvoOnPageChange);
    g_mapLibrary.allocAll();
    kelvoTestGiveEveryLevelABoard();
    kelvoSetCurrentStage(FIRST_STAGE);
    kelvoSetupStagePanes();
    uiEnterWithoutTransition(KELVO_PAGE_GAME, false);
  }
  void TearDown() override {
    g_mapLibrary.freeAll();
    g_kelvoState.stageJustCompleted = g_kelvoState.tierStateChanged = g_kelvoState.packJustFinished = false;
    uiUnSetup();
    uiInit();
  }
  static void finish(int stage) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot)
      g_currentProfile->levelsCompleted[kelvoGetStageLevel(stage, slot)] = 1;
  }
  static bool entered() { return uiGetPage()->transitionTime >= uiGetPage()->transitionEnd; }
};

TEST_F(PageRoutes, NextPane) {
  struct row {
    const char* name;
    int pane;
    bool stageComplete;
    bool justSolved;
    int page;
    int paneAfter;
  };
  const row rows[] = {
      {"next pane of an open stage", 0, false, false, KELVO_PAGE_GAME, KELVO_PAGE_GAME},
      {"last pane of a solved stage", 3, true, false, KELVO_PAGE_STAGECOMPLETE, KELVO_PAGE_LEVELCOMPLETE},
      {"last pane, stage still open", 3, false, false, KELVO_PAGE_STAGE, KELVO_PAGE_LEVELCOMPLETE},
      {"stage solved out of order on pane 1", 1, true, true, KELVO_PAGE_STAGECOMPLETE, KELVO_PAGE_GAME},
      {"stage solved long ago: the panes go on", 1, true, false, KELVO_PAGE_GAME, KELVO_PAGE_PAUSEMENU},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kelvoResetProfile();
    kelvoSetCurrentStage(FIRST_STAGE);
    uiEnterWithoutTransition(KELVO_PAGE_GAME, false);
    if (r.stageComplete) finish(FIRST_STAGE);
    g_currentProfile->currentPane = r.pane;
    g_kelvoState.stageJustCompleted = r.justSolved;
    g_kelvoHud.hintOfferTime = 3.0f;
    kelvoGoToNextPane();
    EXPECT_EQ(uiGetCurrentPage(), r.page);
    EXPECT_EQ(g_currentProfile->currentPane, r.paneAfter);
    EXPECT_EQ(g_currentProfile->currentStage, FIRST_STAGE);
    if (r.page == KELVO_PAGE_STAGECOMPLETE) {
      EXPECT_FALSE(g_kelvoState.stageJustCompleted) << "the flag is used up";
      EXPECT_FLOAT_EQ(g_kelvoHud.hintOfferTime, 0.0f);
    }
  }
}

TEST_F(PageRoutes, NextPlayOfAChapterPack) {
  struct row {
    const char* name;
    int stage;
    std::vector<int> finished;
    bool tierChanged;
    bool packJustFinished;
    int page;
    bool instant;
    int stageAfter;
    int tierAfter;
  };
  const std::vector<int> tierA = {88, 89, 90, 91};
  std::vector<int> all;
  for (int s = FIRST_STAGE; s <= LAST_STAGE; ++s) all.push_back(s);
  const row rows[] = {
      {"the next stage of the tier opens in the tray", 88, {88}, false, false, KELVO_PAGE_CHAPTERTRAY, true, 89,
       TIER_A},
      {"a finished next stage: back to the tray, stage kept", 88, {88, 89}, false, false, KELVO_PAGE_CHAPTERTRAY,
       true, 88, TIER_A},
      {"the tier's solved state changed: chapter select at the next tier", 90, {88, 89, 90}, true, false,
       KELVO_PAGE_CHAPTERSELECT, false, 90, TIER_B},
      {"leaving a finished tier: chapter select at the next tier", 91, tierA, false, false,
       KELVO_PAGE_CHAPTERSELECT, false, 91, TIER_B},
      {"the last stage with the pack finished: credits", LAST_STAGE, all, true, true, KELVO_PAGE_CREDITS, false,
       LAST_STAGE, TIER_B},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kelvoResetProfile();
    uiEnterWithoutTransition(KELVO_PAGE_STAGECOMPLETE, false);
    kelvoSetCurrentStage(r.stage);
    for (int s : r.finished) finish(s);
    g_kelvoState.tierStateChanged = r.tierChanged;
    g_kelvoState.packJustFinished = r.packJustFinished;
    kelvoGoToNextPlay();
    EXPECT_EQ(uiGetCurrentPage(), r.page);
    EXPECT_EQ(entered(), r.instant);
    EXPECT_EQ(g_currentProfile->currentStage, r.stageAfter);
    EXPECT_EQ(g_currentProfile->currentTier, r.tierAfter);
    EXPECT_FALSE(g_kelvoState.tierStateChanged) << "consumed by the chapter routing or never set";
    EXPECT_FALSE(g_kelvoState.packJustFinished);
  }
}

TEST_F(PageRoutes, NextPlayAfterABonusStageStartsThePackAgain) {
  // The first map pack: its bonus tier holds one stage and nothing follows it.
  const kelvoContentPack& pack = g_contentPacks[0];
  ASSERT_GE(pack.bonusTier, 0);
  const int bonus = g_tiers[pack.bonusTier].stages[0];
  ASSERT_TRUE(kelvoIsStageBonus(bonus));
  kelvoSetCurrentStage(bonus);
  kelvoGoToNextPlay();
  EXPECT_EQ(g_currentProfile->currentStage, g_tiers[pack.firstTier].stages[0]);
  EXPECT_EQ(g_currentProfile->currentTier, pack.firstTier);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_LEVELSELECT);
}

TEST_F(PageRoutes, StageCompleteUsesUpTheSolvedFlag) {
  g_kelvoState.stageJustCompleted = true;
  g_kelvoHud.hintOfferTime = 5.0f;
  kelvoGoToStageComplete();
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGECOMPLETE);
  EXPECT_FALSE(g_kelvoState.stageJustCompleted);
  EXPECT_FLOAT_EQ(g_kelvoHud.hintOfferTime, 0.0f);
  // A second call has nothing left to consume and goes nowhere else.
  kelvoGoToStageComplete();
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGECOMPLETE);
}

TEST_F(PageRoutes, LeavingALevelGoesToTheStageOrItsCompletion) {
  kelvoLeaveLevelPage();
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGE);
  uiEnterWithoutTransition(KELVO_PAGE_GAME, false);
  g_kelvoState.stageJustCompleted = true;
  kelvoLeaveLevelPage();
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGECOMPLETE);
  EXPECT_FALSE(g_kelvoState.stageJustCompleted);
}

// ---- pages on a 1280 x 720 screen, driven frame by frame -----------------------------------

void setPageScreen() {
  g_engine.logicalWidth = 1280;
  g_engine.logicalHeight = 720;
  g_engine.referenceWidth = 480;
  g_engine.referenceHeight = 320;
}

// One frame of the pointer and the pages; the engine's back request lasts one
// frame.
void pageFrame() {
  const float dt = 1.0f / 60.0f;
  g_engine.totalTime += dt;
  enginePushDeltaSecs(dt);
  touchUpdate();
  uiTick();
  touchTrackVelocity();
  enginePopDeltaSecs();
  engineClearFlag(ENGINE_FLAG_BACK);
}

// A tap in the middle of a button, a frame for the press and one for the release.
void tapButton(const uiButton* b) {
  const vec4 r = uiButtonGetDrawHitRect(b);
  const float x = 0.5f * (r.x + r.z), y = 0.5f * (r.y + r.w);
  touchBegan(x, y, TOUCH_FLAG_LOGICAL);
  pageFrame();
  touchEnded(x, y, TOUCH_FLAG_LOGICAL);
  pageFrame();
}

// ---- the quit popup ----------------------------------------------------------------------

// The popup over a page of its own, answered by tapping its buttons.
class QuitPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    setPageScreen();
    kelvoInitState();
    touchClear();
    uiInit();
    uiSetup();
    for (uiPageDef& d : m_pages) d = uiPageDef{0, -1, nullptr, 0, nullptr, nullptr, nullptr, 0.25f};
    uiRegisterPages(m_pages, KELVO_PAGE_NUM);
    uiEnterWithoutTransition(KELVO_PAGE_MAINMENU, false);
    engineWantQuit(false);
  }
  void TearDown() override {
    engineWantQuit(false);
    while (uiPopupIsOpen()) uiPopupClose();
    uiUnSetup();
    uiInit();
  }
  static void frame() { pageFrame(); }
  static void tap(const uiButton* b) { tapButton(b); }
  uiPageDef m_pages[KELVO_PAGE_NUM];
};

TEST_F(QuitPopup, OnlyItsSecondButtonQuits) {
  struct row {
    int button;  // in the popup's own numbering
    int stringId;
    bool quits;
  };
  for (const row& r : {row{1, 953, false}, row{2, 1439, true}}) {
    SCOPED_TRACE(r.button);
    kelvoShowQuitPopup();
    ASSERT_TRUE(uiPopupIsOpen());
    EXPECT_EQ(g_uiPopup.numButtons, 2);
    for (int i = 0; i < 30; ++i) frame();
    const uiButton* b = uiFindButtonOnPage(r.button, UI_POPUP_PAGE_ID);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->stringId, r.stringId);
    tap(b);
    EXPECT_FALSE(uiPopupIsOpen());
    EXPECT_EQ(engineCheckFlag(ENGINE_FLAG_QUIT), r.quits);
    EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_MAINMENU);
    engineWantQuit(false);
    for (int i = 0; i < 30; ++i) frame();
  }
}

// ---- the language page after a first start that opened on it -------------------------------

// The road of a first start in a language the game does not offer: loading's
// fade page, the language page instead of the menu, a choice, the menu. Then
// the settings page and the language page as a player opens them later. The
// fade, language and settings pages are the game's own; the others are blank.
class StartLanguageRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    setPageScreen();
    kelvoTestResetGame();
    kelvoSetCurrentProfile(0);
    g_kelvoState.allowLanguageSelect = g_kelvoState.allowLanguageSelectEuropean = true;
    touchClear();
    uiInit();
    uiSetup();
    for (uiPageDef& d : m_pages) d = uiPageDef{0, -1, nullptr, 0, nullptr, nullptr, nullptr, 0.25f};
    // The fade page without its enter, which writes the save.
    m_pages[KELVO_PAGE_FADE].tick = kelvo_fadeTick;
    m_pages[KELVO_PAGE_LANGUAGE] = kelvoPageDefs[KELVO_PAGE_LANGUAGE];
    m_pages[KELVO_PAGE_SETTINGMENU] = kelvoPageDefs[KELVO_PAGE_SETTINGMENU];
    uiRegisterPages(m_pages, KELVO_PAGE_NUM);
    engineClearFlag(ENGINE_FLAG_BACK);
  }
  void TearDown() override {
    engineClearFlag(ENGINE_FLAG_BACK);
    g_kelvoState.languagePageAtStart = false;
    uiUnSetup();
    uiInit();
  }
  static void frame() { pageFrame(); }
  // Frames until the page has left `page` (at most a few seconds of them):
  // the page it went to, or `page` when it stayed.
  static int leave(int page) {
    for (int i = 0; i < 300 && uiGetCurrentPage() == page; ++i) frame();
    return uiGetCurrentPage();
  }
  // Frames until the current page takes input.
  static ::testing::AssertionResult settle() {
    for (int i = 0; i < 300 && !uiTakesInput(); ++i) frame();
    if (uiTakesInput()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "page " << uiGetCurrentPage() << " takes no input";
  }
  static ::testing::AssertionResult tap(int id) {
    ::testing::AssertionResult ready = settle();
    if (!ready) return ready;
    const uiButton* b = uiFindButton(id);
    if (!b) return ::testing::AssertionFailure() << "no button " << id << " on page " << uiGetCurrentPage();
    tapButton(b);
    return ::testing::AssertionSuccess();
  }
  static ::testing::AssertionResult pressBack() {
    ::testing::AssertionResult ready = settle();
    if (!ready) return ready;
    engineSetFlag(ENGINE_FLAG_BACK);
    frame();
    return ::testing::AssertionSuccess();
  }
  uiPageDef m_pages[KELVO_PAGE_NUM];
};

TEST_F(StartLanguageRoads, FromTheSettingsEveryWayOutLeadsBackToThem) {
  const int ENGLISH_BUTTON = 1;
  // As the initialisation leaves it, and loading ends on the fade page.
  g_kelvoState.languagePageAtStart = true;
  g_kelvoState.firstPage = KELVO_PAGE_LANGUAGE;
  uiEnterWithoutTransition(KELVO_PAGE_FADE, false);
  ASSERT_EQ(leave(KELVO_PAGE_FADE), KELVO_PAGE_LANGUAGE);
  ASSERT_TRUE(tap(ENGLISH_BUTTON));
  ASSERT_EQ(leave(KELVO_PAGE_LANGUAGE), kelvoGetStartPage());
  ASSERT_TRUE(settle());
  // The menu's Settings button.
  uiEnterPage(KELVO_PAGE_SETTINGMENU, false);

  enum way { BACK_KEY, BACK_BUTTON, CHOICE };
  const struct {
    way how;
    const char* name;
  } ways[] = {{BACK_KEY, "back key"}, {BACK_BUTTON, "back button"}, {CHOICE, "a language"}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", round " + std::to_string(round + 1));
      ASSERT_TRUE(tap(KELVO_SETTINGS_BUTTON_LANGUAGE));
      ASSERT_EQ(leave(KELVO_PAGE_SETTINGMENU), KELVO_PAGE_LANGUAGE);
      EXPECT_NE(uiFindButton(KELVO_BACK_BUTTON), nullptr) << "opened from the settings it has a way back";
      const ::testing::AssertionResult left = w.how == BACK_KEY      ? pressBack()
                                              : w.how == BACK_BUTTON ? tap(KELVO_BACK_BUTTON)
                                                                     : tap(ENGLISH_BUTTON);
      ASSERT_TRUE(left);
      ASSERT_EQ(leave(KELVO_PAGE_LANGUAGE), KELVO_PAGE_SETTINGMENU);
      // Back where it was left from, on the entry that opened the page.
      ASSERT_TRUE(settle());
      EXPECT_EQ(uiGetSelectedID(), KELVO_SETTINGS_BUTTON_LANGUAGE);
    }
  }
  // The settings' own Back leads to the menu, as after any start.
  ASSERT_TRUE(tap(KELVO_BACK_BUTTON));
  EXPECT_EQ(leave(KELVO_PAGE_SETTINGMENU), kelvoGetStartPage());
  // The fade page, were a way back ever to lead through it, goes on to the
  // menu: the first start is over.
  ASSERT_TRUE(settle());
  uiEnterPage(KELVO_PAGE_FADE, false);
  EXPECT_EQ(leave(KELVO_PAGE_FADE), kelvoGetStartPage());
  EXPECT_FALSE(g_kelvoState.languagePageAtStart);
}

// ---- page kit ------------------------------------------------------------------------------

TEST(PageKit, SpinnerTurnsInWholeSteps) {
  struct row {
    float secs;
    float angle;
  };
  // 720 degrees a second, shown in 45-degree jumps: 16 a second.
  const row rows[] = {{0.0f, 0.0f}, {0.06f, 0.0f}, {0.0626f, 45.0f}, {0.5f, 360.0f}, {1.03f, 720.0f}};
  for (const row& r : rows) EXPECT_FLOAT_EQ(kelvoSpinnerAngle(r.secs), r.angle) << r.secs;
}

class PageKitLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    uiInit();
    uiSetup();
    kelvoHudReset();
  }
  void TearDown() override {
    uiUnSetup();
    uiInit();
  }
  static void screen(float w, float h) {
    g_engine.logicalWidth = w;
    g_engine.logicalHeight = h;
    g_engine.referenceWidth = w >= h ? 480.0f : 320.0f;
    g_engine.referenceHeight = w >= h ? 320.0f : 480.0f;
  }
};

TEST_F(PageKitLayout, PanelIsCentredNeverTooWideAndTabsClearTheBackButton) {
  struct row {
    float w, h;
  };
  for (const row& r : {row{480, 320}, row{1280, 720}, row{2560, 720}, row{800, 800}}) {
    SCOPED_TRACE(std::to_string((int)r.w) + "x" + std::to_string((int)r.h));
    screen(r.w, r.h);
    const float s = uiGetScale();
    vec4 canvas, tabs;
    kelvoLayoutPagePanel(canvas, tabs, true, true, 10.0f * s);
    const float width = canvas.z - canvas.x, height = canvas.w - canvas.y;
    EXPECT_LE(width, 1.73f * height + 0.01f);
    EXPECT_NEAR(canvas.x + canvas.z, r.w, 0.01f);
    EXPECT_GE(tabs.x, canvas.x + 10.0f * s - 0.01f);
    const vec4 back = kelvoGetHeaderButtonRect();
    const float margin = r.w <= 480.0f ? 5.0f : 10.0f * s;
    EXPECT_GE(tabs.x, back.z * s + margin - 0.01f);
  }
}

TEST_F(PageKitLayout, RowsGrowOnlyForTextTallerThanTwoLines) {
  screen(1280, 720);
  g_ui.thisPageId = KELVO_PAGE_REWARDS;
  uiButton* row = kelvoAddLabelRowWithButton(1, 100.0f, 60.0f, true, 2, 3, false);
  g_ui.thisPageId = 0;
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->link, nullptr);
  const vec4 before = uiButtonGetRect(row), buttonBefore = uiButtonGetRect(row->link);
  const float s = uiGetScale();
  kelvoGrowRow(row, 0.0f, true);
  kelvoGrowRow(row, -5.0f, true);
  kelvoGrowRowToTextHeight(row, KELVO_ROW_BASE_HEIGHT * s, true);
  EXPECT_FLOAT_EQ(uiButtonGetRect(row).w, before.w);
  EXPECT_FLOAT_EQ(uiButtonGetRect(row->link).y, buttonBefore.y);
  kelvoGrowRowToTextHeight(row, KELVO_ROW_BASE_HEIGHT * s + 20.0f, true);
  EXPECT_FLOAT_EQ(uiButtonGetRect(row).w, before.w + 20.0f);
  EXPECT_NEAR(uiButtonGetRect(row->link).y, buttonBefore.y + 10.0f, 0.01f) << "the button stays centred";
  // The row hands focus and pointer to its button.
  EXPECT_TRUE(row->flags & UIBUTTON_FLAG_NO_POINTER);
  EXPECT_FALSE(row->flags & UIBUTTON_FLAG_LIST_ITEM);
}

// ---- the clue page's objectives ------------------------------------------------------

// The pieces each objective row stands for. A level is not won while one of
// its goal pieces is left (drops, lanterns, sweets) or unlit (a colour's light
// targets: its fixed emitters and its beam blocks).
struct objectiveRow {
  std::vector<int> goal;
};
const objectiveRow OBJECTIVE_ROWS[] = {
    {{KELVOOBJ_CRYSTAL, KELVOOBJ_GOLD_PIECE}},
    {{KELVOOBJ_LANTERN_GOLD, KELVOOBJ_LANTERN_RED}},
    {{KELVOOBJ_BEAM_BLOCK_BLUE, KELVOOBJ_BEAM_EMITTER_BLUE}},
    {{KELVOOBJ_BEAM_BLOCK_GOLD, KELVOOBJ_BEAM_EMITTER_GOLD}},
    {{KELVOOBJ_BEAM_BLOCK_RED, KELVOOBJ_BEAM_EMITTER_RED}},
    {{KELVOOBJ_JUBIX_1, KELVOOBJ_JUBIX_2, KELVOOBJ_JUBIX_3}},
};
const int NUM_OBJECTIVE_ROWS = sizeof(OBJECTIVE_ROWS) / sizeof(OBJECTIVE_ROWS[0]);
const int SWEETS_OBJECTIVE = 5;

// Each language's word for the sweets, and for the jewel, which no level
// needs: a level ends with its jewel still on the board.
struct languageWords {
  int language;
  const char* sweets;
  const char* jewel;
};
const languageWords LANGUAGE_WORDS[] = {
    {0, "sweet", "jewel"},   {1, "bonbon", "joyau"},    {2, "Süßigkeit", "Juwel"}, {3, "caramell", "gioiell"},
    {4, "caramelo", "joya"}, {5, "cukier", "klejnot"},  {6, "doce", "joia"},       {7, "糖果", "宝石"},
    {8, "사탕", "보석"},     {9, "糖果", "寶石"},       {10, "お菓子", "宝石"},
};

// The board piece an inline icon pictures: the tile whose sprite it draws, or
// -1 for an icon that is no piece (a colour's swatch, a check box).
int iconPiece(int code) {
  for (const kelvoTextIcon& icon : g_textIcons) {
    if (icon.code != code || icon.spriteRow < 0) continue;
    for (const objectiveRow& row : OBJECTIVE_ROWS) {
      for (int tile : row.goal)
        if (g_tileTypes.getSprite(tile) == icon.spriteRow) return tile;
    }
  }
  return -1;
}

std::vector<int> iconCodes(const std::string& text) {
  std::vector<int> codes;
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '^' && isdigit((unsigned char)text[i + 1]) && isdigit((unsigned char)text[i + 2]))
      codes.push_back((text[i + 1] - '0') * 10 + (text[i + 2] - '0'));
  }
  return codes;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The pieces on a started level's board: its cells' tiles and its objects.
std::set<int> boardPieces(kelvoGame* game) {
  std::set<int> pieces;
  const kelvoMap* map = game->getMap();
  for (int layer = 0; layer < map->getNumLayers(); ++layer)
    for (int y = 0; y < map->getHeight(); ++y)
      for (int x = 0; x < map->getWidth(); ++x) pieces.insert(map->getTile(x, y, layer));
  for (int i = 0; i < game->numMovableObjs; ++i)
    if (game->movableObjs[i].active) pieces.insert(game->movableObjs[i].type);
  return pieces;
}

class ClueObjectives : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
    std::string data;
    ASSERT_TRUE(testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &data));
    numLevels = kelvoParEditionLevels(levels, stages, 64);
    int rejected = -1;
    const char* reason = nullptr;
    ASSERT_EQ(kelvoParLoadEditionFile(data, &rejected, &reason), numLevels) << rejected << ": " << (reason ? reason : "");
  }
  void TearDown() override {
    strSetLanguage(0);
    strUnSetup();
    kelvoTestResetGame();
  }
  int levels[64]{}, stages[64]{};
  int numLevels = 0;
};

// Every level of the edition, in every language: the page shows a row for
// each goal the board holds and for nothing else, and each row's text pictures
// that goal's pieces, only pieces the board has. The sweets row names the
// sweets in words, and no row sends the player after the jewel.
TEST_F(ClueObjectives, EachLevelsRowsNameWhatWinsIt) {
  ASSERT_EQ(numLevels, 32);
  int sweetsLevels = 0;
  kelvoGame* game = &g_playGame;
  for (int i = 0; i < numLevels; ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    ASSERT_TRUE(kelvoParStartLevel(game, levels[i], stages[i], 1.0f / 60.0f));
    const std::set<int> pieces = boardPieces(game);
    const int flags = game->getFeatureFlags(), rows = game->getGoalBits();
    for (int k = 0; k < NUM_OBJECTIVE_ROWS; ++k) {
      bool goal = false;
      for (int tile : OBJECTIVE_ROWS[k].goal) goal = goal || pieces.count(tile);
      EXPECT_EQ((rows >> k) & 1, goal ? 1 : 0) << "objective " << k;
    }
    sweetsLevels += (rows >> SWEETS_OBJECTIVE) & 1;
    for (const languageWords& words : LANGUAGE_WORDS) {
      strSetLanguage(words.language);
      for (int k = 0; k < NUM_OBJECTIVE_ROWS; ++k) {
        if (!((rows >> k) & 1)) continue;
        const std::string text = kelvoClueObjectiveText(k, flags);
        SCOPED_TRACE(std::string(langGetName(words.language)) + " objective " + std::to_string(k) + ": " + text);
        const objectiveRow& row = OBJECTIVE_ROWS[k];
        int goalIcons = 0;
        for (int code : iconCodes(text)) {
          const int piece = iconPiece(code);
          if (piece < 0) continue;
          EXPECT_TRUE(contains(row.goal, piece)) << "^" << code << " is another goal's";
          EXPECT_TRUE(pieces.count(piece)) << "^" << code << " is not on this board";
          goalIcons += contains(row.goal, piece);
        }
        EXPECT_GE(goalIcons, 1) << "no icon of the goal's pieces";
        if (k == SWEETS_OBJECTIVE) {
          EXPECT_NE(text.find(words.sweets), std::string::npos);
        }
        EXPECT_EQ(text.find(words.jewel), std::string::npos);
      }
    }
    strSetLanguage(0);
  }
  EXPECT_GE(sweetsLevels, 10) << "the edition's levels are mostly sweets levels";
}

}  // namespace
