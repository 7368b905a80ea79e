/*
 * Keeps one static audioState for all sound and music bookkeeping and hands every actual load,
 * play, stop and volume change to the device layer, which audioSetup starts. Sounds are loaded
 * into slots, and each play returns a device record whose channel, volume and fade are tracked
 * here by record index. One music track is current at a time; audioTick advances the music fade
 * and each record's fade, starts a queued track once the current one has stopped, then pushes any
 * changed volumes to the device before ticking it. Heard volumes are products of master or channel
 * volume, fade volume and the slot's table volume.
 */
#include "audio/audio.h"

#include <string>

#include "audio/audiodevice.h"
#include "engine/engine.h"

static audioState s_audio;
// The asset path of each loaded sound, for audioGetFilename; set on load and cleared on unload and
// on reset.
static std::string s_audioSoundPaths[AUDIO_MAX_SOUNDS];

const audioState* audioGetState() { return &s_audio; }

static bool audioValidSound(int sound) { return sound >= 0 && sound < AUDIO_MAX_SOUNDS; }
static bool audioValidMusic(int music) { return music >= 0 && music < AUDIO_MAX_MUSIC; }
static bool audioValidRecord(int record) { return record >= 0 && record < AUDIO_MAX_PLAYING; }

// A track's own volume; 1.0 when no (valid) track is meant.
static float audioTrackVolume(int music) { return audioValidMusic(music) ? s_audio.musicVolume[music] : 1.0f; }

// =============================================================================
// Life cycle
// =============================================================================

static void audioResetState() {
  // Value-initialisation zeroes every member, so after audioInit alone currentMusic and
  // queuedMusic are 0, not -1, and every volume is 0; audioSetup sets the starting values.
  s_audio = audioState();
  for (std::string& path : s_audioSoundPaths) path.clear();
}

void audioInit() { audioResetState(); }

bool audioSetup() {
  audioResetState();
  s_audio.channelVolume[AUDIO_CHANNEL_EFFECTS] = 1.0f;
  s_audio.channelVolume[AUDIO_CHANNEL_VOICE] = 1.0f;
  s_audio.musicMasterVolume = 1.0f;
  s_audio.musicFadeVolume = 1.0f;
  s_audio.channelVolumeChanged = false;
  s_audio.musicVolumeChanged = false;
  // -1 marks no current and no queued track; the queue check in audioTick and audioStopMusic test
  // for it.
  s_audio.currentMusic = -1;
  s_audio.queuedMusic = -1;
  // The state above is set even when the device fails to start.
  return audioDeviceSetup();
}

void audioTick() {
  float dt = engineGetBaseDeltaSecs();

  // The queued track waits until the current one has faded out and stopped.
  if (s_audio.currentMusic == -1 && s_audio.musicFade.type == AUDIO_FADE_NONE && s_audio.queuedMusic >= 0) {
    // The delay counts down only after the fade-out has ended and stopped the track; a delay of
    // 0.5 at a 1/60 second step takes 30 ticks.
    s_audio.queuedDelay -= dt;
    if (s_audio.queuedDelay <= 0.0f) {
      s_audio.queuedDelay = 0.0f;
      // The queued track is never current here, so audioMusicStart starts it, and the fade-in type
      // makes audioPlayMusic begin it at fade volume 0.
      audioPlayMusic(s_audio.queuedMusic, s_audio.queuedMusicLoop, s_audio.queuedFadeType, s_audio.queuedFadeDuration,
                     false, false);
      s_audio.queuedMusic = -1;
    }
  }

  if (s_audio.musicFade.type != AUDIO_FADE_NONE) {
    int type = s_audio.musicFade.type;
    // The fade is reloaded from the volume actually heard, so a fade-out starts from the current
    // level rather than the 0 audioStartFade left in it.
    s_audio.musicFade.value = s_audio.musicFadeVolume;
    audioDoFade(&s_audio.musicFade);
    if (s_audio.musicFade.value != s_audio.musicFadeVolume) s_audio.musicVolumeChanged = true;
    s_audio.musicFadeVolume = s_audio.musicFade.value;
    // The fade has just ended: a fade-out stops the track at silence; a wait starts the remembered
    // track at full fade volume, forced because it is already current.
    if (s_audio.musicFade.type == AUDIO_FADE_NONE) {
      if (type == AUDIO_FADE_OUT) {
        s_audio.musicFadeVolume = 0.0f;
        audioStopMusic();
      } else if (type == AUDIO_FADE_WAIT) {
        s_audio.musicFadeVolume = 1.0f;
        audioMusicStart(s_audio.currentMusic, s_audio.currentMusicLoop, true, false);
      }
    }
  }

  // A finished fade-out leaves its sound playing, silent; callers stop it.
  for (int record = 0; record < AUDIO_MAX_PLAYING; record++) {
    audioFade* fade = &s_audio.playingFade[record];
    if (fade->type == AUDIO_FADE_NONE) continue;
    // Same reload as the music fade: each record's fade moves its own playingVolume.
    fade->value = s_audio.playingVolume[record];
    audioDoFade(fade);
    if (fade->value != s_audio.playingVolume[record]) s_audio.channelVolumeChanged = true;
    s_audio.playingVolume[record] = fade->value;
  }

  // Changes made by the setters since the last tick reach the device here, before its tick; the
  // flags are cleared after.
  if (s_audio.channelVolumeChanged) audioApplySoundVolume();
  if (s_audio.musicVolumeChanged) audioApplyMusicVolume();
  audioDeviceTick();
  s_audio.channelVolumeChanged = false;
  s_audio.musicVolumeChanged = false;

  // Counts only while a track is current; audioMusicStart resets it.
  if (s_audio.currentMusic != -1) s_audio.musicTime += dt;
}

