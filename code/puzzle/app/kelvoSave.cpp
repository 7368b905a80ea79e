#include "puzzle/app/kelvoSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "input/input.h"
#include "online/cloud.h"
#include "online/storage.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoSaveNotice.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/serialise.h"
#include "util/str_util.h"

#define KELVOSAVE_PAGE_MAINMENU 7
#define KELVOSAVE_MAX_PANE 3
#define KELVOSAVE_OLD_NUM_LEVELS 77
#define KELVOSAVE_OLD_NUM_PACKS 2
#define KELVOSAVE_EXTRA_TIER 19
#define KELVOSAVE_EXTRA_TIER_PACK 4
#define KELVOSAVE_MAX_HINT 3

// What a slot held when the saves were looked over at start.
enum {
  SAVE_SLOT_MISSING,
  SAVE_SLOT_READABLE,
  SAVE_SLOT_UNREADABLE,    // there, but damaged or not a save
  SAVE_SLOT_NEWER,         // written by a newer program
  SAVE_SLOT_OUT_OF_REACH,  // there, but it could not be read (permission, I/O): what it holds is unknown
  SAVE_SLOT_FOLDER,        // a folder stands in its place: no save is there, and none can be written there
};

// Lives for the whole run: starting over from the menu must neither number
// saves from 1 again nor forget a damaged file that is still to be kept.
static struct {
  int lastReadVersion;
  // The highest generation read or written; each save is numbered one above
  // it, so the newest copy is known whatever the slot file says.
  int generation;
  int lastReadGeneration;
  // A slot file found unreadable at start, kept aside before the first save
  // over it; empty when there is none.
  std::string unreadable[2];
  kelvoSaveHook aroundSerialise;
  // The slot the slot file names, known without reading it again as long as
  // the file is the one last read or written (same inode, size and time).
  bool slotKnown;
  int namedSlot;
  bool slotFileThere;
  struct stat slotFile;
  bool failureLogged;  // the failed save's callback has told of it already
  bool lastSaveOk;     // the outcome of the last save, once it has finished
  // Kept from one save to the next: a new one each time would be paged in
  // anew, at a cost far above the save's own.
  serialiseBuffer* saveBuffer;
  int lastStateSlot;  // the slot of the last save handed over, -1 before the first
  int startFolders;   // bit s: a folder took slot s's name at start
} s_save = {-1, 0, 0, {}, nullptr, false, 0, false, {}, false, true, nullptr, -1, 0};

static serialiseBuffer* saveGetBuffer() {
  if (!s_save.saveBuffer) s_save.saveBuffer = g_serialiseBufferPool.createBuffer(KELVO_SAVE_FLAGS, KELVO_SAVE_CAPACITY);
  return s_save.saveBuffer;
}

// ===========================================================================
// Paths
// ===========================================================================

const char* kelvoGetSaveFolder() { return KELVO_SAVE_FOLDER; }

const char* kelvoGetStateFilePath(const char* stem, const char* extension, int version, int slot) {
  const char* name;
  if (version < 1) {
    name = engineFormat("%s%s.%s", kelvoGetSaveFolder(), stem, extension);
  } else if (version < 13) {
    name = engineFormat("%s%s%d.%s", kelvoGetSaveFolder(), stem, version, extension);
  } else {
    name = engineFormat("%s%s%d_%d.%s", kelvoGetSaveFolder(), stem, version, slot, extension);
  }
  return engineMakeSavePath(name);
}

const char* kelvoGetSlotFilePath() {
  return engineMakeSavePath(engineFormat("%s%s.slot", kelvoGetSaveFolder(), engineGetShortName()));
}

// ===========================================================================
// Serialisation
// ===========================================================================

static int saveClamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

static float saveClampVolume(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // also a NaN
  return value > 1.0f ? 1.0f : value;
}

// A count a file stores is a bound for what is read, never beyond the room.
static int saveReadCount(serialiseBuffer* buffer, const char* key, int written, int fallback, bool present,
                         int capacity) {
  int count = present ? written : fallback;
  if (present) buffer->serialiseInt(&count, key);
  return saveClamp(count, 0, capacity);
}

static void saveIntArray(serialiseBuffer* b, serialiseBuffer* o, int* values, int count, int capacity,
                         const char* key, int mergeType, int* mergeResult) {
  int n = count;
  b->serialiseIntArray(&n, values, capacity, key, o, o ? mergeType : 0, mergeResult);
}

// The stored position, results and hint marks index tables everywhere: an
// edited or damaged file must not carry a value outside them into the game.
static void saveValidateProfile(kelvoProfile* p) {
  const kelvoContentPack* pack = kelvoGetContentPackInfo(kelvoGetDefaultContentPack());
  if (p->currentTier < 0 || p->currentTier >= KELVO_NUM_TIERS) {
    engineLog("Save: tier %d out of range, back to the first chapter\n", p->currentTier);
    p->currentTier = pack->firstTier;
    const kelvoTierInfo* tier = kelvoGetTierInfo(p->currentTier);
    p->currentStage = tier->numStages > 0 ? tier->stages[0] : 0;
    p->tierScrolledTo = tier->listPosition;
  }
  if (p->currentStage < 0 || p->currentStage >= KELVO_NUM_STAGES) {
    const kelvoTierInfo* tier = kelvoGetTierInfo(p->currentTier);
    p->currentStage = tier->numStages > 0 && tier->stages[0] >= 0 ? tier->stages[0] : 0;
  }
  if (p->currentLevel < 0 || p->currentLevel >= KELVO_NUM_LEVELS) p->currentLevel = 0;
  p->currentPane = saveClamp(p->currentPane, 0, KELVOSAVE_MAX_PANE);
  // The map has at most one row per tier; the level select scrolls to this row.
  p->tierScrolledTo = saveClamp(p->tierScrolledTo, 0, KELVO_NUM_TIERS - 1);
  for (int i = 0; i < KELVO_NUM_LEVELS; ++i) {
    p->levelsCompleted[i] = saveClamp(p->levelsCompleted[i], 0, 2);
    p->hintsUnlocked[i] = saveClamp(p->hintsUnlocked[i], -1, KELVOSAVE_MAX_HINT);
    if (p->levelScore[i] < 0) p->levelScore[i] = 0;
    if (p->levelRetries[i] < 0) p->levelRetries[i] = 0;
  }
}

