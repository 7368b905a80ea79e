/*
 * Answers questions about content packs, tiers, stages and levels by reading the static tables and
 * the current profile. Stored profile values that index nothing are treated as -1, and pack
 * queries fall back to pack 0. The only writes are pack switching, which goes through
 * queriesMoveToPack to set the profile's tier and scroll position and rebuild the camera presets,
 * and kelvoEnableEditionPack, which changes the global state. The build switches at the end return
 * constants, so every rule that tests them sees them as off.
 */
#include "puzzle/rules/kelvoQueries.h"

#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"
#include "util/str_util.h"

// kelvoGetStagePrompt scans these rows in order, so for a stage listed more than once only the
// first row whose profile bit is still clear decides whether a prompt is offered.
const kelvoStagePrompt g_stagePrompts[KELVO_NUM_STAGE_PROMPTS] = {
    {0, 21, 0x4, 13},      {1, 22, 0x8, 16},      {2, 23, 0x20, 7},      {2, 23, 0x80, 19},
    {1, 22, 0x800, 37},    {2, 23, 0x2000, 28},   {2, 23, 0x8000, 40},   {2, 23, 0x40, 62},
    {1, 22, 0x8, 82},      {3, 63, 0x200000, 10}, {3, 63, 0x200000, 31}, {3, 63, 0x200000, 70},
};

// This pack index is never reported available, and kelvoGetCurrentRewardsPack maps it to pack 1.
#define QUERIES_PACK_UNAVAILABLE 3
#define QUERIES_STORE_ICON_LINK 0x8a
#define QUERIES_STORE_ICON_SECOND_TITLE 0x89
#define QUERIES_STORE_ICON_PLAIN 0x88
// Size of the shared text buffer in kelvoDescribeLevelUse; longer descriptions are cut at this
// length minus the terminator.
#define QUERIES_DESCRIBE_SIZE 1024

// The current profile's stage and level, or -1 when there is no profile or the
// stored value (read from a save) indexes nothing.
static int queriesCurrentStage() {
  return g_currentProfile && kelvoIsValidStage(g_currentProfile->currentStage) ? g_currentProfile->currentStage : -1;
}

static int queriesCurrentLevel() {
  return g_currentProfile && kelvoIsValidLevel(g_currentProfile->currentLevel) ? g_currentProfile->currentLevel : -1;
}

static int queriesCurrentTier() {
  return g_currentProfile && kelvoIsValidTier(g_currentProfile->currentTier) ? g_currentProfile->currentTier : -1;
}

// An invalid level yields no flags, so callers that test bits treat it as a plain, non-secret
// level.
static int queriesLevelFlags(int level) { return kelvoIsValidLevel(level) ? g_levelMaps[level].getFlags() : 0; }

// The position of a stage in its tier's list: the last match, 0 when absent.
static int queriesStagePosition(int stage) {
  // kelvoGetStageTier gives tier 0 for an unlisted stage, so such a stage is searched for in tier
  // 0's list and ends at position 0.
  const kelvoTierInfo* tier = kelvoGetTierInfo(kelvoGetStageTier(stage));
  int position = 0;
  for (int i = 0; i < tier->numStages && i < KELVO_MAX_STAGES_PER_TIER; ++i) {
    if (tier->stages[i] == stage) position = i;
  }
  return position;
}

// ===========================================================================
// Packs
// ===========================================================================

const kelvoContentPack* kelvoGetContentPackInfo(int pack) {
  // Null for an invalid index; kelvoGetPackNumTiers, kelvoGetPackTier and kelvoGetPackFinalStage
  // check for it before reading.
  return kelvoIsValidPack(pack) ? &g_contentPacks[pack] : nullptr;
}

int kelvoGetCurrentContentPack() {
  // Falls back to pack 0 when there is no profile, the stored tier is invalid, or the tier's pack
  // index is invalid.
  const int tier = queriesCurrentTier();
  if (tier < 0) return 0;
  const int pack = g_tiers[tier].contentPack;
  return kelvoIsValidPack(pack) ? pack : 0;
}

