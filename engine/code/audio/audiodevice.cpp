#include "audio/audiodevice.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/debug.h"

static audioDeviceState s_audioDevice;
static const audioDeviceBackend* s_audioDeviceNextBackend = nullptr;

// Whatever the module computes (fades, caller volumes above 1, table volumes of
// 2.0), the device only ever hears 0..1.
static float audioDeviceClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also catches NaN
  return volume > 1.0f ? 1.0f : volume;
}

static bool audioDeviceValidRecord(int record) { return record >= 0 && record < AUDIO_DEVICE_MAX_PLAYING; }

void audioDeviceUseBackend(const audioDeviceBackend* backend) { s_audioDeviceNextBackend = backend; }

const audioDeviceBackend* audioDeviceGetBackend() {
  return s_audioDeviceNextBackend ? s_audioDeviceNextBackend : audioGetMixerBackend();
}

bool audioDeviceSetup() {
  if (s_audioDevice.backend) audioDeviceUnSetup();
  s_audioDevice = audioDeviceState();
  const audioDeviceBackend* backend = audioDeviceGetBackend();
  if (!backend->setup()) {
    engineLog("Could not startup irrKlang sound engine\n");
    return false;
  }
  s_audioDevice.backend = backend;
  return true;
}

void audioDeviceUnSetup() {
  if (!s_audioDevice.backend) return;
  for (int slot = 0; slot < AUDIO_DEVICE_MAX_MUSIC; slot++) audioDeviceUnloadMusic(slot);
  for (int slot = 0; slot < AUDIO_DEVICE_MAX_SOUNDS; slot++) audioDeviceUnloadSound(slot);
  s_audioDevice.backend->unSetup();
  s_audioDevice = audioDeviceState();
}

typedef bool (*audioDeviceCreateFn)(int slot, const void* data, int size, std::string* error);

// Every sound and track of the game is Ogg Vorbis, and an Ogg file begins with
// this. Anything else is refused before a decoder guesses at it.
static bool audioDeviceIsOgg(const void* data, int size) {
  return size >= 4 && memcmp(data, "OggS", 4) == 0;
}

// An Ogg file in memory, as vorbisfile reads it.
struct audioOggMemory {
  const unsigned char* data;
  size_t size;
  size_t at;
};

static size_t audioOggRead(void* into, size_t size, size_t count, void* source) {
  audioOggMemory* memory = static_cast<audioOggMemory*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (memory->size - memory->at) / size);
  memcpy(into, memory->data + memory->at, items * size);
  memory->at += items * size;
  return items;
}

static int audioOggSeek(void* source, ogg_int64_t offset, int whence) {
  audioOggMemory* memory = static_cast<audioOggMemory*>(source);
  const ogg_int64_t base = whence == SEEK_CUR ? (ogg_int64_t)memory->at
                           : whence == SEEK_END ? (ogg_int64_t)memory->size
                                                : 0;
  if (offset < -base || offset > (ogg_int64_t)memory->size - base) return -1;
  memory->at = (size_t)(base + offset);
  return 0;
}

static long audioOggTell(void* source) { return (long)static_cast<audioOggMemory*>(source)->at; }

// Whether a sound is longer than a sound may last, as its pages claim (read
// without decoding) or, when they claim less, as its decoding counts: the
// pages' figure is only a claim, and the mixer decodes whatever sound the
// file holds. The count decodes no further than the bound and keeps nothing.
// A file whose headers cannot be read is left to the decoder to say why.
// *claimed is the length the pages claim, in seconds.
static bool audioDeviceSoundTooLong(const void* data, int size, double* claimed) {
  audioOggMemory memory = {static_cast<const unsigned char*>(data), (size_t)size, 0};
  const ov_callbacks callbacks = {audioOggRead, audioOggSeek, nullptr, audioOggTell};
  OggVorbis_File file;
  *claimed = 0.0;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return false;
  if (ov_seekable(&file)) *claimed = std::max(0.0, ov_time_total(&file, -1));
  double counted = 0.0;
  while (*claimed <= AUDIO_DEVICE_MAX_SOUND_SECONDS && counted <= AUDIO_DEVICE_MAX_SOUND_SECONDS) {
    float** pcm = nullptr;
    int link = 0;
    const long samples = ov_read_float(&file, &pcm, 4096, &link);
    if (samples == OV_HOLE) continue;
    if (samples <= 0) break;
    const vorbis_info* info = ov_info(&file, link);
    if (!info || info->rate <= 0) break;
    counted += (double)samples / (double)info->rate;
  }
  ov_clear(&file);
  return *claimed > AUDIO_DEVICE_MAX_SOUND_SECONDS || counted > AUDIO_DEVICE_MAX_SOUND_SECONDS;
}

