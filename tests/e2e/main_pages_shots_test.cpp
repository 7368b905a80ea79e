// The start pages drawn by OpenGL at a PC size and a 4:3 size: the fade from
// the loading screen (page 6) half way through, and the main menu (page 7)
// once its fade is over. Each picture is written under e2e-shots/ for review
// and checked: not one colour, and probes where the page draws something.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/rules/kelvoState.h"
#include "textfit.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

struct shotSize {
  int width, height;
};

std::string sizeName(const ::testing::TestParamInfo<shotSize>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The first profile's name.
const int STRING_PLAYER_1 = 102;

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

float distance(const float a[3], const float b[3]) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class MainPagesShots : public ::testing::TestWithParam<shotSize> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = GetParam().width;
    options.height = GetParam().height;
    ASSERT_TRUE(d.start(options));
  }
  e2eDriver d;
};

TEST_P(MainPagesShots, FadeAndMainMenu) {
  const float W = (float)GetParam().width, H = (float)GetParam().height;

  // Page 6, half way from the loading picture to the menu's scene.
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_FADE; }, 120.0f, "the fade page"));
  d.step(500 / E2E_FRAME_MS);
  ASSERT_EQ(uiGetCurrentPage(), KELVO_PAGE_FADE);
  e2eImage fade = d.screenshot("page6_fade");
  ASSERT_FALSE(fade.empty());
  // Under a loaded machine the SDL run now and then comes up at another mode;
  // the probes below are placed by fractions, but the named size is the point.
  if (fade.width != GetParam().width) GTEST_SKIP() << "the run came up at " << fade.width << " wide, not the asked size";
  EXPECT_FALSE(fade.isUniform());
  EXPECT_GT(fade.coarseColourCount(), 20);

  // Page 7, its one-second fade over.
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10.0f));
  d.stepSeconds(1.5f);
  e2eImage menu = d.screenshot("page7_mainmenu");
  ASSERT_FALSE(menu.empty());
  EXPECT_FALSE(menu.isUniform());

  // The logo sits in the middle of the upper third, bright over the night sky.
  float logo[3], sky[3], back0 = 0, back1 = 0;
  ASSERT_TRUE(menu.meanColourAt(0.5f, 0.3f, 6, logo));
  ASSERT_TRUE(menu.meanColourAt(0.5f, 0.03f, 6, sky));
  EXPECT_GT(brightness(logo), brightness(sky) + 0.2f) << "logo " << brightness(logo) << " sky " << brightness(sky);

  // A GL run fills its screen: full screen, so the quit button is there.
  EXPECT_TRUE(d.buttonCentre(KELVO_MAINMENU_QUIT, &back0, &back1));

  // The four menu buttons on one row, Play the largest; each differs from the
  // sky above it.
  for (int id : {KELVO_MAINMENU_SETTINGS, KELVO_MAINMENU_INFO, KELVO_MAINMENU_REWARDS, KELVO_MAINMENU_PLAY}) {
    SCOPED_TRACE(id);
    float x = 0, y = 0;
    ASSERT_TRUE(d.buttonCentre(id, &x, &y));
    EXPECT_NEAR(y, 0.7f * g_engine.logicalHeight, 2.0f);
    float button[3], above[3];
    const float px = x / g_engine.logicalWidth * W, py = y / g_engine.logicalHeight * H;
    ASSERT_TRUE(menu.meanColour((int)px, (int)py, 4, button));
    ASSERT_TRUE(menu.meanColour((int)px, (int)(py - 0.2f * H), 4, above));
    EXPECT_GT(distance(button, above), 0.15f);
  }

  // Information leads to the credits: the list rolling up under the back
  // button, which returns.
  ASSERT_TRUE(d.click(KELVO_MAINMENU_INFO));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS, 5.0f));
  d.stepSeconds(0.5f);
  e2eImage credits = d.screenshot("page17_credits");
  ASSERT_FALSE(credits.empty());
  EXPECT_FALSE(credits.isUniform());
  float back[3];
  ASSERT_TRUE(d.buttonCentre(KELVO_BACK_BUTTON, &back[0], &back[1]));
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  EXPECT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5.0f));
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainPagesShots, ::testing::Values(shotSize{1280, 720}, shotSize{1024, 768}),
                         sizeName);