void kelvoFixLevelCompletion(kelvoProfile* profile) {
  for (int i = 0; i < KELVO_NUM_LEVELS; ++i) {
    int par = g_levelMaps[i].getPar();
    int score = profile->levelScore[i];
    int& state = profile->levelsCompleted[i];
    if (score == 0) {
      state = 0;
      continue;
    }
    // Without a par (a level file missing or cut short) nothing can be
    // judged, and demoting every perfect level would be saved as real loss.
    if (par <= 0) continue;
    if (state == 2 && score > par) state = 1;
    else if (state == 1 && score == par) state = 2;
  }
}

static void saveSerialiseProfile(kelvoProfile* p, serialiseBuffer* b, serialiseBuffer* o, int* mr, int version) {
  const bool loading = b->isLoading();
  const int m2 = o ? SERIALISE_MERGE_HIGHER : 0;

  b->serialiseInt(&p->currentTier, "currentTier");
  b->serialiseInt(&p->currentStage, "currentStage");
  b->serialiseInt(&p->currentLevel, "currentLevel");
  b->serialiseInt(&p->currentPane, "currentPane");
  b->serialiseInt(&p->tierScrolledTo, "tierScrolledTo");
  if (loading && p->currentTier == KELVOSAVE_EXTRA_TIER &&
      (!g_currentProfile || g_currentProfile->currentTier != KELVOSAVE_EXTRA_TIER)) {
    const kelvoContentPack* pack = kelvoGetContentPackInfo(KELVOSAVE_EXTRA_TIER_PACK);
    p->currentTier = pack->firstTier;
    const kelvoTierInfo* tier = kelvoGetTierInfo(p->currentTier);
    p->currentStage = tier->numStages > 0 ? tier->stages[0] : 0;
  }
  b->serialiseBool(&p->complete, "complete", o, m2, mr);
  b->serialiseFloat(&p->playTime, "playTime", o, m2);

  int numLevels = saveReadCount(b, "numLevels", KELVO_NUM_LEVELS, KELVOSAVE_OLD_NUM_LEVELS, version > 8,
                                KELVO_NUM_LEVELS);
  {
    int n = numLevels;
    b->serialiseFloatArray(&n, p->levelPlayTime, KELVO_NUM_LEVELS, "levelPlayTime", o, m2);
  }
  saveIntArray(b, o, p->levelRetries, numLevels, KELVO_NUM_LEVELS, "levelRetries", m2, nullptr);
  saveIntArray(b, o, p->levelsCompleted, numLevels, KELVO_NUM_LEVELS, "levelsCompleted", m2, mr);
  b->treatZeroAsHighest(true);
  if (o) o->treatZeroAsHighest(true);
  saveIntArray(b, o, p->levelScore, numLevels, KELVO_NUM_LEVELS, "levelScore", SERIALISE_MERGE_LOWER, mr);
  b->treatZeroAsHighest(false);
  if (o) o->treatZeroAsHighest(false);
  saveIntArray(b, o, p->levelDrops, numLevels, KELVO_NUM_LEVELS, "levelDrops", m2, nullptr);
  saveIntArray(b, o, p->hintsUnlocked, numLevels, KELVO_NUM_LEVELS, "hintsUnlocked", m2, mr);
  if (loading) kelvoFixLevelCompletion(p);
  if (version > 15) saveIntArray(b, o, p->jewelCollected, numLevels, KELVO_NUM_LEVELS, "jewelCollected", m2, mr);

  b->serialiseInt(&p->hintTokens, "hintTokens");
  // Only a count read as true stands for the balance; a file without it keeps
  // its plain balance.
  bool counted = loading ? false : p->hintTokensCount;
  if (version > 16 && !b->serialiseBool(&counted, "hintTokensCount", o, m2)) counted = false;
  if (counted) {
    b->serialiseInt(&p->hintTokensAdditions, "hintTokensAdditions", o, m2, mr);
    b->serialiseInt(&p->hintTokensSubtractions, "hintTokensSubtractions", o, m2, mr);
  }
  if (loading) {
    if (counted) {
      // Worked out wide: hostile counts must not overflow into a balance.
      int64_t balance = (int64_t)p->hintTokensAdditions - (int64_t)p->hintTokensSubtractions;
      p->hintTokens = balance < 0 ? 0 : (balance > INT32_MAX ? INT32_MAX : (int)balance);
    } else {
      if (p->hintTokens < 0) p->hintTokens = 0;
      p->hintTokensAdditions = p->hintTokens;
      p->hintTokensSubtractions = 0;
    }
    p->hintTokensCount = true;
  }

  int numPacks = saveReadCount(b, "numContentPacks", KELVO_NUM_CONTENT_PACKS, KELVOSAVE_OLD_NUM_PACKS, version > 14,
                               KELVO_NUM_CONTENT_PACKS);
  if (numPacks > 0) b->serialiseInt(&p->overallDrops[0], "overallDrops0", o, m2);
  if (numPacks > 1 && version > 12) b->serialiseInt(&p->overallDrops[1], "overallDrops1", o, m2);
  for (int i = 2; i < numPacks; ++i) b->serialiseInt(&p->overallDrops[i], engineFormat("overallDrops%d", i), o, m2);
  if (loading) {
    if (version <= 12) p->overallDrops[1] = p->overallDrops[0];
    p->hintTokensShown = p->hintTokens;
  }

  b->serialiseBool(&p->tutorialOn, "tutorialOn");
  b->serialiseBool(&p->hintsOn, "hintsOn");
  b->serialiseBool(&p->narrativeOn, "narrativeOn");
  b->serialiseInt(&p->profileFlags, "profileFlags", o, o ? SERIALISE_MERGE_OR : 0);
  float spare = 0.0f;
  b->serialiseFloat(&spare, "sparef1");
  // Level 1 is held at least at its par, but only once it has a result: a
  // score of 0 means "not played" and must stay so.
  if (loading && p->levelsCompleted[1] > 0) {
    int par = g_levelMaps[1].getPar();
    if (p->levelScore[1] < par) p->levelScore[1] = par;
  }

  awardSerialise(p, b, o);

  if (version > 16) {
    b->serialiseBool(&p->subtitlesOn, "subtitlesOn");
    int numStages = saveReadCount(b, "numStages", KELVO_NUM_STAGES, 0, true, KELVO_NUM_STAGES);
    saveIntArray(b, o, p->stageUnlocked, numStages, KELVO_NUM_STAGES, "stageUnlocked", m2, mr);
    saveIntArray(b, o, p->levelUnlocked, numLevels, KELVO_NUM_LEVELS, "levelUnlocked", m2, mr);
    int numTiers = saveReadCount(b, "numTiers", KELVO_NUM_TIERS, 0, true, KELVO_NUM_TIERS);
    saveIntArray(b, o, p->tierUnlocked, numTiers, KELVO_NUM_TIERS, "tierUnlocked", m2, mr);
    saveIntArray(b, o, p->showJewelUnlocked, numLevels, KELVO_NUM_LEVELS, "showJewelUnlocked", m2, mr);
    saveIntArray(b, o, p->showPortalUnlocked, numLevels, KELVO_NUM_LEVELS, "showPortalUnlocked", m2, mr);
    saveIntArray(b, o, p->clueRevealed, numLevels, KELVO_NUM_LEVELS, "clueRevealed", m2, mr);
    int numScenery = saveReadCount(b, "numScenery", KELVO_NUM_SCENERY, 0, true, KELVO_NUM_SCENERY);
    saveIntArray(b, o, p->sceneryUncovered, numScenery, KELVO_NUM_SCENERY, "sceneryUncovered", m2, mr);
    saveIntArray(b, o, p->tierRubbed, numTiers, KELVO_NUM_TIERS, "tierRubbed", m2, mr);
    saveIntArray(b, o, p->tierImproved, numTiers, KELVO_NUM_TIERS, "tierImproved", m2, mr);
    for (int n = 0; n < numLevels; ++n) {
      if (!loading && !p->replays[n].hasMoves()) continue;
      if (!b->serialisePushChild(engineFormat("replay%d", n), o)) continue;
      p->replays[n].serialise(b, o);
      b->serialisePopChild(o);
    }
  }

  if (loading) {
    saveValidateProfile(p);
    for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) p->pearls[pack] = kelvoGetPackPearls(p, pack, false);
  }
}

