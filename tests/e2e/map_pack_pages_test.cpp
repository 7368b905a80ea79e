// The pages only map packs reach, in the whole game, headless: the main
// menu's scenery button, the mode book (25), the map (9), the map after a
// stage (10) and the picture at a pack's end (19), each with its buttons and
// its roads in and out.
//
// This edition's own pack is a chapter pack. The map's roads are driven on it
// with its chapter flag taken off, so that its levels and art play a map
// pack, levels started by the developer level starter; the mode book and the
// scenery button, which belong to other packs' rows, on the first editions'
// packs (their art is not in this edition and is left out of the picture).
#include <gtest/gtest.h>

#include <string>

#include "e2edriver.h"
#include "kelvoreset.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesDebug.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesPackModes.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

const int EDITION_PACK = 5;
const int FIRST_TIER = 29, LAST_TIER = 30;
const int FIRST_STAGE = 88, LAST_STAGE = 95;
const int SOUND_BACK = 10, SOUND_REJECT = 11;
const int STRING_TIER_LOCKED = 679;

int stageButton(int stage) { return KELVO_LEVELSELECT_FIRST_STAGE_BUTTON + stage; }
int tierButton(int tier) { return KELVO_LEVELSELECT_FIRST_TIER_BUTTON + tier; }

bool overlayOn(int page) { return uiPopupIsOpen() && uiPopupCurrentPage() == page; }

void finishStage(int stage, int slots = KELVO_LEVELS_PER_STAGE) {
  for (int slot = 0; slot < slots; ++slot) {
    const int level = kelvoGetStageLevel(stage, slot);
    g_currentProfile->levelsCompleted[level] = 1;
    g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
  }
}

class MapPackPages : public ::testing::Test {
 protected:
  void TearDown() override {
    if (d.running()) d.stop();
    kelvoTestContentPacks()[EDITION_PACK].flags = m_editionFlags;
  }

  void start() {
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  // This edition's pack without its chapter flag: a map pack of two tiers.
  void asMapPack() { kelvoTestContentPacks()[EDITION_PACK].flags &= ~KELVOPACK_FLAG_TIER_GATED; }

  // Another pack made current and available, on its main menu with the camera settled.
  void toPack(int pack) {
    d.inFrame([pack] {
      g_kelvoState.contentFlags |= g_contentPacks[pack].contentBit;
      kelvoSwitchContentPack(pack);
      uiEnterWithoutTransition(KELVO_PAGE_MAINMENU, false);
    });
    ASSERT_EQ(kelvoGetCurrentContentPack(), pack);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
    d.stepSeconds(3.0f);
  }

  void enter(int page) {
    d.inFrame([page] { uiEnterWithoutTransition(page, false); });
    ASSERT_TRUE(d.waitPage(page, 5));
  }

  // A press from the keyboard: the button takes the focus, Return presses it.
  void pressByKey(int id) {
    d.inFrame([id] { uiMoveFocus(uiFindButton(id)); });
    d.tapKey(E2E_KEY_RETURN);
  }

  // The stage title layer closed before it opens its stage.
  void closeStageTitle() {
    d.inFrame([] { uiPopupClose(); });
    d.step(2);
  }

  // Plays the named slot of a stage to its end with the developer level
  // starter, the stage's other slots finished already; ends on the stage
  // complete page.
  void finishStageByPlaying(int tier, int stage) {
    d.inFrame([tier, stage] {
      finishStage(stage, KELVO_LEVELS_PER_STAGE - 1);
      g_currentProfile->currentTier = tier;
      g_currentProfile->currentStage = stage;
      g_currentProfile->currentPane = KELVO_LEVELS_PER_STAGE - 1;
      kelvoDebugPlayLevel(kelvoGetStageLevel(stage, KELVO_LEVELS_PER_STAGE - 1), true);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            10, "play"));
    ASSERT_TRUE(d.playSolution());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
    ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 5));
  }

  // Page 10 moves on as soon as it has come in: it is there, not waiting for input.
  ::testing::AssertionResult onMapAfterAStage() {
    return d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_LEVELSELECTNEXT; }, 5, "the map after a stage");
  }

  const int m_editionFlags = g_contentPacks[EDITION_PACK].flags;
  e2eDriver d;
};

// ---- the main menu's scenery button ------------------------------------------------

