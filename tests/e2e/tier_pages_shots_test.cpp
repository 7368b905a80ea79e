// The chapter card (page 37) and the stage title layer (page 41) drawn by
// OpenGL at 1280x720. The card is taken three times as its banner and medal
// come in; the pictures are written under e2e-shots/ for review and probed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"

namespace {

const int TIER = 29;
const int SECOND_STAGE = 89;

void solveTier(int tier) {
  for (int i = 0; i < kelvoGetTierNumStages(tier); ++i) {
    const int stage = kelvoGetTierStage(tier, i);
    for (int slot = 0; slot < 4; ++slot) {
      const int level = kelvoGetStageLevel(stage, slot);
      g_currentProfile->levelsCompleted[level] = 2;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
      if (const kelvoMoveList* solution = g_levelMaps[level].getSolution())
        g_currentProfile->replays[level].copyFrom(*solution);
    }
  }
  // Just improved: the medal comes in with its flash.
  g_currentProfile->tierImproved[tier] = 1;
}

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

class TierPagesShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = 1280;
    options.height = 720;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
    solveTier(TIER);
    ASSERT_TRUE(d.click(0));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
    ASSERT_TRUE(d.click(KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(TIER)));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  }

  // A point given as fractions of a rect, in the picture's pixels.
  bool probe(const e2eImage& shot, const vec4& r, float fx, float fy, float out[3]) {
    const float lx = r.x + (r.z - r.x) * fx, ly = r.y + (r.w - r.y) * fy;
    return shot.meanColour((int)std::lround(lx * shot.width / uiGetScreenWidth()),
                           (int)std::lround(ly * shot.height / uiGetScreenHeight()), 3, out);
  }

  e2eDriver d;
};

// The button right of a solved chapter's tray opens its summary; the page
// draws its picture alone, so the picture must say what it is: a symbol in
// its middle, not a blank body.
TEST_F(TierPagesShots, TheTraysSummaryButtonShowsItsSymbol) {
  d.stepSeconds(1.5f);
  e2eImage tray = d.screenshot("page30_tray_summary");
  ASSERT_FALSE(tray.empty());
  if (tray.width != 1280) GTEST_SKIP() << "the run came up at " << tray.width << " wide, not 1280";
  const uiButton* summary = uiFindButtonOnPage(KELVO_TRAY_BUTTON_SUMMARY, KELVO_PAGE_CHAPTERTRAY);
  ASSERT_NE(summary, nullptr);
  const vec4 S = uiButtonGetDrawRect(summary);
  ASSERT_GT(S.z - S.x, 20.0f);
  // The middle half of the button, in pixels: light texels (the symbol) among the body's.
  const float k = tray.width / uiGetScreenWidth();
  int light = 0, all = 0;
  for (int y = (int)((S.y + 0.25f * (S.w - S.y)) * k); y < (int)((S.w - 0.25f * (S.w - S.y)) * k); ++y)
    for (int x = (int)((S.x + 0.25f * (S.z - S.x)) * k); x < (int)((S.z - 0.25f * (S.z - S.x)) * k); ++x) {
      float c[3];
      ASSERT_TRUE(tray.meanColour(x, y, 0, c));
      light += brightness(c) > 0.75f;
      ++all;
    }
  EXPECT_GT(light * 10, all) << light << " of " << all << " pixels light: a blank button";
}

TEST_F(TierPagesShots, TheCardAsItComesInAndTheStageTitle) {
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_SUMMARY));
  ASSERT_TRUE(d.waitUntil([] { return uiPopupCurrentPage() == KELVO_PAGE_LEADERBOARDSHARE; }, 2.0f, "the card"));
  const struct {
    float at;
    const char* name;
  } moments[] = {{0.3f, "page37_0.3s"}, {1.5f, "page37_1.5s"}, {3.0f, "page37_3s"}};
  e2eImage shots[3];
  for (int i = 0; i < 3; ++i) {
    const float at = moments[i].at;
    ASSERT_TRUE(d.waitUntil([&] { return g_kelvoState.cardTime >= at - 0.02f; }, 5.0f, moments[i].name));
    shots[i] = d.screenshot(moments[i].name);
    ASSERT_FALSE(shots[i].empty());
    if (shots[i].width != 1280) GTEST_SKIP() << "the run came up at " << shots[i].width << " wide, not 1280";
    EXPECT_FALSE(shots[i].isUniform());
  }
  uiButton* content = uiFindButtonOnPage(KELVO_TIER_BUTTON_CARD, KELVO_PAGE_LEADERBOARDSHARE);
  ASSERT_NE(content, nullptr);
  const vec4 R = uiButtonGetDrawHitRect(content);

  // The medal is hidden at first and shown once its flash is over.
  const float mx = 0.27f - 0.47f * (0.4f / 0.57f) * (R.w - R.y) / (R.z - R.x), my = 0.5f - 0.47f * 0.4f;
  float early[3], late[3];
  ASSERT_TRUE(probe(shots[0], R, mx, my, early));
  ASSERT_TRUE(probe(shots[2], R, mx, my, late));
  EXPECT_GT(std::abs(brightness(late) - brightness(early)), 0.05f) << brightness(early) << " " << brightness(late);
  // The banner fades in over the card's top.
  float bannerEarly[3], bannerLate[3];
  ASSERT_TRUE(probe(shots[0], R, 0.5f, 0.15f, bannerEarly));
  ASSERT_TRUE(probe(shots[2], R, 0.5f, 0.15f, bannerLate));
  EXPECT_GT(std::abs(brightness(bannerLate) - brightness(bannerEarly)), 0.05f);

  // Closed with OK; then the stage title layer for the next stage.
  ASSERT_TRUE(d.click(KELVO_TIER_BUTTON_OK));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 5.0f));
  d.inFrame([] { kelvoOpenStageTitle(SECOND_STAGE, 1.5f, true); });
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoState.cardTime >= 0.5f; }, 2.0f, "the stage title"));
  ASSERT_EQ(uiPopupCurrentPage(), KELVO_PAGE_STAGETITLE);
  e2eImage title = d.screenshot("page41_stage_title");
  ASSERT_FALSE(title.empty());
  EXPECT_FALSE(title.isUniform());
  // It opens its stage once it has faded.
  ASSERT_TRUE(d.waitUntil([] { return !uiPopupIsOpen(); }, 3.0f, "the layer closing"));
  EXPECT_EQ(g_currentProfile->currentStage, SECOND_STAGE);
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
