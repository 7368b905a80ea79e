// The level pages drawn by OpenGL at a PC and a phone-like size: the level with
// its name banner (page 1), the level after its jewel was taken and that move
// undone, the pause menu over the dimmed level (page 2), the
// level-complete panel (page 3) and the stage-complete title (page 4), and
// the header's counters as they grow for a changed count. Each picture is
// written under e2e-shots/ for review and checked: not one colour, and probes
// where the page puts something.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesGame.h"

namespace {

struct shotSize {
  int width, height;
};

std::string sizeName(const ::testing::TestParamInfo<shotSize>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

std::vector<int> inkIn(const e2eImage& with, const e2eImage& without, const std::vector<vec4>& in,
                       const std::vector<vec4>& out);

class LevelPagesShots : public ::testing::TestWithParam<shotSize> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = GetParam().width;
    options.height = GetParam().height;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  std::string shot(const char* page) { return std::string(page); }

  // The mean brightness of a band across the screen at fraction fy of its
  // height, left and right of the middle (where the banner's text would be).
  static int whitePixels(const e2eImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &image.rgb[(size_t)(y * image.width + x) * 3];
        n += p[0] > 225 && p[1] > 225 && p[2] > 225;
      }
    return n;
  }
  static float bandBrightness(const e2eImage& image, float fy) {
    float sum = 0;
    const float xs[] = {0.12f, 0.18f, 0.24f, 0.30f, 0.70f, 0.76f, 0.82f, 0.88f};
    for (float fx : xs) {
      float c[3];
      image.meanColourAt(fx, fy, 3, c);
      sum += brightness(c);
    }
    return sum / 8;
  }

  e2eDriver d;
};

