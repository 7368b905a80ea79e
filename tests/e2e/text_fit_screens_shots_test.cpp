// The pages of the text-fit walk drawn by OpenGL on the 4:3 fullscreen shapes
// (1024x768, 800x600), in German, Polish and Japanese (the longest Latin texts,
// and a language font of its own), written under e2e-shots/ for review. Every
// picture's texts are checked as text_fit_test checks them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfit.h"
#include "util/lang.h"

namespace {

struct screenShape {
  int width, height;
};

std::string shapeName(const ::testing::TestParamInfo<screenShape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class TextFitScreensShots : public ::testing::TestWithParam<screenShape> {};

TEST_P(TextFitScreensShots, LongestLanguages) {
  textFitShootShape(GetParam().width, GetParam().height,
                    {langGetFromName("german"), langGetFromName("polish"), langGetFromName("japanese")});
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextFitScreensShots,
                         ::testing::Values(screenShape{1024, 768}, screenShape{800, 600}), shapeName);

}  // namespace
