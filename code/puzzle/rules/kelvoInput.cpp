/*
 * Turns each frame's pointer, touch and key state into at most one move direction for the selected
 * hero, and handles hero switching. The static s_input holds the last direction produced and a
 * hold flag. kelvoInputMoveStarted sets the flag, and a new press or a newly pressed direction
 * action clears it. While it is set, the same direction is not produced again, so a held key or
 * resting swipe gives one move rather than one per frame. readInput runs the steps in a fixed
 * order. publishHeroPositions then feeds hero centres to the mouse drag and clears the selection.
 */
#include "puzzle/rules/kelvoInput.h"

#include <cfloat>

#include "base/debug.h"
#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "render/rl.h"

// Rows are indexed by game action and read for their flags and name id. Because
// kelvoControlsRebindable returns false, kelvoIsActionListed is false for every action whatever
// its flags.
const kelvoActionInfo g_kelvoActions[KELVO_NUM_GAME_ACTIONS] = {
    {2, 0},    {2, 0},    {2, 0},    {2, 0},    {2, 0},   {2, 0},    {2, 0},    {2, 0},
    {1, 595},  {1, 596},  {1, 597},  {1, 598},  {1, 599}, {1, 1220}, {1, 1221}, {0, 602},
    {1, 603},  {1, 601},  {1, 930},  {1, 0},    {1, 0},   {1, 0},
};

// lastInputDirection holds a KELVO_INPUT_* code, KELVO_INPUT_NONE after kelvoResetInput. moveHold
// is true from a move's start until the next fresh press.
struct kelvoInputGlobals {
  int32_t lastInputDirection;
  bool moveHold;
};

static kelvoInputGlobals s_input;

// These are fractions of a width, so swipe thresholds scale with the screen. For example, a
// logical width of 1280 gives a touch threshold of 0.03 × 1280 = 38.4.
#define INPUT_MOUSE_SWIPE_FRACTION 0.015f
#define INPUT_SWIPE_FRACTION 0.03f
#define INPUT_PHONE_SWIPE_FRACTION 0.05f

// ===========================================================================
// Hooks and settings
// ===========================================================================

void kelvoResetInput() {
  touchReset();
  s_input.lastInputDirection = KELVO_INPUT_NONE;
  s_input.moveHold = false;
}

void kelvoInputMoveStarted() { s_input.moveHold = true; }

void kelvoAnchorPointer() {
  touchAnchorDrag();
  touchResetVelocity();
}

int kelvoGetLastInputDirection() { return s_input.lastInputDirection; }

bool kelvoIsMoveHeld() { return s_input.moveHold; }

static float inputLogicalWidth() {
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  return target ? target->getLogicalWidth() : g_engine.logicalWidth;
}

float kelvoGetSwipeThreshold() {
  const bool mouse = inputGetLastDevice() == INPUT_DEVICE_MOUSE;
  if (mouse && engineIsWindowed()) {
    // A windowed mouse is measured against the desktop width scaled by pixelScaleX, not the render
    // target. The threshold then stays the same whatever the window size.
    return INPUT_MOUSE_SWIPE_FRACTION * static_cast<float>(engineGetDesktopSizeX(false)) * g_engine.pixelScaleX;
  }
  if (mouse) return INPUT_MOUSE_SWIPE_FRACTION * inputLogicalWidth();
  if (touchIsSynthetic()) return INPUT_SWIPE_FRACTION * inputLogicalWidth();
  if (engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE) return INPUT_PHONE_SWIPE_FRACTION * inputLogicalWidth();
  return INPUT_SWIPE_FRACTION * inputLogicalWidth();
}

bool kelvoControlsRebindable() { return false; }

bool kelvoIsActionListed(int action) {
  if (action < 0 || action >= KELVO_NUM_GAME_ACTIONS) return false;
  return (g_kelvoActions[action].flags & KELVO_ACTION_FLAG_LISTED) && kelvoControlsRebindable();
}

int kelvoGetActionNameId(int action) {
  return action < 0 || action >= KELVO_NUM_GAME_ACTIONS ? 0 : g_kelvoActions[action].nameId;
}

// ===========================================================================
// The per-frame steps
// ===========================================================================

// A produced direction: its output flag, and it becomes the last direction.
static void inputProduce(int code, bool* outUp, bool* outDown, bool* outLeft, bool* outRight) {
  // The slots follow the input codes, with slot 0 empty for no direction. Every caller passes only
  // codes from KELVO_INPUT_UP through KELVO_INPUT_RIGHT.
  bool* outs[] = {nullptr, outUp, outDown, outLeft, outRight};
  *outs[code] = true;
  s_input.lastInputDirection = code;
}

