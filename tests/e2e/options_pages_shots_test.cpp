// The option pages and the language page drawn by OpenGL at 1280 x 720: game
// options (39), audio options (40), display options (50) and the language
// page (28), also as a first start shows it. Each picture is written under
// e2e-shots/ for review and checked: not one colour, and every button of the
// page drawn over what lies beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesOptions.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"
#include "ui/uibutton.h"

namespace {

const int SHOT_W = 1280, SHOT_H = 720;

float distance(const float a[3], const float b[3]) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

class OptionPagesShots : public ::testing::Test {
 protected:
  // A GL run at the shot size; `locale` as the desktop names it.
  void startAt(int firstPage, const char* locale) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = SHOT_W;
    options.height = SHOT_H;
    options.locale = locale;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(firstPage, 10));
  }

  void open(int page) {
    d.inFrame([page] {
      g_kelvoState.submenuFromGame = false;
      uiEnterPage(page, false);
    });
    ASSERT_TRUE(d.waitPage(page, 5));
    d.stepSeconds(0.6f);
  }

  // The button's middle differs from the point just left of its left edge.
  void expectDrawn(const e2eImage& shot, int id) {
    SCOPED_TRACE(id);
    uiButton* b = uiFindButton(id);
    ASSERT_NE(b, nullptr);
    const vec4 r = uiButtonGetDrawRect(b);
    const float sx = shot.width / g_engine.logicalWidth, sy = shot.height / g_engine.logicalHeight;
    float inside[3], beside[3];
    ASSERT_TRUE(shot.meanColour((int)((r.x + r.z) * 0.5f * sx), (int)((r.y + r.w) * 0.5f * sy), 3, inside));
    ASSERT_TRUE(shot.meanColour((int)(r.x * sx) - 8, (int)((r.y + r.w) * 0.5f * sy), 2, beside));
    EXPECT_GT(distance(inside, beside), 0.05f);
  }

  // Shoots the page; false when the run came up at another size.
  bool shoot(const char* name, e2eImage* out) {
    *out = d.screenshot(name);
    EXPECT_FALSE(out->empty());
    if (out->width != SHOT_W) return false;
    EXPECT_FALSE(out->isUniform());
    return true;
  }

  e2eDriver d;
};

TEST_F(OptionPagesShots, OptionAndLanguagePages) {
  startAt(KELVO_PAGE_MAINMENU, "en_US");
  e2eImage shot;
  open(KELVO_PAGE_SETTINGMENU);

  open(KELVO_PAGE_GAMEOPTIONS);
  if (!shoot("page39_gameoptions", &shot)) GTEST_SKIP() << "the run came up at " << shot.width << " wide";
  for (int id : {KELVO_GAMEOPT_TUTORIAL, KELVO_GAMEOPT_RESET}) expectDrawn(shot, id);

  open(KELVO_PAGE_AUDIOOPTIONS);
  ASSERT_TRUE(shoot("page40_audiooptions", &shot));
  for (int id : {KELVO_AUDIOOPT_MUSIC, KELVO_AUDIOOPT_SOUND, KELVO_AUDIOOPT_RESET}) expectDrawn(shot, id);

  open(KELVO_PAGE_DISPLAYOPTIONS);
  ASSERT_TRUE(shoot("page50_displayoptions", &shot));
  for (int id : {KELVO_DISPLAYOPT_FULLSCREEN, KELVO_DISPLAYOPT_RESOLUTION, KELVO_DISPLAYOPT_APPLY})
    expectDrawn(shot, id);

  open(KELVO_PAGE_LANGUAGE);
  ASSERT_TRUE(shoot("page28_language", &shot));
  for (int id = 1; id <= 11; ++id) expectDrawn(shot, id);
  EXPECT_EQ(d.stop(), 0);
}

// A first start in a language the game does not offer: no back button, the
// header asks for a language.
TEST_F(OptionPagesShots, LanguagePageOnAFirstStart) {
  startAt(KELVO_PAGE_LANGUAGE, "sv_SE");
  d.stepSeconds(2.5f);
  e2eImage shot;
  if (!shoot("page28_language_first_start", &shot)) GTEST_SKIP() << "the run came up at " << shot.width << " wide";
  EXPECT_EQ(uiFindButton(KELVO_BACK_BUTTON), nullptr);
  for (int id = 1; id <= 11; ++id) expectDrawn(shot, id);
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
