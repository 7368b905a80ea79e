// The in-process driver itself: a run starts on the generated archive in a
// folder of its own, loads to its end on the fake clock, and a close saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "e2edriver.h"
#include "puzzle/app/kelvoLoading.h"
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

}  // namespace
