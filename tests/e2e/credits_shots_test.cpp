// Screenshots of the credits, the main menu's drifting glow and the dusty
// chapter box, drawn by OpenGL under Xvfb. Each picture is written under
// e2e-shots/ for review and probed: not one colour, the rubbed band of the
// box shows other colours than its dust, and the credits' lines (the
// libraries among them, in three languages) stay inside the screen's sides
// on the narrow and the large screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2edriver.h"
#include "fx/particle.h"
#include "fx/rubReveal.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesReveal.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "textfit.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "util/lang.h"

namespace {

const int CHAPTER_TIER = 29;
const int TEX_GLOW = 152;

int glowBursts() {
  int n = 0;
  for (const particleBurst& b : g_particleBursts) n += b.kind == PARTICLE_KIND_DRIFT && b.texture == TEX_GLOW;
  return n;
}

// Drags the pointer back and forth over the upper part of the box.
void rubUpperBox(e2eDriver& d) {
  const vec4 r = kelvoGetRubSurface(0)->getRect();
  const float w = r.z - r.x, h = r.w - r.y;
  d.pointerDown(r.x + 0.05f * w, r.y + 0.1f * h);
  for (int row = 0; row < 3; ++row) {
    const float y = r.y + (0.1f + 0.15f * row) * h;
    for (int i = 0; i <= 24; ++i) {
      const float f = (row % 2 == 0) ? i / 24.0f : 1.0f - i / 24.0f;
      d.pointerMove(r.x + (0.05f + 0.9f * f) * w, y);
    }
  }
  d.pointerUp(r.x + 0.95f * w, r.y + 0.4f * h);
}

bool libraryLine(const textFitRecorder& recorder, vec4* out);

// One GL run: the main menu with its glow, the credits at the top, half way
// down and at their libraries, and the dusty box covered and half rubbed.
TEST(CreditsShots, MainMenuGlowCreditsAndDustyBox) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));

  // The glow at its full strength, every emitter fired a moment ago.
  d.inFrame([] {
    g_kelvoMenuAmbient.particleClock = 5.0f;
    for (float& t : g_kelvoMenuAmbient.particleTimers) t = 0.0f;
  });
  d.stepSeconds(1.0f);
  EXPECT_GT(glowBursts(), 0);
  e2eImage menu = d.screenshot("page7_mainmenu_glow");
  ASSERT_FALSE(menu.empty());
  if (menu.width != 1280 || menu.height != 720)
    GTEST_SKIP() << "the run came up at " << menu.width << "x" << menu.height;
  EXPECT_FALSE(menu.isUniform());

  d.inFrame([] { uiEnterPage(KELVO_PAGE_CREDITS, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS));
  d.stepSeconds(1.0f);
  // The list's head a little way up the screen, then half way down the list.
  d.inFrame([] { uiSetScrollPos(0.6f * uiGetScreenHeight()); });
  e2eImage top = d.screenshot("page17_credits_top");
  EXPECT_FALSE(top.isUniform());
  d.inFrame([] { uiSetScrollPos(0.5f * uiGetPageSlot(UI_SLOT_MAIN)->scrollMax); });
  e2eImage mid = d.screenshot("page17_credits_mid");
  EXPECT_FALSE(mid.isUniform());
  // The libraries, and the words their terms ask for, a third of the way
  // down the screen in English, in German and in a language with a font of
  // its own: every line inside the screen's sides.
  for (const char* language : {"german", "japanese", "english"}) {
    SCOPED_TRACE(language);
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(langGetFromName(language)); });
    ASSERT_TRUE(switched);
    textFitRecorder recorder;
    d.step(1);
    vec4 line;
    ASSERT_TRUE(libraryLine(recorder, &line));
    const float move = line.y - uiGetScreenHeight() / 3.0f;
    d.inFrame([move] { uiSetScrollPos(uiGetScrollPos() + move); });
    recorder.clear();
    e2eImage libraries = d.screenshot(std::string("page17_credits_libraries_") + language);
    EXPECT_FALSE(libraries.isUniform());
    EXPECT_EQ(textFitFailures(recorder.prints(), KELVO_PAGE_CREDITS, textFitCurrentLimits()), "");
  }

  d.inFrame([] {
    g_currentProfile->currentTier = CHAPTER_TIER;
    uiEnterPage(KELVO_PAGE_CHAPTERREVEAL, false);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERREVEAL));
  ASSERT_TRUE(d.waitUntil([] { return kelvoGetRevealState().state == KELVO_REVEAL_RUBBING; }, 5.0f, "rubbing"));
  e2eImage covered = d.screenshot("page32_covered");
  EXPECT_FALSE(covered.isUniform());
  rubUpperBox(d);
  ASSERT_EQ(kelvoGetRevealState().state, KELVO_REVEAL_RUBBING);
  e2eImage half = d.screenshot("page32_half_rubbed");
  // Where the dust came off, the box's own paint shows; below, the dust stays.
  const vec4 r = kelvoGetRubSurface(0)->getRect();
  const float rubbed = (r.y + 0.2f * (r.w - r.y)) / 720.0f, dusty = (r.y + 0.85f * (r.w - r.y)) / 720.0f;
  float before[3], after[3];
  ASSERT_TRUE(covered.meanColourAt(0.5f, rubbed, 20, before));
  ASSERT_TRUE(half.meanColourAt(0.5f, rubbed, 20, after));
  EXPECT_FALSE(e2eColourNear(before, after[0], after[1], after[2], 0.02f));
  ASSERT_TRUE(covered.meanColourAt(0.5f, dusty, 20, before));
  ASSERT_TRUE(half.meanColourAt(0.5f, dusty, 20, after));
  EXPECT_TRUE(e2eColourNear(before, after[0], after[1], after[2], 0.05f));
}

