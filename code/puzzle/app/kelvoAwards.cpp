#include "puzzle/app/kelvoAwards.h"

#include "engine/analytics.h"
#include "engine/debug.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "ui/ui.h"
#include "util/serialise.h"
#include "util/str_util.h"

#define AWARD_PAGE_LEVEL 1

// reward, packs (1 pack 0, 2 pack 1, 64 pack 4), comparison, counter kind, target
const awardRule g_awardRules[KELVO_NUM_AWARDS] = {
    {1, 1, 1, 1, 25},  // 0
    {1, 1, 1, 1, 50},  // 1
    {2, 1, 1, 1, 100},  // 2
    {2, 1, 1, 1, 150},  // 3
    {5, 1, 1, 1, 200},  // 4
    {1, 1, 0, 0, 0},  // 5
    {1, 1, 0, 0, 0},  // 6
    {1, 1, 0, 0, 0},  // 7
    {2, 1, 0, 0, 0},  // 8
    {2, 1, 0, 0, 0},  // 9
    {5, 1, 0, 0, 0},  // 10
    {10, 1, 0, 0, 0},  // 11
    {1, 1, 1, 1, 3},  // 12
    {1, 1, 1, 1, 10},  // 13
    {1, 1, 1, 1, 20},  // 14
    {2, 1, 1, 1, 40},  // 15
    {2, 1, 0, 0, 0},  // 16
    {5, 1, 0, 0, 0},  // 17
    {10, 1, 0, 0, 0},  // 18
    {1, 1, 1, 2, 600.0f},  // 19
    {1, 1, 1, 2, 1800.0f},  // 20
    {1, 1, 1, 2, 3600.0f},  // 21
    {1, 1, 0, 0, 0},  // 22
    {1, 1, 1, 1, 3},  // 23
    {1, 1, 1, 1, 10},  // 24
    {1, 1, 1, 1, 20},  // 25
    {1, 1, 1, 1, 5},  // 26
    {1, 1, 1, 1, 20},  // 27
    {1, 1, 1, 1, 2},  // 28
    {1, 1, 1, 1, 10},  // 29
    {1, 1, 1, 1, 5},  // 30
    {1, 1, 2, 1, 5},  // 31
    {1, 1, 1, 2, 600.0f},  // 32
    {1, 1, 0, 0, 0},  // 33
    {1, 67, 0, 0, 0},  // 34
    {1, 2, 1, 1, 25},  // 35
    {1, 2, 1, 1, 50},  // 36
    {2, 2, 1, 1, 100},  // 37
    {2, 2, 1, 1, 150},  // 38
    {5, 2, 1, 1, 200},  // 39
    {1, 2, 0, 0, 0},  // 40
    {1, 2, 0, 0, 0},  // 41
    {1, 2, 0, 0, 0},  // 42
    {2, 2, 0, 0, 0},  // 43
    {2, 2, 0, 0, 0},  // 44
    {5, 2, 0, 0, 0},  // 45
    {10, 2, 0, 0, 0},  // 46
    {1, 2, 1, 1, 3},  // 47
    {1, 2, 1, 1, 10},  // 48
    {1, 2, 1, 1, 20},  // 49
    {2, 2, 1, 1, 40},  // 50
    {2, 2, 0, 0, 0},  // 51
    {5, 2, 0, 0, 0},  // 52
    {10, 2, 0, 0, 0},  // 53
    {1, 2, 0, 0, 0},  // 54
    {1, 2, 0, 0, 0},  // 55
    {1, 2, 0, 0, 0},  // 56
    {1, 2, 1, 1, 5},  // 57
    {1, 2, 1, 1, 15},  // 58
    {1, 2, 1, 1, 5},  // 59
    {1, 2, 1, 1, 10},  // 60
    {1, 2, 1, 1, 4},  // 61
    {1, 2, 1, 1, 10},  // 62
    {1, 2, 1, 1, 3},  // 63
    {1, 2, 0, 0, 0},  // 64
    {1, 2, 1, 1, 15},  // 65
    {1, 2, 0, 0, 0},  // 66
    {1, 2, 0, 0, 0},  // 67
    {1, 2, 0, 0, 0},  // 68
    {1, 2, 1, 1, 10},  // 69
    {1, 2, 1, 1, 50},  // 70
    {1, 2, 2, 1, 6},  // 71
    {1, 64, 0, 0, 0},  // 72
    {2, 64, 0, 0, 0},  // 73
    {2, 64, 0, 0, 0},  // 74
    {1, 64, 1, 1, 3},  // 75
    {1, 64, 1, 1, 3},  // 76
    {10, 64, 0, 0, 0},  // 77
    {10, 64, 0, 0, 0},  // 78
    {1, 64, 0, 0, 0},  // 79
    {1, 64, 1, 1, 30},  // 80
    {10, 64, 0, 0, 0},  // 81
    {1, 64, 1, 1, 50},  // 82
    {1, 64, 1, 1, 30},  // 83
    {1, 64, 1, 1, 200},  // 84
    {1, 64, 1, 1, 4},  // 85
    {1, 64, 1, 1, 200},  // 86
    {1, 64, 1, 1, 50},  // 87
    {1, 64, 0, 0, 0},  // 88
    {1, 64, 1, 1, 10},  // 89
    {1, 64, 1, 1, 4},  // 90
    {1, 64, 0, 0, 0},  // 91
    {1, 64, 1, 1, 5},  // 92
    {1, 64, 0, 0, 0},  // 93
    {1, 64, 1, 1, 3},  // 94
    {1, 64, 1, 1, 40},  // 95
    {1, 64, 2, 1, 5},  // 96
    {1, 64, 0, 0, 0},  // 97
    {1, 64, 0, 0, 0},  // 98
    {1, 64, 1, 1, 50},  // 99
    {1, 64, 0, 0, 0},  // 100
    {1, 64, 0, 0, 0},  // 101
    {5, 64, 0, 0, 0},  // 102
    {10, 1, 0, 0, 0},  // 103
    {10, 2, 0, 0, 0},  // 104
};

