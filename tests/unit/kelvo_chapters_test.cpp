// The chapter pages, headless: the card table, the chapter select's layout
// and its slide out, the trays (what page 31 creates, when it moves on), the
// stage page's panes and header, the chapter pack's route after a stage, the
// page clocks under the rules' half steps, and the map of a map pack drawn
// under the pages its roads lead to. Only the rows under test are registered;
// every other row is a blank page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesReveal.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "render/rltexture.h"
#include "ui/ui.h"

namespace {

const float DT = 1.0f / 60.0f;
const int TIER_A = 29, TIER_B = 30;
const int STAGE_A = 88;  // first stage of tier 29

uiPageDef g_pages[KELVO_PAGE_NUM];

// ---- the card table -------------------------------------------------------------

TEST(ChapterCards, LookupsByTierProductAndRow) {
  struct Case {
    int tier, row;
  } byTier[] = {{20, 0}, {22, 2}, {-1, 0}, {29, 10}, {30, 11}, {5, 0}, {99, 0}};
  for (const Case& c : byTier) EXPECT_EQ(kelvoChapterCardOfTier(c.tier), c.row) << c.tier;
  EXPECT_EQ(kelvoChapterCardTier(3), -1);
  EXPECT_EQ(kelvoChapterCardTier(12), -1);
  EXPECT_EQ(kelvoChapterCardTier(-1), -1);
  EXPECT_EQ(kelvoGetChapterCard(40), kelvoGetChapterCard(0));
  EXPECT_EQ(kelvoTierOfProduct(11), 23);
  EXPECT_EQ(kelvoTierOfProduct(99), -1);
  EXPECT_EQ(kelvoProductOfTier(28), 16);
  EXPECT_EQ(kelvoProductOfTier(29), -1);
  EXPECT_EQ(kelvoTierNameOfProduct(99), 0);
  EXPECT_FALSE(kelvoShowBundleCard());
  EXPECT_FLOAT_EQ(kelvoChapterCardLabelHeight(400.0f), 70.0f);
}

TEST(ChapterCards, SubRectsAtlasCellsAndMirroredDust) {
  const vec4 r = kelvoMapSubRect(100, 50, 300, 150, vec4(0.5f, 0.0f, 1.0f, 1.0f), vec4(0.75f, 0.5f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(r.x, 200);
  EXPECT_FLOAT_EQ(r.y, 100);
  EXPECT_FLOAT_EQ(r.z, 300);
  EXPECT_FLOAT_EQ(r.w, 150);
  const vec4 cell = kelvoGetAtlasCellUV(2, true);
  EXPECT_FLOAT_EQ(cell.x, 0.5f);
  EXPECT_FLOAT_EQ(cell.y, 0.5f);
  EXPECT_FLOAT_EQ(cell.z, 0.75f);
  EXPECT_FLOAT_EQ(cell.w, 1.0f);
  EXPECT_FLOAT_EQ(kelvoGetDustUV(1).x, KELVO_CHAPTER_ART_UV.x);
  EXPECT_FLOAT_EQ(kelvoGetDustUV(2).x, KELVO_CHAPTER_ART_UV.z);
  EXPECT_FLOAT_EQ(kelvoGetDustUV(2).z, KELVO_CHAPTER_ART_UV.x);
}

// ---- pages ---------------------------------------------------------------------------

class ChapterPages : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engine.logicalWidth = 1280;
    g_engine.logicalHeight = 720;
    g_engine.referenceWidth = 480;
    g_engine.referenceHeight = 320;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    g_engine.targetDeviceType = ENGINE_DEVICE_PC;
    kelvoInitState();
    kelvoCameraReset();
    kelvoStageReset();
    kelvoHudReset();
    kelvoSetupCameraPresets();
    uiInit();
    uiSetup();
    rlRecordSetContextResult(true, true);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(false);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    rlGetDefaultRenderTarget()->setPixelSize(1280, 720);
    for (uiPageDef& d : g_pages) d = uiPageDef{0, -1, nullptr, 0, nullptr, nullptr, nullptr, 0.5f};
    for (int id : {KELVO_PAGE_CHAPTERSELECT, KELVO_PAGE_CHAPTERSELECT2, KELVO_PAGE_CHAPTERTRAY,
                   KELVO_PAGE_CHAPTERTRAYNEXT, KELVO_PAGE_STAGE})
      g_pages[id] = kelvoPageDefs[id];
    uiRegisterPages(g_pages, KELVO_PAGE_NUM);
    uiRegisterCallback(UI_HOOK_PAGE_CHANGE, kelvoOnPageChange);
    g_mapLibrary.allocAll();
    g_currentProfile->currentTier = TIER_A;
    g_currentProfile->currentStage = STAGE_A;
  }
  void TearDown() override {
    g_mapLibrary.freeAll();
    rlUnSetup();
    rlUseBackend(nullptr);
    uiUnSetup();
    uiInit();
  }

  // One frame: the toolkit's tick and both paint passes. With rulesStep the
  // rules push a shorter step over the frame's base step, as they do while
  // they take half steps.
  static void frame(float rulesStep = 0.0f) {
    enginePushDeltaSecs(DT);
    if (rulesStep > 0.0f) enginePushDeltaSecs(rulesStep);
    uiTick();
    rlBeginFrame();
    rlBeginRender();
    const vec4 clip(0, 0, 1280, 720);
    uiPaintBack(clip);
    uiPaintFront(clip);
    rlEndRender();
    rlEndFrame();
    if (rulesStep > 0.0f) enginePopDeltaSecs();
    enginePopDeltaSecs();
  }
  static void frames(float seconds) {
    for (int i = 0, n = (int)lroundf(seconds / DT); i < n; ++i) frame();
  }
  // The current page's tick with a button pressed, as the toolkit hands it over.
  static void press(int id) {
    enginePushDeltaSecs(DT);
    uiSetSlot(UI_SLOT_MAIN);
    uiGetPage()->pressedId = id;
    g_ui.thisPageId = uiGetCurrentPage();
    if (const uiPageDef* def = uiGetPageDef(uiGetCurrentPage())) def->tick(true);
    g_ui.thisPageId = 0;
    uiSetSlot(UI_SLOT_MAIN);
    enginePopDeltaSecs();
  }
  static bool hasButton(int id, int page) { return uiFindButtonOnPage(id, page) != nullptr; }
  static void solveStage(int stage) {
    for (int i = 0; i < 4; ++i) {
      g_currentProfile->levelsCompleted[kelvoGetStageLevel(stage, i)] = 1;
      g_currentProfile->levelScore[kelvoGetStageLevel(stage, i)] = 10;
    }
  }
};

TEST_F(ChapterPages, TwoCardsSitEvenlyBetweenTheHeaderAndTheBottom) {
  uiEnterPage(KELVO_PAGE_CHAPTERSELECT, false);
  frame();
  uiButton* a = uiFindButtonOnPage(KELVO_CHAPTER_CARD_BUTTON_BASE + 10, KELVO_PAGE_CHAPTERSELECT);
  uiButton* b = uiFindButtonOnPage(KELVO_CHAPTER_CARD_BUTTON_BASE + 11, KELVO_PAGE_CHAPTERSELECT);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int row = 0; row < 10; ++row)
    EXPECT_FALSE(hasButton(KELVO_CHAPTER_CARD_BUTTON_BASE + row, KELVO_PAGE_CHAPTERSELECT)) << row;
  EXPECT_FALSE(uiButtonHasFlags(a, UIBUTTON_FLAG_SCROLLS));
  const float hH = kelvoHudHeaderHeight();
  const vec4 ra = uiButtonGetRect(a), rb = uiButtonGetRect(b);
  const float cardH = ra.w - ra.y;
  const float g = (720 - hH - 2 * cardH) / 3;
  EXPECT_NEAR(ra.z - ra.x, 0.42f * 1280, 0.01f);
  EXPECT_NEAR(ra.y, hH + g, 0.01f);
  EXPECT_NEAR(rb.y - ra.w, g, 0.01f);
  EXPECT_NEAR(720 - rb.w, g, 0.01f);
  EXPECT_NEAR(rectCentreX(ra), 640, 0.01f);
  // The current tier's card has the focus.
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_CHAPTER_CARD_BUTTON_BASE + 10);
}