// Never null, because the index is either a checked pack or 0.
const kelvoContentPack* kelvoGetCurrentContentPackInfo() { return &g_contentPacks[kelvoGetCurrentContentPack()]; }

int kelvoGetCurrentRewardsPack() {
  const int pack = kelvoGetCurrentContentPack();
  return pack == QUERIES_PACK_UNAVAILABLE ? 1 : pack;
}

bool kelvoIsContentPackAvailable(int pack) {
  // A pack counts as available only when its contentBit is set in the global content flags.
  if (!kelvoIsValidPack(pack) || pack == QUERIES_PACK_UNAVAILABLE) return false;
  return (g_kelvoState.contentFlags & g_contentPacks[pack].contentBit) != 0;
}

int kelvoGetDefaultContentPack() {
  // Each row pairs a content flag bit with a pack, and the first row whose bit is set wins. If
  // none is set, the assert fires and the edition pack is returned.
  static const int ORDER[][2] = {{0x1, 0}, {0x2, 1}, {0x40, 4}, {0x80, 5}};
  for (const auto& row : ORDER) {
    if (g_kelvoState.contentFlags & row[0]) return row[1];
  }
  ENGINE_ASSERT_MSG(false, "No default content pack");
  return KELVO_EDITION_PACK;
}

// Sets the edition pack as the global current pack and adds its content bit; the profile's tier is
// not moved here.
void kelvoEnableEditionPack() {
  g_kelvoState.currentPack = KELVO_EDITION_PACK;
  g_kelvoState.contentFlags |= KELVO_EDITION_CONTENT_BIT;
}

int kelvoGetPackNumTiers(int pack, bool withBonus) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (!info || info->firstTier < 0) return 0;
  // The range is inclusive: firstTier 4 and lastTier 7 give 4 tiers. The bonus tier adds one more
  // only when it exists, is requested, and the profile holds the pack's bonus bit.
  int count = info->lastTier - info->firstTier + 1;
  if (withBonus && info->bonusTier != -1 && g_currentProfile && (g_currentProfile->profileFlags & info->bonusProfileBit)) {
    ++count;
  }
  return count;
}

// Index 0 up to the regular count maps onto firstTier onward, and the next index maps to bonusTier
// without checking the profile bit. With tiers 4 to 7, i = 4 gives bonusTier (possibly -1), and i
// = 5 or more gives -1.
int kelvoGetPackTier(int pack, int i) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (!info || i < 0) return -1;
  const int regular = info->firstTier < 0 ? 0 : info->lastTier - info->firstTier + 1;
  if (i < regular) return info->firstTier + i;
  if (i == regular) return info->bonusTier;
  return -1;
}

// The pack's final stage is the last stage listed in its last tier; it is -1 when that tier is
// invalid or empty.
int kelvoGetPackFinalStage(int pack) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (!info || !kelvoIsValidTier(info->lastTier)) return -1;
  const kelvoTierInfo* tier = kelvoGetTierInfo(info->lastTier);
  return tier->numStages > 0 ? tier->stages[tier->numStages - 1] : -1;
}

bool kelvoIsPackFinalStage(int pack, int stage) { return stage == kelvoGetPackFinalStage(pack); }

// The negative check is needed because kelvoGetPackFinalStage returns -1 on failure, so -1 would
// otherwise match any pack without a final stage.
bool kelvoIsAnyPackFinalStage(int stage) {
  if (stage < 0) return false;
  for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
    if (kelvoIsPackFinalStage(pack, stage)) return true;
  }
  return false;
}

// Decided by the first pack whose first-to-last range contains the tier; a tier outside every
// range, such as one reached only as a bonus tier, gives false.
bool kelvoIsTierInCurrentPack(int tier) {
  for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
    const kelvoContentPack& info = g_contentPacks[pack];
    if (info.firstTier >= 0 && tier >= info.firstTier && tier <= info.lastTier) {
      return pack == kelvoGetCurrentContentPack();
    }
  }
  return false;
}

