/*
 * Loads the game's sound effects, voice-over lines and music tracks into the audio layer, picking
 * rows from the game's tables by id. Effects are loaded up front for the content packs owned,
 * while voice-over lines and music are loaded when asked for and, where memory is short, unloaded
 * again.
 */
#include "puzzle/app/kelvoSound.h"

#include "audio/audio.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoAudioTables.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoState.h"

// The audio layer reads the leading members of a row; the game's rows extend them.
static audioSoundDef soundDefOf(int id) {
  // The id is not range-checked here, so callers must pass one below KELVO_NUM_SOUNDS.
  const kelvoSoundDef& row = g_soundDefs[id];
  return audioSoundDef{row.subfolder, row.name, row.volume, row.flags};
}

static bool loadSoundRow(int id) {
  audioSoundDef def = soundDefOf(id);
  return audioLoadSound(&def, id);
}

bool kelvoPreloadSounds() {
  bool lowMemory = engineIsLowMemoryDevice();
  for (int i = 0; i < KELVO_NUM_SOUNDS; ++i) {
    const kelvoSoundDef& row = g_soundDefs[i];
    // Only effects of an owned pack load here; voice lines wait for kelvoPrepareVoiceOver.
    if (!(row.packMask & g_kelvoState.contentFlags)) continue;
    if (!(row.flags & KELVO_SOUND_EFFECT)) continue;
    if (lowMemory && i >= KELVO_LOWMEM_SKIP_FIRST && i <= KELVO_LOWMEM_SKIP_LAST) continue;
    loadSoundRow(i);
  }
  // Answers true whatever each load returned.
  return true;
}

void kelvoPrepareVoiceOver(int id) {
  if (id < 0 || id >= KELVO_NUM_SOUNDS) return;
  if (audioIsSoundLoaded(id)) return;
  // The channel is stopped before any voice row is unloaded.
  audioStopChannel(AUDIO_CHANNEL_VOICE);
  // At most one voice-over line stays in memory.
  for (int i = 0; i < KELVO_NUM_SOUNDS; ++i) {
    if (i != id && (g_soundDefs[i].flags & KELVO_SOUND_VOICE)) audioUnloadSound(i);
  }
  loadSoundRow(id);
}

void kelvoPlayVoiceOver(int id) {
  if (id < 0 || id >= KELVO_NUM_SOUNDS) return;
  kelvoPrepareVoiceOver(id);
  audioPlaySoundVolume(id, AUDIO_CHANNEL_VOICE, false, 1.0f);
}

void kelvoLoadMusicTrack(int id) {
  if (id < 0 || id >= KELVO_NUM_MUSIC_TRACKS) return;
  const kelvoMusicTrack& row = g_musicTracks[id];
  audioMusicDef def{row.name, row.volume};
  audioLoadMusic(&def, id);
}

void kelvoSelectMusicTrack(int id) {
  for (int j = 0; j < KELVO_NUM_MUSIC_TRACKS; ++j) {
    // Tracks still playing or queued stay loaded; the rest are unloaded only on low-memory
    // devices, so an out-of-range id just keeps those.
    if (j == id || audioIsMusicPlayingOrQueued(j)) {
      kelvoLoadMusicTrack(j);
    } else if (engineIsLowMemoryDevice()) {
      audioUnloadMusic(j);
    }
  }
}

void kelvoSelectStageMusic(int stage) {
  if (stage < 0 || stage >= KELVO_NUM_STAGES) return;
  kelvoSelectMusicTrack(g_stages[stage].musicTrack);
}
