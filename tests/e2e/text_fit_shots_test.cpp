// The pages of the text-fit walk drawn by OpenGL in every language at
// 1280x720, written under e2e-shots/ for review; every picture's texts are
// checked as text_fit_test checks them. One run per language, so that the
// runs spread over the machine's cores. The other screen shapes are in
// text_fit_large_shots_test and text_fit_screens_shots_test.
#include <gtest/gtest.h>

#include <string>

#include "textfit.h"
#include "util/lang.h"

namespace {

std::string languageName(const ::testing::TestParamInfo<int>& info) { return langGetName(info.param); }

class TextFitShots : public ::testing::TestWithParam<int> {};

TEST_P(TextFitShots, At1280x720) { textFitShootShape(1280, 720, {GetParam()}); }

INSTANTIATE_TEST_SUITE_P(Languages, TextFitShots, ::testing::Range(0, LANGUAGE_NUM), languageName);

}  // namespace
