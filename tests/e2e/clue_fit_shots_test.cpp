// In each language, the level whose clue fills its clue page's plate the most,
// its clue page drawn by OpenGL, uncovered, in a 1280x720 window and
// on a 1024x768 screen (the 4:3 shape leaves the plate least room), written
// under e2e-shots/ for review and checked as clue_fit_test checks it. One run
// per shape and language, so that the runs spread over the machine's cores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "cluefit.h"
#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uidraw.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

struct screenShape {
  int width, height;
  bool fullscreen;
};

using shotCase = std::tuple<screenShape, int>;

std::string caseName(const ::testing::TestParamInfo<shotCase>& info) {
  const screenShape& shape = std::get<0>(info.param);
  return std::to_string(shape.width) + "x" + std::to_string(shape.height) + "_" + langGetName(std::get<1>(info.param));
}

// Of the edition's levels, the one whose clue's lines take the largest share
// of its plate's height, under the open clue page.
int fullestLevel(e2eDriver& d, textFitRecorder& recorder) {
  int fullest = -1;
  float share = -1.0f;
  for (int level : clueFitEditionLevels()) {
    for (const textFitPrint& p : clueFitShowLevel(d, recorder, level)) {
      const float s = (p.bounds.w - p.bounds.y) / (p.box.w - p.box.y);
      if (p.hasBox && s > share) {
        share = s;
        fullest = level;
      }
    }
  }
  return fullest;
}

// The game on OpenGL at the shape's size, up to its main menu.
::testing::AssertionResult startOnMainMenu(e2eDriver& d, const screenShape& shape) {
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = shape.width;
  options.height = shape.height;
  options.fullscreen = shape.fullscreen;
  return d.startOnMainMenu(options);
}

class ClueFitShots : public ::testing::TestWithParam<shotCase> {};

TEST_P(ClueFitShots, TheFullestClueOnItsPage) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  const screenShape& shape = std::get<0>(GetParam());
  const int language = std::get<1>(GetParam());
  e2eDriver d;
  ASSERT_TRUE(startOnMainMenu(d, shape));
  bool switched = false;
  d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
  ASSERT_TRUE(switched);

  const std::vector<int> levels = clueFitEditionLevels();
  ASSERT_FALSE(levels.empty());
  textFitRecorder recorder;
  ASSERT_TRUE(clueFitOpenPage(d, levels[0]));
  const int level = fullestLevel(d, recorder);
  ASSERT_GE(level, 0);
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));

  // As the player comes to it: the level played, then its clue page opened.
  ASSERT_TRUE(clueFitOpenPage(d, level));
  recorder.clear();
  const int clue = g_levelMaps[level].getClueStrId();
  e2eImage shot = d.screenshot(std::string(langGetName(language)) + "_level_" + std::to_string(level));
  ASSERT_FALSE(shot.empty());
  // The private X server now and then comes up at another test's size when
  // several start at once; such a picture says nothing about this shape.
  if (shot.width != shape.width || shot.height != shape.height)
    GTEST_SKIP() << "the run came up at another size than " << shape.width << "x" << shape.height;
  EXPECT_FALSE(shot.isUniform());
  std::vector<textFitPrint> prints;
  const std::string text = strGet(clue);
  for (const textFitPrint& p : recorder.prints()) {
    if (p.page == KELVO_PAGE_CLUE && p.text == text) prints.push_back(p);
  }
  EXPECT_EQ(clueFitFailures(prints), "") << "clue " << clue << ": " << text;
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClueFitShots,
                         ::testing::Combine(::testing::Values(screenShape{1280, 720, false},
                                                              screenShape{1024, 768, true}),
                                            ::testing::Range(0, LANGUAGE_NUM)),
                         caseName);

// A sweets level's objectives, in English, Spanish and Korean, one run per
// 16:9 size: the level with a sweets row and the most rows, its clue page
// written under e2e-shots/ for review. Each row's text with its icons stays on
// the panel, above the clue's plate and clear of the other rows.
const int SWEETS_ROW = 5;
const int SWEETS_SHOT_LANGUAGES[] = {0, 4, 8};