TEST_F(MapPackPages, SceneryButtonCoversItsSpotAndCountsPressesInARow) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct spot {
    int pack;
    float x0, y0, x1, y1;  // world units
  };
  // The second scenery is drawn one row offset (1.05 reference heights) lower.
  for (const spot& c : {spot{0, 55, 245, 125, 295}, spot{1, 139, 197 + 336, 195, 246 + 336}}) {
    SCOPED_TRACE(c.pack);
    ASSERT_NO_FATAL_FAILURE(toPack(c.pack));
    const uiButton* b = uiFindButton(KELVO_MAINMENU_SCENERY);
    ASSERT_NE(b, nullptr);
    vec4 want;
    kelvoStageToScreen(c.x0, c.y0, &want.x, &want.y);
    kelvoStageToScreen(c.x1, c.y1, &want.z, &want.w);
    const vec4 r = uiButtonGetRect(b);
    EXPECT_NEAR(r.x, want.x, 0.5f);
    EXPECT_NEAR(r.y, want.y, 0.5f);
    EXPECT_NEAR(r.z, want.z, 0.5f);
    EXPECT_NEAR(r.w, want.w, 0.5f);
  }

  // Three presses in a row open the pack's bonus stage; a release anywhere
  // else between them starts the count again.
  ASSERT_NO_FATAL_FAILURE(toPack(0));
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SCENERY));
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SCENERY));
  ASSERT_TRUE(d.clickOutside());
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SCENERY));
  d.step(2);
  EXPECT_FALSE(overlayOn(KELVO_PAGE_STAGETITLE));
  EXPECT_EQ(kelvoGetMenuTaps(), 1);
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SCENERY));
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SCENERY));
  EXPECT_TRUE(overlayOn(KELVO_PAGE_STAGETITLE));
  EXPECT_EQ(g_kelvoTierCard.titleStage, g_tiers[g_contentPacks[0].bonusTier].stages[0]);
  EXPECT_NE(g_currentProfile->profileFlags & g_contentPacks[0].bonusProfileBit, 0);
  EXPECT_EQ(kelvoGetMenuTaps(), 0);
  closeStageTitle();
  EXPECT_EQ(d.stop(), 0);
}

// ---- the mode book (25) ----------------------------------------------------------

TEST_F(MapPackPages, ModeBookOffersThePacksModesAndLeadsToEach) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(toPack(0));
  // This edition's store settings turn cross promotion off; the book's full
  // table shows with it on.
  d.inFrame([] { g_kelvoState.disableCrossPromotion = false; });
  // In: Play on the main menu of a pack with modes.
  ASSERT_TRUE(d.click(KELVO_MAINMENU_PLAY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PACKMODES, 5));

  // Four modes in two columns, in mode order; back.
  EXPECT_NE(uiFindButton(KELVO_BACK_BUTTON), nullptr);
  vec4 cell[5];
  for (int id = KELVO_PACKMODE_TUTORIAL; id <= KELVO_PACKMODE_EDITION_LINK; ++id) {
    const uiButton* b = uiFindButton(id);
    ASSERT_NE(b, nullptr) << id;
    cell[id] = uiButtonGetRect(b);
  }
  EXPECT_LT(cell[1].z, cell[2].x);
  EXPECT_FLOAT_EQ(cell[1].y, cell[2].y);
  EXPECT_LT(cell[1].w, cell[3].y);
  EXPECT_FLOAT_EQ(cell[1].x, cell[3].x);
  EXPECT_FLOAT_EQ(cell[2].x, cell[4].x);
  EXPECT_FLOAT_EQ(cell[3].y, cell[4].y);
  // A new player's focus is not on Play; once anything was finished it is.
  EXPECT_NE(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_PACKMODE_PLAY);
  d.inFrame([] { g_currentProfile->levelsCompleted[kelvoGetStageLevel(FIRST_STAGE, 0)] = 1; });
  ASSERT_NO_FATAL_FAILURE(enter(KELVO_PAGE_PACKMODES));
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_PACKMODE_PLAY);
  // Without cross promotion only the first two.
  d.inFrame([] { g_kelvoState.disableCrossPromotion = true; });
  ASSERT_NO_FATAL_FAILURE(enter(KELVO_PAGE_PACKMODES));
  for (int id = KELVO_PACKMODE_TUTORIAL; id <= KELVO_PACKMODE_EDITION_LINK; ++id)
    EXPECT_EQ(uiFindButton(id) != nullptr, id <= KELVO_PACKMODE_PLAY) << id;
  d.inFrame([] { g_kelvoState.disableCrossPromotion = false; });

  // Out: each button's road.
  struct road {
    const char* what;
    int button;
    int page;          // the page it leads to (the stage title layer over the book)
    int packAfter;
  } roads[] = {
      {"play: the map", KELVO_PACKMODE_PLAY, KELVO_PAGE_LEVELSELECT, 0},
      {"the edition link", KELVO_PACKMODE_EDITION_LINK, KELVO_PAGE_EDITIONLINK, 0},
      {"the other pack's menu", KELVO_PACKMODE_OTHER_PACK, KELVO_PAGE_MAINMENU, 2},
      {"back", KELVO_BACK_BUTTON, KELVO_PAGE_MAINMENU, 0},
      {"the tutorial's first stage", KELVO_PACKMODE_TUTORIAL, KELVO_PAGE_STAGETITLE, 0},
  };
  for (const road& r : roads) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(toPack(0));
    ASSERT_NO_FATAL_FAILURE(enter(KELVO_PAGE_PACKMODES));
    d.clearSoundCounts();
    ASSERT_TRUE(d.click(r.button));
    if (r.page == KELVO_PAGE_STAGETITLE) {
      EXPECT_TRUE(overlayOn(KELVO_PAGE_STAGETITLE));
      EXPECT_EQ(g_kelvoTierCard.titleStage, g_tiers[g_contentPacks[0].tutorialTier].stages[0]);
      closeStageTitle();
      continue;
    }
    EXPECT_TRUE(d.waitPage(r.page, 5));
    EXPECT_EQ(kelvoGetCurrentContentPack(), r.packAfter);
    if (r.button == KELVO_BACK_BUTTON) {
      EXPECT_EQ(d.soundCount(SOUND_BACK), 1);
    }
  }
  EXPECT_EQ(d.stop(), 0);
}

