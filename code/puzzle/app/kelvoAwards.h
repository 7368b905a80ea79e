// Awards, the game's achievements: 105 numbered awards, each belonging to one
// or more content packs, earned by an explicit unlock or when a counter reaches
// its target. Progress lives in the profile (kelvoProfile::awards). Every
// operation does nothing for an award that does not belong to the current
// content pack, so the packs never see each other's awards; this edition's own
// pack has none.
#pragma once

#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules
#include "puzzle/view/kelvoViewServices.h"  // the award toast it gives the view

class serialiseBuffer;

#define AWARD_TOAST_TIME 5.0f
#define AWARD_SUBMIT_DELAY 3.0f
// Saves up to this state version held the first awards only.
#define AWARD_OLD_SAVE_VERSION 7
#define AWARD_OLD_SAVE_COUNT 34
// Content-pack flag of the packs whose awards are derived from the results.
#define AWARD_PACK_FLAG_RECOUNT 0x80
// Content-pack flag of the packs whose award icon sheet has 4 rows, not 8.
#define AWARD_PACK_FLAG_SHORT_SHEET 0x400
#define AWARD_ICON_COLUMNS 8
#define AWARD_ICON_ROWS 8
// A toast shows while its time is inside (0, AWARD_TOAST_LIMIT).
#define AWARD_TOAST_LIMIT 6.0f
#define AWARD_TOKEN_PULSE 0.5f
// Staggered reports after sign-in: first, gap, and the pause after the first.
#define AWARD_SCHEDULE_FIRST 1.0f
#define AWARD_SCHEDULE_GAP 2.5f
#define AWARD_SCHEDULE_PAUSE 10.0f
// The award every pack shares; it is left out of the page's counts.
#define AWARD_SHARED KELVOAWARD_ALL_BETTER_THAN_US
#define AWARD_TEXT_SIZE 512

struct vec4;

void awardInit();
void awardShutdown();
void awardRender();
// Per-frame step: recount, the staggered reports after sign-in, the report
// timers and the toast clock (which runs only while the toast can show).
void awardTick();
// The resume event forgets the schedule, so the completed awards are reported
// again after the next sign-in.
void awardOnResume();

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

// Available and (always listed, or listed once earned).
bool awardIsListed(int award);
int awardGetReward(int award);
const char* awardGetTitle(int award);
// The description with the target filled in; a text whose conversions do not
// match the counter's kind is shown as it stands.
const char* awardGetDescription(int award);
// The award's cell of the pack's icon sheet; false for an unavailable award.
bool awardGetIconUV(int award, vec4& uv);
// Completed and total of the current pack's awards, the shared award left out.
void awardCountCompleted(int& completed, int& total);
// Rewards of the earned awards that belong to a content pack.
int awardSumRewards(int pack);

// The toast's text for any award: title, reward and description.
const char* awardGetToastTextOf(int award);

void awardScheduleSubmissions();
void awardSubmitToService(int award);
// Whether the completed awards have been given their report times since the
// start or the last resume.
bool awardSubmissionsScheduled();
