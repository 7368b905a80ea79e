// Every text of the menu and level pages inside its box, in every language, at
// the 16:9 sizes: a 1280x720 window and a 1920x1080 screen taken fullscreen.
// Headless: the font layer measures each print as the OpenGL run draws it
// (text_fit_shots_test takes the pictures). The 16:10 and 4:3 screens are in
// text_fit_screens_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfit.h"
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
    cases.push_back({1280, 720, false, language});
    cases.push_back({1920, 1080, true, language});
  }
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<fitCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
         langGetName(info.param.language);
}

class TextFit : public ::testing::TestWithParam<fitCase> {};

TEST_P(TextFit, EveryTextOfEveryPageStaysInsideItsBox) {
  const fitCase& c = GetParam();
  textFitCheckLanguage(c.width, c.height, c.fullscreen, c.language);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextFit, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