static std::string saveInfoText() {
  std::string info = engineFormat("%s %s ", engineGetProductName(), engineGetProductVersion());
  for (int i = 0; i < KELVO_NUM_PROFILES; ++i) {
    int pearls = 0;
    for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
      pearls += kelvoGetPackPearls(&g_kelvoState.profiles[i], pack, false);
    }
    if (pearls > 0) info += engineFormat("profile%d:%d ", i, pearls);
  }
  return info;
}

bool kelvoSerialiseState(serialiseBuffer* buffer, serialiseBuffer* other, int* mergeResult) {
  kelvoState& s = g_kelvoState;
  const bool loading = buffer->isLoading();
  const bool keyed = buffer->usingKeys();
  const int m2 = other ? SERIALISE_MERGE_HIGHER : 0;

  int version = KELVO_SAVE_VERSION;
  if (loading) {
    version = -1;
    if (!buffer->serialiseInt(&version, "saveVersion") && keyed) {
      s_save.lastReadVersion = -1;
      engineLog("Save has no version; not read\n");
      return false;
    }
    s_save.lastReadVersion = version;
    if (version > KELVO_SAVE_VERSION) {
      engineLog("Save of version %d is newer than this program's %d; not read\n", version, KELVO_SAVE_VERSION);
      return false;
    }
    if (!keyed && version > KELVO_LEGACY_SAVE_MAX_VERSION) {
      engineLog("Unkeyed save claims version %d; not read\n", version);
      return false;
    }
  } else {
    buffer->serialiseInt(&version, "saveVersion");
  }
  s.saveVersion = version;

  int numProfiles = KELVO_NUM_PROFILES;
  buffer->serialiseInt(&numProfiles, "numProfiles");
  buffer->serialiseInt(&s.contentFlags, "contentFlags");
  // A file may claim packs this edition has no content for.
  if (loading) s.contentFlags &= KELVO_EDITION_CONTENT_MASK;
  kelvoEnableEditionPack();

  if (version > 16 && keyed) {
    std::string info = loading ? std::string() : saveInfoText();
    engineLog(loading ? "Input buffers\n" : "Output buffers\n");
    buffer->serialiseString(&info, "info");
    if (loading) engineLog("Serialise info: %s\n", info.c_str());
    if (other) {
      std::string cloudInfo;
      other->serialiseString(&cloudInfo, "info");
      engineLog("Cloud info: %s\n", cloudInfo.c_str());
    }
  }

  int language = strGetLanguage();
  buffer->serialiseInt(&language, "language");
  if (loading && s.allowLanguageSelect && langIsEnabled(language)) strSetLanguage(language);

  int sparei = 0;
  float sparef = 0.0f;
  buffer->serialiseInt(&sparei, "sparei1");
  buffer->serialiseFloat(&sparef, "sparef1");
  buffer->serialiseFloat(&sparef, "sparef2");
  buffer->serialiseFloat(&sparef, "sparef3");
  buffer->serialiseFloat(&sparef, "sparef4");
  if (version >= 14) {
    engineTimeStamp stamp = {};
    engineGetCurrentTimeStamp(&stamp);
    engineSerialiseTimeStamp(&stamp, buffer);
  }

  for (int i = 0; i < KELVO_NUM_PROFILES; ++i) {
    if (!buffer->serialisePushChild("profile", other)) continue;
    saveSerialiseProfile(&s.profiles[i], buffer, other, mergeResult, version);
    buffer->serialisePopChild(other);
  }

  int current = s.currentProfile;
  buffer->serialiseInt(&current, "currentProfile");
  kelvoSetCurrentProfile(current);

  buffer->serialiseBool(&s.musicOn, "musicOn");
  buffer->serialiseFloat(&s.musicVolume, "musicVolume");
  buffer->serialiseBool(&s.soundOn, "soundOn");
  buffer->serialiseFloat(&s.soundVolume, "soundVolume");
  if (version > 16) {
    buffer->serialiseBool(&s.voiceOn, "voiceOn");
    buffer->serialiseFloat(&s.voiceVolume, "voiceVolume");
  }
  if (loading) {
    s.musicVolume = saveClampVolume(s.musicVolume);
    s.soundVolume = saveClampVolume(s.soundVolume);
    s.voiceVolume = saveClampVolume(s.voiceVolume);
  }
  buffer->serialiseFloat(&s.currentLevelTime, "currentLevelTime");
  if (loading && !std::isfinite(s.currentLevelTime)) s.currentLevelTime = 0.0f;
  buffer->serialiseBool(&s.reviewDone, "reviewDone", other, m2);
  bool unlock = false;
  buffer->serialiseBool(&unlock, "unlock");

  if (version > 16) {
    buffer->serialiseBool(&s.cloudPreferred, "cloudPreferred");
    buffer->serialiseBool(&s.enableRearTouchpad, "enableRearTouchpad");
    if (loading) inputEnableRearTouchpad(s.enableRearTouchpad);
    buffer->serialiseBool(&s.achievementsCompensated, "achievementsCompensated");
    buffer->serialiseBool(&s.disableZelvioAdvert, "disableZelvioAdvert");
    buffer->serialiseBool(&s.skipZelvioAdvertNextTime, "skipZelvioAdvertNextTime");
    buffer->serialiseInt(&s.timesZelvioAdvertDisplayed, "timesZelvioAdvertDisplayed");
  } else if (loading && !other) {
    bool tmpb = false;
    buffer->serialiseBool(&tmpb, "tmpb");
    uiSerialiseCurrentPage(*buffer);
    buffer->serialiseBool(&s.submenuFromGame, "submenuFromGame");
  }
  if (version > 15) buffer->serialiseInt(&s.timesHeroSwitchedViaKeys, "timesHeroSwitchedViaKeys");
  if (version > 16 && keyed) {
    // Files from before the numbering read as 0, older than any numbered one.
    int generation = loading ? 0 : s_save.generation;
    buffer->serialiseInt(&generation, "saveGeneration");
    if (loading) {
      s_save.lastReadGeneration = generation;
      if (generation > s_save.generation) s_save.generation = generation;
    }
  }

  if (version > 16 && buffer->serialisePushChild("purchases", other)) {
    const char* prefix = kelvoGetEditionInfo()->storeIdPrefix;
    for (int i = 0; i < KELVO_NUM_STORE_ITEMS; ++i) {
      buffer->serialiseBool(&s.purchases[i], engineFormat("%s%s", prefix, g_storeItems[i].name.c_str()), other, m2,
                            mergeResult);
    }
    buffer->serialisePopChild(other);
  }

  if (loading && !other) {
    s.firstPage = KELVOSAVE_PAGE_MAINMENU;
    s.submenuFromGame = false;
  }
  return true;
}