// Reads the whole file and hands it to the back end. A track (kept not null)
// is decoded as it plays: on success its data is taken over from the file
// layer and kept in *kept until the source is destroyed. A sound is decoded
// whole as it is made: its length is checked first, and its data goes with
// the file. A file that cannot be used is logged with why: the game goes on
// without the sound, and the log is all that tells of it.
static bool audioDeviceLoad(const char* kind, int slot, const char* path, memBlock* kept,
                            audioDeviceCreateFn create) {
  fileHandle* handle = fileLoad(path);
  if (!handle) {
    // The file layer's sentence names the file: missing, empty or damaged.
    engineLog("%s %d cannot be used: %s\n", kind, slot, fileGetLastError());
    return false;
  }
  const void* data = fileGetData(handle);
  const int size = handle->fileLength;
  std::string error;
  double claimed = 0.0;
  if (!audioDeviceIsOgg(data, size)) {
    engineLog("%s %d cannot be used: %s is not Ogg Vorbis\n", kind, slot, path);
  } else if (!kept && audioDeviceSoundTooLong(data, size, &claimed)) {
    if (claimed > AUDIO_DEVICE_MAX_SOUND_SECONDS) {
      engineLog("%s %d cannot be used: %s lasts %.0f seconds, longer than the %d seconds a sound may last\n", kind,
                slot, path, claimed, AUDIO_DEVICE_MAX_SOUND_SECONDS);
    } else {
      engineLog("%s %d cannot be used: %s holds more than %d seconds of sound (its pages claim %.1f), longer than a "
                "sound may last\n",
                kind, slot, path, AUDIO_DEVICE_MAX_SOUND_SECONDS, claimed);
    }
  } else if (!create(slot, data, size, &error)) {
    engineLog("%s %d cannot be used: %s cannot be decoded (%s)\n", kind, slot, path,
              error.empty() ? "the decoder gives no reason" : error.c_str());
  } else {
    if (kept) *kept = fileTakeDataRef(handle);
    fileClose(handle);
    return true;
  }
  fileClose(handle);
  return false;
}

bool audioDeviceLoadSound(int slot, const char* path) {
  if (!s_audioDevice.backend || slot < 0 || slot >= AUDIO_DEVICE_MAX_SOUNDS || s_audioDevice.soundCreated[slot])
    return false;
  engineLog("Loading sound %d %s\n", slot, path);
  if (!audioDeviceLoad("Sound", slot, path, nullptr, s_audioDevice.backend->createSound))
    return false;
  engineLog("Load success\n");
  s_audioDevice.soundCreated[slot] = true;
  return true;
}

bool audioDeviceLoadMusic(int slot, const char* path) {
  if (!s_audioDevice.backend || slot < 0 || slot >= AUDIO_DEVICE_MAX_MUSIC || s_audioDevice.musicCreated[slot])
    return false;
  if (!audioDeviceLoad("Music", slot, path, &s_audioDevice.musicData[slot], s_audioDevice.backend->createMusic))
    return false;
  s_audioDevice.musicCreated[slot] = true;
  return true;
}

void audioDeviceUnloadSound(int slot) {
  if (!s_audioDevice.backend || slot < 0 || slot >= AUDIO_DEVICE_MAX_SOUNDS || !s_audioDevice.soundCreated[slot])
    return;
  engineLog("Unloading sound %d\n", slot);
  // The back end stops every record still playing the source before it goes.
  s_audioDevice.backend->destroySound(slot);
  s_audioDevice.soundCreated[slot] = false;
}

void audioDeviceUnloadMusic(int slot) {
  if (!s_audioDevice.backend || slot < 0 || slot >= AUDIO_DEVICE_MAX_MUSIC || !s_audioDevice.musicCreated[slot])
    return;
  if (s_audioDevice.musicPlaying && s_audioDevice.musicSlot == slot) audioDeviceStopMusic();
  s_audioDevice.backend->destroyMusic(slot);
  memFreeBlock(&s_audioDevice.musicData[slot]);
  s_audioDevice.musicCreated[slot] = false;
}

int audioDevicePlaySound(int slot, bool loop, float volume) {
  if (!s_audioDevice.backend || slot < 0 || slot >= AUDIO_DEVICE_MAX_SOUNDS || !s_audioDevice.soundCreated[slot])
    return -1;
  int record = s_audioDevice.backend->playSound(slot, loop, audioDeviceClampVolume(volume));
  return audioDeviceValidRecord(record) ? record : -1;
}

void audioDeviceStopSound(int record) {
  if (s_audioDevice.backend && audioDeviceValidRecord(record)) s_audioDevice.backend->stopSound(record);
}

void audioDeviceVolumeSound(int record, float volume) {
  if (s_audioDevice.backend && audioDeviceValidRecord(record))
    s_audioDevice.backend->volumeSound(record, audioDeviceClampVolume(volume));
}

bool audioDevicePlayMusic(int slot, bool loop, float volume) {
  if (!s_audioDevice.backend || slot < 0 || slot >= AUDIO_DEVICE_MAX_MUSIC || !s_audioDevice.musicCreated[slot])
    return false;
  // One music stream: a new track replaces whatever still plays.
  if (s_audioDevice.musicPlaying) audioDeviceStopMusic();
  s_audioDevice.musicPlaying = s_audioDevice.backend->playMusic(slot, loop, audioDeviceClampVolume(volume));
  s_audioDevice.musicSlot = slot;
  return s_audioDevice.musicPlaying;
}

void audioDeviceStopMusic() {
  if (!s_audioDevice.backend || !s_audioDevice.musicPlaying) return;
  s_audioDevice.backend->stopMusic();
  s_audioDevice.musicPlaying = false;
}

void audioDeviceVolumeMusic(float volume) {
  if (s_audioDevice.backend && s_audioDevice.musicPlaying)
    s_audioDevice.backend->volumeMusic(audioDeviceClampVolume(volume));
}

bool audioDeviceWantsBackgroundStop() { return true; }

void audioDeviceTick() {
  if (s_audioDevice.backend) s_audioDevice.backend->tick();
}