// ---- the map (9) -----------------------------------------------------------------------

TEST_F(MapPackPages, MapOffersTheStagesAndTiersOfThePackAndLeadsToEach) {
  ASSERT_NO_FATAL_FAILURE(start());
  asMapPack();
  // In: Play on the main menu of a map pack without modes.
  ASSERT_TRUE(d.click(KELVO_MAINMENU_PLAY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELSELECT, 5));

  // Back and progress; no store while nothing is sold; a frame for every
  // stage of the pack's tiers (both show their locked stages), a button for
  // each tier, nothing of other packs; the current stage in focus.
  EXPECT_NE(uiFindButton(KELVO_BACK_BUTTON), nullptr);
  EXPECT_NE(uiFindButton(KELVO_LEVELSELECT_BUTTON_PROGRESS), nullptr);
  EXPECT_EQ(uiFindButton(KELVO_LEVELSELECT_BUTTON_STORE), nullptr);
  for (int stage = FIRST_STAGE - 1; stage <= LAST_STAGE + 1; ++stage)
    EXPECT_EQ(uiFindButton(stageButton(stage)) != nullptr, stage >= FIRST_STAGE && stage <= LAST_STAGE) << stage;
  for (int tier = FIRST_TIER - 1; tier < KELVO_NUM_TIERS; ++tier)
    EXPECT_EQ(uiFindButton(tierButton(tier)) != nullptr, tier >= FIRST_TIER && tier <= LAST_TIER) << tier;
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, stageButton(g_currentProfile->currentStage));

  // A locked stage offers the coins dialog (no key owned) with the reject sound.
  ASSERT_FALSE(kelvoIsStageUnlocked(FIRST_STAGE + 1, false));
  d.clearSoundCounts();
  pressByKey(stageButton(FIRST_STAGE + 1));
  EXPECT_TRUE(uiPopupIsOpen());
  EXPECT_EQ(d.soundCount(SOUND_REJECT), 1);
  d.inFrame([] { uiPopupClose(); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELSELECT, 5));

  // A tier not yet solved says so in the header and opens nothing.
  d.clearSoundCounts();
  pressByKey(tierButton(LAST_TIER));
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_STREQ(g_kelvoHud.customText, strGet(STRING_TIER_LOCKED));
  EXPECT_GT(g_kelvoHud.customTextTimer, 0.0f);
  EXPECT_EQ(d.soundCount(SOUND_REJECT), 1);

  // Progress opens the rewards, not as a page over a level; back returns.
  g_kelvoState.submenuFromGame = true;
  ASSERT_TRUE(d.click(KELVO_LEVELSELECT_BUTTON_PROGRESS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_REWARDS, 5));
  EXPECT_FALSE(g_kelvoState.submenuFromGame);
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELSELECT, 5));

  // A solved tier shows its card over the map, and the map stays.
  d.inFrame([] {
    for (int stage = FIRST_STAGE; stage < FIRST_STAGE + 4; ++stage) finishStage(stage);
  });
  pressByKey(tierButton(FIRST_TIER));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDSHARE, 5));
  EXPECT_EQ(g_kelvoTierCard.tier, FIRST_TIER);
  EXPECT_FALSE(g_kelvoTierCard.returnToPlay);
  ASSERT_TRUE(d.click(KELVO_TIER_BUTTON_OK));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELSELECT, 5));
  EXPECT_FALSE(uiPopupIsOpen());

  // An open stage opens through its title (into its intro the first time);
  // back from the stage is the map.
  pressByKey(stageButton(FIRST_STAGE));
  EXPECT_TRUE(overlayOn(KELVO_PAGE_STAGETITLE));
  EXPECT_EQ(g_kelvoTierCard.titleStage, FIRST_STAGE);
  ASSERT_TRUE(d.waitUntil([] { return !uiPopupIsOpen() && uiGetCurrentPage() != KELVO_PAGE_LEVELSELECT; }, 10,
                          "the stage to open"));
  if (uiGetCurrentPage() == KELVO_PAGE_GAME) {
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 5));
    ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_CHANGE_LEVEL));
  }
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10)) << "on page " << d.topPage();
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELSELECT, 5));

  // Out: back is the main menu.
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  EXPECT_EQ(d.soundCount(SOUND_BACK), 1);
  EXPECT_EQ(d.stop(), 0);
}

