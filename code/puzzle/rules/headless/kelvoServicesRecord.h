// The headless services: what the rules asked of the game, recorded instead of
// drawn or played, and the answers the game would give, which a test may set.
// Linked by the level tools and the rules tests (kelvo_rules_headless), never
// by the game.
#pragma once

#include "puzzle/rules/kelvoServices.h"

#define KELVO_SERVICE_MAX_SOUNDS 128

struct kelvoServiceLog {
  int cameraShakes;
  int cameraPulses;
  int bursts;  // particle bursts of every kind started
  int particleClears;
  int sounds[KELVO_SERVICE_MAX_SOUNDS];  // plays per sound id
  int lastSound;
  float lastSoundVolume;
  int voiceOvers;
  int musicChanges;
  int scoresSubmitted;
  int storyAdvances;
  int awardCalls;  // award unlocks, counters and recounts
  int dropletSplashes;
  int subtitles;
  float stageHeaderTarget;
  // Answers the headless services give; tests set them.
  float headerHeight;
  bool offerHint;
  bool storyLevelActive;
};

extern kelvoServiceLog g_kelvoServiceLog;