int kelvoGetLastReadSaveVersion() { return s_save.lastReadVersion; }

int kelvoGetLastReadSaveGeneration() { return s_save.lastReadGeneration; }

// ===========================================================================
// Writing and reading
// ===========================================================================

// Notes which slot file the slot was taken from, so it is read again only
// once something else has replaced it.
static void saveRememberSlot(int slot) {
  s_save.namedSlot = slot;
  s_save.slotFileThere = stat(kelvoGetSlotFilePath(), &s_save.slotFile) == 0;
  s_save.slotKnown = s_save.slotFileThere || errno == ENOENT;
}

int kelvoReadSaveSlot() {
  localStorageManager* local = localStorageGetManager();
  if (!local->supportsSaveSlots()) return 0;
  serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(2, KELVO_SAVE_SLOT_CAPACITY);
  int slot = -1;
  const std::string path = kelvoGetSlotFilePath();
  if (buffer->loadFromFile(path.c_str()) && buffer->begin(SERIALISE_ACTION_LOAD)) {
    if (!buffer->serialiseInt(&slot, "slot")) slot = -1;
    buffer->end();
  }
  g_serialiseBufferPool.freeBuffer(buffer);
  if (slot == 0 || slot == 1) {
    engineLog("Retrieved slot %d\n", slot);
  } else {
    engineLog("No existing slot save\n");
    slot = 0;
  }
  saveRememberSlot(slot);
  return slot;
}

// The slot the slot file names, or will name once the writes on their way are
// done: a save still being written names its slot when it lands, and a slot
// file write lands before any save queued after it.
static int saveNamedSlot() {
  localStorageManager* local = localStorageGetManager();
  if (s_save.lastStateSlot >= 0 && local->supportsSaveSlots() &&
      local->hasPendingSaveOf(
          kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, s_save.lastStateSlot))) {
    return s_save.lastStateSlot;
  }
  if (s_save.slotKnown && local->supportsSaveSlots()) {
    if (local->hasPendingSaveOf(kelvoGetSlotFilePath())) return s_save.namedSlot;
    struct stat now;
    bool there = stat(kelvoGetSlotFilePath(), &now) == 0;
    if (!there && errno == ENOENT && !s_save.slotFileThere) return s_save.namedSlot;
    const struct stat& was = s_save.slotFile;
    if (there && s_save.slotFileThere && now.st_dev == was.st_dev && now.st_ino == was.st_ino &&
        now.st_size == was.st_size && now.st_mtim.tv_sec == was.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == was.st_mtim.tv_nsec) {
      return s_save.namedSlot;
    }
  }
  return kelvoReadSaveSlot();
}

