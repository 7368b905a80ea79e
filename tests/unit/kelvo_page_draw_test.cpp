// What pages draw under them, headless on the recording renderer: the map of
// a map pack shows under the pages its roads lead to while the map's page
// fades out, and under the stage page opened straight from the menus. Only
// the rows under test are real; every other row is a blank page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "render/rltexture.h"
#include "ui/ui.h"

namespace {

const float DT = 1.0f / 60.0f;
const int TIER = 29;
const int STAGE = 88;

uiPageDef g_pages[KELVO_PAGE_NUM];
rlTextureDef g_paintingDef = {0, "painting_atlas", "menu", 0x40, 0};

class PageDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engine.logicalWidth = 1280;
    g_engine.logicalHeight = 720;
    g_engine.referenceWidth = 480;
    g_engine.referenceHeight = 320;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    g_engine.targetDeviceType = ENGINE_DEVICE_PC;
    kelvoInitState();
    kelvoEnableEditionPack();
    kelvoCameraReset();
    kelvoStageReset();
    kelvoHudReset();
    kelvoSetupCameraPresets();
    uiInit();
    uiSetup();
    rlRecordSetContextResult(true, true);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(false);
    rlRecordSetDrawsOnly(true);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    rlGetDefaultRenderTarget()->setPixelSize(1280, 720);
    // The stage paintings, as a map pack's run has them.
    rlRegisterInstanceOfTextureID(KELVO_TEX_PAINTING_ATLAS, &g_paintingDef);
    rlTexture* atlas = rlGetTexture(KELVO_TEX_PAINTING_ATLAS);
    atlas->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
    atlas->width = atlas->height = 64;
    for (uiPageDef& d : g_pages) d = uiPageDef{0, -1, nullptr, 0, nullptr, nullptr, nullptr, 1.0f};
    for (int id : {KELVO_PAGE_MAINMENU, KELVO_PAGE_MAINMENU2, KELVO_PAGE_CREDITS, KELVO_PAGE_STAGE})
      g_pages[id] = kelvoPageDefs[id];
    uiRegisterPages(g_pages, KELVO_PAGE_NUM);
    uiRegisterCallback(UI_HOOK_PAGE_CHANGE, kelvoOnPageChange);
    g_mapLibrary.allocAll();
    g_currentProfile->currentTier = TIER;
    g_currentProfile->currentStage = STAGE;
  }
  void TearDown() override {
    g_mapLibrary.freeAll();
    rlUnSetup();
    rlUseBackend(nullptr);
    rlRecordSetDrawsOnly(false);
    rlRecordSetCapture(true);
    uiUnSetup();
    uiInit();
  }

  static void frame() {
    enginePushDeltaSecs(DT);
    uiTick();
    rlBeginFrame();
    rlBeginRender();
    const vec4 clip(0, 0, 1280, 720);
    uiPaintBack(clip);
    uiPaintFront(clip);
    rlEndRender();
    rlEndFrame();
    enginePopDeltaSecs();
  }

  // Draws of one frame that bound the stage paintings.
  static int paintingDraws() {
    rlRecordClear();
    frame();
    int draws = 0;
    for (const rlRecordedCall& c : rlRecordGetCalls())
      if (c.kind == RL_REC_DRAW && c.boundTextureIds[0] == KELVO_TEX_PAINTING_ATLAS) ++draws;
    return draws;
  }
};

TEST_F(PageDraw, TheMapShowsUnderThePagesThatTakeOverFromItsRoads) {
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
    for (int i = 0; i < (int)std::lround(2.0f / DT); ++i) frame();
    EXPECT_EQ(paintingDraws(), 0);
  }
}

}  // namespace