// The hero nearest to where the drag began; the shown hero counts as nearer.
static int inputChooseSwipeHero(kelvoGame* game) {
  const vec2 start = *touchGetDragStart();
  const float cell = kelvoGame::getBaseCellWidth();
  const float half = cell * 0.5f;
  const int shown = game->getShownHero();
  int best = -1;
  float bestDistance = FLT_MAX;
  for (int slot = 0; slot < game->getNumHeroSlots(); ++slot) {
    const kelvoMovableObj* obj = game->getHeroObj(slot);
    if (!obj || !obj->active || game->isObjOut(obj)) continue;
    float d = vec2distance(game->getCellCentre(obj->x, obj->y), start);
    // Beyond half a cell, the shown hero's extra distance is halved. With a cell of 64, a distance
    // of 96 counts as (96 − 32) × 0.5 + 32 = 64, so the shown hero wins close calls.
    if (slot == shown && d > half) d = (d - half) * 0.5f + half;
    // The shown hero is chosen even out of reach. A wider reach applies to every hero while none
    // is shown.
    const bool inReach = (shown == -1 && d < KELVO_SWIPE_REACH_UNSHOWN * cell) || d < KELVO_SWIPE_REACH * cell;
    if (d < bestDistance && (inReach || slot == shown)) {
      best = slot;
      bestDistance = d;
    }
  }
  return best;
}

static void inputStartMouseDrag(kelvoGame* game) {
  kelvoMouseDrag& drag = g_kelvoState.mouseDrag;
  // One drag per gesture. It starts only for the mouse, while the button is down and no drag is
  // active yet.
  if (inputGetLastDevice() != INPUT_DEVICE_MOUSE || touchIsReleased() || drag.isActive()) return;
  const kelvoMovableObj* hero = game->getHeroObj(game->getSelectedHero());
  if (!hero) return;
  const vec2 centre = game->getCellCentre(hero->x, hero->y);
  const vec2 pointer = *touchGetPosition();
  // The drag attaches to the hero only when the pointer is within one cell width of its centre.
  // The offset keeps the grab point.
  if (vec2distance(pointer, centre) < kelvoGame::getBaseCellWidth()) {
    drag.beginOnHero(game->getSelectedHero(), centre, pointer - centre);
  } else {
    drag.begin();
  }
}

static void inputReadSwipe(kelvoGame* game, float threshold, bool* outUp, bool* outDown, bool* outLeft,
                           bool* outRight) {
  const vec2 s = *touchGetSwipeDirection();
  const vec2 a = vec2abs(s);
  // A swipe with no hero selected picks one first. Synthetic touch takes the shown hero; otherwise
  // the nearest hero to the drag start is chosen, which may be none.
  if (game->getSelectedHero() == -1) {
    if (touchIsSynthetic()) {
      game->selectShownHero();
    } else {
      game->setSelectedHero(inputChooseSwipeHero(game));
    }
  }
  game->selectHero();
  const float length = touchGetSwipeLength();
  // Hero selection still happens for swipes below the threshold; only the direction is withheld.
  if (game->getSelectedHero() < 0 || length < threshold) return;
  inputStartMouseDrag(game);
  // A direction needs its axis component past KELVO_SWIPE_AXIS_COS and the other component under
  // it. A diagonal swipe therefore produces nothing.
  const bool wanted[] = {
      false,
      s.y < -KELVO_SWIPE_AXIS_COS && a.x < KELVO_SWIPE_AXIS_COS,
      s.y > KELVO_SWIPE_AXIS_COS && a.x < KELVO_SWIPE_AXIS_COS,
      s.x < -KELVO_SWIPE_AXIS_COS && a.y < KELVO_SWIPE_AXIS_COS,
      s.x > KELVO_SWIPE_AXIS_COS && a.y < KELVO_SWIPE_AXIS_COS,
  };
  // A long mouse swipe that has come to rest may repeat its direction.
  const bool again = length >= 2.0f * threshold && length > 5.0f * touchGetSmoothedSpeed() &&
                     inputGetLastDevice() == INPUT_DEVICE_MOUSE;
  for (int code = KELVO_INPUT_UP; code <= KELVO_INPUT_RIGHT; ++code) {
    if (!wanted[code]) continue;
    // The hold blocks only a repeat of the last direction. A different direction, or a resting
    // long mouse swipe, still produces a move.
    if (code != s_input.lastInputDirection || !s_input.moveHold || again) {
      inputProduce(code, outUp, outDown, outLeft, outRight);
      s_input.moveHold = false;
      return;
    }
  }
}

