// Recording stand-ins for the services the puzzle rules call (see
// kelvoServices.h). Nothing here draws or plays anything.
#include "puzzle/kelvoServices.h"

#include <cstring>

#include "puzzle/kelvoGame.h"

kelvoServiceLog g_kelvoServiceLog;

void kelvoServicesReset() {
  memset(&g_kelvoServiceLog, 0, sizeof(g_kelvoServiceLog));
}

// ---- game view --------------------------------------------------------------

void kelvoCameraShake(float, float, float, float, float, vec2) { ++g_kelvoServiceLog.cameraShakes; }
void kelvoCameraPulse(float, float, int) { ++g_kelvoServiceLog.cameraPulses; }
void kelvoDropletsSplash(int, float, float, float, float, int, const vec4&, const vec4&, const vec4&) {
  ++g_kelvoServiceLog.dropletSplashes;
}
void kelvoDropletsClearBursts() { ++g_kelvoServiceLog.dropletClears; }
float kelvoHudHeaderHeight() { return g_kelvoServiceLog.headerHeight; }
bool kelvoHudShouldOfferHint() { return g_kelvoServiceLog.offerHint; }
void kelvoStartSubtitles(int) { ++g_kelvoServiceLog.subtitles; }
float kelvoGetStageCameraClock() { return 0.0f; }
void kelvoSetStageHeaderTarget(float target) { g_kelvoServiceLog.stageHeaderTarget = target; }
void kelvoSetupCameraPresets() {}
int kelvoGetSceneState() { return g_kelvoServiceLog.sceneState; }

// ---- particles --------------------------------------------------------------

void kelvoFxBurst(int, float, float, const vec4&, float, int) { ++g_kelvoServiceLog.bursts; }
void kelvoFxRing(int, float, float, const vec4&, float, int, float, int) { ++g_kelvoServiceLog.bursts; }
void kelvoFxClearAll() { ++g_kelvoServiceLog.particleClears; }

// ---- interface --------------------------------------------------------------

float kelvoUiGetScale() { return 1.0f; }
bool kelvoUiIsLevelPageButtonHighlighted() { return false; }
vec4 kelvoUiGetLevelPageButtonRect() { return vec4(); }

// ---- application ------------------------------------------------------------

void kelvoPlayGameSound(int sound, float volume) {
  if (sound >= 0 && sound < KELVO_SERVICE_MAX_SOUNDS) ++g_kelvoServiceLog.sounds[sound];
  g_kelvoServiceLog.lastSound = sound;
  g_kelvoServiceLog.lastSoundVolume = volume;
}
void kelvoPlayVoiceOver(int) { ++g_kelvoServiceLog.voiceOvers; }
void kelvoLoadMusicTrack(int) { ++g_kelvoServiceLog.musicChanges; }
void kelvoFadeToMusicTrack(int, bool, float, float, float) { ++g_kelvoServiceLog.musicChanges; }
bool kelvoHasStoreLink(int) { return false; }
bool kelvoCanRate(int) { return false; }
bool kelvoIsSecondTitleReleased() { return false; }
void newsFeedReset() {}

kelvoLeaderboardCache g_leaderboardCache;

void kelvoLeaderboardCache::submitScore(int, int) { ++g_kelvoServiceLog.scoresSubmitted; }
const kelvoLeaderboardDef* kelvoLeaderboardCache::getBoardDef(int) const { return nullptr; }

// ---- pages ------------------------------------------------------------------

bool kelvoStoryLevelActive() { return g_kelvoServiceLog.storyLevelActive; }
void kelvoStoryAdvance() { ++g_kelvoServiceLog.storyAdvances; }
void kelvoStorySetOrbTarget(vec2) {}