// The outputs start inverted so that any pack's bounds replace them; if no pack qualifies, min
// stays above max. With currentOnly only the current pack counts, otherwise every available pack
// does.
void kelvoGetPackCameraRange(float* outMin, float* outMax, bool currentOnly) {
  *outMin = 1000.0f;
  *outMax = -1000.0f;
  const int current = kelvoGetCurrentContentPack();
  for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
    if (currentOnly ? pack != current : !kelvoIsContentPackAvailable(pack)) continue;
    const kelvoContentPack& info = g_contentPacks[pack];
    if (info.cameraMin < *outMin) *outMin = info.cameraMin;
    if (info.cameraMax > *outMax) *outMax = info.cameraMax;
  }
}

const kelvoPackVisuals* kelvoGetPackVisuals(int index) { return &g_packVisuals[index]; }

int kelvoGetCurrentPackVisualsIndex() { return kelvoGetCurrentContentPackInfo()->visualsIndex; }

const kelvoPackVisuals* kelvoGetCurrentPackVisuals() { return kelvoGetPackVisuals(kelvoGetCurrentPackVisualsIndex()); }

void kelvoGetPackWorldOffset(vec3* out) { *out = kelvoGetCurrentPackVisuals()->worldOffset; }

// The caller must hold a profile and a valid pack. The camera presets are rebuilt after the tier
// changes, so they follow the new pack. A pack without a valid first tier scrolls to 0.
static void queriesMoveToPack(int pack) {
  const int tier = g_contentPacks[pack].firstTier;
  g_currentProfile->currentTier = tier;
  g_currentProfile->tierScrolledTo = kelvoIsValidTier(tier) ? g_tiers[tier].listPosition : 0;
  kelvoSetupCameraPresets();
}

void kelvoSwitchContentPack(int pack) {
  // Does nothing when there is no profile, the pack is invalid, or it is already current.
  if (!g_currentProfile || !kelvoIsValidPack(pack) || pack == kelvoGetCurrentContentPack()) return;
  queriesMoveToPack(pack);
}

void kelvoSwitchToOtherPack() {
  if (!g_currentProfile) return;
  const int current = kelvoGetCurrentContentPack();
  int target;
  // From pack 1 or 2 the switch goes to pack 0. Otherwise it goes to pack 2 only when pack 2 is
  // available and pack 1 is not. For example, from pack 0 with only pack 2 available, the target
  // is 2; with neither available, the target is still 1.
  if (current == 1 || current == 2) {
    target = 0;
  } else if (!kelvoIsContentPackAvailable(2) || kelvoIsContentPackAvailable(1)) {
    target = 1;
  } else {
    target = 2;
  }
  queriesMoveToPack(target);
  // Pack 2 has its own main menu page, and every other target uses the standard one.
  uiEnterPageRestore(target == 2 ? KELVO_PAGE_MAINMENU2 : KELVO_PAGE_MAINMENU);
  uiSetTransitionTime(KELVO_PACK_SWITCH_TRANSITION);
  // Restarts the switch pulse, records in the profile that a switch happened, and resets the news
  // feed for the new pack.
  g_kelvoState.packSwitchPulseTimer = 0.0f;
  g_currentProfile->profileFlags |= KELVO_PACK_SWITCHED_BIT;
  newsFeedReset();
}

// Both other switches are constant false in this build, so this reduces to the classic edition
// flag.
bool kelvoCanSwitchPack() { return kelvoIsClassicEdition() || kelvoShowUnavailablePacks() || kelvoIsAltMenuLayout(); }

bool kelvoIsClassicEdition() { return (kelvoGetEditionInfo()->flags & 1) != 0; }

// ===========================================================================
// Tiers and stages
// ===========================================================================

int kelvoGetTierContentPack(int tier) { return g_tiers[tier].contentPack; }

int kelvoGetTierNumStages(int tier) { return g_tiers[tier].numStages; }

