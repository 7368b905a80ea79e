// Awards, the game's achievements: 105 numbered awards, each belonging to one
// or more content packs, earned by an explicit unlock or when a counter reaches
// its target. Progress lives in the profile (kelvoProfile::awards). Every
// operation does nothing for an award that does not belong to the current
// content pack, so the packs never see each other's awards; this edition's own
// pack has none.
#pragma once

#include "puzzle/kelvoState.h"

#define AWARD_TOAST_TIME 5.0f
#define AWARD_SUBMIT_DELAY 3.0f

// The numbers an award is judged by.
struct awardRule {
  int reward;  // hint tokens
  int packMask;  // content bits of the packs it belongs to
  int comparison;  // 1 counter >= target, 2 counter <= target, 0 no counter
  int counterKind;  // 1 int, 2 float, 0 none
  float target;
};

extern const awardRule g_awardRules[KELVO_NUM_AWARDS];

void awardReset();
bool awardIsAvailable(int award);
bool awardsEnabled();
awardState& awardGetState(int award);
bool awardIsComplete(int award);
void awardUnlock(int award);
void awardSetCounterInt(int award, int value);
void awardRaiseCounterInt(int award, int value);
void awardSetCounterFloat(int award, float value);
void awardIncrement(int award);
void awardCheckComplete(int award);
void awardUpdatePearlCounters();
void awardUpdatePackAwards();
void awardUpdateJewelAwards();
