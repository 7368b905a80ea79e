/*
 * Answers progress questions about the current profile: which tiers, stages and level slots are
 * open, what unlocks and hints cost, and how many levels, pearls and jewels are solved or found.
 * It also records a finished level. Most readers go through the checked helpers at the top, which
 * return 0, -1 or false for an invalid index or a missing profile instead of reading the tables.
 * kelvoLevelCompleted takes snapshots of unlock and solved states, writes the new level state, and
 * then compares before and after to mark at most one new unlock, submit scores, store a replay and
 * open the result page. The single record in g_newUnlock is shared with the display checks, which
 * keep an unlock looking locked until it is consumed.
 */
#include "puzzle/rules/kelvoProgress.h"

#include "base/debug.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "ui/ui.h"
#include "util/str_util.h"

// The one unlock waiting to be shown. It is overwritten by each new mark and emptied when it is
// cleared or consumed.
kelvoNewUnlock g_newUnlock;

// Holds the optional hook that kelvoSendLevelEvent calls with each event name before any analytics
// logging.
struct kelvoProgressGlobals {
  kelvoLevelEventHook eventHook;
};

static kelvoProgressGlobals s_progress;

// The fixed level and stage used for the end-scene jewel, both in the pack jewel count and in the
// jewel list.
#define PROGRESS_END_SCENE_LEVEL 341
#define PROGRESS_END_SCENE_STAGE 51

// ---- small checked readers of the current profile ---------------------------

static bool progressUnlockAll() { return g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] != 0; }

// Level state: 0 unfinished, 1 finished over par and 2 at or under par, as kelvoLevelCompleted
// writes them. A missing profile or an invalid level reads as 0.
static int progressLevelState(const kelvoProfile* profile, int level) {
  return profile && kelvoIsValidLevel(level) ? profile->levelsCompleted[level] : 0;
}

static bool progressLevelFinished(int level) { return progressLevelState(g_currentProfile, level) != 0; }

static int progressLevelScore(int level) {
  return g_currentProfile && kelvoIsValidLevel(level) ? g_currentProfile->levelScore[level] : 0;
}

// The slot is not range-checked here, so callers keep it within the stage's levels. An invalid
// stage gives -1, which the level checks then reject.
static int progressStageLevel(int stage, int slot) {
  return kelvoIsValidStage(stage) ? g_stages[stage].levels[slot] : -1;
}

// Gives the map library's linked level, or -1 for an invalid level. The secretOnly and withSecret
// counts use it in place of, or beside, the stage's own level.
static int progressLinkedLevel(int level) {
  return kelvoIsValidLevel(level) ? g_mapLibrary.getLinkedLevel(level) : -1;
}

// The stages of a tier in list order, clipped to the list's size.
static int progressTierStageCount(int tier) {
  if (!kelvoIsValidTier(tier)) return 0;
  const int n = g_tiers[tier].numStages;
  // A negative count gives 0, and a count past KELVO_MAX_STAGES_PER_TIER is cut to that maximum,
  // so every loop over stages[] in this file stays inside the array.
  return n < 0 ? 0 : (n > KELVO_MAX_STAGES_PER_TIER ? KELVO_MAX_STAGES_PER_TIER : n);
}

static int progressFirstStageOfTier(int tier) {
  return progressTierStageCount(tier) > 0 ? g_tiers[tier].stages[0] : -1;
}

// The bonus tier counts only when the pack has one and the profile carries the pack's bonus bit.
// Without a profile it does not count. The pack must not be null.
static bool progressHasBonusTier(const kelvoProfile* profile, const kelvoContentPack* pack) {
  return pack->bonusTier != -1 && profile && (profile->profileFlags & pack->bonusProfileBit) != 0;
}

// ===========================================================================
// Unlock rules and prices
// ===========================================================================

bool kelvoIsStageUnlocked(int stage, bool skipTierUnlock) {
  // The rules are tried in order. The never-by-progress flag locks a stage even under unlock-all.
  // Unlock-all or the open flag then unlocks it. Every later rule needs a profile.
  if (!kelvoIsValidStage(stage)) return false;
  const kelvoStageInfo& info = g_stages[stage];
  if (info.flags & KELVOSTAGE_FLAG_NEVER_BY_PROGRESS) return false;
  if (progressUnlockAll() || (info.flags & KELVOSTAGE_FLAG_OPEN)) return true;
  if (!g_currentProfile) return false;

  const int tier = kelvoGetStageTier(stage);
  const kelvoContentPack* pack = kelvoGetContentPackInfo(g_tiers[tier].contentPack);
  const bool firstOfTier = progressFirstStageOfTier(tier) == stage;
  // In a tier-gated pack, a stage opens in three cases: the stage numbered before it is complete
  // and in the same tier; it is the first stage of a tier other than the pack's first or bonus
  // tier and the tier numbered before is finished; or, unless skipTierUnlock is set, its tier was
  // unlocked explicitly.
  if (pack && (pack->flags & KELVOPACK_FLAG_TIER_GATED)) {
    if (kelvoIsStageComplete(stage - 1) && kelvoGetStageTier(stage - 1) == tier) return true;
    if (firstOfTier && tier != pack->firstTier && tier != pack->bonusTier && kelvoIsTierFinished(tier - 1)) return true;
    if (!skipTierUnlock && firstOfTier && kelvoIsTierUnlocked(tier, true)) return true;
  } else if (kelvoIsStageComplete(stage - 1)) {
    return true;
  }
  // When the order rules fail, a stage still opens if the profile unlocked it directly, or, for
  // stages below KELVO_PLAY_TIME_STAGES, if any of its levels has play time recorded.
  if (g_currentProfile->stageUnlocked[stage]) return true;
  if (stage < KELVO_PLAY_TIME_STAGES) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int level = info.levels[slot];
      if (kelvoIsValidLevel(level) && g_currentProfile->levelPlayTime[level] > 0.0f) return true;
    }
  }
  return false;
}

