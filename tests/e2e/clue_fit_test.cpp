// Every clue of this edition's levels on its clue page's plate, in every
// language, in a 16:9 window and on a 16:10 and a 4:3 screen. The plate and the
// clue's font grow together with the screen, so a clue wraps alike on every
// screen; the shapes differ in where the page puts the plate. Headless: each level is set up under the open page in turn and the page laid
// out for it (the level's objective rows above decide how much room the plate
// has), its clue's print taken from the font layer as text_fit_test takes the
// pages' texts. clue_fit_shots_test takes the pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluefit.h"
#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoMap.h"
#include "util/lang.h"

namespace {

struct fitCase {
  int width, height;
  bool fullscreen;
  int language;
};

std::vector<fitCase> allCases() {
  std::vector<fitCase> cases;
  for (int language = 0; language < LANGUAGE_NUM; ++language) {
    for (const fitCase& shape : {fitCase{1280, 720, false, 0}, fitCase{1280, 800, true, 0}, fitCase{1024, 768, true, 0}})
      cases.push_back({shape.width, shape.height, shape.fullscreen, language});
  }
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<fitCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
         (info.param.fullscreen ? "_full_" : "_window_") + langGetName(info.param.language);
}

class ClueFit : public ::testing::TestWithParam<fitCase> {};

TEST_P(ClueFit, EveryClueStaysOnItsPlate) {
  const fitCase& c = GetParam();
  e2eDriver d;
  e2eOptions options;
  options.width = c.width;
  options.height = c.height;
  options.fullscreen = c.fullscreen;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  bool switched = false;
  d.inFrame([&] { switched = kelvoSwitchLanguage(c.language); });
  ASSERT_TRUE(switched);

  const std::vector<int> levels = clueFitEditionLevels();
  ASSERT_FALSE(levels.empty());
  ASSERT_TRUE(clueFitOpenPage(d, levels[0]));
  textFitRecorder recorder;
  for (int level : levels) {
    EXPECT_EQ(clueFitFailures(clueFitShowLevel(d, recorder, level)), "")
        << "level " << level << ", clue " << g_levelMaps[level].getClueStrId();
  }
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClueFit, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
