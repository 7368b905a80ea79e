// The stage camera: one (x, y, zoom) view over the painted world that holds
// the menus' scenery, the stage window and the played level, the scene state
// that says what the camera is doing, the per-page camera targets and the
// small shake and zoom-pulse rings the puzzle rules start on impacts.
#pragma once

#include "util/vector.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules

// Scene states. The first values are also defined by the board renderer's
// header with the same tokens.
#define KELVO_SCENE_NONE 0
#define KELVO_SCENE_STAGE_ENTER 1
#define KELVO_SCENE_LEVEL_ZOOMIN 2
#define KELVO_SCENE_LEVEL 3
#define KELVO_SCENE_LEVEL_LEAVE 4
#define KELVO_SCENE_LEVEL_ZOOMIN_SLOW 5
#define KELVO_SCENE_STAGE_OVERVIEW 6
#define KELVO_SCENE_STAGE_DONE 7
#define KELVO_SCENE_NEXT_STAGE 8
#define KELVO_SCENE_STORY_TITLE 9
#define KELVO_SCENE_STORY_INTRO_PLAY 10
#define KELVO_SCENE_STORY_INTRO_DONE 11
#define KELVO_SCENE_STORY_INTRO_SHORT 12
#define KELVO_SCENE_STORY_MID_WAIT 13
#define KELVO_SCENE_STORY_MID_LOADED 14
#define KELVO_SCENE_STORY_MID_PLAY 15
#define KELVO_SCENE_STORY_MID_DONE 16
#define KELVO_SCENE_STORY_MID_LEFT 17
#define KELVO_SCENE_STORY_END_WAIT 18
#define KELVO_SCENE_STORY_END_PLAY 19
#define KELVO_SCENE_STORY_END_DONE 20
#define KELVO_SCENE_STORY_END_SCENE 21
#define KELVO_SCENE_STORY_END_FINISHED 22
#define KELVO_SCENE_STAGE_INTRO 23

#define KELVO_CAMERA_NUM_PRESETS 6
#define KELVO_CAMERA_NUM_SHAKES 3
#define KELVO_CAMERA_NUM_PULSES 3
// Above this width / height the menu breathing zooms in a little further.
#define KELVO_CAMERA_WIDE_ASPECT 1.7877778f

struct kelvoCameraShakeRec {
  float remaining;
  float duration;
  vec2 direction;
  vec2 amplitude;
  vec2 frequency;
  vec2 offset;
};

struct kelvoCameraPulseRec {
  float remaining;
  float amplitude;
  float duration;
  bool shape;
  float offset;
};

struct kelvoStageCamera {
  int sceneState;
  int easeInOut;
  vec3 current, start, target, settled;
  vec4 viewCurrent, viewStart, viewTarget;
  int chapterCardIndex;
  float breathingOffset, breathingAmount;
  float clock;
  vec2 shakeOffset;
  float pulseOffset;
  float inLevelFocus;
  vec3 presets[KELVO_CAMERA_NUM_PRESETS];
  kelvoCameraShakeRec shakes[KELVO_CAMERA_NUM_SHAKES];
  int nextShake;
  kelvoCameraPulseRec pulses[KELVO_CAMERA_NUM_PULSES];
  int nextPulse;
};

extern kelvoStageCamera g_kelvoCamera;

// Game initialisation's share: scene 0, breathing amount 1, clock 0, rings clear.
void kelvoCameraReset();

int kelvoGetSceneState();
void kelvoSetSceneState(int state);

vec3* kelvoGetCameraPresets();
void kelvoOnPageChange();
void kelvoOnTabSwitch();
void kelvoCameraTick();
void kelvoCameraEffectsReset();
void kelvoCameraEffectsTick();
void kelvoSetLevelCameraTarget();
void kelvoZoomOutToStage();
void kelvoLeaveLevel();
void kelvoZoomToStageOverview();
void kelvoStageToScreen(float wx, float wy, float* sx, float* sy);
// The normalised window through which the whole stage is seen.
vec4 kelvoGetStageViewRect();
bool kelvoIsOptionsPage();
bool kelvoIsRewardsPage();
bool kelvoIsGameplayPage();