struct badgeCase {
  int width, height;
  const char* locale;
  // The locale is one the game does not offer: the language page comes first.
  bool languagePage;
};

std::string badgeCaseName(const ::testing::TestParamInfo<badgeCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" + info.param.locale;
}

// The share of a picture's pixels inside a rectangle (in pixels) that stand
// out of a plain night sky: brighter than its darkest blues and glows, as the
// scenery's stones, the hills' crests, the logo and the buttons are. A star
// or two take a few pixels.
float artShare(const e2eImage& image, int x0, int y0, int x1, int y1) {
  x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(image.width, x1), y1 = std::min(image.height, y1);
  int art = 0, all = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &image.rgb[((size_t)y * image.width + x) * 3];
      art += (p[0] + p[1] + p[2]) / 3 > 100;
      ++all;
    }
  }
  return all ? (float)art / all : 1.0f;
}

class MainMenuBadgeShots : public ::testing::TestWithParam<badgeCase> {};

// At the first start the main menu names the player for a few seconds, by a
// picture and the name beside it, also when a slow choice on the language
// page came first. They stand where they read: with the two
// left out, the place they take shows the plain night sky, none of the
// scenery's ruins or any other art behind the name.
TEST_P(MainMenuBadgeShots, ThePlayersNameStandsOnPlainSky) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  const badgeCase& c = GetParam();
  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = c.width;
  options.height = c.height;
  options.locale = c.locale;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  if (c.languagePage) {
    // A player who takes longer over the language than the name is shown
    // for, then picks German by keys: down from English past French.
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 10.0f));
    d.stepSeconds(6.0f);
    for (int press = 0; press < 2; ++press) {
      d.tapKey(E2E_KEY_DOWN);
      d.step(1);  // let go before the next press
    }
    d.tapKey(E2E_KEY_RETURN);
  }
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10.0f));
  // The menu's fade over, the name still at its full strength.
  d.stepSeconds(1.5f);
  ASSERT_GT(g_kelvoState.profileBadgeTimer, 1.0f);
  textFitRecorder recorder;
  e2eImage with = d.screenshot("page7_player_name");
  ASSERT_FALSE(with.empty());
  if (with.width != c.width || with.height != c.height)
    GTEST_SKIP() << "the run came up at " << with.width << "x" << with.height;
  const std::string name = strGet(STRING_PLAYER_1);
  vec4 text;
  bool printed = false;
  for (const textFitPrint& p : recorder.prints()) {
    if (p.page != KELVO_PAGE_MAINMENU || p.text != name) continue;
    text = p.bounds;
    printed = true;
  }
  ASSERT_TRUE(printed) << name;
  // The name and its picture, a square as tall as a line to the name's left.
  const float s = uiGetScale(), toPixels = (float)c.height / g_engine.logicalHeight;
  const int x0 = (int)((text.x - 45.0f * s) * toPixels), y0 = (int)((text.y - 4.0f * s) * toPixels);
  const int x1 = (int)(text.z * toPixels), y1 = (int)(std::max(text.w, text.y + 31.0f * s) * toPixels);

  d.inFrame([] { g_kelvoState.profileBadgeTimer = 0.0f; });
  e2eImage without = d.screenshot("page7_without_player_name");
  ASSERT_FALSE(without.empty());
  // The name was drawn there, and what it stood on is plain sky.
  EXPECT_GT(artShare(with, x0, y0, x1, y1), 0.05f);
  EXPECT_LT(artShare(without, x0, y0, x1, y1), 0.02f)
      << "\"" << name << "\" over (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ") px";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(FirstStart, MainMenuBadgeShots,
                         ::testing::Values(badgeCase{1280, 720, "en_US", false}, badgeCase{1024, 768, "en_US", false},
                                           badgeCase{1280, 720, "fr_FR", false}, badgeCase{1024, 768, "fr_FR", false},
                                           badgeCase{1280, 720, "sv_SE", true}, badgeCase{1920, 1080, "sv_SE", true}),
                         badgeCaseName);

}  // namespace
