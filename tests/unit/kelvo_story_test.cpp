// The story questions the rules, the board renderer and the backdrop ask, by
// scene state and story progress: which states play a level, which show one,
// when the story counts as playing, how a solved level moves each sequence
// on, where the orb may go, and the two easing curves of the end scene.
#include <gtest/gtest.h>

#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"

namespace {

class StoryStates : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvoInitState();
    kelvoSetCurrentProfile(0);
    kelvoStoryReset();
    kelvoSetSceneState(KELVO_SCENE_NONE);
    g_storyClock = 0.0f;
  }
  void TearDown() override { kelvoSetSceneState(KELVO_SCENE_NONE); }
};

TEST_F(StoryStates, EachStateAnswersLevelActiveShownAndPlaying) {
  struct row {
    int state;
    bool active, shown, playing;
  };
  const row rows[] = {
      {KELVO_SCENE_NONE, false, false, false},
      {KELVO_SCENE_LEVEL, false, false, false},
      {KELVO_SCENE_STORY_TITLE, false, false, false},
      {KELVO_SCENE_STORY_INTRO_PLAY, true, true, true},
      {KELVO_SCENE_STORY_INTRO_DONE, false, true, true},
      {KELVO_SCENE_STORY_INTRO_SHORT, false, false, true},
      {KELVO_SCENE_STORY_MID_WAIT, false, false, false},
      {KELVO_SCENE_STORY_MID_LOADED, false, false, false},
      {KELVO_SCENE_STORY_MID_PLAY, true, true, true},
      {KELVO_SCENE_STORY_MID_DONE, false, true, true},
      {KELVO_SCENE_STORY_MID_LEFT, false, false, false},
      {KELVO_SCENE_STORY_END_WAIT, false, false, false},
      {KELVO_SCENE_STORY_END_PLAY, true, true, true},
      {KELVO_SCENE_STORY_END_DONE, false, true, true},
      {KELVO_SCENE_STORY_END_SCENE, false, false, true},  // clock 0: inside its playing part
      {KELVO_SCENE_STORY_END_FINISHED, false, false, false},
      {KELVO_SCENE_STAGE_INTRO, false, false, false},
  };
  for (const row& r : rows) {
    kelvoSetSceneState(r.state);
    EXPECT_EQ(kelvoStoryLevelActive(), r.active) << r.state;
    EXPECT_EQ(kelvoStoryLevelShown(), r.shown) << r.state;
    EXPECT_EQ(kelvoStoryIsPlaying(), r.playing) << r.state;
  }
  kelvoSetSceneState(KELVO_SCENE_STORY_END_SCENE);
  g_storyClock = KELVO_STORY_PLAYING_PART;
  EXPECT_FALSE(kelvoStoryIsPlaying());
}

// Between the midpoint and the ending the story plays in the menus too; the
// host options stand in for the profile while their override is on.
TEST_F(StoryStates, OutsideItsStatesTheStoryPlaysBetweenMidpointAndEnding) {
  struct row {
    bool override_;
    int profileFlags;
    bool optionMid, optionEnd;
    bool playing;
  };
  const row rows[] = {
      {false, 0, false, false, false},
      {false, KELVO_PROFILE_MIDPOINT_SEEN, false, false, true},
      {false, KELVO_PROFILE_MIDPOINT_SEEN | KELVO_PROFILE_ENDING_SEEN, false, false, false},
      {false, 0, true, false, false},
      {true, 0, true, false, true},
      {true, KELVO_PROFILE_MIDPOINT_SEEN, false, false, false},
      {true, KELVO_PROFILE_MIDPOINT_SEEN, true, true, false},
  };
  for (const row& r : rows) {
    g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_OVERRIDE] = r.override_;
    g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_MIDPOINT_SEEN] = r.optionMid;
    g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_ENDING_SEEN] = r.optionEnd;
    g_currentProfile->profileFlags = r.profileFlags;
    for (int state : {KELVO_SCENE_NONE, KELVO_SCENE_STORY_MID_LEFT, KELVO_SCENE_STORY_END_FINISHED}) {
      kelvoSetSceneState(state);
      EXPECT_EQ(kelvoStoryIsPlaying(), r.playing) << state << " flags " << r.profileFlags;
    }
    // The title screen never counts as playing.
    kelvoSetSceneState(KELVO_SCENE_STORY_TITLE);
    EXPECT_FALSE(kelvoStoryIsPlaying());
  }
}

TEST_F(StoryStates, TheFullIntroFollowsTheBoxFlagUnlessReplayedOrOverridden) {
  EXPECT_TRUE(kelvoStoryPlayFullIntro());
  g_currentProfile->profileFlags |= KELVO_PROFILE_BOX_UNCOVERED;
  EXPECT_FALSE(kelvoStoryPlayFullIntro());
  g_kelvoStory.fromCutscenes = true;
  EXPECT_TRUE(kelvoStoryPlayFullIntro());
  g_kelvoStory.fromCutscenes = false;
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_OVERRIDE] = 1;
  EXPECT_FALSE(kelvoStoryPlayFullIntro());
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_FULL_INTRO] = 1;
  EXPECT_TRUE(kelvoStoryPlayFullIntro());
}

