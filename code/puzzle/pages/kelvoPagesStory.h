// The story sequences: the title screen and intro (51), the midpoint (52) and
// the ending (53), each a short special level played full screen on game
// object 4 between pictures that break like glass. They drive the story scene
// states (KELVO_SCENE_STORY_*) of the stage camera; the rules, the board
// renderer, the backdrop and the menu particles ask the predicates below what
// the story is doing. The story belongs to another pack than this edition's:
// its art and sounds are not part of this build, so the pages draw only what is
// loaded and skip the rest (logging each missing texture once).
#pragma once

#include "util/vector.h"

struct rlTexture;

// The end scene: the orb is released at 36 s and the scene ends at 43 s; its
// first 19 s count as playing (the shared timing constants of the backdrop).
#define KELVO_STORY_ORB_RELEASE 36.0f
#define KELVO_STORY_SCENE_LENGTH 43.0f
#define KELVO_STORY_PLAYING_PART 19.0f

// Story stages (played on game object 4).
#define KELVO_STORY_STAGE_INTRO 49
#define KELVO_STORY_STAGE_MIDPOINT 50
#define KELVO_STORY_STAGE_ENDING 51

// Profile flags the story reads and writes.
#define KELVO_PROFILE_BOX_UNCOVERED 0x20000
#define KELVO_PROFILE_MIDPOINT_SEEN 0x40000
#define KELVO_PROFILE_ENDING_SEEN 0x80000

// Host option bytes that override the profile's story flags (byte 6 switches
// the override on).
enum {
  KELVO_HOST_OPTION_STORY_OVERRIDE = 6,
  KELVO_HOST_OPTION_STORY_FULL_INTRO = 7,
  KELVO_HOST_OPTION_STORY_MIDPOINT_SEEN = 8,
  KELVO_HOST_OPTION_STORY_ENDING_SEEN = 9,
};

// g_storyClock and g_orbPosition live with the backdrop, which advances the
// clock every frame.
struct kelvoStoryState {
  float titleFade;  // 0..1
  float hintFade;   // 0..1
  // The profile's position when the title screen was entered.
  int savedLevel, savedStage, savedTier, savedPane;
  bool savedValid;
  bool fromCutscenes;  // a replay started from the cutscenes page
  bool neonLit;
  float chordTimer;
  bool musicFirstStart;  // true until the title music has started once
  vec2 orbBase;
};

extern kelvoStoryState g_kelvoStory;

// Start-of-run values (the title music has not started yet).
void kelvoStoryReset();

// ---- predicates and steps --------------------------------------------------------
// A story level is being played (scene states 10, 15, 19).
bool kelvoStoryLevelActive();
// A level completion inside a story sequence: moves the sequence on; the
// story clock restarts in every case.
void kelvoStoryAdvance();
// The ending's orb climbs to a point (never down), in states 19 and 20 only.
void kelvoStorySetOrbTarget(vec2 point);
// A story level is on screen: played, or fading out after it was solved.
bool kelvoStoryLevelShown();
bool kelvoStoryIsPlaying();
bool kelvoStoryPlayFullIntro();
float kelvoStoryTitlePulse();
void kelvoShatterReset();
float kelvoEaseOutAbove(float a, float lo, float hi);
float kelvoEaseInBelow(float a, float lo, float hi);
void kelvoEmitOrbSparkles(int layer);
// The title's light rays draw nothing; kept as the hooks the menus call.
void kelvoStoryResetGodRays();
void kelvoStoryTickGodRays(bool live);
void kelvoStoryDrawGodRays();

// The texture when it is loaded; otherwise null, logging the first time a page
// asks for that texture. Pages draw nothing in place of a missing texture.
rlTexture* kelvoLoadedTextureOrLog(int texture);

// ---- pages 51-53 --------------------------------------------------------------------
void kelvo_storyIntroEnter();
void kelvo_storyIntroTick(bool live);
void kelvoDrawStoryIntro(bool live);
void kelvo_storyMidpointEnter();
void kelvo_storyMidpointTick(bool live);
void kelvoDrawStoryMidpoint(bool live);
void kelvo_storyEndingEnter();
void kelvo_storyEndingTick(bool live);
void kelvoDrawStoryEnding(bool live);
