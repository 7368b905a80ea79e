// Whole boards drawn by OpenGL on the five screen shapes (16:9 windows of
// 1280 x 720 and 1920 x 1080; fullscreen 1280 x 800, 1024 x 768, 800 x 600):
// the shipped 17 x 10 level and a 19 x 12 board in play, the stage view with
// boards of four sizes, the zoom into a pane (one run per shape), the
// level-complete and stage-complete pages and the tier card (another run).
// Each picture is written under e2e-shots/ for review and checked as a
// player would look at it: every cell of the board's wall, all round, shows
// whole where the board says it is, not hidden by the dark screen edge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "boardfit.h"
#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "ui/uipopup.h"

namespace {

const int STAGE = 88;
const int TIER = 29;
const int BIG_PANE = 1;  // the 19 x 12 board

// The boards here are walled all round in light stone; the screen's dark edge
// and the night behind the board are far darker, even with the edge's faint
// shading over a wall.
const float STONE_BRIGHTNESS = 0.35f;

// The lightest pixel of a rectangle, in the picture's pixels.
float lightestIn(const e2eImage& shot, float x0f, float y0f, float x1f, float y1f) {
  const int x0 = std::max(0, (int)std::lround(x0f)), x1 = std::min(shot.width - 1, (int)std::lround(x1f));
  const int y0 = std::max(0, (int)std::lround(y0f)), y1 = std::min(shot.height - 1, (int)std::lround(y1f));
  float best = 0.0f;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* p = &shot.rgb[((size_t)y * shot.width + x) * 3];
      best = std::max(best, (p[0] + p[1] + p[2]) / (3.0f * 255.0f));
    }
  }
  return best;
}

// Every listed wall cell shows stone in each quarter of its middle (so a
// wall cut in half is seen too). Cells are in logical units, which are the
// picture's pixels on these screens.
::testing::AssertionResult wallsShow(const e2eImage& shot, const std::vector<vec4>& cells) {
  int hidden = 0;
  std::string first;
  for (const vec4& r : cells) {
    const float mx = 0.1f * (r.z - r.x), my = 0.1f * (r.w - r.y);
    const float cx = (r.x + r.z) * 0.5f, cy = (r.y + r.w) * 0.5f;
    bool shows = true;
    for (int q = 0; q < 4; ++q) {
      const float x0 = (q & 1) ? cx : r.x + mx, x1 = (q & 1) ? r.z - mx : cx;
      const float y0 = (q & 2) ? cy : r.y + my, y1 = (q & 2) ? r.w - my : cy;
      if (lightestIn(shot, x0, y0, x1, y1) < STONE_BRIGHTNESS) shows = false;
    }
    if (!shows && hidden++ == 0) first = std::to_string((int)r.x) + "," + std::to_string((int)r.y);
  }
  if (hidden == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << hidden << " of " << cells.size() << " wall cells do not show whole, the first at "
                                       << first;
}

// The four corner cells of a board.
std::vector<vec4> cornerCells(const kelvoGame* game) {
  int x0, y0, x1, y1;
  boardFitFrame(game, &x0, &y0, &x1, &y1);
  std::vector<vec4> cells;
  for (int y : {y0, y1}) {
    for (int x : {x0, x1}) {
      vec4 r;
      game->getCellRect(x, y, &r, 1);
      cells.push_back(r);
    }
  }
  return cells;
}

class BoardFitShots : public ::testing::TestWithParam<boardFitShape> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    ASSERT_TRUE(boardFitStart(d, GetParam(), E2E_SDL_GL, STAGE));
  }

  std::string name(const char* what) {
    return std::string(what) + "_" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
  }

  // In play with the camera on the level; the level's name is taken down at
  // once (it would lie across the board for seconds of frames drawn slowly).
  void waitQuietLevel() {
    ASSERT_TRUE(d.waitUntil(
        [] {
          return kelvoGetSceneState() == KELVO_SCENE_LEVEL && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING;
        },
        20, "a level in play"));
    d.inFrame([] { g_kelvoStage.levelTitleTimer = 0.0f; });
    d.step(2);
  }

  // The stage opened on its shipped level, in play.
  void openShippedLevel() {
    d.inFrame([] {
      g_currentProfile->currentTier = TIER;
      kelvoGoToStage(STAGE, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_NO_FATAL_FAILURE(waitQuietLevel());
    ASSERT_EQ(g_currentProfile->currentPane, BOARD_FIT_SHIPPED_PANE);
  }

  void leaveToStagePage() {
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
    ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_CHANGE_LEVEL));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10));
  }

  e2eDriver d;
};

