// The game input of a level in play: direction actions held on the keyboard or
// a pad, mouse (or finger) swipes and the hero-switching actions, turned each
// frame into at most one direction and the hero slot it is for.
//
// A move is produced once per key press or swipe. Once the rules report that a
// hero started moving (kelvoInputMoveStarted), the same direction is refused
// until the key is pressed anew, the swipe turns, or a long mouse swipe comes
// to rest; a different direction is accepted at once.
//
// kelvoGame::readInput and kelvoGame::publishHeroPositions, the per-frame
// steps, are defined with this module; kelvoResetInput, kelvoInputMoveStarted
// and kelvoAnchorPointer are the hooks the rules call (kelvoRules.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "puzzle/rules/kelvoRules.h"
#include "util/vector.h"

// Game actions (bound by the application).
enum {
  KELVO_ACTION_UP = 8,
  KELVO_ACTION_DOWN = 9,
  KELVO_ACTION_LEFT = 10,
  KELVO_ACTION_RIGHT = 11,
  KELVO_ACTION_NEXT_HERO = 12,
  KELVO_ACTION_PREV_HERO_BY_POSITION = 13,
  KELVO_ACTION_NEXT_HERO_BY_POSITION = 14,
  KELVO_NUM_GAME_ACTIONS = 22,
};

// The direction last produced.
enum {
  KELVO_INPUT_NONE = 0,
  KELVO_INPUT_UP = 1,
  KELVO_INPUT_DOWN = 2,
  KELVO_INPUT_LEFT = 3,
  KELVO_INPUT_RIGHT = 4,
};

#define KELVO_ACTION_FLAG_LISTED 0x1
// Outside this cone around an axis a swipe gives no direction.
#define KELVO_SWIPE_AXIS_COS 0.8f
#define KELVO_TAP_MAX_TIME 0.25f
// How far from the drag start a hero may be and still be chosen, in base cell
// widths: with no hero shown, and otherwise.
#define KELVO_SWIPE_REACH_UNSHOWN 6.0f
#define KELVO_SWIPE_REACH 3.0f

struct kelvoActionInfo {
  int32_t flags;
  int32_t nameId;
};

extern const kelvoActionInfo g_kelvoActions[KELVO_NUM_GAME_ACTIONS];

float kelvoGetSwipeThreshold();
bool kelvoControlsRebindable();
bool kelvoIsActionListed(int action);
int kelvoGetActionNameId(int action);

// The direction last produced and whether its move has started (for tests and
// the board view).
int kelvoGetLastInputDirection();
bool kelvoIsMoveHeld();

inline vec2 vec2abs(const vec2& a) { return vec2(std::fabs(a.x), std::fabs(a.y)); }
inline float vec2distance(const vec2& a, const vec2& b) { return vec2length(b - a); }