static bool awardValid(int award) { return award >= 0 && award < KELVO_NUM_AWARDS; }

void awardReset() {
  if (!g_currentProfile) return;
  for (awardState& a : g_currentProfile->awards) a = awardState();
}

bool awardIsAvailable(int award) {
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  return awardValid(award) && g_currentProfile && pack && (g_awardRules[award].packMask & pack->contentBit) != 0;
}

bool awardsEnabled() { return !(uiGetCurrentPage() == AWARD_PAGE_LEVEL && kelvoIsCurrentStageTutorial()); }

awardState& awardGetState(int award) {
  ENGINE_ASSERT(awardValid(award) && g_currentProfile);
  return g_currentProfile->awards[award];
}

bool awardIsComplete(int award) { return awardIsAvailable(award) && awardGetState(award).complete; }

void awardUnlock(int award) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  awardState& a = awardGetState(award);
  if (a.complete) return;
  a.displayTime = AWARD_TOAST_TIME;
  a.complete = true;
  a.unlocked = true;
  kelvoAddHintTokens(g_awardRules[award].reward);
  g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
  analyticsLogEventParam("ACHIEVEMENT", "", "");
  a.submitTimer = AWARD_SUBMIT_DELAY;
  kelvoRequestSave(false);
}

void awardSetCounterInt(int award, int value) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  awardState& a = awardGetState(award);
  a.counterInt = value;
  a.counterSet = true;
  awardCheckComplete(award);
}

void awardRaiseCounterInt(int award, int value) {
  if (!awardIsAvailable(award) || !awardsEnabled()) return;
  const awardState& a = awardGetState(award);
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
  awardSetCounterInt(award, awardGetState(award).counterInt + 1);
}

void awardCheckComplete(int award) {
  if (!awardIsAvailable(award)) return;
  const awardState& a = awardGetState(award);
  if ((a.complete && a.unlocked) || !a.counterSet) return;
  const awardRule& rule = g_awardRules[award];
  float value = rule.counterKind == 1 ? static_cast<float>(a.counterInt) : a.counterFloat;
  if (rule.counterKind != 1 && rule.counterKind != 2) return;
  if ((rule.comparison == 1 && value >= rule.target) || (rule.comparison == 2 && value <= rule.target)) {
    awardUnlock(award);
  }
}

void awardUpdatePearlCounters() {
  if (!g_currentProfile) return;
  const int p0 = kelvoGetPackPearls(g_currentProfile, 0, false);
  const int p1 = kelvoGetPackPearls(g_currentProfile, 1, false);
  const int p4 = kelvoGetPackPearls(g_currentProfile, 4, false);
  for (int i = 0; i < 5; ++i) {
    awardSetCounterInt(i, p0);
    awardSetCounterInt(35 + i, p1);
  }
  awardSetCounterInt(82, p4);
}

