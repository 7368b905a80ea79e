// The in-process driver itself: a run starts on the generated archive in a
// folder of its own, loads to its end on the fake clock, and a close saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "e2edriver.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

TEST(E2eDriver, HeadlessRunLoadsAndSavesOnClose) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  EXPECT_TRUE(fs::exists(d.folder() + "/config.txt"));
  ASSERT_TRUE(d.waitForBackground([] { return g_kelvoState.loadingStage == KELVO_LOADING_DONE; }, "loading"));
  const int frames = d.frame();
  d.step(10);
  EXPECT_EQ(d.frame(), frames + 10);
  EXPECT_EQ(d.stop(), 0);
  EXPECT_FALSE(d.running());
  EXPECT_TRUE(fs::exists(d.folder() + "/savegame")) << d.log().substr(0, 2000);
  EXPECT_NE(d.log().find("Game initialised\n"), std::string::npos);
}

TEST(E2eDriver, GlRunDrawsTheLoadingScreen) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = 1024;
  options.height = 768;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitForBackground([] { return g_kelvoState.loadingStage >= 4; }, "loading stage 4"));
  d.step(30);
  e2eImage shot = d.screenshot("loading");
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(shot.width, 1024);
  EXPECT_EQ(shot.height, 768);
  EXPECT_FALSE(shot.isUniform());
  EXPECT_TRUE(fs::exists(d.shotPath("loading")));
  EXPECT_EQ(d.stop(), 0);
}

// A GL run draws onto the window only the frames it takes pictures of; the
// picture must be the one a run drawing every frame takes, at 16:9 and 4:3.
// Two runs of the settings page differ only in a few faint pixels of its
// twinkling sky (at most 8 levels apart, a few hundred pixels).
e2eImage settingsPage(int width, int height, bool drawEveryFrame) {
  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = width;
  options.height = height;
  options.drawEveryFrame = drawEveryFrame;
  if (!d.start(options) || !d.waitLoaded() || !d.waitPage(KELVO_PAGE_MAINMENU, 10) ||
      !d.click(KELVO_MAINMENU_SETTINGS) || !d.waitPage(KELVO_PAGE_SETTINGMENU, 5)) {
    ADD_FAILURE() << "the settings page did not open";
    return e2eImage();
  }
  d.stepSeconds(1.0f);
  e2eImage shot = d.screenshot("settings_" + std::to_string(width) + "x" + std::to_string(height) +
                               (drawEveryFrame ? "_every_frame" : "_shot_only"));
  EXPECT_EQ(d.stop(), 0);
  return shot;
}

TEST(E2eDriver, GlRunTakesTheSamePictureWhenOnlyItsFrameIsDrawn) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  for (const auto& size : {std::make_pair(1280, 720), std::make_pair(1024, 768)}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    const e2eImage every = settingsPage(size.first, size.second, true);
    const e2eImage only = settingsPage(size.first, size.second, false);
    ASSERT_FALSE(every.empty());
    ASSERT_EQ(only.width, every.width);
    ASSERT_EQ(only.height, every.height);
    EXPECT_FALSE(only.isUniform());
    int differing = 0;
    for (size_t i = 0; i < every.rgb.size(); i += 3) {
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(every.rgb[i + c] - only.rgb[i + c]));
      differing += most > 24;
    }
    EXPECT_LE(differing, every.width * every.height / 1000);
  }
}

}  // namespace
