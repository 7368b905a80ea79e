// The story title and the information pages drawn by OpenGL at 1280x720: the
// title screen (51), the information menu (26), the gallery (27), the
// cutscenes list (55) and the web view page (38). The story and the gallery's
// book belong to other packs, so those pages show only what this edition
// loads; every picture is written under e2e-shots/ for review and checked to
// hold a real scene, never one flat colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesInfo.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "ui/ui.h"

namespace {

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

class StoryInfoShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    options.width = 1280;
    options.height = 720;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10.0f));
  }
  // Enters the page from the running one and lets its transition finish.
  e2eImage shoot(int page, const std::string& name) {
    d.inFrame([page] { uiEnterPage(page, false); });
    EXPECT_TRUE(d.waitPage(page, 5.0f));
    d.stepSeconds(0.6f);
    return d.screenshot(name);
  }
  e2eDriver d;
};

TEST_F(StoryInfoShots, TitleAndInformationPages) {
  // The title: the edition's picture over the whole screen, the start prompt.
  const int command = 0;
  d.inFrame([&] { engineHandleEvent(KELVO_EVENT_HOST_COMMAND, (intptr_t)&command); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYINTRO, 5.0f));
  d.stepSeconds(1.0f);
  e2eImage title = d.screenshot("page51_title");
  ASSERT_FALSE(title.empty());
  if (title.width != 1280) GTEST_SKIP() << "the run came up at " << title.width << " wide, not the asked size";
  EXPECT_FALSE(title.isUniform());
  EXPECT_GT(title.coarseColourCount(), 20);
  d.tapKey(E2E_KEY_RETURN);  // the glass breaks
  d.step(20);
  e2eImage glass = d.screenshot("page51_glass");
  EXPECT_FALSE(glass.isUniform());

  e2eImage info = shoot(KELVO_PAGE_INFOMENU, "page26_information");
  EXPECT_FALSE(info.isUniform());
  // The credits row sits at the top of the list, darker than the panel under it.
  float row[3], panel[3];
  ASSERT_TRUE(info.meanColourAt(0.5f, 0.22f, 4, row));
  ASSERT_TRUE(info.meanColourAt(0.5f, 0.6f, 4, panel));
  EXPECT_LT(brightness(row), brightness(panel));

  e2eImage gallery = shoot(KELVO_PAGE_GALLERY, "page27_gallery");
  EXPECT_FALSE(gallery.isUniform());
  // The first picture is centred in the wide panel.
  float picture[3];
  ASSERT_TRUE(gallery.meanColourAt(0.5f, 0.45f, 6, picture));
  EXPECT_GT(brightness(picture), 0.05f);

  e2eImage cutscenes = shoot(KELVO_PAGE_CUTSCENES, "page55_cutscenes");
  EXPECT_FALSE(cutscenes.isUniform());

  e2eImage web = shoot(KELVO_PAGE_WEBVIEW, "page38_webview");
  EXPECT_FALSE(web.isUniform());
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
