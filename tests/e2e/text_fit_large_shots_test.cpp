// The pages of the text-fit walk drawn by OpenGL on the large fullscreen
// shapes (1920x1080 and 1280x800), in German, Polish and Japanese (the longest
// Latin texts, and a language font of its own), written under e2e-shots/ for
// review. Every picture's texts are checked as text_fit_test checks them.
#include <gtest/gtest.h>

#include <string>

#include "textfit.h"
#include "util/lang.h"

namespace {

struct screenShape {
  int width, height;
};

std::string shapeName(const ::testing::TestParamInfo<screenShape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class TextFitLargeShots : public ::testing::TestWithParam<screenShape> {};

TEST_P(TextFitLargeShots, LongestLanguages) {
  textFitShootShape(GetParam().width, GetParam().height,
                    {langGetFromName("german"), langGetFromName("polish"), langGetFromName("japanese")});
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextFitLargeShots,
                         ::testing::Values(screenShape{1920, 1080}, screenShape{1280, 800}), shapeName);

}  // namespace