TEST_P(LevelPagesShots, LevelPausedCompleteAndStageComplete) {
  const float W = (float)GetParam().width, H = (float)GetParam().height;
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  // The other panes already finished, so this level solves the stage.
  d.inFrame([] {
    for (int pane = 0; pane < 4; ++pane) {
      if (pane == g_currentProfile->currentPane) continue;
      const int level = g_stages[88].levels[pane];
      g_currentProfile->levelsCompleted[level] = 2;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
    }
  });

  // Page 1 with the name banner up (its middle second), then without it.
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.levelTitleTimer < 2.5f; }, 10, "the banner"));
  e2eImage banner = d.screenshot("1_level_banner");
  ASSERT_FALSE(banner.empty());
  EXPECT_FALSE(banner.isUniform());
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"));
  d.step(2);
  e2eImage level = d.screenshot("1_level");
  EXPECT_FALSE(level.isUniform());
  EXPECT_GT(level.coarseColourCount(), 40) << "the level is drawn";
  // The banner's band darkens the level across the screen just below the middle.
  const float bandY = 0.5f + 10.0f * uiGetScale() / H;
  EXPECT_LT(bandBrightness(banner, bandY), 0.85f * bandBrightness(level, bandY));

  // The level's jewel taken, then that move undone: the header's slot shows
  // the jewel won (in colour where it was greyed out), and its cell on the
  // board shows it no more. A restart then sets the level up for the rest.
  const vec2 jewelAt = e2eCurrentGame()->getJewelScreenPos();
  const float cell = kelvoGame::getBaseCellWidth() * e2eCurrentGame()->getBoardScale();
  ASSERT_TRUE(d.playMoves({KELVO_MOVE_RIGHT, KELVO_MOVE_DOWN, KELVO_MOVE_RIGHT}));
  ASSERT_TRUE(d.waitUntil(
      [] {
        return g_currentProfile->jewelCollected[g_currentProfile->currentLevel] == 1 &&
               e2eCurrentGame()->getJewelTimer() == 0.0f;
      },
      10, "the jewel taken and flown to the header"));
  d.tapKey(E2E_KEY_U);
  d.stepSeconds(1.5f);  // the undo's sparkles gone
  e2eImage undone = d.screenshot("1_jewel_taken_and_undone");
  kelvoHudLevelLayout header;
  kelvoHudLayoutLevelHeader(false, &header);
  ASSERT_GE(header.jewelSlots, 1);
  const float kx = (float)undone.width / uiGetScreenWidth(), ky = (float)undone.height / uiGetScreenHeight();
  const auto meanIn = [&](const e2eImage& image, const vec4& r) {
    float c[3];
    image.meanColour((int)((r.x + r.z) * 0.5f * kx), (int)((r.y + r.w) * 0.5f * ky),
                     std::max(1, (int)((r.z - r.x) * 0.25f * kx)), c);
    return brightness(c);
  };
  const vec4 jewelCell(jewelAt.x - cell * 0.5f, jewelAt.y - cell * 0.5f, jewelAt.x + cell * 0.5f,
                       jewelAt.y + cell * 0.5f);
  EXPECT_GT(meanIn(undone, header.jewel[0]), meanIn(level, header.jewel[0]) + 0.1f) << "the slot's jewel in colour";
  EXPECT_GT(inkIn(level, undone, {jewelCell}, {}).size(), (size_t)(cell * kx * cell * ky * 0.1f))
      << "the jewel gone from its cell";
  d.tapKey(E2E_KEY_R);
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 10, "the restart"));
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.restartWipeTimer == 0.0f; }, 5, "the wipe"));

  // Page 2 dims the level by half.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  d.step(15);
  e2eImage paused = d.screenshot("2_pause");
  EXPECT_FALSE(paused.isUniform());
  float resumeX = 0, resumeY = 0;
  ASSERT_TRUE(d.buttonCentre(KELVO_PAUSE_BUTTON_RESUME, &resumeX, &resumeY));
  float onLevel[3], onPaused[3];
  level.meanColourAt(0.75f, 0.75f, 6, onLevel);
  paused.meanColourAt(0.75f, 0.75f, 6, onPaused);
  EXPECT_NEAR(brightness(onPaused), 0.5f * brightness(onLevel), 0.08f);
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_RESUME));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 2));

  // Page 3 once its panel is in (2.5 s) and faded in.
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  d.stepSeconds(3.2f);
  e2eImage complete = d.screenshot("3_level_complete");
  EXPECT_FALSE(complete.isUniform());
  // The result lines are white text in the middle of the screen, under the
  // title: a band there holds many white pixels, where the level had few.
  const float u = H / g_engine.referenceHeight;
  const int panelTop = (int)(60.0f * u + 100.0f * u);  // a first perfect finish: the wide layout
  const int x0 = W / 4, x1 = W * 3 / 4, y0 = panelTop, y1 = std::min((int)H, panelTop + (int)(200.0f * uiGetScale()));
  const int area = (x1 - x0) * (y1 - y0);
  EXPECT_GT(whitePixels(complete, x0, y0, x1, y1), area / 50);
  EXPECT_GT(whitePixels(complete, x0, y0, x1, y1), 4 * whitePixels(level, x0, y0, x1, y1) + 1);

  // Page 4: the stage solved.
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10));
  d.stepSeconds(2.5f);
  e2eImage stage = d.screenshot("4_stage_complete");
  EXPECT_FALSE(stage.isUniform());
  EXPECT_GT(stage.coarseColourCount(), 40);
  EXPECT_EQ(d.stop(), 0);
}

// The pixels of the picture inside some of the logical rects `in` and none of
// `out` in which `with` differs from `without`: where something is drawn on
// the same ground.
std::vector<int> inkIn(const e2eImage& with, const e2eImage& without, const std::vector<vec4>& in,
                       const std::vector<vec4>& out) {
  std::vector<int> ink;
  const float kx = (float)with.width / uiGetScreenWidth(), ky = (float)with.height / uiGetScreenHeight();
  auto within = [&](const vec4& r, int x, int y) {
    return x + 1 > r.x * kx && x < r.z * kx && y + 1 > r.y * ky && y < r.w * ky;
  };
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x) {
      if (std::none_of(in.begin(), in.end(), [&](const vec4& r) { return within(r, x, y); })) continue;
      if (std::any_of(out.begin(), out.end(), [&](const vec4& r) { return within(r, x, y); })) continue;
      const size_t i = (size_t)(y * with.width + x) * 3;
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs((int)with.rgb[i + c] - (int)without.rgb[i + c]);
      if (d > 60) ink.push_back((int)i);
    }
  return ink;
}