TEST_F(ChapterPages, ALockedCardRefusesAndAnOpenCardOpensItsTray) {
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
  ASSERT_FALSE(kelvoIsTierUnlocked(TIER_B, false));
  uiEnterPage(KELVO_PAGE_CHAPTERSELECT, false);
  frames(1.0f);
  press(KELVO_CHAPTER_CARD_BUTTON_BASE + 11);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERSELECT);
  EXPECT_TRUE(uiPopupIsOpen());  // the coins dialog
  EXPECT_EQ(g_currentProfile->currentTier, TIER_A);
  uiPopupClose();
  frames(0.5f);
  press(KELVO_CHAPTER_CARD_BUTTON_BASE + 10);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAY);
  EXPECT_FLOAT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->transitionEnd, 1.0f);
  EXPECT_EQ(kelvoGetChapterCardIndex(), 10);
  // The slide starts on the card's box (below its label strip).
  const vec4 card = g_kelvoChapters.cardRect;
  EXPECT_GT(card.w - card.y, 0.0f);
  EXPECT_NEAR(card.z - card.x, 0.42f * 1280, 0.01f);
}

// The cards ride with the camera while the main menu takes over: their place
// is their own rect plus the camera's offset, however many frames run.
TEST_F(ChapterPages, LeavingCardsArePlacedFromTheirRectNotStepped) {
  g_pages[KELVO_PAGE_MAINMENU].transitionSecs = 2.0f;
  uiEnterPage(KELVO_PAGE_CHAPTERSELECT, false);
  frames(1.5f);
  const int id = KELVO_CHAPTER_CARD_BUTTON_BASE + 10;
  uiButton* card = uiFindButton(id);
  ASSERT_NE(card, nullptr);
  // Make the cards scroll-flagged, as they are on a page of three or more.
  uiButtonSetFlags(card, UIBUTTON_FLAG_SCROLLS, true);
  frame();
  const vec4 base = card->drawRect;
  uiEnterPage(KELVO_PAGE_MAINMENU, false);
  // A camera that stands still: the same offset every frame.
  g_kelvoCamera.current = g_kelvoCamera.target = vec3(g_kelvoCamera.presets[5].x - 40.0f, g_kelvoCamera.presets[5].y,
                                                       g_kelvoCamera.presets[5].z);
  float sx = 0, sy = 0;
  auto offset = [&] {
    kelvoStageToScreen(g_kelvoCamera.presets[5].x, g_kelvoCamera.presets[5].y, &sx, &sy);
    return sx - 640.0f;
  };
  std::vector<float> xs;
  for (int i = 0; i < 3; ++i) {
    g_kelvoCamera.current = g_kelvoCamera.target;
    enginePushDeltaSecs(DT);
    uiTick();
    enginePopDeltaSecs();
    xs.push_back(card->drawRect.x);
  }
  const float dx = offset();
  ASSERT_NE(dx, 0.0f);
  for (float x : xs) EXPECT_NEAR(x, base.x + dx, 0.01f);
}