// An explicit unlock in the profile wins even over the never-by-progress flag. With explicitOnly
// false, a tier otherwise follows its first stage. kelvoIsStageUnlocked calls back here with
// explicitOnly true, which ends the recursion.
bool kelvoIsTierUnlocked(int tier, bool explicitOnly) {
  if (!kelvoIsValidTier(tier)) return false;
  if (g_currentProfile && g_currentProfile->tierUnlocked[tier]) return true;
  if (g_tiers[tier].flags & KELVOTIER_FLAG_NEVER_BY_PROGRESS) return false;
  if (!explicitOnly && progressTierStageCount(tier) > 0) return kelvoIsStageUnlocked(g_tiers[tier].stages[0], false);
  return false;
}

bool kelvoIsLevelSlotUnlocked(int stage, int slot) {
  // Slot 0, and any negative slot, is open even with no profile or an invalid stage. A later slot
  // opens when its own level was unlocked directly or when the level in the slot before it is
  // finished.
  if (progressUnlockAll()) return true;
  const bool validSlot = kelvoIsValidStage(stage) && slot >= 0 && slot < KELVO_LEVELS_PER_STAGE;
  if (validSlot && g_currentProfile) {
    const int level = g_stages[stage].levels[slot];
    if (kelvoIsValidLevel(level) && g_currentProfile->levelUnlocked[level]) return true;
  }
  if (slot < 1) return true;
  // A slot past the stage's four has no level before it to finish.
  if (!validSlot) return false;
  return progressLevelFinished(g_stages[stage].levels[slot - 1]);
}

// Walks a pack's stages in play order and answers with the stage after the
// given one: 1 found (next written, -1 when it was the last), 0 not found.
static int progressNextInTiers(const int* tiers, int numTiers, int stage, int* next) {
  bool found = false;
  for (int t = 0; t < numTiers; ++t) {
    const int count = progressTierStageCount(tiers[t]);
    for (int i = 0; i < count; ++i) {
      const int s = g_tiers[tiers[t]].stages[i];
      // found is set on the match and tested at the next stage, so the stage after it is returned
      // even when that stage starts the next tier in the list.
      if (found) {
        *next = s;
        return 1;
      }
      if (s == stage) found = true;
    }
  }
  if (!found) return 0;
  *next = -1;
  return 1;
}

// Each pack's play order is its tutorial tier followed by firstTier through lastTier. The bonus
// tier is searched on its own and only when the stage was not found in that order, so the last
// main stage answers -1 rather than the first bonus stage. The first pack that holds the stage
// answers.
int kelvoGetNextStage(int stage) {
  for (int p = 0; p < KELVO_NUM_CONTENT_PACKS; ++p) {
    const kelvoContentPack& pack = g_contentPacks[p];
    int tiers[KELVO_NUM_TIERS + 1];
    int numTiers = 0;
    if (pack.tutorialTier != -1) tiers[numTiers++] = pack.tutorialTier;
    if (pack.firstTier != -1) {
      // The array has room for every tier plus the tutorial, and the count check keeps the loop
      // inside it whatever lastTier holds.
      for (int t = pack.firstTier; t <= pack.lastTier && numTiers < KELVO_NUM_TIERS + 1; ++t) tiers[numTiers++] = t;
    }
    int next = -1;
    if (progressNextInTiers(tiers, numTiers, stage, &next)) return next;
    if (pack.bonusTier != -1 && progressNextInTiers(&pack.bonusTier, 1, stage, &next)) return next;
  }
  return -1;
}

// The next tier is simply the next number, up to the pack's lastTier. lastTier itself, or a tier
// with no pack info, answers -1.
int kelvoGetNextTier(int tier) {
  if (!kelvoIsValidTier(tier)) return -1;
  const kelvoContentPack* pack = kelvoGetContentPackInfo(g_tiers[tier].contentPack);
  return pack && tier < pack->lastTier ? tier + 1 : -1;
}

// The level is ignored. The price is the stage's own, or 0 for an invalid stage.
int kelvoGetStagePrice(int stage, int level) {
  (void)level;
  return kelvoIsValidStage(stage) ? g_stages[stage].price : 0;
}

int kelvoGetStageUnlockPrice(int stage) {
  // Worked example: a stage price of 30 gives an unlock price of 30 and a level unlock price of 30
  // / 2 = 15. Each is raised to KELVO_MIN_UNLOCK_PRICE if it falls below it.
  const int price = kelvoGetStagePrice(stage, -1);
  return price < KELVO_MIN_UNLOCK_PRICE ? KELVO_MIN_UNLOCK_PRICE : price;
}

int kelvoGetLevelUnlockPrice(int stage) {
  const int price = kelvoGetStageUnlockPrice(stage) / 2;
  return price < KELVO_MIN_UNLOCK_PRICE ? KELVO_MIN_UNLOCK_PRICE : price;
}