void awardUpdatePackAwards() {
  if (!g_currentProfile) return;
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
        if (stage < 0 || stage >= KELVO_NUM_STAGES) continue;
        bool stageAllPerfect = true;
        for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
          const int level = g_stages[stage].levels[slot];
          const int state = level >= 0 && level < KELVO_NUM_LEVELS ? g_currentProfile->levelsCompleted[level] : 0;
          if (state == 2) {
            ++perfectLevels;
          } else {
            stageAllPerfect = tierAllPerfect = packAllPerfect = false;
          }
          if (state == 0) tierAllDone = packAllDone = false;
        }
        if (stageAllPerfect) {
          if (p == 0) awardUnlock(16);
          if (p == 1) awardUnlock(51);
          if (p == 4) awardUnlock(72);
        }
      }
      if (tierAllPerfect) {
        ++perfectTiers;
        if (p == 0) awardUnlock(17);
        if (p == 1) awardUnlock(52);
        if (p == 4) {
          awardUnlock(74);
          awardRaiseCounterInt(76, perfectTiers);
        }
      }
      if (tierAllDone) {
        ++doneTiers;
        if (p == 0 && t != pack->lastTier) awardUnlock(t + 5);
        if (p == 1 && t != pack->lastTier) awardUnlock(t - pack->firstTier + 40);
        if (p == 4) {
          awardUnlock(73);
          awardRaiseCounterInt(75, doneTiers);
        }
      }
    }
    if (packAllDone) {
      if (p == 0) awardUnlock(11);
      if (p == 1) awardUnlock(46);
      if (p == 4) awardUnlock(77);
    }
    if (packAllPerfect) {
      if (p == 0) awardUnlock(18);
      if (p == 1) awardUnlock(53);
      if (p == 4) awardUnlock(78);
    }
    for (int i = 0; i < 4; ++i) {
      if (p == 0) awardSetCounterInt(12 + i, perfectLevels);
      if (p == 1) awardSetCounterInt(47 + i, perfectLevels);
    }
  }
}

void awardUpdateJewelAwards() {
  int total = 0;
  const int found = kelvoCountCurrentPackJewels(&total, false);
  if (found > 0) {
    awardUnlock(79);
    awardSetCounterInt(80, found);
    if (found == total) {
      awardUnlock(81);
      awardUnlock(103);
      awardUnlock(104);
    }
  }
  int hiddenTotal = 0;
  const int hiddenFound = kelvoCountCurrentPackSecretJewels(&hiddenTotal);
  if (hiddenFound == hiddenTotal && hiddenTotal > 0) awardUnlock(102);
}

// ===========================================================================
// Recount and save
// ===========================================================================

void awardRecount() {
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  if (!g_currentProfile || !pack || !(pack->flags & AWARD_PACK_FLAG_RECOUNT)) return;
  awardUpdatePearlCounters();
  awardUpdatePackAwards();
  awardSetCounterFloat(19, g_currentProfile->playTime);
  awardSetCounterFloat(20, g_currentProfile->playTime);
  awardSetCounterFloat(21, g_currentProfile->playTime);
  awardUpdatePackAwards();
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) {
    if (awardIsAvailable(i)) awardCheckComplete(i);
  }
}

void awardSerialise(kelvoProfile* profile, serialiseBuffer* buffer, serialiseBuffer* other) {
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
    if (!buffer->serialisePushChild(engineFormat("award%d", i), other)) continue;
    awardState& a = profile->awards[i];
    buffer->serialiseBool(&a.complete, "complete", other, SERIALISE_MERGE_HIGHER);
    buffer->serialiseInt(&a.counterInt, "counterInt", other, SERIALISE_MERGE_HIGHER);
    buffer->serialiseFloat(&a.counterFloat, "counterFloat", other, SERIALISE_MERGE_HIGHER);
    buffer->serialiseFloat(&a.displayTime, "displayTime");
    if (buffer->isLoading()) a.displayTime = 0.0f;
    buffer->serialiseBool(&a.counterSet, "counterSet", other, SERIALISE_MERGE_HIGHER);
    buffer->serialisePopChild(other);
  }
}
