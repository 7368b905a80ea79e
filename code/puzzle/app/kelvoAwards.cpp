/*
 * Tracks the awards of the current profile, indexed into g_awardDefs and held in
 * g_currentProfile->awards. Game code feeds counters or unlocks directly; awardCheckComplete
 * compares a counter with its target and calls awardUnlock, which grants the hint tokens, starts
 * the toast and submit timers and requests a save. awardTick runs each frame: it recounts progress
 * for packs that ask for it, schedules service submissions once signed in, counts down the submit
 * timers, and drains the display time of the single toast chosen. The texts come back in static
 * buffers that the next call overwrites.
 */
#include "puzzle/app/kelvoAwards.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "online/online.h"
#include "puzzle/app/kelvoAwardDefs.h"
#include "puzzle/view/kelvoHeader.h"
#include "util/vector.h"

#include "base/debug.h"
#include "engine/analytics.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "ui/ui.h"
#include "util/serialise.h"
#include "util/str_util.h"

// Awards are held back on this page while the stage is a tutorial.
#define AWARD_PAGE_LEVEL 1

static bool awardValid(int award) { return award >= 0 && award < KELVO_NUM_AWARDS; }

void awardReset() {
  if (!g_currentProfile) return;
  // Resets every award state of the current profile; without a profile nothing happens.
  for (awardState& a : g_currentProfile->awards) a = awardState();
}

bool awardIsAvailable(int award) {
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  // The award's packMask has to share a bit with the current pack's contentBit.
  return awardValid(award) && g_currentProfile && pack && (g_awardDefs[award].packMask & pack->contentBit) != 0;
}

bool awardsEnabled() { return !(uiGetCurrentPage() == AWARD_PAGE_LEVEL && kelvoIsCurrentStageTutorial()); }

awardState& awardGetState(int award) {
  ENGINE_ASSERT(awardValid(award) && g_currentProfile);
  return g_currentProfile->awards[award];
}

bool awardIsComplete(int award) { return awardIsAvailable(award) && awardGetState(award).complete; }

void awardUnlock(int award) {
  // Ignored when unavailable, while awards are held back, or when already complete, so the tokens
  // are granted once.
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  awardState& a = awardGetState(award);
  if (a.complete) return;
  // awardGetToastAward picks from awards whose display time is positive.
  a.displayTime = AWARD_TOAST_TIME;
  a.complete = true;
  a.unlocked = true;
  kelvoAddHintTokens(g_awardDefs[award].reward);
  g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
  g_kelvoHud.tokenPulse = AWARD_TOKEN_PULSE;
  analyticsLogEventParam("ACHIEVEMENT", strGet(g_awardDefs[award].titleTextId, 0), "");
  // awardTick sends the award to the online service when this runs out.
  a.submitTimer = AWARD_SUBMIT_DELAY;
  kelvoRequestSave(false);
}

void awardSetCounterInt(int award, int value) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  awardState& a = awardGetState(award);
  // Replaces the counter even with a lower value; awardRaiseCounterInt only raises it.
  a.counterInt = value;
  a.counterSet = true;
  awardCheckComplete(award);
}

void awardRaiseCounterInt(int award, int value) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  const awardState& a = awardGetState(award);
  // The first value is always taken; after that only a larger one: counter 3, raise 2 leaves 3.
  if (!a.counterSet || a.counterInt < value) awardSetCounterInt(award, value);
}

void awardSetCounterFloat(int award, float value) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  awardState& a = awardGetState(award);
  a.counterFloat = value;
  a.counterSet = true;
  awardCheckComplete(award);
}

void awardIncrement(int award) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  // Adds one to the stored counter and checks it through awardSetCounterInt.
  awardSetCounterInt(award, awardGetState(award).counterInt + 1);
}

