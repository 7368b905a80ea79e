// The information pages in the whole game, headless: the menu, the gallery,
// the cutscenes list and the web view, none of which a button of this edition
// leads to (a developer enters them; here the test does). Each must run, lead
// back, load nothing of another pack, and open only web addresses. Also: the
// flows a player of this edition has never enter a story state.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "e2edriver.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesInfo.h"
#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoShatter.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uipopup.h"

namespace {

const int PLAY_BUTTON = 0;
const int FIRST_CARD = KELVO_CHAPTER_CARD_BUTTON_BASE + 10;

struct place {
  int stage, tier, pane;
};

place playerPlace() {
  return {g_currentProfile->currentStage, g_currentProfile->currentTier, g_currentProfile->currentPane};
}

void expectSamePlace(const place& a, const place& b) {
  EXPECT_EQ(a.stage, b.stage);
  EXPECT_EQ(a.tier, b.tier);
  EXPECT_EQ(a.pane, b.pane);
}

void enterPage(e2eDriver& d, int page) {
  d.inFrame([page] { uiEnterPage(page, false); });
}

class InfoPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
    logFrom = d.log().size();
  }
  void TearDown() override {
    if (!d.running()) return;
    EXPECT_EQ(e2eErrorLinesSince(d.log(), logFrom), "");
    EXPECT_EQ(d.stop(), 0);
  }
  // Runs until the scene state is `state`, at most `seconds` of game time.
  ::testing::AssertionResult waitScene(int state, float seconds) {
    return d.waitUntil([state] { return kelvoGetSceneState() == state; }, seconds, "the scene state");
  }
  e2eDriver d;
  size_t logFrom = 0;
};

// ---- the edition's own flows ------------------------------------------------------------

// Everything a player of this edition can do runs outside the story states.
TEST_F(InfoPages, NoStoryLevelIsActiveInTheMenusTheChaptersOrAPlayedLevel) {
  bool active = false, shown = false;
  auto watch = [&](int page) {
    return [&, page] {
      active = active || kelvoStoryLevelActive();
      shown = shown || kelvoStoryLevelShown();
      return d.topPageTakesInput() && d.topPage() == page;
    };
  };
  d.stepSeconds(1.0f);
  ASSERT_TRUE(d.click(PLAY_BUTTON));
  ASSERT_TRUE(d.waitUntil(watch(KELVO_PAGE_CHAPTERSELECT), 10.0f, "chapter select"));
  ASSERT_TRUE(d.click(FIRST_CARD));
  ASSERT_TRUE(d.waitUntil(watch(KELVO_PAGE_CHAPTERTRAY), 10.0f, "tray"));
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitUntil(watch(KELVO_PAGE_GAME), 15.0f, "level"));
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitUntil(watch(KELVO_PAGE_LEVELCOMPLETE), 15.0f, "level complete"));
  d.stepSeconds(5.0f);
  d.tapKey(E2E_KEY_RETURN);
  ASSERT_TRUE(d.waitUntil(watch(KELVO_PAGE_GAME), 15.0f, "next level"));
  EXPECT_FALSE(active);
  EXPECT_FALSE(shown);
}

// ---- information pages ------------------------------------------------------------------

struct pageRoad {
  const char* name;
  int from;  // entered first (0: straight from the main menu)
  int page;
  int backTo;
};

TEST_F(InfoPages, EachInformationPageRunsAndLeadsBack) {
  const pageRoad ROADS[] = {
      {"information", 0, KELVO_PAGE_INFOMENU, KELVO_PAGE_MAINMENU},
      {"gallery", KELVO_PAGE_INFOMENU, KELVO_PAGE_GALLERY, KELVO_PAGE_INFOMENU},
      {"cutscenes", KELVO_PAGE_INFOMENU, KELVO_PAGE_CUTSCENES, KELVO_PAGE_INFOMENU},
      {"web view", KELVO_PAGE_INFOMENU, KELVO_PAGE_WEBVIEW, KELVO_PAGE_INFOMENU},
  };
  for (const pageRoad& r : ROADS) {
    SCOPED_TRACE(r.name);
    enterPage(d, KELVO_PAGE_MAINMENU);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5.0f));
    if (r.from) {
      enterPage(d, r.from);
      ASSERT_TRUE(d.waitPage(r.from, 5.0f));
    }
    enterPage(d, r.page);
    ASSERT_TRUE(d.waitPage(r.page, 5.0f));
    d.stepSeconds(2.0f);
    EXPECT_EQ(uiGetCurrentPage(), r.page);
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(r.backTo, 5.0f));
  }
}