TEST_F(ChapterPages, OnlyTheTrayFromTheChapterSelectHasHeaderButtons) {
  struct Case {
    int page;
    bool header;
  } cases[] = {{KELVO_PAGE_CHAPTERTRAY, true}, {KELVO_PAGE_CHAPTERTRAYNEXT, false}};
  // No store here: the header has no store button at all, not a hidden one.
  ASSERT_FALSE(kelvoStoreHasOffers());
  uiEnterPage(KELVO_PAGE_CHAPTERSELECT, false);
  EXPECT_TRUE(hasButton(0, KELVO_PAGE_CHAPTERSELECT));
  EXPECT_TRUE(hasButton(1, KELVO_PAGE_CHAPTERSELECT));
  EXPECT_FALSE(hasButton(2, KELVO_PAGE_CHAPTERSELECT));
  frames(0.2f);
  for (const Case& c : cases) {
    uiEnterPage(c.page, false);
    for (int id : {0, 1}) EXPECT_EQ(hasButton(id, c.page), c.header) << c.page << " " << id;
    EXPECT_FALSE(hasButton(2, c.page)) << c.page;
    EXPECT_TRUE(hasButton(KELVO_TRAY_BUTTON_TRAY, c.page)) << c.page;
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(hasButton(KELVO_TRAY_BUTTON_STAGE + i, c.page)) << c.page << " " << i;
      uiButton* status = uiFindButtonOnPage(KELVO_TRAY_BUTTON_STATUS + i, c.page);
      ASSERT_NE(status, nullptr);
      EXPECT_EQ(uiButtonGetLinked(status), uiFindButtonOnPage(KELVO_TRAY_BUTTON_STAGE + i, c.page));
    }
    // No summary before the tier is solved.
    EXPECT_FALSE(hasButton(KELVO_TRAY_BUTTON_SUMMARY, c.page));
    frames(0.2f);
  }
}