void awardCheckComplete(int award) {
  if (!awardIsAvailable(award)) return;
  const awardState& a = awardGetState(award);
  // Nothing is done once the award is complete and unlocked, or while no counter has been set.
  if ((a.complete && a.unlocked) || !a.counterSet) return;
  const kelvoAwardDef& def = g_awardDefs[award];
  bool reached = false;
  if (def.counterKind == 1) {
    // Comparison 1 needs counter >= target and 2 needs counter <= target: with target 10, a
    // counter of 10 reaches under either.
    reached = (def.comparison == 1 && a.counterInt >= def.targetInt) || (def.comparison == 2 && a.counterInt <= def.targetInt);
  } else if (def.counterKind == 2) {
    reached = (def.comparison == 1 && a.counterFloat >= def.targetFloat) ||
              (def.comparison == 2 && a.counterFloat <= def.targetFloat);
  }
  if (reached) awardUnlock(award);
}

void awardUpdatePearlCounters() {
  if (!g_currentProfile) return;
  const int p0 = kelvoGetPackPearls(g_currentProfile, 0, false);
  const int p1 = kelvoGetPackPearls(g_currentProfile, 1, false);
  const int p4 = kelvoGetPackPearls(g_currentProfile, 4, false);
  // Five consecutive award ids per pack take the same pearl count, each compared with its own
  // target, so they unlock one by one as the count grows.
  for (int i = 0; i < 5; ++i) {
    awardSetCounterInt(KELVOAWARD_K1_MAGPIE + i, p0);
    awardSetCounterInt(KELVOAWARD_K2_BOUNTY + i, p1);
  }
  awardSetCounterInt(KELVOAWARD_KT_ARISTOCRAT, p4);
}

void awardUpdatePackAwards() {
  if (!g_currentProfile) return;
  // Per available pack: level state 2 is perfect, 0 is not done, and any other value is done but
  // not perfect.
  for (int p = 0; p < KELVO_NUM_CONTENT_PACKS; ++p) {
    if (!kelvoIsContentPackAvailable(p)) continue;
    const kelvoContentPack* pack = kelvoGetContentPackInfo(p);
    if (pack->firstTier < 0) continue;
    bool packAllDone = true, packAllPerfect = true;
    int perfectLevels = 0, doneTiers = 0, perfectTiers = 0;
    for (int t = pack->firstTier; t <= pack->lastTier; ++t) {
      bool tierAllDone = true, tierAllPerfect = true;
      for (int i = 0; i < kelvoGetTierNumStages(t); ++i) {
        const int stage = kelvoGetTierStage(t, i);
        // Stage ids out of range are skipped and change no tier or pack flag.
        if (stage < 0 || stage >= KELVO_NUM_STAGES) continue;
        bool stageAllPerfect = true;
        for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
          const int level = g_stages[stage].levels[slot];
          // A level id out of range counts as state 0: not done and not perfect.
          const int state = level >= 0 && level < KELVO_NUM_LEVELS ? g_currentProfile->levelsCompleted[level] : 0;
          if (state == 2) {
            ++perfectLevels;
          } else {
            stageAllPerfect = tierAllPerfect = packAllPerfect = false;
          }
          if (state == 0) tierAllDone = packAllDone = false;
        }
        if (stageAllPerfect) {
          if (p == 0) awardUnlock(KELVOAWARD_K1_PRECISE);
          if (p == 1) awardUnlock(KELVOAWARD_K2_CLEAR_CUT);
          if (p == 4) awardUnlock(KELVOAWARD_KT_STAGEHAND);
        }
      }
      if (tierAllPerfect) {
        ++perfectTiers;
        if (p == 0) awardUnlock(KELVOAWARD_K1_METICULOUS);
        if (p == 1) awardUnlock(KELVOAWARD_K2_METICULOUS_TOO);
        if (p == 4) {
          awardUnlock(KELVOAWARD_KT_THOROUGH);
          // perfectTiers grows as perfect tiers are found, so this counter rises tier by tier.
          awardRaiseCounterInt(KELVOAWARD_KT_NOBLE, perfectTiers);
        }
      }
      if (tierAllDone) {
        ++doneTiers;
        // Pack 0 offsets by the absolute tier and pack 1 by the tier within the pack: pack 1 with
        // firstTier 8 at tier 9 unlocks LIVE_AND_LEARN + 1; the last tier is skipped for both.
        if (p == 0 && t != pack->lastTier) awardUnlock(t + KELVOAWARD_K1_LEARNT_THE_ROPES);
        if (p == 1 && t != pack->lastTier) awardUnlock(t - pack->firstTier + KELVOAWARD_K2_LIVE_AND_LEARN);
        if (p == 4) {
          awardUnlock(KELVOAWARD_KT_INQUISITIVE);
          awardRaiseCounterInt(KELVOAWARD_KT_VERSED, doneTiers);
        }
      }
    }
    if (packAllDone) {
      if (p == 0) awardUnlock(KELVOAWARD_K1_COMPLETE);
      if (p == 1) awardUnlock(KELVOAWARD_K2_COMPLETIONAL_PELLUNIVE);
      if (p == 4) awardUnlock(KELVOAWARD_KT_CLEAR);
    }
    if (packAllPerfect) {
      if (p == 0) awardUnlock(KELVOAWARD_K1_PERFECT);
      if (p == 1) awardUnlock(KELVOAWARD_K2_PERFECTLY_PELLUNIVE);
      if (p == 4) awardUnlock(KELVOAWARD_KT_TAVRINOUS);
    }
    // Four consecutive counter awards per pack take the count of perfect levels.
    for (int i = 0; i < 4; ++i) {
      if (p == 0) awardSetCounterInt(KELVOAWARD_K1_MINIMALIST + i, perfectLevels);
      if (p == 1) awardSetCounterInt(KELVOAWARD_K2_SPOT_ON + i, perfectLevels);
    }
  }
}

