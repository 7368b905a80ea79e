// The in-level header as a keyboard player sees it, drawn by OpenGL in English
// and in the languages with fonts of their own, at a PC size and at 800 x 600:
// the clue, undo, restart and pause buttons with their key caps, the move
// counter and the counters of pearls and coins. Each picture is written under
// e2e-shots/ for review (the languages side by side) and checked the way a
// player reads a key cap: a dark face around a light letter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

struct headerCase {
  const char* locale;
  const char* language;
  int width, height;
};

std::string caseName(const ::testing::TestParamInfo<headerCase>& info) {
  return std::string(info.param.language) + "_" + std::to_string(info.param.width) + "x" +
         std::to_string(info.param.height);
}

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

class HeaderShots : public ::testing::TestWithParam<headerCase> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    // The game takes its language from the desktop, as on a player's first start.
    const char* lang = getenv("LANG");
    if (lang) savedLang = lang;
    setenv("LANG", GetParam().locale, 1);
  }
  void TearDown() override {
    if (savedLang.empty())
      unsetenv("LANG");
    else
      setenv("LANG", savedLang.c_str(), 1);
  }

  // The middle of a key cap drawn by the glyph hook of a level button, and
  // the cap's half width, in picture pixels.
  static bool capOf(const e2eImage& shot, int button, float dx, float dy, bool fromRight, float* x, float* y,
                    float* half) {
    const uiButton* b = uiFindButtonOnPage(button, KELVO_PAGE_GAME);
    if (!b || !uiButtonIsVisible(b)) return false;
    const float s = uiGetScale(), k = shot.width / uiGetScreenWidth();
    const vec4 r = uiButtonGetDrawHitRect(b);
    *x = ((fromRight ? r.z - dx * s : r.x + dx * s)) * k;
    *y = (r.y + dy * s) * k;
    *half = 0.6f * 15.0f * s * k;  // the cap is 1.2 times the glyph size wide
    return true;
  }

  std::string savedLang;
  e2eDriver d;
};

TEST_P(HeaderShots, KeyCapsReadAndTheHeaderIsInTheLanguage) {
  const headerCase& c = GetParam();
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = c.width;
  options.height = c.height;
  options.locale = c.locale;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  ASSERT_EQ(strGetLanguage(), langGetFromName(c.language));
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"));
  // The keyboard is the last device: the restart key, on a level not yet moved in.
  d.tapKey(E2E_KEY_R);
  d.stepSeconds(1.0f);  // the key's flash and the restart's wipe are over
  ASSERT_EQ(d.topPage(), KELVO_PAGE_GAME);
  e2eImage shot = d.screenshot("page1_header");
  ASSERT_FALSE(shot.empty());
  if (shot.width != c.width) GTEST_SKIP() << "the run came up at " << shot.width << " wide, not the asked size";
  EXPECT_FALSE(shot.isUniform());

  // Each cap: its face (off the letter, inside the rim) is dark, the letter in
  // its middle is light. Positions as the level page's glyph hooks put them.
  const struct {
    int button;
    float dx, dy;
    bool fromRight;
    const char* name;
  } caps[] = {
      {KELVO_GAME_BUTTON_CLUE, 10, 10, false, "clue (C)"},
      {KELVO_GAME_BUTTON_UNDO, 10, 12.5f, false, "undo (U)"},
      {KELVO_GAME_BUTTON_RESTART, 10, 12.5f, true, "restart (R)"},
  };
  int seen = 0;
  for (const auto& cap : caps) {
    SCOPED_TRACE(cap.name);
    float x, y, half;
    if (!capOf(shot, cap.button, cap.dx, cap.dy, cap.fromRight, &x, &y, &half)) continue;
    ++seen;
    float face[3], letter = 0;
    const int r = std::max(1, (int)(half * 0.12f));
    ASSERT_TRUE(shot.meanColour((int)std::lround(x - half * 0.6f), (int)std::lround(y + half * 0.45f), r, face));
    // The brightest spot of the letter's middle.
    for (int py = (int)(y - half * 0.3f); py <= (int)(y + half * 0.3f); ++py)
      for (int px = (int)(x - half * 0.3f); px <= (int)(x + half * 0.3f); ++px) {
        float spot[3];
        if (shot.meanColour(px, py, 0, spot)) letter = std::max(letter, brightness(spot));
      }
    EXPECT_LT(brightness(face), 0.45f) << "a light cap face: a white letter does not read on it";
    EXPECT_GT(letter - brightness(face), 0.45f) << "no light letter on the cap";
  }
  EXPECT_GE(seen, 2) << "the level shows its key caps to a keyboard player";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, HeaderShots,
                         ::testing::Values(headerCase{"en_US.UTF-8", "english", 1280, 720},
                                           headerCase{"ja_JP.UTF-8", "japanese", 1280, 720},
                                           headerCase{"ko_KR.UTF-8", "korean", 1280, 720},
                                           headerCase{"zh_CN.UTF-8", "chinese", 1280, 720},
                                           headerCase{"en_US.UTF-8", "english", 800, 600},
                                           headerCase{"ja_JP.UTF-8", "japanese", 800, 600}),
                         caseName);

}  // namespace