static void saveSlotWritten(int id) {
  localStorageManager* local = localStorageGetManager();
  storageRequest* request = local->getRequest(id);
  bool written = request && local->requestHasSucceeded(id);
  if (!written) engineLog("Saving the slot file failed\n");
  // A newer write of it on its way decides; until then the slot is the one it will name.
  if (local->hasPendingSaveOf(kelvoGetSlotFilePath())) return;
  if (!written) {
    s_save.slotKnown = false;  // read from disk again: the file still names the older slot
    return;
  }
  // The slot value is the whole of the file: one number and a blank.
  int slot = request->getData() ? atoi(request->getData()) : -1;
  if (slot == 0 || slot == 1) saveRememberSlot(slot);
}

static bool saveWriteSlot(int slot) {
  serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(2, KELVO_SAVE_SLOT_CAPACITY);
  bool ok = false;
  if (buffer->begin(SERIALISE_ACTION_SAVE)) {
    engineLog("Saving slot as %d\n", slot);
    buffer->serialiseInt(&slot, "slot");
    const std::string path = kelvoGetSlotFilePath();
    ok = buffer->end() && buffer->saveToFile(path.c_str(), saveSlotWritten);
  }
  g_serialiseBufferPool.freeBuffer(buffer);
  // Saves from now on go by the slot this write will name.
  if (ok && localStorageGetManager()->hasPendingSaveOf(kelvoGetSlotFilePath())) {
    s_save.namedSlot = slot;
    s_save.slotKnown = true;
  }
  return ok;
}

// Why nothing can be written into the save folder, as an errno value; 0 when
// it looks writable.
static int saveFolderProblem() {
  const char* folder = kelvoGetSaveFolder();
  struct stat st;
  if (stat(folder, &st) != 0) {
    if (errno != ENOENT) return errno;  // ENOTDIR: the folder's name is a file's
    return mkdir(folder, 0755) == 0 ? 0 : errno;
  }
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return access(folder, W_OK | X_OK) == 0 ? 0 : errno;
}

// The player is told, once, that progress is not being kept. A failure that
// does not say why is explained by the state of the folder, when it can be.
static void saveFailed(int error) {
  if (error == 0 || error == EIO) {
    int problem = saveFolderProblem();
    if (problem != 0) error = problem;
  }
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, error);
}

// The slot file moves to a save only once that save is on disk; until then,
// and for good when it failed, the next start reads the older, good one.
static void saveStateWritten(int id) {
  localStorageManager* local = localStorageGetManager();
  storageRequest* request = local->getRequest(id);
  if (!request) return;
  const std::string& path = request->getFilename();
  s_save.lastSaveOk = local->requestHasSucceeded(id);
  if (!s_save.lastSaveOk) {
    engineLog("Save to %s failed; the slot file still names the last good save\n", path.c_str());
    s_save.failureLogged = true;
    saveFailed(request->error);
    return;
  }
  if (!local->supportsSaveSlots()) return;
  for (int slot = 0; slot < 2; ++slot) {
    if (path != kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, slot)) continue;
    if (!saveWriteSlot(slot)) engineLog("Saving the slot file failed\n");
  }
}

// Moves a damaged file out of the way under a name no other file has, so
// that whatever it still holds can be recovered by hand.
static int saveKeepAside(const std::string& path) {
  for (int n = 0; n < 1000; ++n) {
    std::string aside = n == 0 ? path + ".bad" : path + ".bad." + std::to_string(n);
    // A hard link never replaces an existing name, so an older .bad stays.
    bool kept = link(path.c_str(), aside.c_str()) == 0;
    int error = errno;
    if (kept && unlink(path.c_str()) != 0) {
      error = errno;
      unlink(aside.c_str());
      kept = false;
    } else if (!kept && error == EEXIST) {
      continue;
    } else if (!kept && error == EPERM) {
      // A file system without hard links: a rename to a name still free.
      struct stat st;
      if (lstat(aside.c_str(), &st) == 0) continue;
      kept = rename(path.c_str(), aside.c_str()) == 0;
      error = errno;
    }
    if (!kept) {
      engineLog("Unreadable save file %s could not be kept aside (%s)\n", path.c_str(), strerror(error));
      return error ? error : EIO;
    }
    engineLog("Unreadable save file %s kept as %s\n", path.c_str(), aside.c_str());
    return 0;
  }
  engineLog("Unreadable save file %s could not be kept aside: too many kept already\n", path.c_str());
  return EEXIST;
}

// 0 when the slot holds no unreadable file any more, else why it is still there.
static int saveKeepUnreadableAside(int slot) {
  std::string& path = s_save.unreadable[slot];
  if (path.empty()) return 0;
  struct stat st;
  // Gone or replaced by a folder since the start: nothing of it to keep here.
  int error = lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ? 0 : saveKeepAside(path);
  if (error == 0) path.clear();
  return error;
}

// The slots whose file name a folder takes now (bit s: slot s). Nothing can
// be written there, and the folder is the player's: it is left as it is.
static int saveFolderSlots() {
  int folders = 0;
  for (int slot = 0; slot < 2; ++slot) {
    struct stat st;
    const char* path = kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, slot);
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) folders |= 1 << slot;
  }
  return folders;
}

// The slot the next save goes to: the other one than the slot file names,
// but never one that holds a newer version's save, one that could not be
// read at start or one whose name a folder takes; -1 when neither slot may be
// written.
static int saveNextSlot() {
  const int kept = g_kelvoState.newerLocalSaves | g_kelvoState.unreadLocalSaves | saveFolderSlots();
  if (kept == 3) return -1;
  const int slot = (saveNamedSlot() + 1) % 2;
  return kept & (1 << slot) ? 1 - slot : slot;
}

