// The headless services (see kelvoServices.h): nothing here draws or plays
// anything; each call is counted in g_kelvoServiceLog and every question gets
// the quiet answer a test can change.
#include "puzzle/rules/headless/kelvoServicesRecord.h"

#include <cstring>

#include "puzzle/rules/kelvoGame.h"

kelvoServiceLog g_kelvoServiceLog;

void kelvoServicesReset() {
  memset(&g_kelvoServiceLog, 0, sizeof(g_kelvoServiceLog));
}

// ---- sound and music --------------------------------------------------------

void kelvoPlayGameSound(int sound, float volume) {
  if (sound >= 0 && sound < KELVO_SERVICE_MAX_SOUNDS) ++g_kelvoServiceLog.sounds[sound];
  g_kelvoServiceLog.lastSound = sound;
  g_kelvoServiceLog.lastSoundVolume = volume;
}
void kelvoFadeToMusicTrack(int, bool, float, float, float) { ++g_kelvoServiceLog.musicChanges; }
void kelvoPlayVoiceOver(int) { ++g_kelvoServiceLog.voiceOvers; }
void kelvoLoadMusicTrack(int) {}

// ---- particles --------------------------------------------------------------

void kelvoFxBurst(int, float, float, const vec4&, float, int) { ++g_kelvoServiceLog.bursts; }
void kelvoFxRing(int, float, float, const vec4&, float, int, float, int) { ++g_kelvoServiceLog.bursts; }
void kelvoFxClearAll() { ++g_kelvoServiceLog.particleClears; }

// ---- camera, header and lens effects ----------------------------------------

void kelvoCameraShake(float, float, float, float, float, vec2) { ++g_kelvoServiceLog.cameraShakes; }
void kelvoCameraPulse(float, float, int) { ++g_kelvoServiceLog.cameraPulses; }
float kelvoGetStageCameraClock() { return 0.0f; }
void kelvoSetStageHeaderTarget(float target) { g_kelvoServiceLog.stageHeaderTarget = target; }
void kelvoSetupCameraPresets() {}
void kelvoDropletsSplash(int, float, float, float, float, int, const vec4&, const vec4&, const vec4&) {
  ++g_kelvoServiceLog.dropletSplashes;
}
void kelvoDropletsClearBursts() {}
float kelvoHudHeaderHeight() { return g_kelvoServiceLog.headerHeight; }
bool kelvoHudShouldOfferHint() { return g_kelvoServiceLog.offerHint; }
void kelvoStartSubtitles(int) { ++g_kelvoServiceLog.subtitles; }

// ---- interface --------------------------------------------------------------

float kelvoUiGetScale() { return 1.0f; }
bool kelvoUiIsLevelPageButtonHighlighted() { return false; }
vec4 kelvoUiGetLevelPageButtonRect() { return vec4(); }

// ---- awards -----------------------------------------------------------------

void awardUnlock(int) { ++g_kelvoServiceLog.awardCalls; }
void awardIncrement(int) { ++g_kelvoServiceLog.awardCalls; }
void awardSetCounterInt(int, int) { ++g_kelvoServiceLog.awardCalls; }
void awardSetCounterFloat(int, float) { ++g_kelvoServiceLog.awardCalls; }
void awardRaiseCounterInt(int, int) { ++g_kelvoServiceLog.awardCalls; }
void awardUpdatePearlCounters() { ++g_kelvoServiceLog.awardCalls; }
void awardUpdatePackAwards() { ++g_kelvoServiceLog.awardCalls; }
void awardUpdateJewelAwards() { ++g_kelvoServiceLog.awardCalls; }

// ---- store settings and news ------------------------------------------------

bool kelvoHasStoreLink(int) { return false; }
bool kelvoCanRate(int) { return false; }
bool kelvoIsSecondTitleReleased() { return false; }
void newsFeedReset() {}

// ---- leaderboards -----------------------------------------------------------

void kelvoLeaderboardSubmitScore(int, int) { ++g_kelvoServiceLog.scoresSubmitted; }
int kelvoLeaderboardTitleTextId(int) { return 0; }

// ---- pages ------------------------------------------------------------------

bool kelvoStoryLevelActive() { return g_kelvoServiceLog.storyLevelActive; }
void kelvoStoryAdvance() { ++g_kelvoServiceLog.storyAdvances; }
void kelvoStorySetOrbTarget(vec2) {}

// ---- the board view's part of kelvoGame -------------------------------------
// Headless, no board is drawn: the motes stay still and no texture is loaded.
// Cell rectangles follow the layout the game holds, as the board view reads
// it (board origin at 4 and 5, cell size at 0 and 1, sprite size at 2 and 3),
// without the conveyor offset.

void kelvoGame::resetMotes() {}
void kelvoGame::tickMotes() {}

void kelvoGame::getTexelSize(int, float* u, float* v) const {
  *u = 0.0f;
  *v = 0.0f;
}

vec4 kelvoGame::getCellRect(int x, int y, vec4* out, int flags) const {
  const float* L = boardLayout;
  const float cx = L[4] + (x + 0.5f) * L[0], cy = L[5] + (y + 0.5f) * L[1];
  const bool cell = (flags & 1) != 0;
  const float w = cell ? L[0] : L[2], h = cell ? L[1] : L[3];
  const vec4 r(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f);
  if (out) *out = r;
  return r;
}
