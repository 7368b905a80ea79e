// Queries over the content hierarchy and the profile's place in it: the current
// content pack and its rows, the tiers and stages of a pack, a stage's tier,
// levels, name and kind, a level's sprite variant and overlay style, the prompts
// offered after a stage, switching packs, and the build switches the pages ask.
//
// The current pack is always derived from the current profile's tier, never
// stored. Indices that come from the profile (a save) are checked here before
// they index a table; indices passed by callers follow the table accessors'
// rule and are checked only where noted.
#pragma once

#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoPackVisuals.h"
#include "util/vector.h"

// Stage flags (kelvoStageInfo::flags).
#define KELVOSTAGE_FLAG_OPEN 0x1
#define KELVOSTAGE_FLAG_NEVER_BY_PROGRESS 0x2
#define KELVOSTAGE_FLAG_TUTORIAL_PROMPTS 0x8
#define KELVOSTAGE_FLAG_JEWELS 0x10
#define KELVOSTAGE_FLAG_TUTORIAL 0x20
#define KELVOSTAGE_FLAG_BONUS 0x100
// Tier flags (kelvoTierInfo::flags).
#define KELVOTIER_FLAG_SHOWS_LOCKED_STAGES 0x1
#define KELVOTIER_FLAG_NEVER_BY_PROGRESS 0x10
// Content pack flags (kelvoContentPack::flags).
#define KELVOPACK_FLAG_TIER_GATED 0x8
#define KELVOPACK_FLAG_END_SCENE_JEWEL 0x100
// Level flags (kelvoMap::flags) read by the progression.
#define KELVOLEVEL_FLAG_TUTORIAL 0x800
#define KELVOLEVEL_FLAG_SECRET 0x8000

#define KELVO_STAGE_NAME_TUTORIAL 865
#define KELVO_STAGE_NAME_BONUS 866
#define KELVO_STAGE_LETTER_FIRST 861
#define KELVO_SECRET_HERO_VARIANT 40
#define KELVO_SECRET_LAYER_STYLE 4
#define KELVO_NUM_STAGE_PROMPTS 12
#define KELVO_PACK_SWITCHED_BIT 0x100
#define KELVO_PACK_SWITCH_TRANSITION 1.5f

struct kelvoStagePrompt {
  int type;  // 0 purchase, 1 social (never offered), 2 rating, 3 store advert (never offered)
  int page;
  int bit;  // profileFlags bit set once shown
  int stage;
};

extern const kelvoStagePrompt g_stagePrompts[KELVO_NUM_STAGE_PROMPTS];

// ---- packs --------------------------------------------------------------------
const kelvoContentPack* kelvoGetContentPackInfo(int pack);
int kelvoGetCurrentContentPack();
const kelvoContentPack* kelvoGetCurrentContentPackInfo();
int kelvoGetCurrentRewardsPack();
bool kelvoIsContentPackAvailable(int pack);
int kelvoGetDefaultContentPack();
void kelvoEnableEditionPack();
int kelvoGetPackNumTiers(int pack, bool withBonus);
int kelvoGetPackTier(int pack, int i);
int kelvoGetPackFinalStage(int pack);
bool kelvoIsPackFinalStage(int pack, int stage);
bool kelvoIsAnyPackFinalStage(int stage);
bool kelvoIsTierInCurrentPack(int tier);
void kelvoGetPackCameraRange(float* outMin, float* outMax, bool currentOnly);
const kelvoPackVisuals* kelvoGetPackVisuals(int index);
int kelvoGetCurrentPackVisualsIndex();
const kelvoPackVisuals* kelvoGetCurrentPackVisuals();
void kelvoGetPackWorldOffset(vec3* out);
void kelvoSwitchContentPack(int pack);
void kelvoSwitchToOtherPack();
bool kelvoCanSwitchPack();
bool kelvoIsClassicEdition();

// ---- tiers and stages -----------------------------------------------------------
int kelvoGetTierContentPack(int tier);
int kelvoGetTierNumStages(int tier);
int kelvoGetTierStage(int tier, int i);
int kelvoGetStageTier(int stage);
int kelvoGetStageLevel(int stage, int slot);
bool kelvoIsLastStageOfTier(int stage);
bool kelvoTierShowsLockedStages(int tier);
bool kelvoIsStageTutorial(int stage);
bool kelvoIsStageBonus(int stage);
bool kelvoIsCurrentStageTutorial();
// The display name in the engine's rotating format buffers.
const char* kelvoGetStageName(int stage, int language);
bool kelvoIsStagePainting(int stage, int texture);
int kelvoGetStagePrompt();
const kelvoStagePrompt* kelvoGetStagePromptRow(int index);
float kelvoGetCurrentTierMessageDelay();

// ---- levels -------------------------------------------------------------------
int kelvoGetHeroVariant(int level, int stage);
int kelvoGetLevelLayerStyle(int level, int stage);
bool kelvoShowTutorialPrompts();
bool kelvoIsSelectionPage();
// Pages under which the stage view plays level art: the menus over the stage.
bool kelvoIsLevelPlayPage();
int kelvoGetStoreIconSprite();
bool kelvoGetMakingOf();
// A content check: what is missing about a level and where it is used.
const char* kelvoDescribeLevelUse(int level);

// ---- build switches (all off in this build) -------------------------------------
bool kelvoIsAltMenuLayout();
bool kelvoShowUnavailablePacks();
bool kelvoIsAltViewEnabled();
bool kelvoIsAltViewOn();
float kelvoGetAltViewFade();
void kelvoSetAltView(bool on);
bool kelvoIsMakingOfShown();
bool kelvoIsExtraSettingShown();

// ---- checked indices ------------------------------------------------------------
inline bool kelvoIsValidLevel(int level) { return level >= 0 && level < KELVO_NUM_LEVELS; }
inline bool kelvoIsValidStage(int stage) { return stage >= 0 && stage < KELVO_NUM_STAGES; }
inline bool kelvoIsValidTier(int tier) { return tier >= 0 && tier < KELVO_NUM_TIERS; }
inline bool kelvoIsValidPack(int pack) { return pack >= 0 && pack < KELVO_NUM_CONTENT_PACKS; }
