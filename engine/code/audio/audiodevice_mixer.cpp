// The SDL2_mixer back end. Every call here comes from the main thread; the mixer
// mixes on SDL's audio thread, which never touches the module's state (no mixer
// callbacks are installed).
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "audio/audiodevice.h"
#include "base/debug.h"

#define AUDIO_MIXER_FREQUENCY 44100
#define AUDIO_MIXER_CHUNK     1024

struct audioMixerState {
  bool open;
  bool usedDummyDriver;
  Mix_Chunk* chunks[AUDIO_DEVICE_MAX_SOUNDS];
  Mix_Music* music[AUDIO_DEVICE_MAX_MUSIC];
};

static audioMixerState s_audioMixer;

static int audioMixerVolume(float volume) { return (int)lroundf(volume * MIX_MAX_VOLUME); }

static bool audioMixerOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(AUDIO_MIXER_FREQUENCY, AUDIO_S16SYS, 2, AUDIO_MIXER_CHUNK) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

static bool audioMixerSetup() {
  s_audioMixer = audioMixerState();
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) engineLog("Ogg Vorbis decoder not available: %s\n", SDL_GetError());
  if (!audioMixerOpen()) {
    // A machine without a sound card (a server, a container) still runs the
    // game, silently, rather than refusing to start.
    engineLog("No sound device (%s): continuing without sound on the dummy audio driver\n", SDL_GetError());
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    s_audioMixer.usedDummyDriver = true;
    if (!audioMixerOpen()) {
      engineLog("Dummy audio driver failed too: %s\n", SDL_GetError());
      SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      Mix_Quit();
      return false;
    }
  }
  Mix_AllocateChannels(AUDIO_DEVICE_MAX_PLAYING);
  s_audioMixer.open = true;
  return true;
}

static void audioMixerUnSetup() {
  if (!s_audioMixer.open) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (Mix_Chunk*& chunk : s_audioMixer.chunks) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
  for (Mix_Music*& music : s_audioMixer.music) {
    if (music) Mix_FreeMusic(music);
    music = nullptr;
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  Mix_Quit();
  // Give a sound card plugged in later its chance at the next start.
  if (s_audioMixer.usedDummyDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  s_audioMixer = audioMixerState();
}

static bool audioMixerCreateSound(int slot, const void* data, int size, std::string* error) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, size);
  if (!rw) {
    *error = SDL_GetError();
    return false;
  }
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (!chunk) {
    *error = Mix_GetError();
    return false;
  }
  s_audioMixer.chunks[slot] = chunk;
  return true;
}

static void audioMixerDestroySound(int slot) {
  Mix_Chunk* chunk = s_audioMixer.chunks[slot];
  if (!chunk) return;
  // Mix_FreeChunk halts the channels that still play it.
  Mix_FreeChunk(chunk);
  s_audioMixer.chunks[slot] = nullptr;
}

static bool audioMixerCreateMusic(int slot, const void* data, int size, std::string* error) {
  // The music decoder reads from this memory for as long as the track exists; the
  // device layer keeps it alive until destroyMusic.
  SDL_RWops* rw = SDL_RWFromConstMem(data, size);
  if (!rw) {
    *error = SDL_GetError();
    return false;
  }
  Mix_Music* music = Mix_LoadMUS_RW(rw, 1);
  if (!music) {
    *error = Mix_GetError();
    return false;
  }
  s_audioMixer.music[slot] = music;
  return true;
}

static void audioMixerDestroyMusic(int slot) {
  if (s_audioMixer.music[slot]) Mix_FreeMusic(s_audioMixer.music[slot]);
  s_audioMixer.music[slot] = nullptr;
}

static int audioMixerPlaySound(int slot, bool loop, float volume) {
  Mix_Chunk* chunk = s_audioMixer.chunks[slot];
  if (!chunk) return -1;
  // The channel is chosen here rather than by the mixer so that its volume is set
  // before the first sample is mixed.
  for (int channel = 0; channel < AUDIO_DEVICE_MAX_PLAYING; channel++) {
    if (Mix_Playing(channel)) continue;
    Mix_Volume(channel, audioMixerVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) != channel) return -1;
    return channel;
  }
  return -1;
}

static void audioMixerStopSound(int record) { Mix_HaltChannel(record); }

static void audioMixerVolumeSound(int record, float volume) { Mix_Volume(record, audioMixerVolume(volume)); }

static bool audioMixerPlayMusic(int slot, bool loop, float volume) {
  Mix_Music* music = s_audioMixer.music[slot];
  if (!music) return false;
  Mix_VolumeMusic(audioMixerVolume(volume));
  if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
    engineLog("Could not play music %d: %s\n", slot, Mix_GetError());
    return false;
  }
  return true;
}

static void audioMixerStopMusic() { Mix_HaltMusic(); }

static void audioMixerVolumeMusic(float volume) { Mix_VolumeMusic(audioMixerVolume(volume)); }

static void audioMixerTick() {}

static const audioDeviceBackend s_audioMixerBackend = {
    "SDL2_mixer",          audioMixerSetup,       audioMixerUnSetup,      audioMixerCreateSound,
    audioMixerDestroySound, audioMixerCreateMusic, audioMixerDestroyMusic, audioMixerPlaySound,
    audioMixerStopSound,   audioMixerVolumeSound, audioMixerPlayMusic,    audioMixerStopMusic,
    audioMixerVolumeMusic, audioMixerTick,
};

const audioDeviceBackend* audioGetMixerBackend() { return &s_audioMixerBackend; }
