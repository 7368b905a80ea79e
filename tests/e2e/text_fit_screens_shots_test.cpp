// The pages of the text-fit walk drawn by OpenGL on the 4:3 fullscreen shapes
// (1024x768, 800x600), in German, Polish and Japanese (the longest Latin texts,
// and a language font of its own), written under e2e-shots/ for review. Every
// picture's texts are checked as text_fit_test checks them. One run per shape
// and language, so that the runs spread over the machine's cores.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "textfit.h"
#include "util/lang.h"

namespace {

struct screenShape {
  int width, height;
};

// The longest Latin texts, and a language font of its own.
const char* const LONGEST_LANGUAGES[] = {"german", "polish", "japanese"};

using shotCase = std::tuple<screenShape, const char*>;

std::string caseName(const ::testing::TestParamInfo<shotCase>& info) {
  const screenShape& shape = std::get<0>(info.param);
  return std::to_string(shape.width) + "x" + std::to_string(shape.height) + "_" + std::get<1>(info.param);
}

class TextFitScreensShots : public ::testing::TestWithParam<shotCase> {};

TEST_P(TextFitScreensShots, LongestLanguages) {
  const screenShape& shape = std::get<0>(GetParam());
  const int language = langGetFromName(std::get<1>(GetParam()));
  ASSERT_GE(language, 0) << std::get<1>(GetParam());
  textFitShootShape(shape.width, shape.height, {language});
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextFitScreensShots,
                         ::testing::Combine(::testing::Values(screenShape{1024, 768}, screenShape{800, 600}),
                                            ::testing::ValuesIn(LONGEST_LANGUAGES)),
                         caseName);

}  // namespace