// A tier whose previous tier is unlocked gets half that tier's price off. Example: 100 after an
// unlocked tier priced 60 gives 100 - 30 = 70, floored at KELVO_MIN_UNLOCK_PRICE. Tier 0 and a
// pack's first tier pay the full price.
int kelvoGetTierUnlockPrice(int tier) {
  if (!kelvoIsValidTier(tier)) return 0;
  const int price = g_tiers[tier].unlockPrice;
  // The discount is judged within the tier's own pack: its first tier has no
  // tier before it to discount from.
  const kelvoContentPack* pack = kelvoGetContentPackInfo(g_tiers[tier].contentPack);
  if (tier > 0 && (!pack || tier != pack->firstTier) && kelvoIsTierUnlocked(tier - 1, false)) {
    const int discounted = price - g_tiers[tier - 1].unlockPrice / 2;
    return discounted < KELVO_MIN_UNLOCK_PRICE ? KELVO_MIN_UNLOCK_PRICE : discounted;
  }
  return price;
}

// Prices are halved only on the half-price platform, using integer division: 9 becomes 4, which is
// then raised to KELVO_MIN_HALF_PRICE if it is below that.
static int progressHalfPrice(int price) {
  if (!kelvoIsHalfPricePlatform()) return price;
  price /= 2;
  return price < KELVO_MIN_HALF_PRICE ? KELVO_MIN_HALF_PRICE : price;
}

// Twice the stage price, floored at KELVO_MIN_LOCATION_PRICE.
static int progressLocationPrice(int stage) {
  const int price = kelvoGetStagePrice(stage, -1) * 2;
  return price < KELVO_MIN_LOCATION_PRICE ? KELVO_MIN_LOCATION_PRICE : price;
}

int kelvoGetJewelLocationPrice(int stage, int level) {
  (void)level;
  int price = kelvoGetStagePrice(stage, -1);
  // The jewel location costs the plain stage price, or the doubled location price while the
  // profile's current level is a secret one. Either result goes through the half-price rule.
  const int current = g_currentProfile ? g_currentProfile->currentLevel : -1;
  if (kelvoIsValidLevel(current) && g_mapLibrary.isSecret(current)) price = progressLocationPrice(stage);
  return progressHalfPrice(price);
}

int kelvoGetPortalLocationPrice(int stage, int level) {
  (void)level;
  return progressHalfPrice(progressLocationPrice(stage));
}

bool kelvoIsHalfPricePlatform() { return engineGetSystemVariant() == 1; }

// A level's hintsUnlocked value is the highest hint bought, so every hint number up to it is open.
// The jewel-location hint never opens through this check. Tutorial levels have every other hint
// open.
bool kelvoIsHintUnlocked(int hint, int level) {
  if (hint == KELVO_HINT_JEWEL_LOCATION || !kelvoIsValidLevel(level)) return false;
  if (g_currentProfile && g_currentProfile->hintsUnlocked[level] >= hint) return true;
  return (g_mapLibrary.getFlags(level) & KELVOLEVEL_FLAG_TUTORIAL) != 0;
}

// Each change also adds to a running total of additions or subtractions in the profile. A negative
// count or a missing profile changes nothing and returns false.
bool kelvoAddHintTokens(int count) {
  if (!g_currentProfile || count < 0) return false;
  g_currentProfile->hintTokens += count;
  g_currentProfile->hintTokensAdditions += count;
  return true;
}

// Spending fails with no change when the balance is short: a balance of 3 cannot pay 4.
bool kelvoSpendHintTokens(int count) {
  if (!g_currentProfile || count < 0 || g_currentProfile->hintTokens < count) return false;
  g_currentProfile->hintTokens -= count;
  g_currentProfile->hintTokensSubtractions += count;
  return true;
}

void kelvoClearNewUnlock() { g_newUnlock = kelvoNewUnlock(); }

// Any earlier mark is replaced, so only one unlock waits at a time.
void kelvoMarkNewUnlock(int kind, int index) {
  g_newUnlock.set = true;
  g_newUnlock.kind = kind;
  g_newUnlock.index = index;
}

bool kelvoIsNewUnlock(int kind, int index) {
  return g_newUnlock.set && g_newUnlock.kind == kind && g_newUnlock.index == index;
}

// The record is cleared only when it matches, so checking for a different unlock leaves the
// waiting one in place.
bool kelvoConsumeNewUnlock(int kind, int index) {
  if (!kelvoIsNewUnlock(kind, index)) return false;
  kelvoClearNewUnlock();
  return true;
}

// A freshly marked tier or stage reads as locked here until its mark is consumed. The plain unlock
// checks already see it as open.
bool kelvoIsTierShownUnlocked(int tier) {
  return !kelvoIsNewUnlock(KELVO_NEW_UNLOCK_TIER, tier) && kelvoIsTierUnlocked(tier, false);
}

bool kelvoIsStageShownUnlocked(int stage) {
  return !kelvoIsNewUnlock(KELVO_NEW_UNLOCK_STAGE, stage) && kelvoIsStageUnlocked(stage, false);
}

// ===========================================================================
// Level completion and results
// ===========================================================================

static void progressStoryLevelCompleted(int level, int state) {
  // Story levels keep only the best state and ask for a save when it rises, then hand on to the
  // story. Scoring, unlocks and the result page are skipped. The caller has already checked the
  // profile.
  if (state > g_currentProfile->levelsCompleted[level]) kelvoRequestSave(false);
  if (state > g_currentProfile->levelsCompleted[level]) g_currentProfile->levelsCompleted[level] = state;
  kelvoStoryAdvance();
}

