// Music, sound effects and voice. Sounds and music tracks are loaded into slots
// from ".ogg" files under "assets/audio"; sounds play on two channels with their
// own volumes (effects and voice), one music track plays at a time under a
// master volume, and both can fade. A track queued by audioFadeToMusic starts
// once the current one has faded out. Everything runs on the main thread; the
// device layer (audio/audiodevice.h) decodes and mixes.
#pragma once

#define AUDIO_MAX_SOUNDS  100
#define AUDIO_MAX_MUSIC   20
#define AUDIO_MAX_PLAYING 32

#define AUDIO_CHANNEL_EFFECTS 0
#define AUDIO_CHANNEL_VOICE   1
#define AUDIO_NUM_CHANNELS    2

// Fade types.
#define AUDIO_FADE_NONE 0
#define AUDIO_FADE_OUT  1  // toward 0
#define AUDIO_FADE_IN   2  // toward 1
#define AUDIO_FADE_WAIT 3  // silence for the duration, then the music restarts

// audioSoundFade and audioClearCallbacks: every record or slot.
#define AUDIO_ALL (-2)

// Sound definition flag: a voice-over line.
#define AUDIO_SOUND_FLAG_VOICE 0x2

// The leading members of a row of the game's sound table (the game's row type may
// extend it). An empty subfolder means the "audio" folder itself.
struct audioSoundDef {
  const char* subfolder;
  const char* name;
  float volume;
  int flags;
};

// The leading members of a row of the game's music table.
struct audioMusicDef {
  const char* name;
  float volume;
};

struct audioFade {
  int type;
  float elapsed;
  float duration;
  float value;
};

typedef void (*audioCallback)(int value, int slot);

struct audioState {
  bool soundLoaded[AUDIO_MAX_SOUNDS];
  float soundVolume[AUDIO_MAX_SOUNDS];
  bool musicLoaded[AUDIO_MAX_MUSIC];
  float musicVolume[AUDIO_MAX_MUSIC];
  float channelVolume[AUDIO_NUM_CHANNELS];
  int playingChannel[AUDIO_MAX_PLAYING];
  float playingVolume[AUDIO_MAX_PLAYING];  // sound volume x caller volume, moved by its fade
  float musicMasterVolume;
  float musicFadeVolume;  // 0..1
  bool channelVolumeChanged;
  bool musicVolumeChanged;
  int currentMusic;  // -1 none
  bool currentMusicLoop;
  audioFade playingFade[AUDIO_MAX_PLAYING];
  audioFade musicFade;
  audioCallback callbacks[AUDIO_MAX_PLAYING];
  float musicTime;  // seconds since the current music started
  int queuedMusic;  // -1 none
  bool queuedMusicLoop;
  float queuedDelay;
  int queuedFadeType;
  float queuedFadeDuration;
};

// Read-only view of the module's state (tests and debug displays).
const audioState* audioGetState();

// ---- life cycle -----------------------------------------------------------------
void audioInit();
// False when no device could be started; the engine's set-up then fails.
bool audioSetup();
void audioTick();
void audioUnSetup();
void audioEnterBackground();
void audioExitBackground();

// ---- loading --------------------------------------------------------------------
bool audioLoadSound(const audioSoundDef* definition, int slot);
bool audioLoadMusic(const audioMusicDef* definition, int slot);
void audioUnloadSound(int slot);
void audioUnloadMusic(int slot);
bool audioIsSoundLoaded(int slot);
const char* audioGetFilename(int slot);

// ---- playing --------------------------------------------------------------------
int audioPlaySound(int sound, int channel, bool loop);
// The playing-record index, or -1 when nothing was played.
int audioPlaySoundVolume(int sound, int channel, bool loop, float volume);
void audioStopSound(int record);
void audioStopChannel(int channel);
void audioStopAllSounds();
// record: one playing record, or AUDIO_ALL.
void audioSoundFade(int fadeType, int record, float duration);
void audioMusicStart(int music, bool loop, bool force, bool resetFade);
void audioPlayMusic(int music, bool loop, int fadeType, float duration, bool force, bool resetFade);
// Fades the current track out over fadeOut, waits delay, then fades music in over
// fadeIn. music -1 fades out with nothing to follow.
void audioFadeToMusic(int music, bool loop, float fadeOut, float delay, float fadeIn);
void audioStopMusic();
bool audioIsMusicPlaying(int music);
bool audioIsMusicPlayingOrQueued(int music);
bool audioIsAvailable();

// ---- volumes and callbacks ------------------------------------------------------
// Both volumes reach the device at the end of the next update.
void audioSetMusicVolume(float volume);
float audioGetMusicVolume();
void audioSetSoundVolume(float volume, int channel);
void audioSetCallback(int slot, audioCallback callback);
void audioClearCallbacks(int slot);
void audioTriggerCallback(int value, int slot);

// ---- fades ----------------------------------------------------------------------
void audioStartFade(audioFade* fade, int type, float duration);
// One step by the frame's base time step. The value moves toward the target and
// never passes it, and stays within 0..1.
void audioDoFade(audioFade* fade);
void audioApplySoundVolume();
void audioApplyMusicVolume();
