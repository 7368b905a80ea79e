// The help and settings pages drawn by OpenGL at a PC size over a level in
// play: the clue page with its box covered, half rubbed and uncovered, the
// hint list, the purchase page, the settings menu opened from the pause menu,
// and the two profile pages. Each picture is written under e2e-shots/ for
// review and checked: not one colour, and probes where the page puts something.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "e2edriver.h"
#include "kelvoreset.h"
#include "fx/rubReveal.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"

namespace {

const int STAGE = 88;
const int HINTS_TAB = -6;

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

rubReveal* clueRub() { return kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE); }

class HelpPagesShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    savedPrice = g_stages[STAGE].price;
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = 1280;
    options.height = 720;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }
  void TearDown() override { kelvoTestStages()[STAGE].price = savedPrice; }

  e2eDriver d;
  int savedPrice = 0;
};

TEST_F(HelpPagesShots, ClueHintsPurchaseAndSettings) {
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(STAGE, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  d.inFrame([] {
    g_kelvoStage.levelTitleTimer = 0.0f;
    g_currentProfile->hintTokens = g_currentProfile->hintTokensShown = 10;
    kelvoTestStages()[STAGE].price = 2;
  });

  // Page 54, the box covered.
  d.tapKey(E2E_KEY_C);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
  d.step(10);
  e2eImage covered = d.screenshot("54_clue_covered");
  ASSERT_FALSE(covered.empty());
  if (covered.width != 1280) GTEST_SKIP() << "the run came up at " << covered.width << " wide, not the asked size";
  EXPECT_FALSE(covered.isUniform());
  const vec4 box = clueRub()->getRect();
  ASSERT_GT(box.z - box.x, 100.0f);
  const float midY = (box.y + box.w) * 0.5f;

  // Half rubbed: the left half of the box wiped by the pointer.
  d.pointerDown(box.x + 4, midY);
  for (int pass = 0; pass < 6; ++pass) {
    const float y = box.y + (box.w - box.y) * (0.15f + 0.14f * pass);
    for (int i = 0; i <= 12; ++i) {
      const float f = (pass % 2 == 0) ? i / 12.0f : 1.0f - i / 12.0f;
      d.pointerMove(box.x + 4 + (box.z - box.x) * 0.45f * f, y);
    }
  }
  d.pointerUp(box.x + 4, midY);
  ASSERT_FALSE(clueRub()->isComplete());
  e2eImage half = d.screenshot("54_clue_half");
  float leftHalf[3], rightHalf[3], leftCovered[3], rightCovered[3];
  const int cy = (int)midY;
  half.meanColour((int)(box.x + (box.z - box.x) * 0.22f), cy, 8, leftHalf);
  half.meanColour((int)(box.x + (box.z - box.x) * 0.85f), cy, 8, rightHalf);
  covered.meanColour((int)(box.x + (box.z - box.x) * 0.22f), cy, 8, leftCovered);
  covered.meanColour((int)(box.x + (box.z - box.x) * 0.85f), cy, 8, rightCovered);
  // The rubbed side changed, the untouched side did not.
  EXPECT_GT(std::abs(brightness(leftHalf) - brightness(leftCovered)), 0.03f);
  EXPECT_NEAR(brightness(rightHalf), brightness(rightCovered), 0.03f);

  // Uncovered, as a later visit shows it: no fade.
  d.inFrame([] { kelvoRubSurfaceMarkRevealed(clueRub()); });
  d.step(2);
  e2eImage revealed = d.screenshot("54_clue_revealed");
  EXPECT_FALSE(revealed.isUniform());
  float rightRevealed[3];
  revealed.meanColour((int)(box.x + (box.z - box.x) * 0.85f), cy, 8, rightRevealed);
  EXPECT_GT(std::abs(brightness(rightRevealed) - brightness(rightCovered)), 0.03f);

  // Page 15 through the tab.
  ASSERT_TRUE(d.click(HINTS_TAB));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_HELPMENU, 3));
  d.step(10);
  e2eImage hints = d.screenshot("15_hints");
  EXPECT_FALSE(hints.isUniform());
  float bx = 0, by = 0;
  EXPECT_TRUE(d.buttonCentre(KELVO_HELP_BUTTON_SOLUTION_BUY, &bx, &by));

  // Page 16 just after the counter dropped.
  ASSERT_TRUE(d.click(KELVO_HELP_BUTTON_SOLUTION_BUY));
  ASSERT_TRUE(d.waitUntil([] { return g_pageFade > 1.2f; }, 3, "the counter's drop"));
  ASSERT_EQ(d.topPage(), KELVO_PAGE_BUYHINT);
  e2eImage buying = d.screenshot("16_buy_hint");
  EXPECT_FALSE(buying.isUniform());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));

  // Page 12 from the pause menu, over the dimmed level.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 3));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  d.step(15);
  e2eImage settings = d.screenshot("12_settings");
  EXPECT_FALSE(settings.isUniform());
  float sx = 0, sy = 0;
  ASSERT_TRUE(d.buttonCentre(KELVO_SETTINGS_BUTTON_AUDIO, &sx, &sy));
  float onButton[3], offButton[3];
  settings.meanColour((int)sx, (int)sy, 3, onButton);
  settings.meanColour((int)(sx + 400), (int)sy, 3, offButton);
  EXPECT_GT(std::abs(brightness(onButton) - brightness(offButton)), 0.05f);

  // The profile pages, which this edition offers no way to, as they would show.
  d.inFrame([] { uiEnterPage(KELVO_PAGE_SWITCHPROFILE, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SWITCHPROFILE, 3));
  d.step(5);
  EXPECT_FALSE(d.screenshot("13_switch_profile").isUniform());
  ASSERT_TRUE(d.click(KELVO_PROFILE_BUTTON_CLEAR(1)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLEARPROFILE, 3));
  // The question fades in over the second after the page's transition.
  d.stepSeconds(1.5f);
  EXPECT_FALSE(d.screenshot("14_clear_profile").isUniform());
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
