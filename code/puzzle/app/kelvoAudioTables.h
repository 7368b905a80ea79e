// The game's sound and music tables. A sound id is a row of g_soundDefs and the
// audio slot it loads into; a music id is a row of g_musicTracks.
#pragma once

#define KELVO_NUM_SOUNDS 80
#define KELVO_NUM_MUSIC_TRACKS 13

// kelvoSoundDef::flags
#define KELVO_SOUND_EFFECT 1
#define KELVO_SOUND_VOICE 2

struct kelvoSoundDef {
  const char* subfolder;  // "" or "voiceover", below the asset folder "audio"
  const char* name;       // file name without ".ogg"
  float volume;
  int flags;
  int packMask;  // content-pack bits of the packs that use it
};

struct kelvoMusicTrack {
  const char* name;  // file name without ".ogg", in the asset folder "audio"
  float volume;
  int reserved;  // 0 in every row
  int packMask;
};

extern const kelvoSoundDef g_soundDefs[KELVO_NUM_SOUNDS];
extern const kelvoMusicTrack g_musicTracks[KELVO_NUM_MUSIC_TRACKS];
