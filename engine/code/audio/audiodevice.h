// The device layer under the audio module: it decodes and mixes, the module
// decides what plays. The file handling is shared (every source is made from a
// whole file read through the file layer; a track's file stays in memory while
// the slot is loaded, a sound's only while it is made); the decoding and mixing
// go to a back end: SDL2_mixer for the game, a fake that only records what it
// was asked, for tests.
//
// A playing record is a mixer channel: the record index that a play returns
// names that one sound, so stopping, re-levelling or fading a record acts on
// the sound that was started, never on another.
#pragma once

#include <string>

#include "file/file.h"

#define AUDIO_DEVICE_MAX_SOUNDS  100
#define AUDIO_DEVICE_MAX_MUSIC   20
#define AUDIO_DEVICE_MAX_PLAYING 32
// A sound is decoded whole as it is loaded, to 44.1 kHz stereo: 10.6 MB a
// minute. One that lasts longer than this, by what its pages claim or by what
// it holds, is refused before the mixer decodes it. The game's longest sound
// lasts 1.8 seconds (its longest track 32 seconds, and tracks stream).
#define AUDIO_DEVICE_MAX_SOUND_SECONDS 60

// What a back end offers. Volumes reach it already clamped to 0..1. The data a
// source is made from is a whole Ogg file, never empty. A sound is decoded
// whole by createSound: its data is freed when that returns. A track is decoded
// as it plays, from data the device layer keeps alive until destroyMusic. A
// source that cannot be made says why in *error (the decoder's words).
struct audioDeviceBackend {
  const char* name;
  bool (*setup)();
  void (*unSetup)();
  bool (*createSound)(int slot, const void* data, int size, std::string* error);
  void (*destroySound)(int slot);
  bool (*createMusic)(int slot, const void* data, int size, std::string* error);
  void (*destroyMusic)(int slot);
  // Starts a sound at the given volume; the record (0..31) or -1 when it cannot play.
  int (*playSound)(int slot, bool loop, float volume);
  void (*stopSound)(int record);
  void (*volumeSound)(int record, float volume);
  bool (*playMusic)(int slot, bool loop, float volume);
  void (*stopMusic)();
  void (*volumeMusic)(float volume);
  void (*tick)();
};

const audioDeviceBackend* audioGetMixerBackend();
const audioDeviceBackend* audioGetFakeBackend();
// The back end the next audioDeviceSetup uses (the mixer by default).
void audioDeviceUseBackend(const audioDeviceBackend* backend);
const audioDeviceBackend* audioDeviceGetBackend();

// The device layer's own record, zeroed at set-up.
struct audioDeviceState {
  const audioDeviceBackend* backend;  // the one set up, null before and after
  memBlock musicData[AUDIO_DEVICE_MAX_MUSIC];
  bool soundCreated[AUDIO_DEVICE_MAX_SOUNDS];
  bool musicCreated[AUDIO_DEVICE_MAX_MUSIC];
  bool musicPlaying;  // the handle of the current music
  int musicSlot;      // the slot it plays
};

bool audioDeviceSetup();
void audioDeviceUnSetup();
// A file that cannot be used (missing, empty, not Ogg Vorbis, a sound longer
// than AUDIO_DEVICE_MAX_SOUND_SECONDS, refused by the decoder) is logged with
// why: "Sound 3 cannot be used: <path> is empty".
bool audioDeviceLoadSound(int slot, const char* path);
bool audioDeviceLoadMusic(int slot, const char* path);
void audioDeviceUnloadSound(int slot);
void audioDeviceUnloadMusic(int slot);
int audioDevicePlaySound(int slot, bool loop, float volume);
void audioDeviceStopSound(int record);
void audioDeviceVolumeSound(int record, float volume);
bool audioDevicePlayMusic(int slot, bool loop, float volume);
void audioDeviceStopMusic();
void audioDeviceVolumeMusic(float volume);
// Whether the music should stop while the program is in the background (always here).
bool audioDeviceWantsBackgroundStop();
void audioDeviceTick();

// ---------------------------------------------------------------------------
// The fake back end, for tests: no sound, every request recorded
// ---------------------------------------------------------------------------

struct audioFakeRecord {
  bool playing;
  int slot;
  bool loop;
  float volume;
};

struct audioFakeState {
  bool setUp;
  bool failSetup;      // the next setup fails
  bool failCreate;     // every create fails while set
  bool soundSource[AUDIO_DEVICE_MAX_SOUNDS];
  int soundSize[AUDIO_DEVICE_MAX_SOUNDS];
  bool musicSource[AUDIO_DEVICE_MAX_MUSIC];
  audioFakeRecord records[AUDIO_DEVICE_MAX_PLAYING];
  bool musicPlaying;
  int musicSlot;
  bool musicLoop;
  float musicVolume;
  int musicStarts;     // playMusic calls that started a track
  int musicVolumeSets; // volumeMusic calls
  int ticks;
};

// The fake's record; tests read it and may end a sound (records[r].playing = false).
audioFakeState* audioFakeGetState();
void audioFakeReset();
