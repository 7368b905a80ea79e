// Arbitrary bytes as a save, read the way the game reads one at start: from the
// save folder through the storage layer, the serialisation buffer and the whole
// state reader with its profile checks (kelvoLoadStateFile, kelvoLoadState).
// Whatever is taken must leave a state the game can use and write back.
//
// The first byte picks the way in:
//   0  the rest is the current save file as it lies on disk (compressed or not);
//   1  the rest is the keyed text of a save: the check byte is added here, so
//      the text gets past the checksum and reaches every key of the reader.
//      It goes from memory into a buffer with the save's flags, then through
//      the same state reader; the buffer is smaller than the game's, which
//      only refuses texts longer than any seed grows to, and keeps the sanitizer
//      from mapping and clearing most of a megabyte for every input;
//   2  the rest is the older unkeyed save file;
//   3  the rest is the slot file, read before the save it names (mode 1 text).
#include <dirent.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fuzz_support.h"
#include "online/storage.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "util/serialise.h"

using fuzzSupport::check;

static void quiet(const char*) {}

// Below the size from which the sanitizer's allocator maps every block afresh.
static const int SMALL_CAPACITY = 120 * 1024;

static std::string withCheckByte(std::string text) {
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  const unsigned char sum = serialiseChecksum(text.data(), static_cast<int>(text.size()));
  if (sum) text += static_cast<char>(sum);
  return text;
}

static void checkVolume(float v) { check(v >= 0.0f && v <= 1.0f); }

static void checkState() {
  const kelvoState& s = g_kelvoState;
  check(s.currentProfile >= 0 && s.currentProfile < KELVO_NUM_PROFILES);
  check(g_currentProfile == &s.profiles[s.currentProfile]);
  checkVolume(s.musicVolume);
  checkVolume(s.soundVolume);
  checkVolume(s.voiceVolume);
  check(std::isfinite(s.currentLevelTime));
  for (const kelvoProfile& p : s.profiles) {
    check(p.currentTier >= 0 && p.currentTier < KELVO_NUM_TIERS);
    check(p.currentStage >= 0 && p.currentStage < KELVO_NUM_STAGES);
    check(p.currentLevel >= 0 && p.currentLevel < KELVO_NUM_LEVELS);
    check(p.currentPane >= 0 && p.currentPane <= 3);
    check(p.tierScrolledTo >= 0);
    for (int i = 0; i < KELVO_NUM_LEVELS; ++i) {
      check(p.levelsCompleted[i] >= 0 && p.levelsCompleted[i] <= 2);
      check(p.hintsUnlocked[i] >= -1 && p.hintsUnlocked[i] <= 3);
      check(p.levelScore[i] >= 0 && p.levelRetries[i] >= 0);
      const kelvoMoveList& replay = p.replays[i];
      check(replay.getNumMoves() >= 0 && replay.getNumMoves() <= replay.getCapacity());
    }
  }
  // What was read can be written again (whether it fits this smaller buffer
  // or not: the point is that writing it never reads out of bounds).
  serialiseBuffer* out = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, SMALL_CAPACITY);
  if (out->begin(SERIALISE_ACTION_SAVE)) {
    kelvoSerialiseState(out, nullptr, nullptr);
    out->end();
  }
  g_serialiseBufferPool.freeBuffer(out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzSupport::inTempDir here;
  static bool ready = false;
  if (!ready) {
    engineSetDebugOutput(quiet);
    memInit();
    fileSetup();
    // Saves are read through the local storage queue, as in the game: without
    // its requests no file would be read at all.
    localStorageGetManager()->setup(4);
    ready = true;
  }
  if (size < 1) return 0;
  const int mode = data[0] % 4;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  engineCreateDirectory(kelvoGetSaveFolder());
  const std::string current = kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, 0);
  const std::string other = kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, 1);
  const std::string legacy = kelvoGetStateFilePath(KELVO_LEGACY_SAVE_STEM, KELVO_LEGACY_SAVE_EXTENSION, 0, 0);
  const std::string slot = kelvoGetSlotFilePath();
  // Everything an earlier input left, also the unreadable saves a start keeps aside.
  if (DIR* folder = opendir(kelvoGetSaveFolder())) {
    while (dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.') remove((std::string(kelvoGetSaveFolder()) + entry->d_name).c_str());
    }
    closedir(folder);
  }

  kelvoServicesReset();
  kelvoInitState();
  switch (mode) {
    case 0:
      fuzzSupport::writeFile(current, body.data(), body.size());
      kelvoLoadStateFile(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, 0);
      break;
    case 1: {
      const std::string text = withCheckByte(body);
      serialiseBuffer* in = g_serialiseBufferPool.createBuffer(KELVO_SAVE_FLAGS, SMALL_CAPACITY);
      if (in->loadFromString(text.c_str()) && in->begin(SERIALISE_ACTION_LOAD)) {
        kelvoSerialiseState(in, nullptr, nullptr);
        in->end();
      }
      g_serialiseBufferPool.freeBuffer(in);
      break;
    }
    case 2:
      fuzzSupport::writeFile(legacy, body.data(), body.size());
      kelvoLoadStateFile(KELVO_LEGACY_SAVE_STEM, KELVO_LEGACY_SAVE_EXTENSION, 0, 0);
      break;
    default: {
      // The slot file is the head of the input up to the first newline; the
      // rest is the save in the slot it names.
      const size_t cut = body.find('\n');
      const std::string head = body.substr(0, cut);
      const std::string text = withCheckByte(cut == std::string::npos ? std::string() : body.substr(cut + 1));
      fuzzSupport::writeFile(slot, head.data(), head.size());
      fuzzSupport::writeFile(current, text.data(), text.size());
      fuzzSupport::writeFile(other, text.data(), text.size());
      kelvoLoadState();
      break;
    }
  }
  checkState();
  return 0;
}