void audioUnSetup() {
  for (int music = 0; music < AUDIO_MAX_MUSIC; music++) {
    if (s_audio.musicLoaded[music]) audioUnloadMusic(music);
  }
  for (int sound = 0; sound < AUDIO_MAX_SOUNDS; sound++) {
    if (s_audio.soundLoaded[sound]) audioUnloadSound(sound);
  }
  audioDeviceUnSetup();
}

void audioEnterBackground() {
  // The track stays current so that it can resume.
  if (audioDeviceWantsBackgroundStop()) audioDeviceStopMusic();
}

void audioExitBackground() {
  // Restarts the remembered track after a 3-second silent wait; with no current track the wait
  // ends in audioMusicStart(-1), which plays nothing.
  if (audioDeviceWantsBackgroundStop())
    audioPlayMusic(s_audio.currentMusic, s_audio.currentMusicLoop, AUDIO_FADE_WAIT, 3.0f, false, false);
}

// =============================================================================
// Loading
// =============================================================================

bool audioLoadSound(const audioSoundDef* definition, int slot) {
  // An occupied slot is refused: unload it first to reload it.
  if (!audioValidSound(slot) || s_audio.soundLoaded[slot] || !definition || !definition->name) return false;
  const char* subfolder = definition->subfolder ? definition->subfolder : "";
  // A subfolder "vo" gives the folder "audio/vo"; a null or empty one gives "audio".
  std::string folder = subfolder[0] ? engineFormat("audio/%s", subfolder) : "audio";
  std::string path = engineMakeAssetPathExt(folder.c_str(), definition->name, ".ogg");
  if (!audioDeviceLoadSound(slot, path.c_str())) return false;
  engineLog("Loaded %s\n", definition->name);
  s_audio.soundLoaded[slot] = true;
  // The table volume is multiplied into every later play of this slot.
  s_audio.soundVolume[slot] = definition->volume;
  s_audioSoundPaths[slot] = path;
  return true;
}

bool audioLoadMusic(const audioMusicDef* definition, int slot) {
  if (!audioValidMusic(slot) || s_audio.musicLoaded[slot] || !definition || !definition->name) return false;
  std::string path = engineMakeAssetPathExt("audio", definition->name, ".ogg");
  if (!audioDeviceLoadMusic(slot, path.c_str())) return false;
  s_audio.musicLoaded[slot] = true;
  s_audio.musicVolume[slot] = definition->volume;
  return true;
}

void audioUnloadSound(int slot) {
  if (!audioValidSound(slot) || !s_audio.soundLoaded[slot]) return;
  audioDeviceUnloadSound(slot);
  s_audio.soundLoaded[slot] = false;
  s_audioSoundPaths[slot].clear();
}

void audioUnloadMusic(int slot) {
  if (!audioValidMusic(slot) || !s_audio.musicLoaded[slot]) return;
  audioDeviceUnloadMusic(slot);
  s_audio.musicLoaded[slot] = false;
}

bool audioIsSoundLoaded(int slot) { return audioValidSound(slot) && s_audio.soundLoaded[slot]; }

