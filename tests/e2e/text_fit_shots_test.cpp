// The pages of the text-fit walk drawn by OpenGL at the 16:9 sizes, written
// under e2e-shots/ for review: every language at 1280x720, and German, Polish
// and Japanese (the longest Latin texts, and a language font of its own) at
// 1920x1080. Every picture's texts are checked as text_fit_test checks them.
// The 16:10 and 4:3 screens are in text_fit_screens_shots_test.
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

TEST(TextFitShots, LongestLanguagesAt1920x1080) {
  textFitShootShape(1920, 1080, {langGetFromName("german"), langGetFromName("polish"), langGetFromName("japanese")});
}

}  // namespace
