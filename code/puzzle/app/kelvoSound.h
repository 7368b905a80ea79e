// The game's sounds, voice-over lines and music tracks: rows of the tables in
// kelvoAudioTables.h, whose row index is also the audio slot. Effects are
// preloaded once while loading, voice-over lines one at a time just before
// they play, music tracks when a stage or pack selects them.
#pragma once

#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules

#define KELVO_AMBIENT_SOUND_FIRST 68
#define KELVO_AMBIENT_SOUND_LAST 76
// Low-memory devices keep the ambience (68..77) out of the preload.
#define KELVO_LOWMEM_SKIP_FIRST 68
#define KELVO_LOWMEM_SKIP_LAST 77

bool kelvoPreloadSounds();
void kelvoPrepareVoiceOver(int id);
void kelvoSelectMusicTrack(int id);
void kelvoSelectStageMusic(int stage);
