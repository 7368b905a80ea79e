// The game's sounds, voice-over lines and music tracks: rows of the tables in
// kelvoAudioTables.h, whose row index is also the audio slot. Effects are
// preloaded once while loading, voice-over lines one at a time just before
// they play, music tracks when a stage or pack selects them.
#pragma once

#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules
#include "puzzle/rules/kelvoSoundIds_gen.h"

#define KELVO_AMBIENT_SOUND_FIRST KELVOSND_AMBIENCE_BIRDSONG1
#define KELVO_AMBIENT_SOUND_LAST KELVOSND_AMBIENCE_WIND4
// Low-memory devices keep the ambience and the zoom whoosh (68..77) out of the preload.
#define KELVO_LOWMEM_SKIP_FIRST KELVOSND_AMBIENCE_BIRDSONG1
#define KELVO_LOWMEM_SKIP_LAST KELVOSND_WHOOSH_ZOOM

bool kelvoPreloadSounds();
void kelvoPrepareVoiceOver(int id);
void kelvoSelectMusicTrack(int id);
void kelvoSelectStageMusic(int stage);