// ---- the map after a stage (10) and the pack's end (19) ------------------------------

TEST_F(MapPackPages, MapAfterAStageMovesOnAndThePacksEndShowsItsPictureBeforeTheCredits) {
  ASSERT_NO_FATAL_FAILURE(start());
  asMapPack();

  // In: the stage complete page of a map pack goes on to the map. It has no
  // buttons and moves on by itself: to the next stage of the tier, through
  // that stage's title.
  ASSERT_NO_FATAL_FAILURE(finishStageByPlaying(FIRST_TIER, FIRST_STAGE));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(onMapAfterAStage());
  for (int id : {(int)KELVO_BACK_BUTTON, (int)KELVO_LEVELSELECT_BUTTON_PROGRESS, (int)KELVO_LEVELSELECT_BUTTON_STORE,
                 stageButton(FIRST_STAGE), stageButton(FIRST_STAGE + 1), tierButton(FIRST_TIER)})
    EXPECT_EQ(uiFindButton(id), nullptr) << id;
  ASSERT_TRUE(d.waitUntil([] { return overlayOn(KELVO_PAGE_STAGETITLE); }, 3, "the next stage's title"));
  EXPECT_EQ(g_kelvoTierCard.titleStage, FIRST_STAGE + 1);
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() != KELVO_PAGE_LEVELSELECTNEXT && !uiPopupIsOpen(); }, 10,
                          "the next stage to open"));
  EXPECT_EQ(g_currentProfile->currentStage, FIRST_STAGE + 1);

  // The last stage of the pack: the map shows the tier's card on the way,
  // and closing it shows the end picture.
  d.inFrame([] {
    for (int stage = FIRST_STAGE; stage < LAST_STAGE; ++stage) finishStage(stage);
  });
  ASSERT_NO_FATAL_FAILURE(finishStageByPlaying(LAST_TIER, LAST_STAGE));
  ASSERT_TRUE(kelvoIsPackFinished(EDITION_PACK));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(onMapAfterAStage());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEADERBOARDSHARE, 5));
  EXPECT_EQ(g_kelvoTierCard.tier, LAST_TIER);
  EXPECT_TRUE(g_kelvoTierCard.returnToPlay);
  // The map waits under the card while its replay plays the tier's stages.
  d.stepSeconds(3.0f);
  EXPECT_TRUE(overlayOn(KELVO_PAGE_LEADERBOARDSHARE));
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_LEVELSELECTNEXT);
  g_kelvoMenuAmbient.particleClock = 100.0f;
  ASSERT_TRUE(d.click(KELVO_TIER_BUTTON_OK));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_ENDPICTURE, 5));
  EXPECT_FALSE(g_kelvoState.packJustFinished);
  // The glow behind the picture starts over.
  EXPECT_LT(g_kelvoMenuAmbient.particleClock, 10.0f);
  EXPECT_LT(kelvoMenuParticleFadeIn(), 1.0f);

  // One button over the whole screen; it leads to the credits.
  const uiButton* screen = uiFindButton(KELVO_ENDPICTURE_BUTTON_SCREEN);
  ASSERT_NE(screen, nullptr);
  const vec4 r = uiButtonGetRect(screen);
  EXPECT_FLOAT_EQ(r.x, 0.0f);
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  EXPECT_FLOAT_EQ(r.z, uiGetScreenWidth());
  EXPECT_FLOAT_EQ(r.w, uiGetScreenHeight());
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_ENDPICTURE_BUTTON_SCREEN));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS, 5));
  EXPECT_EQ(d.soundCount(SOUND_BACK), 1);
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