int objectiveRows() {
  const kelvoGame* game = e2eCurrentGame();
  return game ? game->getGoalBits() : 0;
}

int countRows(int rows) {
  int n = 0;
  for (; rows; rows &= rows - 1) ++n;
  return n;
}

class SweetsObjectiveShots : public ::testing::TestWithParam<screenShape> {};

TEST_P(SweetsObjectiveShots, TheSweetsRowOnItsPage) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  const screenShape& shape = GetParam();
  e2eDriver d;
  ASSERT_TRUE(startOnMainMenu(d, shape));

  const std::vector<int> levels = clueFitEditionLevels();
  ASSERT_FALSE(levels.empty());
  textFitRecorder recorder;
  ASSERT_TRUE(clueFitOpenPage(d, levels[0]));
  int level = -1, most = 0;
  for (int candidate : levels) {
    clueFitShowLevel(d, recorder, candidate);
    int rows = 0;
    d.inFrame([&] { rows = objectiveRows(); });
    if ((rows & (1 << SWEETS_ROW)) && countRows(rows) > most) {
      most = countRows(rows);
      level = candidate;
    }
  }
  ASSERT_GE(level, 0) << "no level of the edition has sweets";

  for (int language : SWEETS_SHOT_LANGUAGES) {
    SCOPED_TRACE(langGetName(language));
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
    ASSERT_TRUE(switched);
    clueFitShowLevel(d, recorder, level);
    recorder.clear();
    d.step(1);
    e2eImage shot = d.screenshot(std::string("sweets_") + langGetName(language) + "_level_" + std::to_string(level));
    ASSERT_FALSE(shot.empty());
    if (shot.width != shape.width || shot.height != shape.height)
      GTEST_SKIP() << "the run came up at another size than " << shape.width << "x" << shape.height;

    vec4 panel, plate;
    std::string sweets;
    textFitLimits limits;
    d.inFrame([&] {
      panel = uiGetContentRect();
      const uiButton* box = uiFindButton(KELVO_CLUE_BUTTON_BOX);
      plate = box ? uiButtonGetDrawRect(box) : vec4(0, 0, 0, 0);
      sweets = kelvoClueObjectiveText(SWEETS_ROW, e2eCurrentGame()->getFeatureFlags());
      limits = textFitCurrentLimits();
    });
    // A row prints its shadow and then itself: one print of each text.
    std::vector<textFitPrint> rows;
    for (const textFitPrint& p : recorder.prints()) {
      if (p.page != KELVO_PAGE_CLUE || (p.text.rfind("^30  ", 0) != 0 && p.text.rfind("^31  ", 0) != 0)) continue;
      bool seen = false;
      for (const textFitPrint& r : rows) seen = seen || r.text == p.text;
      if (!seen) rows.push_back(p);
    }
    ASSERT_EQ(static_cast<int>(rows.size()), most);
    ASSERT_GT(plate.w, plate.y) << "the clue's plate is not laid out";
    bool sweetsShown = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const textFitPrint& p = rows[i];
      sweetsShown = sweetsShown || p.text.find(sweets) != std::string::npos;
      EXPECT_GE(p.bounds.x, panel.x) << p.text;
      EXPECT_LE(p.bounds.z, panel.z) << p.text;
      EXPECT_LE(p.bounds.w, plate.y) << p.text;
      for (size_t j = 0; j < i; ++j)
        EXPECT_TRUE(p.bounds.y >= rows[j].bounds.w || p.bounds.w <= rows[j].bounds.y) << p.text << " / " << rows[j].text;
    }
    EXPECT_TRUE(sweetsShown) << sweets;
    EXPECT_EQ(textFitFailures(rows, KELVO_PAGE_CLUE, limits), "");
  }
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SweetsObjectiveShots,
                         ::testing::Values(screenShape{1280, 720, false}, screenShape{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<screenShape>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