int kelvoGetTierStage(int tier, int i) {
  // Index i is checked against the table capacity, not numStages; -1 means an invalid tier or
  // index.
  if (!kelvoIsValidTier(tier) || i < 0 || i >= KELVO_MAX_STAGES_PER_TIER) return -1;
  return g_tiers[tier].stages[i];
}

// Linear search over all tiers. An unlisted stage gives 0, which callers cannot tell apart from a
// stage in tier 0.
int kelvoGetStageTier(int stage) {
  for (int tier = 0; tier < KELVO_NUM_TIERS; ++tier) {
    const kelvoTierInfo& info = g_tiers[tier];
    for (int i = 0; i < info.numStages && i < KELVO_MAX_STAGES_PER_TIER; ++i) {
      if (info.stages[i] == stage) return tier;
    }
  }
  return 0;
}

int kelvoGetStageLevel(int stage, int slot) {
  // Returns 0 for an invalid stage or a slot outside the stage's level count.
  if (!kelvoIsValidStage(stage) || slot < 0 || slot >= KELVO_LEVELS_PER_STAGE) return 0;
  return g_stages[stage].levels[slot];
}

bool kelvoIsLastStageOfTier(int stage) {
  const kelvoTierInfo* tier = kelvoGetTierInfo(kelvoGetStageTier(stage));
  return tier->numStages > 0 && tier->stages[tier->numStages - 1] == stage;
}

bool kelvoTierShowsLockedStages(int tier) { return (g_tiers[tier].flags & KELVOTIER_FLAG_SHOWS_LOCKED_STAGES) != 0; }

bool kelvoIsStageTutorial(int stage) {
  return kelvoIsValidStage(stage) && (g_stages[stage].flags & KELVOSTAGE_FLAG_TUTORIAL) != 0;
}

bool kelvoIsStageBonus(int stage) {
  return kelvoIsValidStage(stage) && (g_stages[stage].flags & KELVOSTAGE_FLAG_BONUS) != 0;
}

bool kelvoIsCurrentStageTutorial() { return kelvoIsStageTutorial(queriesCurrentStage()); }

// Tutorial and bonus stages get fixed names. Any other stage is its tier name plus a letter string
// picked by position; the third stage of a tier uses KELVO_STAGE_LETTER_FIRST + 2. The result
// lives in engineFormat's buffers.
const char* kelvoGetStageName(int stage, int language) {
  if (kelvoIsStageTutorial(stage)) return strGet(KELVO_STAGE_NAME_TUTORIAL, language);
  if (kelvoIsStageBonus(stage)) return strGet(KELVO_STAGE_NAME_BONUS, language);
  const kelvoTierInfo* tier = kelvoGetTierInfo(kelvoGetStageTier(stage));
  const int position = queriesStagePosition(stage);
  return engineFormat("%s %s", strGet(tier->nameStrId, language),
                      strGet(KELVO_STAGE_LETTER_FIRST + position, language));
}

// True when the texture matches any of the stage's three painting textures.
bool kelvoIsStagePainting(int stage, int texture) {
  if (!kelvoIsValidStage(stage)) return false;
  const kelvoStageInfo& info = g_stages[stage];
  return texture == info.paintingTexture || texture == info.paintingDesatTexture || texture == info.paintingTexture3;
}

// Returns the index of the prompt row to show, for kelvoGetStagePromptRow. The first row for the
// current stage with its bit clear decides the result. Type 0 requires pack 1 to be missing and
// cross-promotion allowed; type 2 requires rating to be possible and no review yet. Any other type
// gives -1 even if a later row for the stage could qualify.
int kelvoGetStagePrompt() {
  if (!g_currentProfile) return -1;
  for (int i = 0; i < KELVO_NUM_STAGE_PROMPTS; ++i) {
    const kelvoStagePrompt& row = g_stagePrompts[i];
    if (row.stage != g_currentProfile->currentStage || (g_currentProfile->profileFlags & row.bit)) continue;
    bool offered = false;
    if (row.type == 0) offered = !kelvoIsContentPackAvailable(1) && !g_kelvoState.disableCrossPromotion;
    if (row.type == 2) offered = kelvoCanRate(0) && !g_kelvoState.reviewDone;
    return offered ? i : -1;
  }
  return -1;
}