void kelvoLevelCompleted(int moves, int pickups) {
  (void)pickups;
  kelvoProfile* profile = g_currentProfile;
  if (!profile) return;
  const int level = profile->currentLevel;
  const int stage = profile->currentStage;
  const int tier = profile->currentTier;
  // The three come from the saved profile; a level that cannot be placed is
  // not recorded rather than written somewhere else.
  if (!kelvoIsValidLevel(level) || !kelvoIsValidStage(stage) || !kelvoIsValidTier(tier)) {
    engineLog("Level completed with no valid current level (level %d, stage %d, tier %d)\n", level, stage, tier);
    return;
  }
  const int par = g_mapLibrary.getPar(level);
  // Worked example with par 10: 10 moves gives state 2 and 11 gives 1. Only 9 or fewer moves earn
  // the under-par award, and 20 or more (twice par) earn the slow-finish award further down.
  const int state = moves <= par ? 2 : 1;
  if (kelvoStoryLevelActive()) {
    progressStoryLevelCompleted(level, state);
    return;
  }

  kelvoState& results = g_kelvoState;
  const int pack = kelvoGetCurrentContentPack();
  const bool tutorialStage = kelvoIsStageTutorial(stage);
  // These result fields are filled before the profile changes, so they keep the values from before
  // this finish.
  results.resultNextStageWasLocked = !kelvoIsStageUnlocked(kelvoGetNextStage(stage), false);
  results.resultPearlsBefore = kelvoGetPackPearls(profile, pack, false);
  results.resultPreviousScore = profile->levelScore[level];
  results.resultTokensAwarded = 0;
  if (moves < par) awardUnlock(KELVO_AWARD_UNDER_PAR);

  // Taken before the level state is written, so that tierImproved can be set at the end if this
  // finish changed the tier.
  const int tierStateAtStart = kelvoGetTierSolvedState(tier);
  const int oldState = profile->levelsCompleted[level];
  // A first perfect finish outside the tutorial earns one hint token and the first-time perfect
  // event. A repeat perfect finish sends only the plain perfect event.
  if (state == 2 && oldState != 2 && !tutorialStage) {
    kelvoAddHintTokens(1);
    ++results.resultTokensAwarded;
    kelvoRequestSave(false);
    kelvoSendLevelEvent("GAME_LEVEL_PERFECT_FT");
  }
  if (state == 2) kelvoSendLevelEvent("GAME_LEVEL_PERFECT");
  kelvoSendLevelEvent(oldState == 0 ? "GAME_LEVEL_FINISHED_FT" : "GAME_LEVEL_FINISHED");

  // A score of 0 means none was recorded. The first finish stores its moves and asks for a save;
  // later finishes store only a lower count.
  if (profile->levelScore[level] == 0) {
    profile->levelScore[level] = moves;
    kelvoRequestSave(false);
  } else if (moves < profile->levelScore[level]) {
    profile->levelScore[level] = moves;
  }

  // A second set of snapshots, still taken before the level state is written. Each before/after
  // pair below becomes a one-shot flag or unlock mark.
  const bool packWasFinished = kelvoIsPackFinished(pack);
  const bool stageWasComplete = kelvoIsStageComplete(stage);
  const int tierStateBefore = kelvoGetTierSolvedState(tier);
  const int nextStage = kelvoGetNextStage(stage);
  const bool nextStageWasUnlocked = kelvoIsStageUnlocked(nextStage, false);
  const int nextTier = kelvoGetNextTier(tier);
  const bool nextTierWasUnlocked = kelvoIsTierUnlocked(nextTier, false);

  // The stored state does not drop here: finishing over par after a perfect finish keeps 2.
  if (state > oldState) profile->levelsCompleted[level] = state;

  if (!stageWasComplete && kelvoIsStageComplete(stage)) results.stageJustCompleted = true;
  const int tierStateNow = kelvoGetTierSolvedState(tier);
  if (tierStateNow != tierStateBefore) {
    results.tierStateChanged = true;
    if (tierStateBefore == 0) analyticsLogEventParam("GAME_CHAPTER_COMPLETE_FT", strGetEnglish(g_tiers[tier].nameStrId), "");
  }
  if (!packWasFinished && kelvoIsPackFinished(pack)) results.packJustFinished = true;

  // Only the newest unlock is animated; a new chapter outranks its first stage.
  if (nextTier != -1 && !nextTierWasUnlocked && kelvoIsTierUnlocked(nextTier, false)) {
    kelvoMarkNewUnlock(KELVO_NEW_UNLOCK_TIER, nextTier);
  } else if (nextStage != -1 && !nextStageWasUnlocked && kelvoIsStageUnlocked(nextStage, false)) {
    kelvoMarkNewUnlock(KELVO_NEW_UNLOCK_STAGE, nextStage);
  }

  awardSetCounterFloat(KELVO_AWARD_LEVEL_TIME, results.currentLevelTime);
  if (moves >= 2 * par) awardUnlock(KELVO_AWARD_SLOW_FINISH);
  if (kelvoIsAnyPackFinalStage(stage)) {
    if (!profile->complete) kelvoRequestSave(false);
    profile->complete = true;
  }
  // Pack boards are sent when the pack's pearl total rose or the level turned perfect for the
  // first time, and never from a tutorial stage.
  if (!tutorialStage &&
      (kelvoGetPackPearls(profile, pack, false) != results.resultPearlsBefore || (state == 2 && oldState != 2))) {
    kelvoSubmitPackScores();
  }
  // A first or better score submits the tier board. kelvoSubmitTierScore itself skips tiers that
  // are not yet solved.
  if (results.resultPreviousScore == 0 || results.resultPreviousScore > moves) {
    kelvoSubmitTierScore(tier);
    kelvoRequestSave(false);
  }
  if (kelvoGetTierSolvedState(tier) != tierStateAtStart) profile->tierImproved[tier] = 1;

  // A run longer than the played list holds cannot be replayed to its end, so
  // it never replaces a stored replay.
  kelvoGame* game = kelvoGetCurrentGame();
  kelvoMoveList& replay = profile->replays[level];
  // better holds for a score equal to or below the previous best, a first finish, or an empty
  // stored replay. resultPreviousScore was read before this finish's score was written.
  const bool better = results.resultPreviousScore >= moves || results.resultPreviousScore == 0 || !replay.hasMoves();
  if (game && better && game->isPlayedListComplete()) {
    replay.copyFrom(game->getPlayedMoves());
    kelvoRequestSave(false);
  }
  // The game's own replay is set from this run whether or not the run was stored in the profile.
  if (game) game->setReplayFromPlayed(game->getPlayedMoves());
  // The result page opens before the pack awards are updated.
  uiEnterWithoutTransition(KELVO_PAGE_LEVELCOMPLETE, 0);
  awardUpdatePackAwards();
}