bool kelvoSaveState() {
  kelvoState& s = g_kelvoState;
  if (!s.initialised) return true;
  s.saveRequested = false;
  s.saveNow = false;
  const int slot = saveNextSlot();
  if (slot < 0) {
    const int folders = saveFolderSlots();
    if (folders) {
      engineLog("Save skipped: no save file can be written in %s; a folder takes the name of %s, and it is left as "
                "it is\n",
                kelvoGetSaveFolder(), folders == 3 ? "both" : "one");
    } else if (s.unreadLocalSaves) {
      engineLog("Save skipped: the saves in %s could not be read at start; nothing is written over them in this "
                "run\n",
                kelvoGetSaveFolder());
    } else {
      engineLog("Save skipped: both slots hold saves of a newer version, kept as they are\n");
    }
    s_save.lastSaveOk = false;
    // The player was told at start when nothing could be saved from then on;
    // a folder that took a save's name since is told now.
    if ((s.newerLocalSaves | s.unreadLocalSaves | s_save.startFolders) != 3) saveFailed(EISDIR);
    return false;
  }
  awardRecount();
  if (!engineCreateDirectory(kelvoGetSaveFolder())) {
    engineLog("Save failed: cannot create %s\n", kelvoGetSaveFolder());
    engineLimitFrameDelta();
    s_save.lastSaveOk = false;
    saveFailed(0);
    return false;
  }

  std::string path = kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, slot);
  if (int error = saveKeepUnreadableAside(slot)) {
    engineLog("Save to %s skipped: the unreadable file there could not be kept aside\n", path.c_str());
    engineLimitFrameDelta();
    s_save.lastSaveOk = false;
    saveFailed(error);
    return false;
  }
  // Numbered before the attempt: a save that failed late may still have
  // reached the disk, and the next one must rank above it.
  s_save.generation++;
  serialiseBuffer* buffer = saveGetBuffer();
  bool ok = false;
  if (buffer->begin(SERIALISE_ACTION_SAVE)) {
    if (s_save.aroundSerialise) s_save.aroundSerialise(true);
    kelvoSerialiseState(buffer, nullptr, nullptr);
    if (s_save.aroundSerialise) s_save.aroundSerialise(false);
    bool complete = buffer->end();
    engineLog("Saving state to %s\n", path.c_str());
    s_save.failureLogged = false;
    ok = complete && buffer->saveToFile(path.c_str(), saveStateWritten);
    if (ok) s_save.lastStateSlot = slot;
    if (complete && kelvoCloudCanSave()) {
      buffer->saveToCloud(kelvoGetCloudSaveName());
      s.cloudWritten = true;
    }
  }

  // A save on its way reports its failure when it has finished.
  if (!ok && !s_save.failureLogged) {
    engineLog("Save to %s failed; the slot file still names the last good save\n", path.c_str());
    saveFailed(0);
  }
  if (!ok) s_save.lastSaveOk = false;
  engineLimitFrameDelta();
  return ok;
}

bool kelvoWaitForSave() {
  localStorageGetManager()->finishPending();
  return s_save.lastSaveOk;
}

// Reads the state from a buffer that holds a whole file; one that is being
// read already (begun) goes on from where it is.
static bool saveReadBuffer(serialiseBuffer* buffer) {
  if (!buffer->isLoading() && !buffer->begin(SERIALISE_ACTION_LOAD)) return false;
  bool read = kelvoSerialiseState(buffer, nullptr, nullptr);
  buffer->end();
  // Written by a newer program: nothing of it is taken, but it counts as read.
  if (!read && s_save.lastReadVersion > KELVO_SAVE_VERSION) return true;
  return read;
}

// Whether a read that failed with that error (loadFromFile's) met a file that
// is there but could not be read, as against one that is missing or whose
// content is no save: such a file may hold the player's progress. A pipe, a
// socket or a device in a save's place (ENXIO: the file layer opens none of
// them) holds none.
static bool saveOutOfReach(int readError) {
  return readError != 0 && readError != ENOENT && readError != ENOTDIR && readError != EFBIG && readError != EISDIR &&
         readError != ENXIO;
}

// kelvoLoadStateFile, also telling why a file was not read (loadFromFile's readError).
static bool saveLoadFile(const char* stem, const char* extension, int version, int slot, int* readError) {
  std::string path = kelvoGetStateFilePath(stem, extension, version, slot);
  engineLog("Attempting to load %s\n", path.c_str());
  // Current saves carry a checksum; it is checked so that a damaged copy is
  // refused as a whole and the other copy is read instead.
  int flags = 0x12;
  if (version > KELVO_LEGACY_SAVE_MAX_VERSION) flags |= SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM;
  serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(flags, KELVO_SAVE_CAPACITY);
  bool read = buffer->loadFromFile(path.c_str(), readError) && saveReadBuffer(buffer);
  g_serialiseBufferPool.freeBuffer(buffer);
  // A newer program's save in a slot is never written over, so that program
  // still finds its progress.
  if (read && s_save.lastReadVersion > KELVO_SAVE_VERSION) {
    for (int s = 0; s < 2; ++s) {
      if (path == kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, s)) {
        g_kelvoState.newerLocalSaves |= 1 << s;
      }
    }
  }
  return read;
}

bool kelvoLoadStateFile(const char* stem, const char* extension, int version, int slot) {
  return saveLoadFile(stem, extension, version, slot, nullptr);
}

