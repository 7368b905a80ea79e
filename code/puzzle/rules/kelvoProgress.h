// The progression: which stages, tiers and level slots the current profile may
// play and what unlocking them and buying hints costs, what finishing a level
// records, and the counts of solved levels, pearls and jewels.
//
// Nothing here is stored except the newly unlocked marker; every rule is
// evaluated afresh from the static tables, the level records and the profile.
// Prices truncate toward zero and have explicit lower bounds.
#pragma once

#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"

// ---- unlock rules and prices ------------------------------------------------

#define KELVO_HINT_SOLUTION 0
#define KELVO_HINT_SOLUTION_RECORD 1
#define KELVO_HINT_JEWEL_LOCATION 2
#define KELVO_HINT_PORTAL_LOCATION 3

#define KELVO_MIN_UNLOCK_PRICE 2
#define KELVO_MIN_LOCATION_PRICE 8
#define KELVO_MIN_HALF_PRICE 1
// Stages that a level's play time alone also opens (older saves).
#define KELVO_PLAY_TIME_STAGES 19

enum {
  KELVO_NEW_UNLOCK_TIER = 0,
  KELVO_NEW_UNLOCK_STAGE = 1,
};

// The newest unlock, which a selection page animates once.
struct kelvoNewUnlock {
  bool set;
  int kind;
  int index;
};

extern kelvoNewUnlock g_newUnlock;

bool kelvoIsStageUnlocked(int stage, bool skipTierUnlock);
bool kelvoIsTierUnlocked(int tier, bool explicitOnly);
bool kelvoIsLevelSlotUnlocked(int stage, int slot);
int kelvoGetNextStage(int stage);
int kelvoGetNextTier(int tier);
int kelvoGetStagePrice(int stage, int level);
int kelvoGetStageUnlockPrice(int stage);
int kelvoGetLevelUnlockPrice(int stage);
int kelvoGetTierUnlockPrice(int tier);
int kelvoGetJewelLocationPrice(int stage, int level);
int kelvoGetPortalLocationPrice(int stage, int level);
bool kelvoIsHalfPricePlatform();
bool kelvoIsHintUnlocked(int hint, int level);
// The only two ways the token balance changes. Spending refuses (and changes
// nothing) when the balance is short or the count is negative; adding refuses
// a negative count. Neither requests a save.
bool kelvoAddHintTokens(int count);
bool kelvoSpendHintTokens(int count);
void kelvoClearNewUnlock();
void kelvoMarkNewUnlock(int kind, int index);
bool kelvoIsNewUnlock(int kind, int index);
bool kelvoConsumeNewUnlock(int kind, int index);
bool kelvoIsTierShownUnlocked(int tier);
bool kelvoIsStageShownUnlocked(int stage);

// ---- level completion and results -------------------------------------------

#define KELVO_AWARD_RETRIES_A KELVOAWARD_K1_GROUNDHOG_DAY
#define KELVO_AWARD_RETRIES_B KELVOAWARD_K2_PERSISTENT
#define KELVO_AWARD_LEVEL_TIME KELVOAWARD_K1_DEFIANT
#define KELVO_AWARD_SLOW_FINISH KELVOAWARD_K1_SCENIC_ROUTE
#define KELVO_AWARD_UNDER_PAR KELVOAWARD_ALL_BETTER_THAN_US
#define KELVO_SOUND_JEWEL KELVOSND_PAIRVANISH
#define KELVO_LEVEL_DESC_TUTORIAL 865
#define KELVO_LEVEL_DESC_BONUS 866

void kelvoLevelCompleted(int moves, int pickups);
void kelvoJewelCollected();
void kelvoAddLevelRetry();
void kelvoSubmitTierScore(int tier);
void kelvoSubmitPackScores();
void kelvoSubmitAllScores();
bool kelvoIsTierFullyScored(int tier);
void kelvoSendLevelEvent(const char* name);
// The analytics text of a level, in the engine's rotating format buffers.
const char* kelvoGetLevelDescription(int stage, int slot, int* outNameId);

// Every level event is also handed here, analytics on or off (tools and tests
// follow the events of a play-through this way); null for none.
typedef void (*kelvoLevelEventHook)(const char* name);
void kelvoSetLevelEventHook(kelvoLevelEventHook hook);

// ---- progress counts --------------------------------------------------------

int kelvoGetStageSolvedState(int stage);
int kelvoGetTierSolvedState(int tier);
bool kelvoIsStageComplete(int stage);
bool kelvoIsTierFinished(int tier);
bool kelvoIsPackFinished(int pack);
bool kelvoIsPackTutorialComplete();
bool kelvoAreStageJewelsCollected(int stage);
bool kelvoStageHasPlayTime(int stage);
int kelvoGetTierScore(int tier, int* outParSum);

int kelvoCountTierLevels(int tier, int min, int* outCount, bool secretOnly);
int kelvoCountPackLevels(int pack, int min, int* outCount, bool withTutorial, bool withBonus, bool secretOnly);
int kelvoCountPackLevelsWithBonus(int pack, int min, int* outCount, bool withTutorial, bool secretOnly);
int kelvoCountAllLevels(int min, bool withTutorial, bool withBonus);
bool kelvoHasFinishedLevelInCurrentPack();
bool kelvoHasFinishedLevelInTier(int tier);

int kelvoGetTierPearls(const kelvoProfile* profile, int tier, bool allLevels);
int kelvoGetPackPearls(const kelvoProfile* profile, int pack, bool allLevels);
int kelvoGetCurrentPackPearls(bool allLevels);

bool kelvoIsJewelCollected(int level);
bool kelvoLevelHasJewel(int level, int stage);
int kelvoCountTierJewels(int tier, int* outCount, bool withSecret);
int kelvoCountPackJewels(int pack, int* outCount, bool withSecret);
int kelvoCountCurrentPackJewels(int* outCount, bool withSecret);
int kelvoCountCurrentPackSecretJewels(int* outCount);
// One line of the jewel list page, in the engine's rotating format buffers; null
// past the end.
const char* kelvoGetJewelListEntry(int index, int* outHeroVariant, bool* outCollected);
