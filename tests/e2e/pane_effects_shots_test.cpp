// The level's opening, the stage-complete page's replays and its title drawn
// by OpenGL at the screen shapes players use, written under e2e-shots/ for
// review: a level opening (its heroes gathering), a pane's exit effect during
// the replays, and the stage title fading in. The title hangs from the
// keystone of the stage frame: while it fades in, the keystone's blue ball
// must not show through it, as if it hung in front of the title.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"

namespace {

struct screenShape {
  int width, height;
};

std::string shapeName(const ::testing::TestParamInfo<screenShape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

struct pixel {
  int x, y;
};

// The keystone's ball is the one blue-green thing on the stage frame.
bool isBallBlue(const e2eImage& image, int x, int y) {
  const uint8_t* p = &image.rgb[((size_t)y * image.width + x) * 3];
  return p[1] - p[0] > 40 && p[2] - p[0] > 60;
}

class PaneEffectsShots : public ::testing::TestWithParam<screenShape> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = GetParam().width;
    options.height = GetParam().height;
    ASSERT_TRUE(d.startOnMainMenu(options));
  }

  std::string name(const char* what) const {
    return std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height) + "_" + what;
  }

  e2eDriver d;
};

TEST_P(PaneEffectsShots, LevelOpeningPaneExitAndStageTitle) {
  const int stage = E2E_FIRST_STAGE;
  d.inFrame([] {
    g_currentProfile->currentTier = E2E_FIRST_TIER;
    kelvoGoToStage(E2E_FIRST_STAGE, 1.3f);
  });
  auto playing = [] {
    return uiGetCurrentPage() == KELVO_PAGE_GAME && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING;
  };
  ASSERT_TRUE(d.waitUntil(playing, 30, "the first level's play"));

  // A level opened from the stage page, seen as its heroes gather: the
  // gathering runs from 0.8 s to 2.55 s into the level's intro, its motes
  // reaching the level's cells in its second half (the intro's clock is the
  // game's own).
  d.inFrame([] { kelvoLeaveLevelPage(); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10));
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_INTRO; }, 10, "the intro"));
  d.stepSeconds(2.1f);
  d.screenshot(name("1_level_opening"));
  ASSERT_TRUE(d.waitUntil(playing, 10, "play"));

  // The other panes were finished before, with best runs to replay; this
  // level solves the stage.
  d.inFrame([stage] { e2eWinOtherPanesWithReplays(stage); });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_STAGECOMPLETE; }, 10, "page 4"));

  // The frame with its keystone, the title not yet shown.
  ASSERT_TRUE(d.waitUntil([] { return g_pageTimer > 1.4f; }, 5, "the page's first 1.4 s"));
  const e2eImage before = d.screenshot(name("2_stage_before_title"));
  ASSERT_FALSE(before.empty());
  ASSERT_LE(g_pageTimer, 1.5f);
  const float sx = before.width / g_engine.logicalWidth, sy = before.height / g_engine.logicalHeight;
  // The title's body: well inside its band, clear of its rounded edge and
  // its ribbon ends.
  const vec4 title = kelvoStageCompleteTitleRect();
  const float tw = title.z - title.x, th = title.w - title.y;
  const int x0 = (int)((title.x + 0.2f * tw) * sx), x1 = (int)((title.z - 0.2f * tw) * sx);
  const int y0 = (int)((title.y + 0.25f * th) * sy), y1 = (int)((title.y + 0.7f * th) * sy);
  std::vector<pixel> ball;
  for (int y = std::max(0, y0); y < std::min(before.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(before.width, x1); ++x)
      if (isBallBlue(before, x, y)) ball.push_back({x, y});
  ASSERT_GT(ball.size(), 20u) << "the keystone's ball lies where the title comes";

  // The title fades in over half a second: at every stage of it the ball
  // stays behind the title.
  int shot = 0;
  for (const float at : {1.55f, 1.65f, 1.75f, 1.85f, 2.1f}) {
    ASSERT_TRUE(d.waitUntil([at] { return g_pageTimer >= at - 0.02f; }, 5, "the title's fade"));
    const std::string what = "3_title_fading_" + std::to_string(shot++);
    const e2eImage fading = d.screenshot(name(what.c_str()));
    ASSERT_FALSE(fading.empty());
    int showing = 0;
    for (const pixel& p : ball) showing += isBallBlue(fading, p.x, p.y);
    EXPECT_EQ(showing, 0) << "the keystone's ball shows through the title at " << g_pageTimer << " s ("
                          << ball.size() << " pixels of it under the title)";
  }

  // A pane's exit effect: pane 1's level ends in its replay.
  ASSERT_TRUE(d.waitUntil([] { return kelvoGetGame(1)->isWon(); }, 30, "pane 1's replay to end"));
  d.stepSeconds(0.2f);
  d.screenshot(name("4_pane_exit"));
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PaneEffectsShots,
                         ::testing::Values(screenShape{1280, 720}, screenShape{1024, 768}, screenShape{1920, 1080}),
                         shapeName);

}  // namespace
