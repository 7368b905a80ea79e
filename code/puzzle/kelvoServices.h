// What the puzzle rules ask of the game view, the interface, the application
// and the pages: camera shakes and pulses, droplets, particle starts, sounds,
// music and voice, and a few page queries.
//
// Until those subsystems exist these are stand-ins that only record what they
// were asked (g_kelvoServiceLog), so the rules run headless and tests can see
// which effects a move caused. Each function keeps the name its owner will
// give it; when the owner is built, its definition replaces the one in
// kelvoServices.cpp and the record goes.
#pragma once

#include <cstdint>

#include "puzzle/kelvoDroplets.h"  // droplet splashes the rules start
#include "puzzle/kelvoMenuDraw.h"  // subtitles the rules start
#include "puzzle/kelvoNews.h"
#include "puzzle/kelvoSound.h"
#include "puzzle/kelvoStoreSettings.h"
#include "puzzle/kelvoCamera.h"  // camera shakes, pulses, scene state
#include "puzzle/kelvoHeader.h"  // header height, hint offer
#include "ui/ui.h"
#include "util/vector.h"

#define KELVO_SERVICE_MAX_SOUNDS 128

// ---- what the stand-ins were asked ------------------------------------------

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
  float stageHeaderTarget;
  // Answers the stand-ins give; tests set them.
  float headerHeight;
  bool offerHint;
  bool storyLevelActive;
  int sceneState;  // the stage camera's scene state (0 none)
};

extern kelvoServiceLog g_kelvoServiceLog;

// Forgets everything recorded and restores the default answers.
void kelvoServicesReset();

// ---- game view --------------------------------------------------------------

// ---- particles (the rules' emitter calls) -----------------------------------
// A single sprite burst at a point in board pixels.
void kelvoFxBurst(int texture, float x, float y, const vec4& colour, float size, int layerBits);
// A ring of particles expanding from a point.
void kelvoFxRing(int texture, float x, float y, const vec4& colour, float radius, int count, float startAngle,
                 int layerBits);
void kelvoFxClearAll();

// ---- interface --------------------------------------------------------------
float kelvoUiGetScale();
bool kelvoUiIsLevelPageButtonHighlighted();
vec4 kelvoUiGetLevelPageButtonRect();

// ---- application ------------------------------------------------------------
// (The game state, the profiles, awards and the progression have their own
// modules: kelvoState.h, kelvoAwards.h, kelvoProgress.h, kelvoQueries.h.)
void kelvoPlayGameSound(int sound, float volume);
void kelvoFadeToMusicTrack(int track, bool loop, float fadeOut, float delay, float fadeIn);

// Leaderboards: no online service is signed in, so nothing is submitted.
struct kelvoLeaderboardDef {
  int nameStrId;
};

class kelvoLeaderboardCache {
 public:
  void submitScore(int board, int score);
  const kelvoLeaderboardDef* getBoardDef(int board) const;
};

extern kelvoLeaderboardCache g_leaderboardCache;

// ---- pages ------------------------------------------------------------------
bool kelvoStoryLevelActive();
void kelvoStoryAdvance();
void kelvoStorySetOrbTarget(vec2 position);