TEST_F(ChapterPages, TrayAfterAStageWaitsThenShowsTheNextStage) {
  solveStage(STAGE_A);
  kelvoSetCurrentStage(STAGE_A);
  uiEnterPage(KELVO_PAGE_CHAPTERTRAYNEXT, false);
  frames(1.4f);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAYNEXT);
  EXPECT_EQ(g_currentProfile->currentStage, STAGE_A);
  frames(0.3f);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAY);
  EXPECT_EQ(g_currentProfile->currentStage, STAGE_A + 1);
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_TRAY_BUTTON_STAGE + 1);
}

TEST_F(ChapterPages, TheTraySlideFollowsTheFadeFromTheCardToTheRestRect) {
  g_kelvoChapters.cardRect = vec4(100, 500, 300, 600);
  uiEnterPage(KELVO_PAGE_CHAPTERSELECT, false);
  frames(1.5f);
  g_kelvoChapters.cardRect = vec4(100, 500, 300, 600);
  uiEnterPage(KELVO_PAGE_CHAPTERTRAY, false);
  uiSetTransitionTime(1.0f);
  kelvoTrayGeometry g;
  kelvoGetTrayGeometry(true, &g);  // fade 0: at the card
  EXPECT_NEAR(g.rect.x, 100, 0.01f);
  EXPECT_NEAR(g.rect.w, 600, 0.01f);
  frames(1.1f);
  kelvoGetTrayGeometry(true, &g);  // settled: the rest rect
  EXPECT_NEAR(g.rect.x, g.rest.x, 0.01f);
  EXPECT_NEAR(g.rect.y, g.rest.y, 0.01f);
  EXPECT_NEAR(rectCentreX(g.rest), 640, 0.01f);
  const float hH = kelvoHudHeaderHeight();
  EXPECT_NEAR(g.rest.w - g.rest.y, 0.6f * 0.65f * (720 - hH), 0.01f);
}

TEST_F(ChapterPages, ChapterPackAfterAStageGoesOnOrToTheCredits) {
  g_currentProfile->currentTier = TIER_A;
  g_currentProfile->currentStage = STAGE_A + 3;
  g_tierStateChanged = true;
  kelvoChapterPackAfterStage();
  EXPECT_FALSE(g_tierStateChanged);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERSELECT);
  EXPECT_EQ(g_currentProfile->currentTier, TIER_B);
  EXPECT_EQ(kelvoGetChapterCardIndex(), 10);  // the card of the tier just left

  // The whole pack finished: credits, every time (the ending is never seen here).
  for (int stage = STAGE_A; stage < STAGE_A + 8; ++stage) solveStage(stage);
  ASSERT_TRUE(kelvoIsPackFinished(5));
  for (int i = 0; i < 2; ++i) {
    g_currentProfile->currentStage = STAGE_A + 1;
    kelvoChapterPackAfterStage();
    EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CREDITS) << i;
    EXPECT_FLOAT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->transitionEnd, 1.5f);
    uiEnterPage(KELVO_PAGE_MAINMENU, false);
  }
}

TEST_F(ChapterPages, StagePagePanesPlayOrOfferTheUnlockAndBackFindsTheTray) {
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
  kelvoSetCurrentStage(STAGE_A);
  uiEnterPage(KELVO_PAGE_STAGE, false);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(hasButton(i, KELVO_PAGE_STAGE)) << i;
  frames(0.6f);
  // Panes start half a second in; a locked pane stays dim.
  kelvoGame* locked = nullptr;
  int lockedPane = -1;
  for (int i = 0; i < 4; ++i) {
    if (!kelvoIsLevelSlotUnlocked(STAGE_A, i)) {
      locked = kelvoGetGame(i);
      lockedPane = i;
    }
  }
  if (locked) {
    frames(1.0f);
    EXPECT_FLOAT_EQ(locked->getBoardAlpha(), KELVO_STAGE_LOCKED_PANE_ALPHA);
    g_currentProfile->hintTokens = 20;
    press(lockedPane + 1);
    ASSERT_TRUE(uiPopupIsOpen());
    EXPECT_EQ(uiGetPageSlot(UI_SLOT_OVERLAY)->selectedId, 2);  // Cancel
    uiPopupClose();
    frames(0.5f);
  }
  press(0);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAY);

  // Back from a stage whose tier was just solved: the tray after a stage.
  for (int stage = STAGE_A; stage < STAGE_A + 4; ++stage) solveStage(stage);
  g_tierStateChanged = true;
  uiEnterPage(KELVO_PAGE_STAGE, false);
  frames(0.6f);
  press(0);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAYNEXT);
}