TEST_F(StoryStates, ASolvedLevelMovesEachSequenceOnAndAlwaysRestartsTheClock) {
  const int rows[][2] = {
      {KELVO_SCENE_STORY_INTRO_PLAY, KELVO_SCENE_STORY_INTRO_DONE},
      {KELVO_SCENE_STORY_MID_PLAY, KELVO_SCENE_STORY_MID_DONE},
      {KELVO_SCENE_STORY_END_PLAY, KELVO_SCENE_STORY_END_DONE},
      {KELVO_SCENE_NONE, KELVO_SCENE_NONE},
      {KELVO_SCENE_LEVEL, KELVO_SCENE_LEVEL},
      {KELVO_SCENE_STORY_TITLE, KELVO_SCENE_STORY_TITLE},
      {KELVO_SCENE_STORY_END_DONE, KELVO_SCENE_STORY_END_DONE},
  };
  for (const auto& r : rows) {
    kelvoSetSceneState(r[0]);
    g_storyClock = 5.0f;
    g_kelvoStory.chordTimer = 3.0f;
    kelvoStoryAdvance();
    EXPECT_EQ(kelvoGetSceneState(), r[1]) << r[0];
    EXPECT_EQ(g_storyClock, 0.0f) << r[0];
    if (r[0] == KELVO_SCENE_STORY_END_PLAY) {
      EXPECT_EQ(g_kelvoStory.chordTimer, 0.0f);
    }
  }
}

TEST_F(StoryStates, TheOrbOnlyClimbsAndOnlyAroundTheEndingLevel) {
  struct row {
    int state;
    vec2 from, to;
    bool moves;
  };
  const row rows[] = {
      {KELVO_SCENE_STORY_END_PLAY, vec2(10, 300), vec2(50, 200), true},
      {KELVO_SCENE_STORY_END_DONE, vec2(10, 300), vec2(50, 300), true},
      {KELVO_SCENE_STORY_END_PLAY, vec2(10, 300), vec2(50, 301), false},  // lower on the screen
      {KELVO_SCENE_STORY_END_SCENE, vec2(10, 300), vec2(50, 100), false},
      {KELVO_SCENE_LEVEL, vec2(10, 300), vec2(50, 100), false},
  };
  for (const row& r : rows) {
    kelvoSetSceneState(r.state);
    g_orbPosition = r.from;
    g_kelvoStory.orbBase = r.from;
    kelvoStorySetOrbTarget(r.to);
    const vec2 want = r.moves ? r.to : r.from;
    EXPECT_EQ(g_orbPosition.x, want.x) << r.state;
    EXPECT_EQ(g_orbPosition.y, want.y) << r.state;
    EXPECT_EQ(g_kelvoStory.orbBase.y, want.y) << r.state;
  }
}

TEST(StoryEasing, TheCurvesMeetTheLineAtTheirEdgesAndBendInside) {
  // Below lo the ease-out is the identity; at lo and hi it meets the curve's ends.
  EXPECT_FLOAT_EQ(kelvoEaseOutAbove(0.5f, 0.9f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(kelvoEaseOutAbove(0.9f, 0.9f, 1.0f), 0.9f);
  EXPECT_FLOAT_EQ(kelvoEaseOutAbove(1.0f, 0.9f, 1.0f), 0.95f);
  EXPECT_FLOAT_EQ(kelvoEaseOutAbove(0.95f, 0.9f, 1.0f), 0.9f + 0.1f * (0.5f - 0.125f));
  // Above hi the ease-in is the identity; at lo it starts half way.
  EXPECT_FLOAT_EQ(kelvoEaseInBelow(0.5f, 0.0f, 0.1f), 0.5f);
  EXPECT_FLOAT_EQ(kelvoEaseInBelow(0.0f, 0.0f, 0.1f), 0.05f);
  EXPECT_FLOAT_EQ(kelvoEaseInBelow(0.1f, 0.0f, 0.1f), 0.1f);
  EXPECT_FLOAT_EQ(kelvoEaseInBelow(0.05f, 0.0f, 0.1f), 0.1f * 1.25f * 0.5f);
  // The title pulse stays within 0.5..0.6.
  for (float t = 0.0f; t < 3.0f; t += 0.25f) {
    g_storyClock = t;
    EXPECT_GE(kelvoStoryTitlePulse(), 0.5f - 1e-6f);
    EXPECT_LE(kelvoStoryTitlePulse(), 0.6f + 1e-6f);
  }
}

}  // namespace