const kelvoStagePrompt* kelvoGetStagePromptRow(int index) { return &g_stagePrompts[index]; }

// Without a valid current tier, the delay is 1 second.
float kelvoGetCurrentTierMessageDelay() {
  const int tier = queriesCurrentTier();
  return tier < 0 ? 1.0f : g_tiers[tier].messageDelay;
}

// ===========================================================================
// Levels
// ===========================================================================

// The rank of a secret level among the current pack's linked secret levels, in
// tier, stage and slot order; -1 when the pack does not link it.
static int queriesSecretRank(int level) {
  // Ranks count every valid linked level across the pack's tiers, including the bonus tier when
  // the profile unlocks it. If slots 0 and 1 of the first stage both link levels, the level linked
  // from slot 1 has rank 1.
  const int pack = kelvoGetCurrentContentPack();
  int rank = 0;
  const int numTiers = kelvoGetPackNumTiers(pack, true);
  for (int t = 0; t < numTiers; ++t) {
    const int tier = kelvoGetPackTier(pack, t);
    if (!kelvoIsValidTier(tier)) continue;
    for (int i = 0; i < g_tiers[tier].numStages && i < KELVO_MAX_STAGES_PER_TIER; ++i) {
      const int stage = g_tiers[tier].stages[i];
      if (!kelvoIsValidStage(stage)) continue;
      for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
        const int parent = g_stages[stage].levels[slot];
        if (!kelvoIsValidLevel(parent)) continue;
        const int linked = g_mapLibrary.getLinkedLevel(parent);
        if (!kelvoIsValidLevel(linked)) continue;
        if (linked == level) return rank;
        ++rank;
      }
    }
  }
  return -1;
}

int kelvoGetHeroVariant(int level, int stage) {
  // A secret level's variant is the secret base plus its rank, or the base itself when the current
  // pack does not link it.
  if (queriesLevelFlags(level) & KELVOLEVEL_FLAG_SECRET) {
    const int rank = queriesSecretRank(level);
    return KELVO_SECRET_HERO_VARIANT + (rank < 0 ? 0 : rank);
  }
  return kelvoIsValidStage(stage) ? g_stages[stage].heroVariant : 0;
}

int kelvoGetLevelLayerStyle(int level, int stage) {
  // The secret layer style overrides the stage's style for every secret level.
  if (queriesLevelFlags(level) & KELVOLEVEL_FLAG_SECRET) return KELVO_SECRET_LAYER_STYLE;
  return kelvoIsValidStage(stage) ? g_stages[stage].layerStyle : 0;
}

// Prompts require the stage or the level to request them. They then show when the profile's
// tutorial setting is on, or always on a tutorial stage.
bool kelvoShowTutorialPrompts() {
  if (!g_currentProfile) return false;
  const int stage = queriesCurrentStage();
  const bool stagePrompts = stage >= 0 && (g_stages[stage].flags & KELVOSTAGE_FLAG_TUTORIAL_PROMPTS) != 0;
  const bool levelPrompts = (queriesLevelFlags(queriesCurrentLevel()) & KELVOLEVEL_FLAG_TUTORIAL) != 0;
  return (stagePrompts || levelPrompts) && (g_currentProfile->tutorialOn || kelvoIsStageTutorial(stage));
}

// The selection pages and the level-play pages are one set, the menus over the
// playing level art: one column.
bool kelvoIsSelectionPage() { return kelvoGetPageTraits(uiGetCurrentPage()).levelPlay; }
bool kelvoIsLevelPlayPage() { return kelvoGetPageTraits(uiGetCurrentPage()).levelPlay; }

