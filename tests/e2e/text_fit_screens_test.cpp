// Every text of the menu and level pages inside its box, in every language, on
// the fullscreen shapes that are not 16:9: 1280x800 (16:10), 1024x768 and
// 800x600 (4:3; windows are always 16:9). Headless, as text_fit_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfit.h"
#include "util/lang.h"

namespace {

struct fitCase {
  int width, height;
  int language;
};

std::vector<fitCase> allCases() {
  std::vector<fitCase> cases;
  for (int language = 0; language < LANGUAGE_NUM; ++language)
    for (const auto& shape : {fitCase{1280, 800, 0}, fitCase{1024, 768, 0}, fitCase{800, 600, 0}})
      cases.push_back({shape.width, shape.height, language});
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<fitCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
         langGetName(info.param.language);
}

class TextFitScreens : public ::testing::TestWithParam<fitCase> {};

TEST_P(TextFitScreens, EveryTextOfEveryPageStaysInsideItsBox) {
  const fitCase& c = GetParam();
  textFitCheckLanguage(c.width, c.height, true, c.language);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextFitScreens, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
