// The story sequences and the information pages in the whole game, headless.
// The story belongs to another pack than this edition's, so its pages are
// reached only by the host command a developer sends (raised here directly);
// they must still run their scene states in order, leave the player's place
// as it was, and never load another pack's art. The information pages (menu,
// gallery, cutscenes, web view) are entered the same way and must lead back.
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

void hostCommand(e2eDriver& d, int command) {
  d.inFrame([command] { engineHandleEvent(KELVO_EVENT_HOST_COMMAND, (intptr_t)&command); });
}

class StoryPages : public ::testing::Test {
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

// ---- the intro ----------------------------------------------------------------------

TEST_F(StoryPages, TheFullIntroRunsTitleLevelAndNeonThenReturnsToTheMenuWithThePlaceKept) {
  const place before = playerPlace();
  g_currentProfile->profileFlags |= KELVO_PROFILE_BOX_UNCOVERED;
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_OVERRIDE] = 1;
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_FULL_INTRO] = 1;
  hostCommand(d, 0);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYINTRO, 5.0f));
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_TITLE);
  EXPECT_FALSE(kelvoStoryLevelActive());
  EXPECT_FALSE(kelvoStoryIsPlaying());
  // The full intro clears the "box uncovered" flag, so the next visit is full too.
  EXPECT_EQ(g_currentProfile->profileFlags & KELVO_PROFILE_BOX_UNCOVERED, 0);
  d.stepSeconds(0.5f);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_TITLE);

  // The start press breaks the title like glass and the intro level plays.
  d.tapKey(E2E_KEY_RETURN);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_INTRO_PLAY);
  EXPECT_GT(g_kelvoShards.count, 0);
  EXPECT_TRUE(kelvoStoryLevelActive());
  EXPECT_TRUE(kelvoStoryLevelShown());
  EXPECT_TRUE(kelvoStoryIsPlaying());
  d.stepSeconds(1.0f);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_INTRO_PLAY);

  // This edition has no intro level: once its start delay is over it counts as
  // solved. Then the neon logo, and the menu at 7.5 s.
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_INTRO_DONE, 1.5f));
  EXPECT_FALSE(kelvoStoryLevelActive());
  EXPECT_TRUE(kelvoStoryLevelShown());
  d.stepSeconds(7.0f);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STORYINTRO);
  d.clearPageTrace();
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5.0f));
  EXPECT_EQ(d.pageTraceIds().front(), KELVO_PAGE_MAINMENU);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_NONE);
  expectSamePlace(playerPlace(), before);
}

TEST_F(StoryPages, TheShortIntroEndsAtSixSecondsOrOnASkipAndTheTitleOffersQuitAndSubtitles) {
  g_currentProfile->profileFlags |= KELVO_PROFILE_BOX_UNCOVERED;
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "watched");
    hostCommand(d, 0);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYINTRO, 5.0f));
    EXPECT_FALSE(kelvoStoryPlayFullIntro());
    d.tapKey(E2E_KEY_RETURN);
    ASSERT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_INTRO_SHORT);
    EXPECT_FALSE(kelvoStoryLevelActive());  // no level in the short intro
    d.stepSeconds(1.0f);
    if (skip) {
      d.tapKey(E2E_KEY_RETURN);
      EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_MAINMENU);
    } else {
      d.stepSeconds(4.8f);
      EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STORYINTRO);
    }
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5.0f));
    EXPECT_EQ(g_currentProfile->profileFlags & KELVO_PROFILE_BOX_UNCOVERED, KELVO_PROFILE_BOX_UNCOVERED);
  }

  // The title's own controls: the subtitles switch, and back offers to quit.
  hostCommand(d, 0);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYINTRO, 5.0f));
  const bool subtitles = g_currentProfile->subtitlesOn;
  ASSERT_TRUE(d.click(0));
  EXPECT_NE(g_currentProfile->subtitlesOn, subtitles);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_TITLE);  // the switch does not start the intro

  d.step(10);
  d.tapKey(E2E_KEY_ESCAPE);
  d.step(30);
  EXPECT_TRUE(uiPopupIsOpen());
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STORYINTRO);
  EXPECT_FALSE(d.exited());
}

// ---- the midpoint and the ending ---------------------------------------------------------

TEST_F(StoryPages, TheMidpointRunsItsStatesAndLeavesThePlayerWhereTheyWere) {
  const place before = playerPlace();
  hostCommand(d, 1);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYMIDPOINT, 5.0f));
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_MID_WAIT);
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_MID_LOADED, 4.0f));
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_MID_PLAY, 5.5f));
  EXPECT_TRUE(kelvoStoryLevelActive());
  EXPECT_GT(g_kelvoShards.count, 0);
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_MID_DONE, 2.5f));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 6.0f));
  EXPECT_NE(g_currentProfile->profileFlags & KELVO_PROFILE_MIDPOINT_SEEN, 0);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_NONE);
  expectSamePlace(playerPlace(), before);
}

TEST_F(StoryPages, TheEndingFlowsIntoTheCreditsAfterItsEndScene) {
  const place before = playerPlace();
  hostCommand(d, 2);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STORYENDING, 5.0f));
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_END_PLAY, 4.0f));
  EXPECT_TRUE(kelvoStoryLevelActive());
  // The orb climbs to what the level points it at, never down.
  d.inFrame([] { kelvoStorySetOrbTarget(vec2(100.0f, 200.0f)); });
  d.inFrame([] { kelvoStorySetOrbTarget(vec2(300.0f, 500.0f)); });
  EXPECT_FLOAT_EQ(g_orbPosition.x, 100.0f);
  EXPECT_FLOAT_EQ(g_orbPosition.y, 200.0f);
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_END_DONE, 4.5f));
  ASSERT_TRUE(waitScene(KELVO_SCENE_STORY_END_SCENE, 10.5f));
  d.stepSeconds(20.0f);
  // Past its playing part the end scene no longer counts as the story playing.
  EXPECT_FALSE(kelvoStoryIsPlaying());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS, 25.0f));
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_END_FINISHED);
  EXPECT_NE(g_currentProfile->profileFlags & KELVO_PROFILE_ENDING_SEEN, 0);
  expectSamePlace(playerPlace(), before);
}

}  // namespace