// A store link of kind 2 takes priority over the second-title icon; otherwise the plain icon is
// used.
int kelvoGetStoreIconSprite() {
  if (kelvoHasStoreLink(2)) return QUERIES_STORE_ICON_LINK;
  if (kelvoIsSecondTitleReleased()) return QUERIES_STORE_ICON_SECOND_TITLE;
  return QUERIES_STORE_ICON_PLAIN;
}

bool kelvoGetMakingOf() { return g_kelvoState.makingOf; }

// Returns a static buffer that each call overwrites. An invalid level gives an empty string.
const char* kelvoDescribeLevelUse(int level) {
  static char s_text[QUERIES_DESCRIBE_SIZE];
  s_text[0] = '\0';
  if (!kelvoIsValidLevel(level)) return s_text;
  size_t used = 0;
  // The used count is clamped so the buffer stays terminated. With 1020 used and a 10-character
  // part, 3 characters fit and used becomes 1023; later parts add nothing.
  auto append = [&used](const char* part) {
    const size_t room = sizeof(s_text) - used;
    const int n = snprintf(s_text + used, room, "%s", part);
    if (n > 0) used += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
  };
  const kelvoMap& map = g_levelMaps[level];
  if (!map.getSolution() || !map.getSolution()->hasMoves()) append("Warning: no hints. ");
  int uses = 0;
  bool jewelStage = false;
  // A use is a slot holding the level directly or holding a level that links to it. Both passes
  // stop after KELVO_LEVELS_PER_STAGE uses, so they list the same uses.
  for (int stage = 0; stage < KELVO_NUM_STAGES && uses < KELVO_LEVELS_PER_STAGE; ++stage) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE && uses < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int held = g_stages[stage].levels[slot];
      const bool linked = kelvoIsValidLevel(held) && g_mapLibrary.getLinkedLevel(held) == level;
      if (held != level && !linked) continue;
      if (g_stages[stage].flags & KELVOSTAGE_FLAG_JEWELS) jewelStage = true;
      ++uses;
    }
  }
  // Missing jewel and clue are reported only if at least one using stage is a jewel stage.
  if (jewelStage && !map.hasJewel()) append("No jewel exists. ");
  if (jewelStage && map.getClueStrId() <= 0) append("No clue. ");
  // The second pass writes each use as the pack short name, tier name, 1-based position and
  // 1-based slot; position 0 with slot 2 prints 1-3.
  uses = 0;
  for (int stage = 0; stage < KELVO_NUM_STAGES && uses < KELVO_LEVELS_PER_STAGE; ++stage) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE && uses < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int held = g_stages[stage].levels[slot];
      const bool linked = kelvoIsValidLevel(held) && g_mapLibrary.getLinkedLevel(held) == level;
      if (held != level && !linked) continue;
      const int tier = kelvoGetStageTier(stage);
      const int pack = g_tiers[tier].contentPack;
      char part[256];
      // An invalid pack index prints an empty short name.
      snprintf(part, sizeof(part), "%s %s %d-%d. ", kelvoIsValidPack(pack) ? g_contentPacks[pack].shortName : "",
               strGet(g_tiers[tier].nameStrId), queriesStagePosition(stage) + 1, slot + 1);
      append(part);
      ++uses;
    }
  }
  if (uses == 0) append("Not used. ");
  return s_text;
}

// ===========================================================================
// Build switches
// ===========================================================================

bool kelvoIsAltMenuLayout() { return false; }
// This and the neighbouring switches return constants, so the alt view, making-of and extra
// settings stay hidden and unavailable packs are never shown. kelvoSetAltView discards its
// argument.
bool kelvoShowUnavailablePacks() { return false; }
bool kelvoIsAltViewEnabled() { return false; }
bool kelvoIsAltViewOn() { return false; }
float kelvoGetAltViewFade() { return 0.0f; }
void kelvoSetAltView(bool on) { (void)on; }
bool kelvoIsMakingOfShown() { return false; }
bool kelvoIsExtraSettingShown() { return false; }