void kelvoJewelCollected() {
  // The jewel is marked for the game's level id, not the profile's current level. Without a game
  // nothing happens; otherwise the save request is made even when the id is not a valid level.
  kelvoGame* game = kelvoGetCurrentGame();
  if (!game) return;
  const int level = game->getLevelId();
  if (g_currentProfile && kelvoIsValidLevel(level)) g_currentProfile->jewelCollected[level] = 1;
  game->startJewelTimer();
  game->playSound(KELVO_SOUND_JEWEL, 1.0f);
  awardUpdateJewelAwards();
  kelvoSendLevelEvent("GAME_JEWEL_COLLECTED");
  kelvoRequestSave(false);
}

void kelvoAddLevelRetry() {
  if (!g_currentProfile || !kelvoIsValidLevel(g_currentProfile->currentLevel)) return;
  // The retry count is incremented first, and the new total is passed to both retry award
  // counters.
  const int count = ++g_currentProfile->levelRetries[g_currentProfile->currentLevel];
  awardRaiseCounterInt(KELVO_AWARD_RETRIES_A, count);
  awardRaiseCounterInt(KELVO_AWARD_RETRIES_B, count);
}

void kelvoSubmitTierScore(int tier) {
  // Tiers with no leaderboard or with an unsolved stage are skipped. A tier that is not fully
  // scored submits only when its summed score reaches the par sum; unfinished levels add nothing
  // to the score, but their par still counts.
  if (!kelvoIsValidTier(tier) || g_tiers[tier].leaderboard == -1 || kelvoGetTierSolvedState(tier) == 0) return;
  int parSum = 0;
  const int score = kelvoGetTierScore(tier, &parSum);
  if (!kelvoIsTierFullyScored(tier) && score < parSum) return;
  const int board = g_tiers[tier].leaderboard;
  const int title = kelvoLeaderboardTitleTextId(board);
  engineLog("Setting new high score for leaderboard %s = %d\n", title ? strGet(title) : "", score);
  kelvoLeaderboardSubmitScore(board, score);
}

// count is an output the boards do not use. The perfect board counts state-2 levels with the bonus
// tier but without the tutorial.
void kelvoSubmitPackScores() {
  const int pack = kelvoGetCurrentContentPack();
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  int count = 0;
  // Board -1 is a pack without that board (this edition's pack has none).
  if (info->perfectBoard != -1)
    kelvoLeaderboardSubmitScore(info->perfectBoard, kelvoCountPackLevels(pack, 2, &count, false, true, false));
  if (info->pearlsBoard != -1)
    kelvoLeaderboardSubmitScore(info->pearlsBoard, kelvoGetPackPearls(g_currentProfile, pack, false));
  if (info->jewelsBoard != -1) kelvoLeaderboardSubmitScore(info->jewelsBoard, kelvoCountCurrentPackJewels(&count, false));
}

// Pack boards go first, then each main tier of the current pack. A pack with no main tiers
// (firstTier below 0) stops after the pack boards.
void kelvoSubmitAllScores() {
  kelvoSubmitPackScores();
  const kelvoContentPack* info = kelvoGetCurrentContentPackInfo();
  if (info->firstTier < 0) return;
  for (int tier = info->firstTier; tier <= info->lastTier; ++tier) kelvoSubmitTierScore(tier);
}

bool kelvoIsTierFullyScored(int tier) {
  // An invalid tier counts as fully scored. Any slot whose score reads below 1, whether from an
  // invalid level or a missing profile, makes the tier not fully scored.
  if (!kelvoIsValidTier(tier)) return true;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      if (progressLevelScore(progressStageLevel(g_tiers[tier].stages[i], slot)) < 1) return false;
    }
  }
  return true;
}

void kelvoSetLevelEventHook(kelvoLevelEventHook hook) { s_progress.eventHook = hook; }

void kelvoSendLevelEvent(const char* name) {
  // The hook receives every event, even when analytics is off or no level is current. Analytics
  // gets the current stage and pane's description, with N/A when there is no name id.
  if (s_progress.eventHook) s_progress.eventHook(name);
  if (!analyticsIsEnabled() || !g_currentProfile || g_currentProfile->currentLevel == -1) return;
  int nameId = 0;
  const char* description = kelvoGetLevelDescription(g_currentProfile->currentStage, g_currentProfile->currentPane, &nameId);
  analyticsLogEventParam(name, nameId == 0 ? "N/A" : strGet(nameId), description);
}

