// The fake back end: plays nothing and records every request, so tests can see
// which record a stop or a fade reached and what volume the device was given.
// Records are handed out like mixer channels: the lowest one not playing.
#include "audio/audiodevice.h"

// The one state that every fake function reads and writes. Tests reach it through
// audioFakeGetState, so they see exactly what the device layer asked for.
static audioFakeState s_audioFake;

audioFakeState* audioFakeGetState() { return &s_audioFake; }

// Value-initialising clears every field, failSetup and failCreate included. A test that wants a
// failure must set the flag after calling this.
void audioFakeReset() { s_audioFake = audioFakeState(); }

static bool audioFakeSetup() {
  // Returns before anything is cleared, so a refused setup leaves every recorded field and the
  // flag as they were.
  if (s_audioFake.failSetup) return false;
  // failCreate outlives set-up, so a test can set it before audioDeviceSetup and see every load
  // refused. Every other field starts fresh.
  bool failCreate = s_audioFake.failCreate;
  s_audioFake = audioFakeState();
  s_audioFake.failCreate = failCreate;
  s_audioFake.setUp = true;
  // -1 means no track, the same value that stopMusic leaves.
  s_audioFake.musicSlot = -1;
  return true;
}

static void audioFakeUnSetup() { s_audioFake.setUp = false; }

// A source is accepted only when failCreate is clear, data is non-null and size is positive. Only
// the failCreate refusal writes *error.
static bool audioFakeCreate(const void* data, int size, std::string* error) {
  if (s_audioFake.failCreate) *error = "the fake device refuses every source";
  return !s_audioFake.failCreate && data && size > 0;
}

static bool audioFakeCreateSound(int slot, const void* data, int size, std::string* error) {
  if (!audioFakeCreate(data, size, error)) return false;
  s_audioFake.soundSource[slot] = true;
  s_audioFake.soundSize[slot] = size;
  return true;
}

// Any record still playing this slot ends with it, as the mixer back end's channels do when their
// chunk is freed.
static void audioFakeDestroySound(int slot) {
  s_audioFake.soundSource[slot] = false;
  for (audioFakeRecord& record : s_audioFake.records) {
    if (record.playing && record.slot == slot) record.playing = false;
  }
}

static bool audioFakeCreateMusic(int slot, const void* data, int size, std::string* error) {
  if (!audioFakeCreate(data, size, error)) return false;
  s_audioFake.musicSource[slot] = true;
  return true;
}

static void audioFakeDestroyMusic(int slot) { s_audioFake.musicSource[slot] = false; }

// Hands out the lowest record that is not playing, as the mixer back end scans channels. With
// records 0 and 2 playing, the next play gets 1. A slot without a source, or all 32 records busy,
// gives -1.
static int audioFakePlaySound(int slot, bool loop, float volume) {
  if (!s_audioFake.soundSource[slot]) return -1;
  for (int index = 0; index < AUDIO_DEVICE_MAX_PLAYING; index++) {
    audioFakeRecord& record = s_audioFake.records[index];
    if (record.playing) continue;
    record.playing = true;
    record.slot = slot;
    record.loop = loop;
    record.volume = volume;
    return index;
  }
  return -1;
}

// The record indexes the array directly, so it must be one that playSound returned (0..31).
static void audioFakeStopSound(int record) { s_audioFake.records[record].playing = false; }

static void audioFakeVolumeSound(int record, float volume) { s_audioFake.records[record].volume = volume; }

// Each start adds to musicStarts and each volume change adds to musicVolumeSets, so a test can
// tell a restart from a re-levelling.
static bool audioFakePlayMusic(int slot, bool loop, float volume) {
  if (!s_audioFake.musicSource[slot]) return false;
  s_audioFake.musicPlaying = true;
  s_audioFake.musicSlot = slot;
  s_audioFake.musicLoop = loop;
  s_audioFake.musicVolume = volume;
  s_audioFake.musicStarts++;
  return true;
}

static void audioFakeStopMusic() {
  s_audioFake.musicPlaying = false;
  s_audioFake.musicSlot = -1;
}

static void audioFakeVolumeMusic(float volume) {
  s_audioFake.musicVolume = volume;
  s_audioFake.musicVolumeSets++;
}

static void audioFakeTick() { s_audioFake.ticks++; }

// A positional initialiser: the functions must stay in the order of audioDeviceBackend's fields,
// after the name.
static const audioDeviceBackend s_audioFakeBackend = {
    "fake",          audioFakeSetup,       audioFakeUnSetup,      audioFakeCreateSound, audioFakeDestroySound,
    audioFakeCreateMusic, audioFakeDestroyMusic, audioFakePlaySound, audioFakeStopSound,  audioFakeVolumeSound,
    audioFakePlayMusic,   audioFakeStopMusic,    audioFakeVolumeMusic, audioFakeTick,
};

const audioDeviceBackend* audioGetFakeBackend() { return &s_audioFakeBackend; }