// Looks at one save file without touching the state: whether it is there,
// can be read whole (checksum included) and which version and generation it
// holds. A readable file stays in *kept, begun for reading, so that its text
// is parsed once. *readError tells why a file out of reach could not be read.
static int saveProbeSlot(const std::string& path, int* generation, serialiseBuffer** kept, int* readError) {
  *generation = 0;
  *kept = nullptr;
  *readError = 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // No folder, or a file where the folder should be: there are no saves.
    if (errno == ENOENT || errno == ENOTDIR) return SAVE_SLOT_MISSING;
    // A folder the player may not look into: a save may well be in it.
    *readError = errno;
    return SAVE_SLOT_OUT_OF_REACH;
  }
  // A folder of that name holds no save, whatever is in it; it is looked into
  // no further. A pipe or a device is never opened (a pipe would wait).
  if (S_ISDIR(st.st_mode)) return SAVE_SLOT_FOLDER;
  if (!S_ISREG(st.st_mode)) return SAVE_SLOT_MISSING;
  engineLog("Attempting to load %s\n", path.c_str());
  serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(KELVO_SAVE_FLAGS, KELVO_SAVE_CAPACITY);
  int result = SAVE_SLOT_UNREADABLE;
  if (!buffer->loadFromFile(path.c_str(), readError)) {
    if (saveOutOfReach(*readError)) {
      result = SAVE_SLOT_OUT_OF_REACH;
    } else if (*readError == ENOENT || *readError == ENOTDIR || *readError == ENXIO) {
      result = SAVE_SLOT_MISSING;  // gone since, or no file any more
    }
  } else if (buffer->begin(SERIALISE_ACTION_LOAD)) {
    int version = -1;
    if (buffer->serialiseInt(&version, "saveVersion")) {
      result = version > KELVO_SAVE_VERSION ? SAVE_SLOT_NEWER : SAVE_SLOT_READABLE;
      buffer->serialiseInt(generation, "saveGeneration");
    }
    if (result == SAVE_SLOT_READABLE) {
      *kept = buffer;
      return result;
    }
    buffer->end();
  }
  g_serialiseBufferPool.freeBuffer(buffer);
  return result;
}

bool kelvoLoadState() {
  saveGetBuffer();  // made while loading, not in the first frame that saves
  // Before any save of this run: nothing of this run can be among them.
  localStorageRemoveStaleTemps(kelvoGetSaveFolder());
  const char* id = engineGetShortName();
  const int named = kelvoReadSaveSlot();
  int state[2], generation[2];
  serialiseBuffer* loaded[2];
  int outOfReach = 0;  // bit s: slot s could not be read
  int folders = 0;     // bit s: a folder takes slot s's name
  for (int slot = 0; slot < 2; ++slot) {
    std::string path = kelvoGetStateFilePath(id, KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, slot);
    int readError = 0;
    state[slot] = saveProbeSlot(path, &generation[slot], &loaded[slot], &readError);
    s_save.unreadable[slot].clear();
    if (state[slot] == SAVE_SLOT_UNREADABLE) {
      engineLog("Save file %s is damaged or holds no save; it is kept aside before it is written over\n",
                path.c_str());
      s_save.unreadable[slot] = path;
    } else if (state[slot] == SAVE_SLOT_FOLDER) {
      // Not a save out of reach: no save can be in a folder's place. The slot
      // is of no use while the folder is there, and the other one serves.
      engineLog("Save file %s is a folder, not a save; it is left as it is and no save goes there\n", path.c_str());
      folders |= 1 << slot;
    } else if (state[slot] == SAVE_SLOT_OUT_OF_REACH) {
      engineLog("Save file %s is there but cannot be read (%s); it is not written over in this run\n", path.c_str(),
                strerror(readError));
      outOfReach |= 1 << slot;
    } else if (state[slot] == SAVE_SLOT_READABLE && generation[slot] > s_save.generation) {
      s_save.generation = generation[slot];
    }
  }
  // A newer program's save is worth keeping for that program: this run reads
  // and writes only the other slot, and the player is told.
  int newer = 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (state[slot] != SAVE_SLOT_NEWER) continue;
    engineLog("Save of a newer version in slot %d; it is kept as it is\n", slot);
    newer |= 1 << slot;
  }
  g_kelvoState.newerLocalSaves = newer;
  // A save that could not be read may be the player's newest: it is written
  // over by nothing of this run.
  g_kelvoState.unreadLocalSaves = outOfReach;
  s_save.startFolders = folders;

  // The newest whole copy wins, whatever the slot file says: a run can end
  // between writing a save and writing the slot file. Copies of the same
  // generation (files from before the numbering) go by the slot file.
  int readSlot = -1;
  int first = named;
  if (state[1 - named] == SAVE_SLOT_READABLE &&
      (state[named] != SAVE_SLOT_READABLE || generation[1 - named] > generation[named])) {
    first = 1 - named;
  }
  for (int slot : {first, 1 - first}) {
    if (readSlot < 0 && loaded[slot] && saveReadBuffer(loaded[slot])) readSlot = slot;
  }
  for (serialiseBuffer* buffer : loaded) {
    if (!buffer) continue;
    buffer->end();
    g_serialiseBufferPool.freeBuffer(buffer);
  }
  bool read = readSlot >= 0;
  bool legacyOutOfReach = false;
  if (!read) {
    int readError = 0;
    read = saveLoadFile(KELVO_LEGACY_SAVE_STEM, KELVO_LEGACY_SAVE_EXTENSION, 0, 0, &readError);
    legacyOutOfReach = !read && saveOutOfReach(readError);
  }
  if (!read && (outOfReach || legacyOutOfReach)) {
    // Progress is there that cannot be reached now. A new game saved beside
    // it would stand in its way once it can be read again, so this run saves
    // nothing at all and leaves every file as it is, damaged ones too.
    engineLog("Saved progress in %s cannot be read; nothing is saved in this run\n", kelvoGetSaveFolder());
    g_kelvoState.unreadLocalSaves = 3;
    kelvoSaveNoticeRaise(KELVO_NOTICE_SAVES_OUT_OF_REACH);
    return false;
  }
  if (outOfReach) kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_OUT_OF_REACH);
  if (newer) {
    kelvoSaveNoticeRaise((newer | outOfReach | folders) == 3 ? KELVO_NOTICE_NEWER_SAVES_ONLY
                                                              : KELVO_NOTICE_NEWER_SAVE);
  } else if (folders == 3) {
    // Nothing can be saved while both names are taken: told now, not only at
    // the first save, which may come only at the end of the run.
    kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, EISDIR);
  }
  if (readSlot < 0) {
    if (!read && (!s_save.unreadable[0].empty() || !s_save.unreadable[1].empty())) {
      // Starting over: the damaged files go aside now, so that what the
      // player is told holds, and nothing of them is lost to a later save.
      int error = 0;
      for (int slot = 0; slot < 2; ++slot) {
        if (int e = saveKeepUnreadableAside(slot)) error = e;
      }
      kelvoSaveNoticeRaise(KELVO_NOTICE_SAVES_UNREADABLE, error);
    }
    // A newer program's progress means the player has played before.
    return read || newer != 0;
  }
  // The next save goes to the other slot than the one read, so the copy read
  // stays until a newer one is complete.
  if (readSlot != named && localStorageGetManager()->supportsSaveSlots()) {
    engineLog("Slot %d holds the newest save; the slot file follows\n", readSlot);
    saveWriteSlot(readSlot);
  }
  return true;
}