// outNameId becomes the tutorial or bonus description id for such stages, and otherwise the tier's
// name string. The text is the stage-letter string at KELVO_STAGE_LETTER_FIRST plus the stage's
// index in its tier, then the slot letter, an optional Hidden for a secret level, and the level's
// English name.
const char* kelvoGetLevelDescription(int stage, int slot, int* outNameId) {
  if (!kelvoIsValidStage(stage)) {
    *outNameId = 0;
    return "";
  }
  const int flags = g_stages[stage].flags;
  const int tier = kelvoGetStageTier(stage);
  *outNameId = (flags & KELVOSTAGE_FLAG_TUTORIAL)
                   ? KELVO_LEVEL_DESC_TUTORIAL
                   : ((flags & KELVOSTAGE_FLAG_BONUS) ? KELVO_LEVEL_DESC_BONUS : g_tiers[tier].nameStrId);
  int position = 0;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    if (g_tiers[tier].stages[i] == stage) position = i;
  }
  // outNameId is already written, so an invalid slot or level still returns the name id, with an
  // empty description.
  if (slot < 0 || slot >= KELVO_LEVELS_PER_STAGE) return "";
  const int level = g_stages[stage].levels[slot];
  if (!kelvoIsValidLevel(level)) return "";
  static const char* const LETTERS[KELVO_LEVELS_PER_STAGE] = {"A", "B", "C", "D"};
  return engineFormat("%s-%s%s-%s", strGet(KELVO_STAGE_LETTER_FIRST + position), LETTERS[slot],
                      g_mapLibrary.isSecret(level) ? " Hidden" : "", strGetEnglish(g_mapLibrary.getNameStrId(level)));
}

// ===========================================================================
// Progress counts: solved states, pearls and jewels
// ===========================================================================

int kelvoGetStageSolvedState(int stage) {
  // Returns 2 when every level is perfect, 1 when every level is finished with a nonzero score,
  // and 0 if any level is unfinished or has a score of 0.
  if (!kelvoIsValidStage(stage)) return 0;
  bool allPerfect = true;
  for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
    const int level = g_stages[stage].levels[slot];
    if (!progressLevelFinished(level) || progressLevelScore(level) == 0) return 0;
    if (progressLevelState(g_currentProfile, level) != 2) allPerfect = false;
  }
  return allPerfect ? 2 : 1;
}

int kelvoGetTierSolvedState(int tier) {
  if (!kelvoIsValidTier(tier)) return 0;
  // The weakest stage decides: any stage at 0 gives 0, and any stage at 1 gives 1. A tier with no
  // stages gives 2.
  int result = 2;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    const int state = kelvoGetStageSolvedState(g_tiers[tier].stages[i]);
    if (state == 0) return 0;
    if (state == 1) result = 1;
  }
  return result;
}

bool kelvoIsStageComplete(int stage) {
  // Completion needs every level finished but, unlike the solved state, does not need a recorded
  // score.
  if (!kelvoIsValidStage(stage)) return false;
  for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
    if (!progressLevelFinished(g_stages[stage].levels[slot])) return false;
  }
  return true;
}

bool kelvoIsTierFinished(int tier) {
  if (!kelvoIsValidTier(tier)) return false;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    if (!kelvoIsStageComplete(g_tiers[tier].stages[i])) return false;
  }
  return true;
}

bool kelvoIsPackFinished(int pack) {
  // Unavailable packs and packs with no main tiers count as finished. The tutorial and bonus tiers
  // are not required.
  if (!kelvoIsContentPackAvailable(pack)) return true;
  const kelvoContentPack& info = g_contentPacks[pack];
  if (info.firstTier < 0) return true;
  for (int tier = info.firstTier; tier <= info.lastTier; ++tier) {
    if (!kelvoIsTierFinished(tier)) return false;
  }
  return true;
}

bool kelvoIsPackTutorialComplete() {
  // True when the last stage in the tutorial tier's list is complete. With no tutorial tier, or an
  // empty one, the count is 0 and the answer is false.
  const int tier = kelvoGetCurrentContentPackInfo()->tutorialTier;
  const int count = progressTierStageCount(tier);
  return count > 0 && kelvoIsStageComplete(g_tiers[tier].stages[count - 1]);
}

bool kelvoAreStageJewelsCollected(int stage) {
  if (!kelvoIsValidStage(stage)) return false;
  for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
    if (!kelvoIsJewelCollected(g_stages[stage].levels[slot])) return false;
  }
  return true;
}

bool kelvoStageHasPlayTime(int stage) {
  if (!kelvoIsValidStage(stage) || !g_currentProfile) return false;
  for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
    const int level = g_stages[stage].levels[slot];
    if (kelvoIsValidLevel(level) && g_currentProfile->levelPlayTime[level] > 0.0f) return true;
  }
  return false;
}

int kelvoGetTierScore(int tier, int* outParSum) {
  // Sums par over every valid level in the tier, but scores only for finished levels. Example: two
  // levels with par 5 and 6, with only the first finished in 4 moves, return 4 with a par sum of
  // 11. outParSum must not be null.
  int score = 0, parSum = 0;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int level = progressStageLevel(g_tiers[tier].stages[i], slot);
      if (!kelvoIsValidLevel(level)) continue;
      parSum += g_mapLibrary.getPar(level);
      if (progressLevelFinished(level)) score += progressLevelScore(level);
    }
  }
  *outParSum = parSum;
  return score;
}