// The map of a map pack shows under the pages that take over from its roads
// while they come in, and under the stage page opened straight from the menus.
TEST_F(ChapterPages, TheMapShowsUnderThePagesThatTakeOverFromItsRoads) {
  static rlTextureDef paintingDef = {0, "painting_atlas", "menu", 0x40, 0};
  rlRegisterInstanceOfTextureID(KELVO_TEX_PAINTING_ATLAS, &paintingDef);
  rlTexture* atlas = rlGetTexture(KELVO_TEX_PAINTING_ATLAS);
  atlas->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
  atlas->width = atlas->height = 64;
  for (int id : {KELVO_PAGE_MAINMENU, KELVO_PAGE_MAINMENU2, KELVO_PAGE_CREDITS}) g_pages[id] = kelvoPageDefs[id];
  auto paintingDraws = [] {
    rlRecordClear();
    frame();
    int draws = 0;
    for (const rlRecordedCall& c : rlRecordGetCalls())
      if (c.kind == RL_REC_DRAW && c.boundTextureIds[0] == KELVO_TEX_PAINTING_ATLAS) ++draws;
    return draws;
  };
  struct Case {
    int from, to;
    bool map;
  } cases[] = {
      // After a map pack's finished stage the map fades out under what follows.
      {KELVO_PAGE_STAGECOMPLETE, KELVO_PAGE_MAINMENU, true},
      {KELVO_PAGE_STAGECOMPLETE, KELVO_PAGE_CREDITS, true},
      {KELVO_PAGE_GAME, KELVO_PAGE_MAINMENU, false},
      {KELVO_PAGE_MAINMENU, KELVO_PAGE_CREDITS, false},
      // A stage opened straight from the menus comes out of the map.
      {KELVO_PAGE_MAINMENU, KELVO_PAGE_STAGE, true},
      {KELVO_PAGE_MAINMENU2, KELVO_PAGE_STAGE, true},
      {KELVO_PAGE_PACKMODES, KELVO_PAGE_STAGE, true},
      {KELVO_PAGE_CHAPTERTRAY, KELVO_PAGE_STAGE, false},
      {KELVO_PAGE_GAME, KELVO_PAGE_STAGE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    uiEnterWithoutTransition(c.from, false);
    frame();
    uiEnterPage(c.to, false);
    EXPECT_EQ(paintingDraws() > 0, c.map);
    // Once the page has come in, the map is gone.
    frames(2.0f);
    EXPECT_EQ(paintingDraws(), 0);
  }
}

// The header counts its time on every frame of the stage page, the frame of
// a press included, whatever the press leads to.
TEST_F(ChapterPages, TheStagePageHeaderTicksOnTheFrameOfAPress) {
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
  kelvoSetCurrentStage(STAGE_A);
  int lockedPane = -1;
  for (int i = 0; i < 4; ++i)
    if (!kelvoIsLevelSlotUnlocked(STAGE_A, i)) lockedPane = i;
  ASSERT_NE(lockedPane, -1);
  struct Case {
    const char* what;
    int button;
  } cases[] = {{"back", 0}, {"an open pane", 1}, {"a locked pane", lockedPane + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uiEnterPage(KELVO_PAGE_STAGE, false);
    frames(0.6f);
    g_kelvoHud.tokenPulse = 1.0f;
    press(c.button);
    EXPECT_NEAR(g_kelvoHud.tokenPulse, 1.0f - DT, 1e-4f);
    if (uiPopupIsOpen()) uiPopupClose();
    frames(0.3f);
  }
}

// The tray's wait after a stage and the box reveal's clock keep the frame's
// full time while the rules take half steps.
TEST_F(ChapterPages, TrayAndRevealClocksRunOnTheBaseStep) {
  g_pages[KELVO_PAGE_CHAPTERREVEAL] = kelvoPageDefs[KELVO_PAGE_CHAPTERREVEAL];
  struct Case {
    int page;
    float* clock;
  } cases[] = {{KELVO_PAGE_CHAPTERTRAYNEXT, &g_pageTimer}, {KELVO_PAGE_CHAPTERREVEAL, &g_kelvoReveal.timer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    uiEnterPage(c.page, false);
    frame(0.5f * DT);
    const float start = *c.clock;
    const int n = 30;
    for (int i = 0; i < n; ++i) frame(0.5f * DT);
    EXPECT_EQ(uiGetCurrentPage(), c.page);
    EXPECT_NEAR(*c.clock - start, n * DT, 1e-3f);
  }
}

}  // namespace