void awardUpdateJewelAwards() {
  int total = 0;
  const int found = kelvoCountCurrentPackJewels(&total, false);
  if (found > 0) {
    awardUnlock(KELVOAWARD_KT_JACKDAW);
    awardSetCounterInt(KELVOAWARD_KT_JEWELLER, found);
    // Finding every jewel unlocks all three; awardUnlock keeps only those available in the current
    // pack.
    if (found == total) {
      awardUnlock(KELVOAWARD_KT_ROYAL);
      awardUnlock(KELVOAWARD_K1_MERCHANT);
      awardUnlock(KELVOAWARD_K2_HEIST);
    }
  }
  int hiddenTotal = 0;
  const int hiddenFound = kelvoCountCurrentPackSecretJewels(&hiddenTotal);
  // Needs a positive total, so a pack with no hidden jewels does not unlock this by 0 == 0.
  if (hiddenFound == hiddenTotal && hiddenTotal > 0) awardUnlock(KELVOAWARD_KT_FATHER_TIME);
}

// ===========================================================================
// Recount and save
// ===========================================================================

void awardRecount() {
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  // Runs only for packs flagged AWARD_PACK_FLAG_RECOUNT.
  if (!g_currentProfile || !pack || !(pack->flags & AWARD_PACK_FLAG_RECOUNT)) return;
  awardUpdatePearlCounters();
  awardUpdatePackAwards();
  // The profile's play time feeds three float counter awards, each with its own target.
  awardSetCounterFloat(KELVOAWARD_K1_KEEP_GOING, g_currentProfile->playTime);
  awardSetCounterFloat(KELVOAWARD_K1_TIME_FLIES, g_currentProfile->playTime);
  awardSetCounterFloat(KELVOAWARD_K1_HIGH_STAMINA, g_currentProfile->playTime);
  awardUpdatePackAwards();
  // Every available award is checked again against its current counter.
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    if (awardIsAvailable(i)) awardCheckComplete(i);
  }
}