int kelvoCountTierLevels(int tier, int min, int* outCount, bool secretOnly) {
  int reached = 0, counted = 0;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      int level = progressStageLevel(g_tiers[tier].stages[i], slot);
      // With secretOnly, each level is swapped for its linked level and slots without one are
      // skipped. Without it, every slot counts, including an invalid level, which reads as state
      // 0.
      if (secretOnly) level = progressLinkedLevel(level);
      if (secretOnly && !kelvoIsValidLevel(level)) continue;
      ++counted;
      if (progressLevelState(g_currentProfile, level) >= min) ++reached;
    }
  }
  *outCount = counted;
  return reached;
}

int kelvoCountPackLevels(int pack, int min, int* outCount, bool withTutorial, bool withBonus, bool secretOnly) {
  // An unavailable pack returns 0 without writing outCount. Otherwise the main tiers are summed
  // first, then the tutorial and bonus tiers if asked for, with n reused as each tier's count.
  if (!kelvoIsContentPackAvailable(pack)) return 0;
  const kelvoContentPack& info = g_contentPacks[pack];
  int reached = 0, counted = 0, n = 0;
  if (info.firstTier >= 0) {
    for (int tier = info.firstTier; tier <= info.lastTier; ++tier) {
      reached += kelvoCountTierLevels(tier, min, &n, secretOnly);
      counted += n;
    }
  }
  if (withTutorial && info.tutorialTier != -1) {
    reached += kelvoCountTierLevels(info.tutorialTier, min, &n, secretOnly);
    counted += n;
  }
  if (withBonus && info.bonusTier != -1) {
    reached += kelvoCountTierLevels(info.bonusTier, min, &n, secretOnly);
    counted += n;
  }
  *outCount = counted;
  return reached;
}

int kelvoCountPackLevelsWithBonus(int pack, int min, int* outCount, bool withTutorial, bool secretOnly) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  // The bonus tier is included only when there is a profile carrying the pack's bonus bit.
  const bool withBonus = info && g_currentProfile && (g_currentProfile->profileFlags & info->bonusProfileBit) != 0;
  return kelvoCountPackLevels(pack, min, outCount, withTutorial, withBonus, secretOnly);
}

int kelvoCountAllLevels(int min, bool withTutorial, bool withBonus) {
  // Only the reached total is returned; the per-pack counts are dropped.
  int reached = 0, count = 0;
  for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
    reached += kelvoCountPackLevels(pack, min, &count, withTutorial, withBonus, false);
  }
  return reached;
}

bool kelvoHasFinishedLevelInCurrentPack() {
  int count = 0;
  return kelvoCountPackLevels(kelvoGetCurrentContentPack(), 1, &count, false, false, false) > 0;
}

bool kelvoHasFinishedLevelInTier(int tier) {
  int count = 0;
  return kelvoCountTierLevels(tier, 1, &count, false) > 0;
}

static int progressLevelPearls(const kelvoProfile* profile, int level, bool allLevels) {
  if (!kelvoIsValidLevel(level)) return 0;
  // A level's pearls are its map's crystal count. Only finished levels count, unless allLevels is
  // set.
  return allLevels || progressLevelState(profile, level) != 0 ? g_levelMaps[level].getNumCrystals() : 0;
}

// Each slot adds the pearls of its own level and of its linked level. An invalid linked level (-1)
// adds nothing.
int kelvoGetTierPearls(const kelvoProfile* profile, int tier, bool allLevels) {
  int pearls = 0;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int level = progressStageLevel(g_tiers[tier].stages[i], slot);
      pearls += progressLevelPearls(profile, level, allLevels);
      pearls += progressLevelPearls(profile, progressLinkedLevel(level), allLevels);
    }
  }
  return pearls;
}

int kelvoGetPackPearls(const kelvoProfile* profile, int pack, bool allLevels) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (!info) return 0;
  int pearls = 0;
  if (info->firstTier >= 0) {
    for (int tier = info->firstTier; tier <= info->lastTier; ++tier) pearls += kelvoGetTierPearls(profile, tier, allLevels);
  }
  // The tutorial tier is not counted. The bonus tier is added only under progressHasBonusTier.
  if (progressHasBonusTier(profile, info)) pearls += kelvoGetTierPearls(profile, info->bonusTier, allLevels);
  return pearls;
}

int kelvoGetCurrentPackPearls(bool allLevels) {
  return kelvoGetPackPearls(g_currentProfile, kelvoGetCurrentContentPack(), allLevels);
}

bool kelvoIsJewelCollected(int level) {
  return g_currentProfile && kelvoIsValidLevel(level) && g_currentProfile->jewelCollected[level] != 0;
}

bool kelvoLevelHasJewel(int level, int stage) {
  (void)level;
  // The level is ignored. A level has a jewel when its stage has the jewels flag and the stage's
  // pack has jewels.
  if (!kelvoIsValidStage(stage)) return false;
  const kelvoContentPack* pack = kelvoGetContentPackInfo(kelvoGetTierContentPack(kelvoGetStageTier(stage)));
  return pack && pack->hasJewels && (g_stages[stage].flags & KELVOSTAGE_FLAG_JEWELS) != 0;
}