const char* audioGetFilename(int slot) { return audioValidSound(slot) ? s_audioSoundPaths[slot].c_str() : ""; }

// =============================================================================
// Playing
// =============================================================================

int audioPlaySound(int sound, int channel, bool loop) { return audioPlaySoundVolume(sound, channel, loop, 1.0f); }

int audioPlaySoundVolume(int sound, int channel, bool loop, float volume) {
  if (channel == AUDIO_CHANNEL_VOICE && audioValidSound(sound)) {
    engineLog("Trying to play voice soundID %d volume at %f\n", sound, volume);
    engineLog("Loaded %d\n", (int)s_audio.soundLoaded[sound]);
  }
  if (!audioValidSound(sound) || !s_audio.soundLoaded[sound]) return -1;
  if (channel != AUDIO_CHANNEL_EFFECTS && channel != AUDIO_CHANNEL_VOICE) return -1;
  // Caller volume 0.5 and table volume 0.8 give 0.4, kept as the record's volume; on a channel at
  // 0.5 the device is given 0.2.
  float soundVolume = volume * s_audio.soundVolume[sound];
  int record = audioDevicePlaySound(sound, loop, s_audio.channelVolume[channel] * soundVolume);
  // A record outside this module's tables counts as nothing played, since its fade, channel and
  // volume could not be tracked.
  if (!audioValidRecord(record)) return -1;
  // Clears any fade left on this record by the sound that used it before.
  s_audio.playingFade[record].type = AUDIO_FADE_NONE;
  s_audio.playingChannel[record] = channel;
  s_audio.playingVolume[record] = soundVolume;
  return record;
}

void audioStopSound(int record) {
  if (!audioValidRecord(record)) return;
  audioDeviceStopSound(record);
  // Nothing is left to fade; the next sound on this record starts its own.
  s_audio.playingFade[record].type = AUDIO_FADE_NONE;
}

void audioStopChannel(int channel) {
  for (int record = 0; record < AUDIO_MAX_PLAYING; record++) {
    if (s_audio.playingChannel[record] == channel) audioStopSound(record);
  }
}

void audioStopAllSounds() {
  for (int record = 0; record < AUDIO_MAX_PLAYING; record++) audioStopSound(record);
}

void audioSoundFade(int fadeType, int record, float duration) {
  if (record == AUDIO_ALL) {
    // Starts the fade on every record, idle ones included.
    for (int each = 0; each < AUDIO_MAX_PLAYING; each++) audioStartFade(&s_audio.playingFade[each], fadeType, duration);
  } else if (audioValidRecord(record)) {
    audioStartFade(&s_audio.playingFade[record], fadeType, duration);
  }
}

void audioMusicStart(int music, bool loop, bool force, bool resetFade) {
  // The current track is not restarted unless forced.
  if (music == s_audio.currentMusic && !force) return;
  s_audio.currentMusic = music;
  s_audio.currentMusicLoop = loop;
  s_audio.musicFade.type = AUDIO_FADE_NONE;
  s_audio.musicTime = 0.0f;
  if (resetFade) s_audio.musicFadeVolume = 1.0f;
  // An unloaded or -1 track still becomes current, but nothing plays.
  if (audioValidMusic(music) && s_audio.musicLoaded[music]) {
    audioDevicePlayMusic(music, loop, s_audio.musicMasterVolume * s_audio.musicFadeVolume * audioTrackVolume(music));
  }
}

void audioPlayMusic(int music, bool loop, int fadeType, float duration, bool force, bool resetFade) {
  // Fade-in and wait both begin silent.
  if (fadeType == AUDIO_FADE_IN || fadeType == AUDIO_FADE_WAIT) s_audio.musicFadeVolume = 0.0f;
  if (fadeType == AUDIO_FADE_WAIT) {
    // The track starts when the wait ends.
    s_audio.currentMusic = music;
    s_audio.currentMusicLoop = loop;
  } else {
    audioMusicStart(music, loop, force, resetFade);
  }
  // Started after audioMusicStart, which clears the music fade, so that the new fade is not
  // cancelled.
  audioStartFade(&s_audio.musicFade, fadeType, duration);
}

