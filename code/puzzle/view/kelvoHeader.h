// The in-level header: the strip across the top of the screen with its height
// and scale (read by every layout), the one-line message with its timing and
// choice rules, the header drawing (buttons' places, moves and par, jewel
// slots, pearl and hint-token counters) and the hint-offer rule.
#pragma once

#include "util/vector.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules

#define KELVO_HUD_CUSTOM_TEXT_SIZE 256
// Render layer blend modes used by the game view.
#define KELVO_BLEND_OPAQUE 1
#define KELVO_BLEND_ALPHA 2
#define KELVO_BLEND_ADD 3
#define KELVO_HUD_NUM_TUTORIAL_PROMPTS 51

// Message ids besides string ids.
enum {
  KELVO_HUD_MESSAGE_NONE = 0,
  KELVO_HUD_MESSAGE_CUSTOM = -2,
  KELVO_HUD_MESSAGE_AWARD = -3,
  KELVO_HUD_MESSAGE_LEVEL_NAME = -4,
};

#define KELVO_HUD_TAKE_DELAY 1.25f  // seconds of wanted messages before one is taken
#define KELVO_HUD_IDLE_RESET 7.0f
#define KELVO_HUD_HINT_OFFER_LIMIT 15.0f

struct kelvoHudState {
  float headerCurrent, headerTarget, headerStart;  // the header line
  float headerTargetBefore;  // the target before the current page set its own
  int messageId;
  float messageElapsed;
  float messageDuration;
  float barFade;
  float messageActiveTime;
  float idleTime;
  int lastToastAward;
  float toastFlash;
  float customTextTimer;
  char customText[KELVO_HUD_CUSTOM_TEXT_SIZE];
  float counterFade;
  float pearlPulse, tokenPulse;
  int levelRestarts;
  float hintOfferTime;
  // The jewel timer as each jewel slot last drew it (the level's own slot,
  // then its secret level's), so that each slot sparkles as it passes 2 s.
  float jewelSlotTimer[2];
  // The part of the band the message bar was last laid out in (between the
  // buttons of the menu header or of the level's): a text that depends on
  // the bar's width is made for it.
  vec4 messageRoom;
};

// The header picture ends in a gold edge along its lower side: what the
// header draws keeps to the band above it, this fraction of the header height.
#define KELVO_HUD_BAND_FRACTION 0.95f

// Where the in-level header puts things this frame, x0, y0, x1, y1 in logical
// units. Rectangles of buttons are as drawn; the hit rectangles are the
// buttons' touch areas. Text boxes are the measured boxes of the texts.
struct kelvoHudLevelLayout {
  vec4 band;  // the header's width from its top to the top of its gold edge
  vec4 pause, pauseHit;
  vec4 clue, clueHit;
  vec4 retry, retryHit;
  vec4 rewind, rewindHit;
  int jewelSlots;  // 0, 1 or 2 (a linked secret level adds the second)
  vec4 jewel[2];
  const char* movesText;  // rotating format buffer: valid until further formatting
  vec4 moves;
  float movesSize;
  const char* parText;  // null from 100 moves on
  vec4 par;
  float parSize;
};

// The pearl and hint-token counters: each row's icon and text box.
struct kelvoHudCountersLayout {
  float scale;  // of the rows' sizes and offsets, 1 unless they had to fit a band
  vec4 pearlIcon, pearlText, tokenIcon, tokenText;
  const char* pearlString;
  const char* tokenString;
  float pearlSize, tokenSize;
};

// The message bar's text as it is drawn: font size, wrap width, centre and the
// measured box; with an award toast also the icon's rectangle.
struct kelvoHudMessageLayout {
  float size, wrap;
  float x, y;  // anchor: the centre, or the left end when the icon leads
  bool leftAligned;
  vec4 box;
  bool icon;
  vec4 iconRect;
};

struct kelvoTutorialPrompt {
  int kind;  // 0 shown with the tutorial option, 1 with the narrative option
  int texts[4];  // per tutorial step, 0 ends the list
};

extern kelvoHudState g_kelvoHud;
extern const kelvoTutorialPrompt g_tutorialPrompts[KELVO_HUD_NUM_TUTORIAL_PROMPTS];

float kelvoHudHeaderHeightFor(int deviceType, float screenHeight);
float kelvoHudScale();
float kelvoHudButtonSize();
void kelvoHudReset();
void kelvoHudEndMessage();
void kelvoHudSetMessage(int id, float duration, float fadeSpeed);
void kelvoHudTick(int id, bool hideOnTutorialStage, float fadeSpeed, bool noDuration);
void kelvoHudTickLevelMessages(int pageMessageId, bool allowTutorial, float fadeSpeed);
// Pages that show a message of their own: a bounded copy of the text, shown
// for the given seconds.
void kelvoHudSetCustomText(const char* text, float seconds);
// The text the bar shows for the current message, null when none: as the
// bar last laid out shows it (the menu header's bar before any).
const char* kelvoHudGetMessageText();
// The band the header's contents keep to: the full width, from the header's
// top (header line - header height) to the top of its gold edge.
vec4 kelvoHudBand();
// How the bar would show `text` (awardIcon: led by the award toast's icon)
// within `room`, the part of the band the header's buttons and counters leave
// it; false without a font.
bool kelvoHudLayoutMessage(const char* text, bool awardIcon, const vec4& room, kelvoHudMessageLayout* out);
// The bar's room in the menu header: the band between the buttons the page
// shows in it.
vec4 kelvoHudMenuMessageRoom();
void kelvoHudDrawMessageBar();
void kelvoHudDrawHeader();
void kelvoHudDrawLevelHeader(bool showCounters);
void kelvoHudDrawCounters(int profile, float top, float right, float pearlPulse, float tokenPulse, float alpha);
// The counters' places; rows that would reach below `bottom` at rest shrink
// towards `top` until they end there (pass a large bottom for no limit). A
// pulsing count grows within the rows from `ceiling` to `bottom` that the
// other count leaves it, never over that count.
void kelvoHudLayoutCounters(int profile, float top, float right, float pearlPulse, float tokenPulse, float ceiling,
                            float bottom, kelvoHudCountersLayout* out);
void kelvoHudDrawCountersLayout(const kelvoHudCountersLayout& layout, float alpha);
// The counters of the menu header as it draws them.
void kelvoHudLayoutHeaderCounters(kelvoHudCountersLayout* out);
// The counters of the in-level header (shown once a level is complete) as
// kelvoHudDrawLevelHeader draws them.
void kelvoHudLayoutLevelCounters(kelvoHudCountersLayout* out);
// The in-level header's places as kelvoHudDrawLevelHeader draws them.
void kelvoHudLayoutLevelHeader(bool showCounters, kelvoHudLevelLayout* out);
// The bar's room in the in-level header: between the buttons' touch areas
// (where their key caps are drawn), moves and par, and the jewel slots.
vec4 kelvoHudLevelMessageRoom(const kelvoHudLevelLayout& layout);
void kelvoHudDrawJewelSlot(int levelId, float x, float y, float size, float alpha, bool animate);
void kelvoHudProgressButtonRect(vec4* out);
void kelvoHudStoreButtonRect(vec4* out);
bool kelvoHudIsFollowingSolution();
bool kelvoHudTutorialApplies();
bool kelvoHudHintOfferDue();
// The moves text of the header: "99+" from 100 moves on; the par is shown
// only below that.
const char* kelvoHudMovesText(int moves, bool pc);