int kelvoCountTierJewels(int tier, int* outCount, bool withSecret) {
  int found = 0, count = 0;
  for (int i = 0; i < progressTierStageCount(tier); ++i) {
    const int stage = g_tiers[tier].stages[i];
    // Only stages with the jewels flag count. Each slot counts once even if its level is invalid,
    // and withSecret adds one more for each valid linked level.
    if (!kelvoIsValidStage(stage) || !(g_stages[stage].flags & KELVOSTAGE_FLAG_JEWELS)) continue;
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
      const int level = g_stages[stage].levels[slot];
      ++count;
      if (kelvoIsJewelCollected(level)) ++found;
      const int linked = progressLinkedLevel(level);
      if (withSecret && kelvoIsValidLevel(linked)) {
        ++count;
        if (kelvoIsJewelCollected(linked)) ++found;
      }
    }
  }
  *outCount = count;
  return found;
}

int kelvoCountPackJewels(int pack, int* outCount, bool withSecret) {
  *outCount = 0;
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (!info || !info->hasJewels) return 0;
  int found = 0, count = 0, n = 0;
  if (info->firstTier >= 0) {
    for (int tier = info->firstTier; tier <= info->lastTier; ++tier) {
      found += kelvoCountTierJewels(tier, &n, withSecret);
      count += n;
    }
  }
  if (progressHasBonusTier(g_currentProfile, info)) {
    found += kelvoCountTierJewels(info->bonusTier, &n, withSecret);
    count += n;
  }
  if (info->flags & KELVOPACK_FLAG_END_SCENE_JEWEL) {
    ++count;
    if (kelvoIsJewelCollected(PROGRESS_END_SCENE_LEVEL)) ++found;
  }
  *outCount = count;
  return found;
}

int kelvoCountCurrentPackJewels(int* outCount, bool withSecret) {
  return kelvoCountPackJewels(kelvoGetCurrentContentPack(), outCount, withSecret);
}

int kelvoCountCurrentPackSecretJewels(int* outCount) {
  // Secret jewels are the difference between the counts with and without linked levels. Totals of
  // 14 and 12 give 2 secret jewels, and 9 and 8 found give 1 found.
  int plain = 0, all = 0;
  const int foundPlain = kelvoCountCurrentPackJewels(&plain, false);
  const int foundAll = kelvoCountCurrentPackJewels(&all, true);
  *outCount = all - plain;
  return foundAll - foundPlain;
}

// The list runs in three parts: every slot of each jewel stage in the pack's tiers, then one
// end-scene entry, then the linked levels in tier order. With four slots per stage and two jewel
// stages, index 5 is the second stage's slot 1, index 8 is the end-scene entry and index 9 is the
// first linked level.
const char* kelvoGetJewelListEntry(int index, int* outHeroVariant, bool* outCollected) {
  *outHeroVariant = 0;
  *outCollected = false;
  if (index < 0) return nullptr;
  const int pack = kelvoGetCurrentContentPack();
  const int numTiers = kelvoGetPackNumTiers(pack, true);
  int n = index;
  for (int t = 0; t < numTiers; ++t) {
    const int tier = kelvoGetPackTier(pack, t);
    for (int i = 0; i < progressTierStageCount(tier); ++i) {
      const int stage = g_tiers[tier].stages[i];
      if (!kelvoIsValidStage(stage) || !(g_stages[stage].flags & KELVOSTAGE_FLAG_JEWELS)) continue;
      if (n < KELVO_LEVELS_PER_STAGE) {
        const int level = g_stages[stage].levels[n];
        *outHeroVariant = g_stages[stage].heroVariant;
        *outCollected = kelvoIsJewelCollected(level);
        return engineFormat("%s - %s", kelvoGetStageName(stage, LANGUAGE_NONE),
                            kelvoIsValidLevel(level) ? strGet(g_mapLibrary.getNameStrId(level)) : "");
      }
      // n drops by one stage's worth of slots until it falls inside a jewel stage.
      n -= KELVO_LEVELS_PER_STAGE;
    }
  }
  // Without the end-scene flag the list ends after the jewel stages, so the linked-level entries
  // are reachable only in packs that have it.
  if (!(kelvoGetContentPackInfo(pack)->flags & KELVOPACK_FLAG_END_SCENE_JEWEL)) return nullptr;
  if (n == 0) {
    const int level = g_stages[PROGRESS_END_SCENE_STAGE].levels[0];
    *outHeroVariant = g_stages[PROGRESS_END_SCENE_STAGE].heroVariant;
    *outCollected = kelvoIsJewelCollected(level);
    return engineFormat("%s", strGet(g_mapLibrary.getNameStrId(level)));
  }
  // From here n indexes the linked levels. Their hero variants count up from
  // KELVO_SECRET_HERO_VARIANT by that index.
  n -= 1;
  int k = 0;
  for (int t = 0; t < numTiers; ++t) {
    const int tier = kelvoGetPackTier(pack, t);
    for (int i = 0; i < progressTierStageCount(tier); ++i) {
      for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
        const int linked = progressLinkedLevel(progressStageLevel(g_tiers[tier].stages[i], slot));
        if (!kelvoIsValidLevel(linked)) continue;
        if (k == n) {
          // An uncollected secret entry returns nullptr, just like an index past the end, so only
          // found secret jewels are listed by name.
          if (!kelvoIsJewelCollected(linked)) return nullptr;
          *outHeroVariant = KELVO_SECRET_HERO_VARIANT + n;
          *outCollected = true;
          return engineFormat("%s", strGet(g_mapLibrary.getNameStrId(linked)));
        }
        ++k;
      }
    }
  }
  return nullptr;
}