static void inputReadHeroSwitch(kelvoGame* game, bool tap) {
  if (game->getHeroesInPlay() <= 0) return;
  if (touchIsSynthetic() && touchIsReleased()) engineLog("%f %f\n", touchGetDragTime(), touchGetMaxDragLength());
  int slot = -1;
  bool found;
  // A tap cycles to the next hero just like the next-hero action.
  if (inputIsNewActionPressed(KELVO_ACTION_NEXT_HERO) || touchIsAltClick() || tap) {
    found = game->findNextHero(&slot);
  } else if (inputIsNewActionPressed(KELVO_ACTION_PREV_HERO_BY_POSITION)) {
    found = game->findPrevHeroByPosition(&slot);
  } else if (inputIsNewActionPressed(KELVO_ACTION_NEXT_HERO_BY_POSITION)) {
    found = game->findNextHeroByPosition(&slot);
  } else {
    return;
  }
  if (found) {
    game->setSelectedHero(slot);
    // Read back from a player's log like the move count at rest.
    engineLog("Level %d: hero %d chosen\n", game->getLevelId(), slot);
  }
  // The counter grows on every switch request, including ones that found no other hero.
  ++g_kelvoState.timesHeroSwitchedViaKeys;
  game->selectHero();
}

static void inputReadDirectionKeys(kelvoGame* game, bool* outUp, bool* outDown, bool* outLeft, bool* outRight) {
  static const int ACTIONS[] = {0, KELVO_ACTION_UP, KELVO_ACTION_DOWN, KELVO_ACTION_LEFT, KELVO_ACTION_RIGHT};
  bool held[5] = {};
  int n = 0;
  for (int code = KELVO_INPUT_UP; code <= KELVO_INPUT_RIGHT; ++code) {
    held[code] = inputIsActionPressed(ACTIONS[code], 0.0f);
    if (held[code]) ++n;
  }
  // Two directions at once are ambiguous: neither is taken.
  if (n != 1) return;
  for (int code = KELVO_INPUT_UP; code <= KELVO_INPUT_RIGHT; ++code) {
    if (!held[code]) continue;
    // After producing a direction, the loop returns on the single held key even when the hold
    // blocks it.
    if (code != s_input.lastInputDirection || !s_input.moveHold) {
      inputProduce(code, outUp, outDown, outLeft, outRight);
      game->selectShownHero();
    }
    return;
  }
}

void kelvoGame::readInput(bool inputAllowed, bool up, bool down, bool left, bool right, bool* outUp, bool* outDown,
                          bool* outLeft, bool* outRight) {
  const float threshold = kelvoGetSwipeThreshold();
  const bool gesture = touchIsDragging() || touchIsReleased();
  *outUp = up;
  *outDown = down;
  *outLeft = left;
  *outRight = right;
  // A press begins a new gesture: a mouse drag left from the press before
  // (released in this same frame) must not pull the new one to its hero.
  if (touchWasPressed()) g_kelvoState.mouseDrag.end();
  // The hold is released before the inputAllowed check, so a press made while input is blocked
  // still frees the next move.
  if (s_input.moveHold) {
    bool renewed = touchWasPressed();
    for (int action = KELVO_ACTION_UP; action <= KELVO_ACTION_RIGHT; ++action) {
      renewed = renewed || inputIsNewActionPressed(action, 0.0f);
    }
    if (renewed) s_input.moveHold = false;
  }
  if (!inputAllowed) return;
  // With no hero shown, findNextHero starts its search at slot 0 and selects the first hero in
  // play.
  if (shownHero == -1 && heroesInPlay >= 1 && !gesture) {
    int slot = -1;
    if (findNextHero(&slot)) selectedHero = slot;
    selectHero();
  }
  // A tap is a synthetic touch released quickly that never moved as far as the swipe threshold.
  const bool tap = touchIsSynthetic() && touchIsReleased() && touchGetDragTime() <= KELVO_TAP_MAX_TIME &&
                   threshold > touchGetMaxDragLength();
  if (gesture) {
    inputReadSwipe(this, threshold, outUp, outDown, outLeft, outRight);
    // Keys and hero switches wait until the pointer is up.
    if (!tap) return;
  }
  inputReadHeroSwitch(this, tap);
  inputReadDirectionKeys(this, outUp, outDown, outLeft, outRight);
}

void kelvoGame::publishHeroPositions() {
  kelvoMouseDrag& drag = g_kelvoState.mouseDrag;
  if (drag.isActive()) {
    for (int slot = 0; slot < numHeroSlots; ++slot) {
      const kelvoMovableObj* obj = getHeroObj(slot);
      if (obj) drag.followHero(slot, getCellCentre(obj->x, obj->y));
    }
  }
  // With several heroes, the selection is dropped whenever no drag is in progress. The next swipe
  // then picks its hero by where it starts.
  if (heroesInPlay > 1 && !touchIsDragging()) selectedHero = -1;
}
