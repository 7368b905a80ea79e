// Every text of the menu and level pages inside its box, in every language, on
// the window and screen shapes a player has: 16:9 windows (1280x720) and the
// 16:9, 16:10 and 4:3 screens taken fullscreen (1920x1080, 1280x800, 1024x768,
// 800x600). Headless: the font layer measures each print as the OpenGL run
// draws it (text_fit_shots_test takes the pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "textfit.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

struct fitCase {
  int width, height;
  bool fullscreen;
  const char* language;
};

std::vector<fitCase> allCases() {
  const struct {
    int w, h;
    bool fullscreen;
  } shapes[] = {{1280, 720, false}, {1920, 1080, true}, {1280, 800, true}, {1024, 768, true}, {800, 600, true}};
  std::vector<fitCase> cases;
  for (const auto& shape : shapes)
    for (int language = 0; language < LANGUAGE_NUM; ++language)
      cases.push_back({shape.w, shape.h, shape.fullscreen, langGetName(language)});
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<fitCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" + info.param.language;
}

class TextFit : public ::testing::TestWithParam<fitCase> {};

TEST_P(TextFit, EveryTextOfEveryPageStaysInsideItsBox) {
  const fitCase& c = GetParam();
  e2eDriver d;
  e2eOptions options;
  options.width = c.width;
  options.height = c.height;
  options.fullscreen = c.fullscreen;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  const int language = langGetFromName(c.language);
  bool switched = false;
  d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
  ASSERT_TRUE(switched);
  ASSERT_EQ(strGetLanguage(), language);

  textFitRecorder recorder;
  std::vector<int> pages;
  ASSERT_TRUE(textFitWalk(d, [&](int page, const char* name) {
    SCOPED_TRACE(name);
    recorder.clear();
    d.step(1);
    const textFitLimits limits = textFitCurrentLimits();
    ASSERT_FLOAT_EQ(limits.screenW * limits.pixelsPerUnit, (float)c.width);
    EXPECT_EQ(textFitFailures(recorder.prints(), page, limits), "");
    EXPECT_EQ(textFitMissing(recorder.prints(), page, textFitExpectedTexts(page)), "");
    pages.push_back(page);
  }));
  EXPECT_EQ(pages.size(), 8u);
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextFit, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