void audioFadeToMusic(int music, bool loop, float fadeOut, float delay, float fadeIn) {
  // Otherwise any earlier queued track is replaced, and the queued fade is always a fade-in.
  if (music == s_audio.currentMusic) return;
  audioStartFade(&s_audio.musicFade, AUDIO_FADE_OUT, fadeOut);
  s_audio.queuedMusic = music;
  s_audio.queuedMusicLoop = loop;
  s_audio.queuedDelay = delay;
  s_audio.queuedFadeType = AUDIO_FADE_IN;
  s_audio.queuedFadeDuration = fadeIn;
}

void audioStopMusic() {
  if (s_audio.currentMusic == -1) return;
  audioDeviceStopMusic();
  s_audio.currentMusic = -1;
}

bool audioIsMusicPlaying(int music) { return music == s_audio.currentMusic; }

bool audioIsMusicPlayingOrQueued(int music) { return music == s_audio.currentMusic || music == s_audio.queuedMusic; }

bool audioIsAvailable() { return true; }

// =============================================================================
// Volumes and callbacks
// =============================================================================

void audioSetMusicVolume(float volume) {
  s_audio.musicMasterVolume = volume;
  s_audio.musicVolumeChanged = true;
}

float audioGetMusicVolume() { return s_audio.musicMasterVolume; }

// Out-of-range channels are ignored; the volume reaches the device on the next tick.
void audioSetSoundVolume(float volume, int channel) {
  if (channel < 0 || channel >= AUDIO_NUM_CHANNELS) return;
  s_audio.channelVolume[channel] = volume;
  s_audio.channelVolumeChanged = true;
}

void audioSetCallback(int slot, audioCallback callback) {
  if (audioValidRecord(slot)) s_audio.callbacks[slot] = callback;
}

void audioClearCallbacks(int slot) {
  if (slot == AUDIO_ALL) {
    for (audioCallback& callback : s_audio.callbacks) callback = nullptr;
  } else if (audioValidRecord(slot)) {
    s_audio.callbacks[slot] = nullptr;
  }
}

void audioTriggerCallback(int value, int slot) {
  // Nothing happens for an invalid slot or one with no callback.
  if (audioValidRecord(slot) && s_audio.callbacks[slot]) s_audio.callbacks[slot](value, slot);
}

// =============================================================================
// Fades and volumes
// =============================================================================

void audioStartFade(audioFade* fade, int type, float duration) {
  if (fade->type == type) {
    // A second request for the same fade may shorten it, never lengthen it.
    if (duration < fade->duration) fade->duration = duration;
    if (type == AUDIO_FADE_WAIT) fade->value = 0.0f;
    return;
  }
  fade->type = type;
  fade->duration = duration;
  fade->elapsed = 0.0f;
  fade->value = 0.0f;
}

static float audioClamp01(float value) {
  // Written so that NaN also gives 0.
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

void audioDoFade(audioFade* fade) {
  float dt = engineGetBaseDeltaSecs();
  fade->elapsed += dt;
  // A wait's target is its own value, so the volume holds until the time is up.
  float target = fade->type == AUDIO_FADE_IN ? 1.0f : fade->type == AUDIO_FADE_OUT ? 0.0f : fade->value;
  // A zero or negative duration ends at once rather than divide by it.
  if (fade->duration <= 0.0f || fade->elapsed >= fade->duration) {
    fade->type = AUDIO_FADE_NONE;
    fade->value = audioClamp01(target);
    return;
  }
  float before = fade->value;
  // The step covers dt's share of the time left: from 1 toward 0 over 2 seconds with dt 0.5, the
  // values run 0.667, 0.333, 0, then the fade ends.
  float after = before + (target - before) * dt / (fade->duration - fade->elapsed);
  // Near the end the time left is small and the step large: stop at the target
  // rather than overshoot it (a volume above 1 or below 0).
  if ((target - before) * (target - after) < 0.0f) after = target;
  fade->value = audioClamp01(after);
}

void audioApplySoundVolume() {
  for (int record = 0; record < AUDIO_MAX_PLAYING; record++) {
    // Runs over every record, idle ones too, indexing the channel volume by each record's
    // playingChannel.
    float channelVolume = s_audio.channelVolume[s_audio.playingChannel[record]];
    audioDeviceVolumeSound(record, channelVolume * s_audio.playingVolume[record]);
  }
}

void audioApplyMusicVolume() {
  // Master × fade × track volume; the track volume is 1 when no track is current.
  audioDeviceVolumeMusic(s_audio.musicMasterVolume * s_audio.musicFadeVolume * audioTrackVolume(s_audio.currentMusic));
}