TEST_F(InfoPages, TheGalleryPagesThroughItsNinePicturesAndItsLoadIsBounded) {
  enterPage(d, KELVO_PAGE_INFOMENU);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_INFOMENU, 5.0f));
  enterPage(d, KELVO_PAGE_GALLERY);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GALLERY, 5.0f));
  // The pictures were loaded before the page showed; the book, plaque and
  // arrows belong to other packs and stay unloaded.
  EXPECT_TRUE(kelvoGetInfoState().galleryLoaded);
  for (const kelvoGalleryPicture& p : kelvoGalleryPictures) EXPECT_TRUE(rlTextureIDIsLoaded(p.texture)) << p.texture;
  for (int other : {104, 238, 239}) EXPECT_FALSE(rlTextureIDIsLoaded(other)) << other;

  EXPECT_EQ(kelvoGetInfoState().galleryPicture, 0);
  d.tapKey(E2E_KEY_LEFT);
  EXPECT_EQ(kelvoGetInfoState().galleryPicture, 0);
  const int forward = d.soundCount(KELVO_SOUND_MENU_FORWARD);
  for (int i = 1; i < KELVO_GALLERY_NUM_PICTURES; ++i) {
    if (i % 2)
      d.tapKey(E2E_KEY_RIGHT);
    else
      ASSERT_TRUE(d.click(KELVO_GALLERY_BUTTON_RIGHT));
    EXPECT_EQ(kelvoGetInfoState().galleryPicture, i);
    EXPECT_LT(kelvoGetInfoState().galleryTime, 0.1f);  // each turn fades the picture in again
    d.step(5);
  }
  d.tapKey(E2E_KEY_RIGHT);
  EXPECT_EQ(kelvoGetInfoState().galleryPicture, KELVO_GALLERY_NUM_PICTURES - 1);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), forward + KELVO_GALLERY_NUM_PICTURES - 1);
  ASSERT_TRUE(d.click(KELVO_GALLERY_BUTTON_LEFT));
  EXPECT_EQ(kelvoGetInfoState().galleryPicture, KELVO_GALLERY_NUM_PICTURES - 2);

  // The blocking load stops at its bound even with pictures still to load.
  const size_t logBefore = d.log().size();
  d.inFrame([] {
    kelvoSetBonusImagesLoaded(false);
    rlHandleTextureUnloads();
    kelvoSetBonusImagesLoaded(true);
    EXPECT_FALSE(kelvoLoadGalleryGroup(2));
    EXPECT_EQ(kelvoGetInfoState().galleryLoadSteps, 2);
    EXPECT_TRUE(kelvoLoadGalleryGroup(100));
    EXPECT_LE(kelvoGetInfoState().galleryLoadSteps, KELVO_GALLERY_NUM_PICTURES);
  });
  EXPECT_NE(d.log().find("Gallery pictures not loaded after 2 steps", logBefore), std::string::npos);
  logFrom = d.log().size();
}

TEST_F(InfoPages, TheCutscenesListOffersTheIntroAndReplaysItBackToTheList) {
  enterPage(d, KELVO_PAGE_INFOMENU);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_INFOMENU, 5.0f));
  enterPage(d, KELVO_PAGE_CUTSCENES);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CUTSCENES, 5.0f));
  // Without any story progress only the intro is offered.
  EXPECT_NE(uiFindButtonOnPage(1, KELVO_PAGE_CUTSCENES), nullptr);
  for (int i = 1; i < KELVO_NUM_CUTSCENES; ++i) {
    EXPECT_FALSE(kelvoIsCutsceneAvailable(i)) << i;
    EXPECT_EQ(uiFindButtonOnPage(2 * i + 1, KELVO_PAGE_CUTSCENES), nullptr) << i;
  }
  const place before = playerPlace();
  ASSERT_TRUE(d.click(2));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYINTRO, 5.0f));
  EXPECT_TRUE(g_kelvoStory.fromCutscenes);
  EXPECT_TRUE(kelvoStoryPlayFullIntro());
  // A replayed title has no quit prompt: back returns to the list.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CUTSCENES, 5.0f));
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_FALSE(g_kelvoStory.fromCutscenes);
  expectSamePlace(playerPlace(), before);

  // With everything unlocked every entry is offered.
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 1;
  for (int i = 0; i < KELVO_NUM_CUTSCENES; ++i) EXPECT_TRUE(kelvoIsCutsceneAvailable(i)) << i;
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
}

TEST_F(InfoPages, InformationLinksOpenOnlyWebAddresses) {
  enterPage(d, KELVO_PAGE_INFOMENU);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_INFOMENU, 5.0f));
  ASSERT_NE(uiFindButtonOnPage(KELVO_INFO_BUTTON_CREDITS, KELVO_PAGE_INFOMENU), nullptr);
  // A music link from the store settings that is not a web address is refused.
  const std::string lastBefore = platformHeadlessGetLastUrl();
  snprintf(g_kelvoState.musicLink, sizeof(g_kelvoState.musicLink), "%s", "file:///etc/passwd");
  g_kelvoState.makerLinks = true;
  enterPage(d, KELVO_PAGE_INFOMENU);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_INFOMENU, 5.0f));
  if (uiFindButtonOnPage(KELVO_INFO_BUTTON_MUSIC, KELVO_PAGE_INFOMENU)) {
    ASSERT_TRUE(d.click(KELVO_INFO_BUTTON_MUSIC));
    EXPECT_EQ(std::string(platformHeadlessGetLastUrl()), lastBefore);
    EXPECT_NE(d.log().find("Refused to open"), std::string::npos);
  }
  ASSERT_TRUE(d.click(KELVO_INFO_BUTTON_CREDITS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS, 5.0f));
}

}  // namespace