TEST_P(BoardFitShots, LevelsStageAndZoom) {
  ASSERT_NO_FATAL_FAILURE(openShippedLevel());
  e2eImage level = d.screenshot(name("1_level_17x10"));
  EXPECT_TRUE(wallsShow(level, boardFitBorderCells(kelvoGetGame(BOARD_FIT_SHIPPED_PANE)))) << "the shipped level";

  ASSERT_NO_FATAL_FAILURE(leaveToStagePage());
  d.stepSeconds(1.0f);
  e2eImage stage = d.screenshot(name("11_stage"));
  for (int pane = 0; pane < 4; ++pane)
    EXPECT_TRUE(wallsShow(stage, boardFitBorderCells(kelvoGetGame(pane)))) << "pane " << pane;

  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + BIG_PANE));
  ASSERT_TRUE(d.waitUntil([] { return uiGetTransitionFade() >= 0.5f; }, 3, "half the zoom"));
  e2eImage zoom = d.screenshot(name("2_zoom"));
  EXPECT_TRUE(wallsShow(zoom, boardFitBorderCells(kelvoGetGame(BIG_PANE)))) << "halfway into the pane";
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_NO_FATAL_FAILURE(waitQuietLevel());
  e2eImage big = d.screenshot(name("1_level_19x12"));
  EXPECT_TRUE(wallsShow(big, boardFitBorderCells(kelvoGetGame(BIG_PANE)))) << "the 19 x 12 board";

  EXPECT_EQ(d.stop(), 0);
}

TEST_P(BoardFitShots, CompletePagesAndTierCard) {
  ASSERT_NO_FATAL_FAILURE(openShippedLevel());
  // The other panes already finished, so this level solves the stage.
  d.inFrame([] { boardFitFinishOtherPanes(STAGE); });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  d.stepSeconds(2.5f);
  d.screenshot(name("3_level_complete"));

  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10));
  d.stepSeconds(2.5f);
  e2eImage done = d.screenshot(name("4_stage_complete"));
  // The stage's banner lies over the middle of the panes: the stage's four
  // outer corners are clear of it.
  const std::vector<vec4> corners = {cornerCells(kelvoGetGame(0))[0], cornerCells(kelvoGetGame(1))[1],
                                     cornerCells(kelvoGetGame(2))[2], cornerCells(kelvoGetGame(3))[3]};
  EXPECT_TRUE(wallsShow(done, corners)) << "the stage's outer corners";

  d.inFrame([] { kelvoOpenTierCard(TIER, false); });
  ASSERT_TRUE(d.waitUntil([] { return uiPopupCurrentPage() == KELVO_PAGE_LEADERBOARDSHARE; }, 5, "the card"));
  ASSERT_TRUE(d.waitUntil([] { return kelvoGetGame(KELVO_STAGE_PLAY_SLOT)->getBoardAlpha() >= 1.0f; }, 5,
                          "the replay faded in"));
  d.step(2);
  e2eImage card = d.screenshot(name("37_tier_card"));
  EXPECT_TRUE(wallsShow(card, cornerCells(kelvoGetGame(KELVO_STAGE_PLAY_SLOT)))) << "the replayed board's corners";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoardFitShots,
                         ::testing::ValuesIn(BOARD_FIT_SHAPES), boardFitShapeName);

}  // namespace