bool kelvoSaveGameState() { return kelvoSaveState(); }

void kelvoSetSaveHook(kelvoSaveHook hook) { s_save.aroundSerialise = hook; }

bool kelvoLoadGameState() { return kelvoLoadState(); }

// ===========================================================================
// Requests and the autosave
// ===========================================================================

void kelvoSaveIfRequested() {
  if (g_kelvoState.saveRequested) kelvoSaveState();
}

void kelvoFlushRequestedSave() { kelvoSaveIfRequested(); }

// A save takes long enough to be felt: never while a level is played or an
// options page is open, nor in the middle of a page transition.
static bool saveIsCalmFrame() {
  return !kelvoIsGameplayPage() && !kelvoIsOptionsPage() && !kelvoStoryLevelShown() &&
         uiGetTransitionFade() >= 1.0f;
}

void kelvoAutosaveTick() {
  if (!g_kelvoState.saveRequested) return;
  if (g_kelvoState.saveNow || saveIsCalmFrame()) kelvoSaveState();
}

// ===========================================================================
// Cloud copies
// ===========================================================================

const char* kelvoGetCloudSaveName() { return engineFormat("%s.%s", engineGetShortName(), KELVO_SAVE_EXTENSION); }

void kelvoCloudReset() {
  g_kelvoState.cloudSynced = false;
  g_kelvoState.cloudRetryTimer = 0.0f;
  cloudGetManager()->timerRestart();
}

bool kelvoCloudShouldLoad() {
  kelvoState& s = g_kelvoState;
  cloudManager* cloud = cloudGetManager();
  if (!cloud->isEnabled() || s.cloudRequestId != 0 || s.newerVersionSeen || !s.cloudPreferred) return false;
  if (cloud->shouldLoad() && cloud->hasRemoteChanges()) return true;
  if (s.cloudSynced) return false;
  s.cloudRetryTimer -= engineGetBaseDeltaSecs();
  return s.cloudRetryTimer <= 0.0f;
}

bool kelvoRequestCloudLoad() {
  g_kelvoState.cloudRetryTimer = KELVO_CLOUD_RETRY_TIME;
  int id = cloudGetManager()->requestLoad(kelvoGetCloudSaveName(), KELVO_SAVE_CAPACITY, STORAGE_FLAG_RETRY, nullptr);
  g_kelvoState.cloudRequestId = id;
  return id != 0;
}

bool kelvoCloudCanSave() {
  kelvoState& s = g_kelvoState;
  cloudManager* cloud = cloudGetManager();
  if (!cloud->isEnabled() || !cloud->acceptsSave() || !s.cloudPreferred || s.newerVersionSeen) return false;
  if (!cloud->syncDue() && !s.cloudSynced) return false;
  return !(g_engine.flags & ENGINE_FLAG_UNSETUP) && (g_engine.flags & ENGINE_FLAG_RUNNING);
}

void kelvoCloudTick() {
  kelvoState& s = g_kelvoState;
  if (s.cloudRequestId == 0) return;
  cloudManager* cloud = cloudGetManager();
  if (!cloud->requestExists(s.cloudRequestId)) {
    s.cloudRequestId = 0;
    return;
  }
  if (!cloud->requestFinished(s.cloudRequestId)) return;
  if (cloud->requestHasSucceeded(s.cloudRequestId)) {
    engineLog("Load request succeeded - merging now\n");
    int result = 0;
    kelvoMergeCloudBuffer(cloud->getDataPtr(s.cloudRequestId), &result);
    s.cloudSynced = true;
  }
  cloud->removeRequest(s.cloudRequestId);
  s.cloudRequestId = 0;
  if (!s.cloudWritten) kelvoRequestSave(false);
}

bool kelvoMergeCloudBuffer(const char* data, int* mergeResult) {
  kelvoState& s = g_kelvoState;
  serialiseBuffer* cloud = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS | SERIALISE_FLAG_COMPRESSED,
                                                              KELVO_SAVE_CAPACITY);
  bool loaded = cloud->loadFromString(data);
  if (loaded) engineLog("Cloud buffer loaded\n");
  // A copy of a newer format is looked at before anything is merged from it.
  if (loaded && cloud->begin(SERIALISE_ACTION_LOAD)) {
    int cloudVersion = 0;
    cloud->serialiseInt(&cloudVersion, "saveVersion");
    cloud->end();
    if (cloudVersion > KELVO_SAVE_VERSION) {
      s.newerVersionSeen = true;
      loaded = false;
    }
  }
  if (loaded) {
    serialiseBuffer* local = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, KELVO_SAVE_CAPACITY);
    bool written = false;
    if (local->begin(SERIALISE_ACTION_SAVE)) {
      kelvoSerialiseState(local, nullptr, nullptr);
      written = local->end();
    }
    if (written && local->begin(SERIALISE_ACTION_LOAD)) {
      if (cloud->begin(SERIALISE_ACTION_LOAD)) {
        engineLog("Serialise data with two inputs - merge\n");
        kelvoSerialiseState(local, cloud, mergeResult);
        cloud->end();
      } else {
        engineLog("Failed to begin localBuffer and cloud buffer\n");
      }
      local->end();
    } else {
      engineLog("Failed to begin localBuffer and cloud buffer\n");
    }
    g_serialiseBufferPool.freeBuffer(local);
  }
  g_serialiseBufferPool.freeBuffer(cloud);
  if (!engineIsScoreSubmitBlocked()) kelvoSubmitAllScores();
  return true;
}