// How many of the pixels `ink` (offsets into the picture) `now` draws otherwise than `before`.
int changedAt(const e2eImage& now, const e2eImage& before, const std::vector<int>& ink) {
  int n = 0;
  for (int i : ink) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs((int)now.rgb[i + c] - (int)before.rgb[i + c]);
    n += d > 60;
  }
  return n;
}

// After a level the drop count counts up and the coin count below it takes
// the coin earned, each growing for a moment as it changes. The enlarged count
// never covers the other one: every pixel of the other figure (its icon and
// its number) stays as it is while the count beside it is at its largest.
TEST_P(LevelPagesShots, AnEnlargedCountNeverCoversTheOtherCount) {
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_GT(g_kelvoState.resultTokensAwarded, 0) << "a first perfect finish earns a coin";
  // The header before its counters come in: the ground they are drawn on.
  ASSERT_LT(g_pageTimer, 1.0f);
  const e2eImage ground = d.screenshot("counters_0_ground");
  ASSERT_FALSE(ground.empty());
  // The private X server now and then comes up at another test's size when
  // several start at once; such pictures say nothing about this size.
  if (ground.width != GetParam().width) GTEST_SKIP() << "the run came up " << ground.width << " wide";
  // Counted up, the pulses over.
  ASSERT_TRUE(d.waitUntil([] { return g_pageTimer > KELVO_LEVEL_COMPLETE_SAVE_AT + 0.5f; }, 10, "the count-up's end"));
  ASSERT_EQ(g_kelvoHud.pearlPulse, 0.0f);
  ASSERT_EQ(g_kelvoHud.tokenPulse, 0.0f);
  const e2eImage still = d.screenshot("counters_1_still");
  kelvoHudCountersLayout l;
  d.inFrame([&l] { kelvoHudLayoutLevelCounters(&l); });
  // Each figure where the other's boxes do not reach (the boxes meet where
  // the glyphs leave room).
  const std::vector<vec4> dropBoxes = {l.pearlIcon, l.pearlText}, coinBoxes = {l.tokenIcon, l.tokenText};
  const std::vector<int> drops = inkIn(still, ground, dropBoxes, coinBoxes);
  const std::vector<int> coins = inkIn(still, ground, coinBoxes, dropBoxes);
  ASSERT_GT(drops.size(), 50u) << "the drop figure is drawn";
  ASSERT_GT(coins.size(), 50u) << "the coin figure is drawn";

  // Each count at its largest, as the page makes it when the count changes.
  d.inFrame([] { g_kelvoHud.tokenPulse = 0.5f; });
  const e2eImage coinsGrown = d.screenshot("counters_2_coins_grown");
  EXPECT_GT(changedAt(coinsGrown, still, coins), 0) << "the coin count grows";
  EXPECT_EQ(changedAt(coinsGrown, still, drops), 0) << "of " << drops.size() << " pixels of the drop figure";
  d.stepSeconds(1.0f);
  d.inFrame([] { g_kelvoHud.pearlPulse = 0.5f; });
  const e2eImage dropsGrown = d.screenshot("counters_3_drops_grown");
  EXPECT_GT(changedAt(dropsGrown, still, drops), 0) << "the drop count grows";
  EXPECT_EQ(changedAt(dropsGrown, still, coins), 0) << "of " << coins.size() << " pixels of the coin figure";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LevelPagesShots, ::testing::Values(shotSize{1280, 720}, shotSize{1024, 768}),
                         sizeName);

}  // namespace