struct screenShape {
  int width, height;
};

std::string shapeName(const ::testing::TestParamInfo<screenShape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// Starts the game drawing through OpenGL at the screen's shape and opens the
// credits, faded in.
void openCredits(e2eDriver& d, const screenShape& shape) {
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = shape.width;
  options.height = shape.height;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  d.inFrame([] { uiEnterPage(KELVO_PAGE_CREDITS, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS));
  ASSERT_TRUE(d.waitUntil([] { return uiGetAfterTransition() >= 1.0f; }, 5, "the credits faded in"));
}

// The end of the credits' main block, where their longest lines are, in
// English on a 4:3 and a large screen (the pictures of the text-fit walk show
// the credits in every language at 1280x720, and in the longest ones on these
// screens): every line wrapped inside the screen's sides, none made smaller.
class CreditsScreenShots : public ::testing::TestWithParam<screenShape> {};

TEST_P(CreditsScreenShots, EveryLineInsideTheScreen) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  const screenShape& shape = GetParam();
  e2eDriver d;
  openCredits(d, shape);
  if (HasFatalFailure()) return;
  textFitRecorder recorder;
  textFitShowCreditsEnd(d, recorder);
  recorder.clear();
  e2eImage shot = d.screenshot("page17_credits_end");
  ASSERT_FALSE(shot.empty());
  if (shot.width != shape.width || shot.height != shape.height)
    GTEST_SKIP() << "the run came up at " << shot.width << "x" << shot.height;
  EXPECT_FALSE(shot.isUniform());
  const textFitLimits limits = textFitCurrentLimits();
  EXPECT_EQ(textFitFailures(recorder.prints(), KELVO_PAGE_CREDITS, limits), "");
  EXPECT_EQ(textFitMissing(recorder.prints(), KELVO_PAGE_CREDITS, textFitExpectedTexts(KELVO_PAGE_CREDITS)), "");
  EXPECT_EQ(d.stop(), 0);
}

// The credits' widest line, the one naming the libraries, as laid out in the
// frame just recorded.
bool libraryLine(const textFitRecorder& recorder, vec4* out) {
  for (const textFitPrint& p : recorder.prints()) {
    if (p.page != KELVO_PAGE_CREDITS) continue;
    for (const textFitLine& line : p.lines) {
      if (line.text.find("PhysicsFS") == std::string::npos) continue;
      *out = line.bounds;
      return true;
    }
  }
  return false;
}

// The library line passing the back button, in English, in French and in the
// two languages whose fonts draw it from their own glyphs: just below the
// button, level with it and leaving past its top. Wherever it is, none of its
// words shows under the button or any other control of the header.
TEST_P(CreditsScreenShots, TheWidestLinePassesTheBackButtonClear) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  const screenShape& shape = GetParam();
  e2eDriver d;
  openCredits(d, shape);
  if (HasFatalFailure()) return;
  const uiButton* back = uiFindButton(KELVO_BACK_BUTTON);
  ASSERT_NE(back, nullptr);
  const vec4 button = uiButtonGetDrawRect(back);
  struct place {
    const char* name;
    float lineTop;  // where the line's top is brought, from the button's rect
  };
  const float buttonH = button.w - button.y;
  const place places[] = {{"below", button.w + 0.1f * buttonH},
                          {"level", 0.5f * (button.y + button.w) - 0.3f * buttonH},
                          {"leaving", button.y - 0.5f * buttonH}};
  for (const char* language : {"english", "french", "japanese", "chinese"}) {
    SCOPED_TRACE(language);
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(langGetFromName(language)); });
    ASSERT_TRUE(switched);
    for (const place& at : places) {
      SCOPED_TRACE(at.name);
      textFitRecorder recorder;
      d.step(1);
      vec4 line;
      ASSERT_TRUE(libraryLine(recorder, &line));
      const float move = line.y - at.lineTop;
      d.inFrame([move] { uiSetScrollPos(uiGetScrollPos() + move); });
      recorder.clear();
      e2eImage shot = d.screenshot(std::string(language) + "_library_" + at.name);
      ASSERT_FALSE(shot.empty());
      if (shot.width != shape.width || shot.height != shape.height)
        GTEST_SKIP() << "the run came up at " << shot.width << "x" << shot.height;
      ASSERT_TRUE(libraryLine(recorder, &line));
      EXPECT_NEAR(line.y, at.lineTop, 0.25f * buttonH);
      EXPECT_EQ(textFitFailures(recorder.prints(), KELVO_PAGE_CREDITS, textFitCurrentLimits()), "");
    }
  }
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CreditsScreenShots, ::testing::Values(screenShape{1024, 768}, screenShape{1920, 1080}),
                         shapeName);

}  // namespace
