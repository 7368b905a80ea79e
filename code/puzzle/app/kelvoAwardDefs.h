// The static table of the 105 awards, indexed by award number. The same
// numbers form one set per content pack (pack 0, pack 1 and the keepsake pack);
// award 34 belongs to all three. Only the award module reads it.
#pragma once

#include "online/online.h"
#include "puzzle/rules/kelvoState.h"

// The ids of an award or a board with each online service, in the order the
// online layer picks them from; a null id means none.
typedef onlineIds kelvoPlatformIds;

struct kelvoAwardDef {
  const char* name;  // a label for people reading the table; never looked up
  int reward;  // hint tokens
  int packMask;  // 1 pack 0, 2 pack 1, 64 the keepsake pack
  int iconColumn;
  int iconRow;  // clamped to the sheet's last row when drawn
  int visibility;  // 2: listed only once earned
  int titleTextId;
  int descriptionTextId;  // counter awards: a format taking the target
  int comparison;  // 1 counter >= target, 2 counter <= target, 0 no counter
  int counterKind;  // 1 int, 2 float, 0 none
  int targetInt;
  float targetFloat;
  kelvoPlatformIds platformIds;
};

extern const kelvoAwardDef g_awardDefs[KELVO_NUM_AWARDS];
