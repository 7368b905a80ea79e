// The pages of the text-fit walk drawn by OpenGL in every language at
// 1280x720, written under e2e-shots/ for review; every picture's texts are
// checked as text_fit_test checks them. The other screen shapes are in
// text_fit_large_shots_test and text_fit_screens_shots_test.
#include <gtest/gtest.h>

#include <vector>

#include "textfit.h"
#include "util/lang.h"

namespace {

TEST(TextFitShots, EveryLanguageAt1280x720) {
  std::vector<int> every;
  for (int language = 0; language < LANGUAGE_NUM; ++language) every.push_back(language);
  textFitShootShape(1280, 720, every);
}

}  // namespace
