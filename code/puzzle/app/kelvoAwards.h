// Awards, the game's achievements: 105 numbered awards, each belonging to one
// or more content packs, earned by an explicit unlock or when a counter reaches
// its target. Progress lives in the profile (kelvoProfile::awards). Every
// operation does nothing for an award that does not belong to the current
// content pack, so the packs never see each other's awards; this edition's own
// pack has none.
#pragma once

#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules

class serialiseBuffer;

#define AWARD_TOAST_TIME 5.0f
#define AWARD_SUBMIT_DELAY 3.0f
// Saves up to this state version held the first awards only.
#define AWARD_OLD_SAVE_VERSION 7
#define AWARD_OLD_SAVE_COUNT 34
// Content-pack flag of the packs whose awards are derived from the results.
#define AWARD_PACK_FLAG_RECOUNT 0x80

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
void awardCheckComplete(int award);

// Derives the computed awards from the current profile and tests every award;
// does nothing for packs without derived awards.
void awardRecount();
// Reads, writes or merges the award states of one profile; the count stored is
// taken only as far as the profile has room.
void awardSerialise(kelvoProfile* profile, serialiseBuffer* buffer, serialiseBuffer* other);