void awardSerialise(kelvoProfile* profile, serialiseBuffer* buffer, serialiseBuffer* other) {
  // Older saves hold no count; AWARD_OLD_SAVE_COUNT entries are looked for.
  int count = AWARD_OLD_SAVE_COUNT;
  if (g_kelvoState.saveVersion > AWARD_OLD_SAVE_VERSION) {
    count = KELVO_NUM_AWARDS;
    buffer->serialiseInt(&count, "numAwards");
  }
  // A stored count is only a bound for the children looked for; the states
  // beyond the profile's room are never touched.
  if (count < 0) count = 0;
  if (count > KELVO_NUM_AWARDS) count = KELVO_NUM_AWARDS;
  for (int i = 0; i < count; ++i) {
    // An entry missing from the buffer leaves that award's state unchanged.
    if (!buffer->serialisePushChild(engineFormat("award%d", i), other)) continue;
    awardState& a = profile->awards[i];
    // With SERIALISE_MERGE_HIGHER the higher of the two buffers' values is kept, so a completed
    // award is never merged back to incomplete.
    buffer->serialiseBool(&a.complete, "complete", other, SERIALISE_MERGE_HIGHER);
    buffer->serialiseInt(&a.counterInt, "counterInt", other, SERIALISE_MERGE_HIGHER);
    buffer->serialiseFloat(&a.counterFloat, "counterFloat", other, SERIALISE_MERGE_HIGHER);
    buffer->serialiseFloat(&a.displayTime, "displayTime");
    // A loaded award starts with no toast time, so loading shows no toasts.
    if (buffer->isLoading()) a.displayTime = 0.0f;
    buffer->serialiseBool(&a.counterSet, "counterSet", other, SERIALISE_MERGE_HIGHER);
    buffer->serialisePopChild(other);
  }
}

// ===========================================================================
// Hooks and the frame step
// ===========================================================================

static bool s_awardSubmissionsScheduled = false;
// Returned by awardGetDescription and awardGetToastTextOf; each call overwrites the previous text.
static char s_awardDescription[AWARD_TEXT_SIZE];
static char s_awardToastText[AWARD_TEXT_SIZE];

void awardInit() {}
void awardShutdown() {}
void awardRender() {}

// Cleared on resume, so the next tick with a signed-in, authenticated player schedules the
// submissions again.
void awardOnResume() { s_awardSubmissionsScheduled = false; }

bool awardSubmissionsScheduled() { return s_awardSubmissionsScheduled; }

void awardTick() {
  if (!g_currentProfile) return;
  awardRecount();
  // Scheduled once until the next resume.
  if (!s_awardSubmissionsScheduled && onlineIsSignedIn() && onlineIsAuthenticated()) {
    s_awardSubmissionsScheduled = true;
    awardScheduleSubmissions();
  }
  const float dt = engineGetBaseDeltaSecs();
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    awardState& a = g_currentProfile->awards[i];
    // Only complete awards with time left count down; the submission goes out on the tick the
    // timer crosses zero.
    if (!a.complete || a.submitTimer <= 0.0f) continue;
    a.submitTimer -= dt;
    if (a.submitTimer <= 0.0f) awardSubmitToService(i);
  }
  const int toast = awardGetToastAward();
  // Only the chosen toast's time runs down, so the others wait their turn.
  if (toast >= 0) {
    awardState& a = g_currentProfile->awards[toast];
    a.displayTime = std::max(0.0f, a.displayTime - dt);
  }
}

void awardScheduleSubmissions() {
  if (!g_currentProfile) return;
  int n = 0;
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    if (!awardIsAvailable(i)) continue;
    awardState& a = g_currentProfile->awards[i];
    if (!a.complete) continue;
    // Timers are staggered: the first gets AWARD_SCHEDULE_FIRST, and the third gets FIRST + 2 ×
    // GAP + PAUSE.
    a.submitTimer = AWARD_SCHEDULE_FIRST + AWARD_SCHEDULE_GAP * static_cast<float>(n);
    if (n > 0) a.submitTimer += AWARD_SCHEDULE_PAUSE;
    ++n;
  }
}

void awardSubmitToService(int award) {
  if (!awardIsAvailable(award)) return;
  // A null or empty id for the current service sends nothing.
  const char* id = onlineGetPlatformId(&g_awardDefs[award].platformIds);
  if (id && id[0]) onlineReportAchievement(id);
}

// ===========================================================================
// Texts, icons, listing and counts
// ===========================================================================

bool awardIsListed(int award) {
  if (!awardIsAvailable(award)) return false;
  // Visibility 2 keeps an award off the list until it is complete.
  return g_awardDefs[award].visibility != 2 || awardGetState(award).complete;
}

int awardGetReward(int award) { return awardValid(award) ? g_awardDefs[award].reward : 0; }

const char* awardGetTitle(int award) { return awardValid(award) ? strGet(g_awardDefs[award].titleTextId) : ""; }

