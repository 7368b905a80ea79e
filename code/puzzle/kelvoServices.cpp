// Recording stand-ins for the services the puzzle rules call (see
// kelvoServices.h). Nothing here draws or plays anything.
#include "puzzle/kelvoServices.h"

#include <cstring>

#include "puzzle/kelvoGame.h"

// Each counter only grows between calls to kelvoServicesReset. Tests read them after a move to see
// which effects it caused.
kelvoServiceLog g_kelvoServiceLog;

void kelvoServicesReset() {
  // Zeroing the whole struct clears every count. It also sets each answer field back to zero or
  // false: headerHeight 0, offerHint and storyLevelActive false, sceneState 0.
  memset(&g_kelvoServiceLog, 0, sizeof(g_kelvoServiceLog));
}

// ---- game view --------------------------------------------------------------


// ---- particles --------------------------------------------------------------

void kelvoFxBurst(int, float, float, const vec4&, float, int) { ++g_kelvoServiceLog.bursts; }
// Rings add to the same bursts count as single bursts, so that count totals both kinds.
void kelvoFxRing(int, float, float, const vec4&, float, int, float, int) { ++g_kelvoServiceLog.bursts; }
void kelvoFxClearAll() { ++g_kelvoServiceLog.particleClears; }

// ---- interface --------------------------------------------------------------

float kelvoUiGetScale() { return 1.0f; }

// ---- application ------------------------------------------------------------

void kelvoPlayGameSound(int sound, float volume) {
  // Ids outside 0 to 127 get no per-sound count, but they still become lastSound along with their
  // volume.
  if (sound >= 0 && sound < KELVO_SERVICE_MAX_SOUNDS) ++g_kelvoServiceLog.sounds[sound];
  g_kelvoServiceLog.lastSound = sound;
  g_kelvoServiceLog.lastSoundVolume = volume;
}
void kelvoFadeToMusicTrack(int, bool, float, float, float) { ++g_kelvoServiceLog.musicChanges; }

kelvoLeaderboardCache g_leaderboardCache;

void kelvoLeaderboardCache::submitScore(int, int) { ++g_kelvoServiceLog.scoresSubmitted; }
// This always returns null, so every caller has to cope with a board that has no definition.
const kelvoLeaderboardDef* kelvoLeaderboardCache::getBoardDef(int) const { return nullptr; }

// ---- pages ------------------------------------------------------------------

bool kelvoStoryLevelActive() { return g_kelvoServiceLog.storyLevelActive; }
void kelvoStoryAdvance() { ++g_kelvoServiceLog.storyAdvances; }
void kelvoStorySetOrbTarget(vec2) {}