const char* awardGetDescription(int award) {
  if (!awardValid(award)) return "";
  const kelvoAwardDef& def = g_awardDefs[award];
  const char* text = strGet(def.descriptionTextId);
  // strFormat hands back the text itself when its conversions are not the
  // one the counter supplies, so a bad translation never reads stray arguments.
  if (def.counterKind == 1) {
    text = strFormat(text, "d", def.targetInt);
  } else if (def.counterKind == 2) {
    text = strFormat(text, "f", static_cast<double>(def.targetFloat));
  }
  // The text is cut to fit the static buffer.
  snprintf(s_awardDescription, sizeof(s_awardDescription), "%s", text);
  return s_awardDescription;
}

bool awardGetIconUV(int award, vec4& uv) {
  if (!awardIsAvailable(award)) return false;
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  // A short sheet has half the rows, and the row is clamped to the last one: on a 4-row sheet, row
  // 5 draws row 3.
  const int rows = (pack->flags & AWARD_PACK_FLAG_SHORT_SHEET) ? AWARD_ICON_ROWS / 2 : AWARD_ICON_ROWS;
  const kelvoAwardDef& def = g_awardDefs[award];
  const float row = static_cast<float>(std::min(def.iconRow, rows - 1));
  const float column = static_cast<float>(def.iconColumn);
  // Column c of C spans c/C to (c+1)/C: column 2 of 8 gives u from 0.25 to 0.375, and rows work
  // the same way.
  uv = vec4(column / AWARD_ICON_COLUMNS, row / rows, (column + 1.0f) / AWARD_ICON_COLUMNS, (row + 1.0f) / rows);
  return true;
}

void awardCountCompleted(int& completed, int& total) {
  completed = 0;
  total = 0;
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    // AWARD_SHARED is left out of both counts.
    if (i == AWARD_SHARED || !awardIsAvailable(i)) continue;
    ++total;
    if (awardGetState(i).complete) ++completed;
  }
}

int awardSumRewards(int pack) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (!info) return 0;
  int sum = 0;
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    // awardIsComplete also requires the award to be available in the current pack, so only awards
    // of both packs add to the sum.
    if ((g_awardDefs[i].packMask & info->contentBit) && awardIsComplete(i)) sum += g_awardDefs[i].reward;
  }
  return sum;
}

// ===========================================================================
// The toast queue
// ===========================================================================

int awardGetToastAward() {
  if (!g_currentProfile) return -1;
  // No toast while the header is below 95% of its full height or a popup is open.
  if (g_kelvoHud.headerCurrent < 0.95f * kelvoHudHeaderHeight() || uiPopupIsOpen()) return -1;
  int best = -1;
  // The smallest positive display time below AWARD_TOAST_LIMIT wins; on a tie the lower index is
  // kept.
  float limit = AWARD_TOAST_LIMIT;
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    const float t = g_currentProfile->awards[i].displayTime;
    if (t > 0.0f && t < limit) {
      limit = t;
      best = i;
    }
  }
  return best;
}

float awardGetToastTime() {
  const int award = awardGetToastAward();
  return award >= 0 ? g_currentProfile->awards[award].displayTime : 0.0f;
}

const char* awardGetToastText() {
  const int award = awardGetToastAward();
  return award < 0 ? nullptr : awardGetToastTextOf(award);
}

const char* awardGetToastTextOf(int award) {
  if (!awardValid(award)) return nullptr;
  // The description goes through its own buffer first; the title is copied
  // before the next strGet can reuse anything.
  const std::string title = awardGetTitle(award);
  const char* description = awardGetDescription(award);
  // A text longer than the buffer is cut; the toast shows what fits.
  const int written = snprintf(s_awardToastText, sizeof(s_awardToastText), "%s   +%d ^09\n%s", title.c_str(),
                               awardGetReward(award), description);
  // On an encoding error the toast text is left empty.
  if (written < 0) s_awardToastText[0] = '\0';
  return s_awardToastText;
}

bool awardGetToastIconUV(vec4& uv) {
  const int award = awardGetToastAward();
  return award >= 0 && awardGetIconUV(award, uv);
}
