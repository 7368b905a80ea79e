// The play update and what it drives every frame: input gathering, timers,
// move recording, the stored-solution hint, replays, hero selection, the
// hero feedback and the per-cell animations.
#include <cmath>

#include "engine/engine.h"
#include "input/touch.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"
#include "puzzle/rules/kelvoUndo.h"

static inline float updateMaxf(float a, float b) { return a > b ? a : b; }
static inline float updateMinf(float a, float b) { return a < b ? a : b; }
static inline float updateFrac(float v) { return v - floorf(v); }

#define UPDATE_TWO_PI 6.28318531f

// One row of the cell animation table.
struct kelvoCellAnimDef {
  float rate, phase, min, max;
  bool ticks;
  bool viewFlag;  // read by the board view only
};

static const kelvoCellAnimDef s_cellAnimDefs[KELVOGAME_NUM_CELL_ANIMS] = {
    {0.0f, 0.0f, 0.0f, 0.0f, false, false},   {30.0f, 0.0f, 0.0f, 0.0f, false, false},
    {0.6f, 0.55f, 0.0f, 0.0f, true, false},   {0.2f, 0.5f, 4.0f, 10.0f, true, false},
    {0.07f, 0.5f, 2.0f, 4.0f, true, false},   {0.07f, 0.5f, 6.0f, 15.0f, true, false},
    {1.2f, 0.4f, 0.0f, 0.0f, true, false},    {0.6f, 0.25f, 0.0f, 0.0f, true, false},
    {0.2f, 0.25f, 0.0f, 0.0f, true, false},   {0.0f, 0.0f, 0.0f, 0.0f, false, false},
    {0.0f, 0.0f, 15.0f, 600.0f, true, false}, {0.0f, 0.0f, 0.5f, 0.9f, true, false},
    {0.0f, 0.0f, 0.0f, 0.0f, false, false},   {0.0f, 0.0f, 0.0f, 0.0f, false, false},
    {0.0f, 0.0f, 0.0f, 0.0f, false, false},   {0.0f, 0.0f, 0.0f, 0.0f, false, false},
    {0.0f, 0.0f, 0.0f, 0.0f, false, false},   {0.0f, 0.0f, 0.0f, 0.0f, false, false},
    {0.1f, 0.0f, 0.0f, 0.0f, false, false},   {0.0f, 0.0f, 0.0f, 0.0f, false, false},
    {0.0f, 0.0f, 0.0f, 0.0f, false, true},    {0.0f, 0.0f, 4.0f, 10.0f, true, false},
    {0.2f, 0.5f, 4.0f, 10.0f, true, false},
};

// ===========================================================================
// The update
// ===========================================================================

// A long frame must not change what the moves do: an object ends at most one
// step per update, so a frame of a quarter second would end the steps of a
// pusher and of the block it follows a few frames behind in the same update,
// and the move test, which decides objects in index order, would then send the
// pusher into a cell the block does not leave. The board therefore always
// moves in steps of KELVOGAME_STEP_SECONDS, as many as the frames' time makes
// up, the rest carried to the next frame. What the player does in a frame is
// read once per frame and taken by its first step (or the next frame's, when
// this one was too short for a step).
void kelvoGame::update(bool inputAllowed) {
  // 3.
  inputEnabled = updateTavrinRub();
  if (!inputEnabled) inputAllowed = false;
  // 5, 6.
  takeFrameInput(inputAllowed);
  // The debug solver arrives in every update whatever its length: its tries
  // are counted in updates.
  if (kelvoSolverIsRunning()) {
    updateStep(inputAllowed);
    return;
  }
  const int steps = takeTimeSteps(engineGetDeltaSecs());
  for (int i = 0; i < steps; ++i) {
    enginePushDeltaSecs(KELVOGAME_STEP_SECONDS);
    const bool levelLeft = updateStep(inputAllowed);
    enginePopDeltaSecs();
    if (levelLeft) break;
  }
  logMovesAtRest(inputAllowed);
}

// Each time the board comes to rest and takes the player's next move, the log
// says how many moves the level has counted: a control that moves once too
// often (or not at all) can then be read back from a player's log.
void kelvoGame::logMovesAtRest(bool inputAllowed) {
  if (!inputAllowed || !canRecordMoves() || state != KELVOGAME_STATE_PLAYING || numMoves == movesLoggedAtRest) return;
  if (!kelvoRunIsSettled(this)) return;
  movesLoggedAtRest = numMoves;
  engineLog("Level %d: %d moves, the board at rest\n", levelId, numMoves);
}

int kelvoGame::takeTimeSteps(float dt) {
  if (!(dt > 0.0f)) return 0;
  stepClock += dt;
  // A frame measured a hair short of a whole number of steps still makes them.
  const int steps = static_cast<int>(stepClock / KELVOGAME_STEP_SECONDS + 1e-4);
  stepClock -= steps * static_cast<double>(KELVOGAME_STEP_SECONDS);
  if (stepClock < 0.0) stepClock = 0.0;
  return steps;
}

void kelvoGame::takeFrameInput(bool inputAllowed) {
  const bool solver = kelvoSolverIsRunning();
  // 5. Forced direction: the debug solver's move, or one given by forceMove.
  int forced = -1;
  if (solver) {
    forced = kelvoSolverGetMove();
  } else if (forcedMove >= 0) {
    forced = forcedMove;
    if (forcedHero >= 0 && forcedHero < numHeroSlots) {
      selectedHero = forcedHero;
      selectHero();
    }
    forcedMove = -1;
    forcedHero = -1;
  }
  // 6.
  bool up = false, down = false, left = false, right = false;
  readInput(inputAllowed && !solver, forced == KELVO_MOVE_UP, forced == KELVO_MOVE_DOWN, forced == KELVO_MOVE_LEFT,
            forced == KELVO_MOVE_RIGHT, &up, &down, &left, &right);
  if (up || down || left || right) {
    frameInput = (up ? KELVOGAME_INPUT_UP : 0) | (down ? KELVOGAME_INPUT_DOWN : 0) |
                 (left ? KELVOGAME_INPUT_LEFT : 0) | (right ? KELVOGAME_INPUT_RIGHT : 0);
  }
}

bool kelvoGame::updateStep(bool inputAllowed) {
  const float dt = engineGetDeltaSecs();
  // The step stands for the frame: what the play update counts in the frame's
  // own time (messages, hint offer, exit, lantern cooldown) goes by steps too.
  const float baseDt = dt;
  // 1, 2.
  const bool playing = (state == KELVOGAME_STATE_PLAYING || state == KELVOGAME_STATE_FAILED) && (inputAllowed || replay);
  if (playing) {
    levelTime += dt;
    if (replay) replayClock += dt;
  }
  idleTime += dt;
  // 4.
  updateConveyors();
  // 6, 7. The frame's input goes to its first step.
  bool up = (frameInput & KELVOGAME_INPUT_UP) != 0, down = (frameInput & KELVOGAME_INPUT_DOWN) != 0;
  bool left = (frameInput & KELVOGAME_INPUT_LEFT) != 0, right = (frameInput & KELVOGAME_INPUT_RIGHT) != 0;
  frameInput = 0;
  int replaySlot = 0;
  if (replay && playing) {
    up = down = left = right = false;
    int s = 0;
    if (getReplayInput(&s, &up, &down, &left, &right)) replaySlot = s;
  }
  // 8. Off-path pulse.
  if (failed) {
    const float before = messageTimer;
    messageTimer += baseDt;
    if (before >= 0.0f && !replay && !demo &&
        updateFrac(messageTimer * 0.7f + 0.2f) < updateFrac(before * 0.7f + 0.2f)) {
      vec4 r = kelvoUiGetLevelPageButtonRect();
      kelvoFxBurst(KELVOTEX_CIRCLE, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, vec4(1.0f, 1.0f, 1.0f, 0.5f), r.w - r.y,
                   0x2);
    }
  }
  // 9 - 11.
  hintOfferTimer = updateMaxf(0.0f, hintOfferTimer - baseDt);
  tickCellAnims();
  tickRotatorAngle();
  fadeIn = updateMinf(1.0f, fadeIn + dt * 0.5f);
  // 12 - 14.
  if (!isBeforePlay()) updateMovement();
  tickHeroSlots(inputAllowed);
  applyInput(replay ? replaySlot : selectedHero, up, down, left, right);
  // 15 - 17.
  tickGlints();
  if (!isBeforePlay()) updateLight();
  tickJewel();
  tickSwitchTransition();
  // 18. Two move-test passes: an object told to wait in the first (its pushed
  // object not yet decided) is decided in the second.
  enginePushDeltaMultiplier(0.5f);
  moveTestAll();
  moveTestAll();
  breakWaitRings();
  enginePopDeltaSecs();
  // 19, 20.
  startGhosts();
  updateGhostPaths();
  tickMotes();
  tickMatch3();
  publishHeroPositions();
  drift += dt * 0.025f;
  if (drift > 0.0f) drift -= 1.0f;
  pulse = (fastSin(kelvoGetStageCameraClock() * 0.004f * UPDATE_TWO_PI) * 0.5f + 0.5f) * 0.5f;
  // 21, 22.
  if (exitTimer > 0.0f) {
    exitTimer -= baseDt;
    if (exitTimer < 0.0f) {
      endExitTransition();
      return true;
    }
  } else {
    exitFade = updateMaxf(0.0f, exitFade - baseDt);
  }
  // 23.
  mastered = false;
  if (g_currentProfile && hintOfferTimer <= 0.0f) {
    bool done = g_currentProfile->levelsCompleted[levelId] == 2 && g_currentProfile->jewelCollected[levelId] != 0;
    int linked = currentMap.getLinkedLevel();
    if (done && linked >= 0 && linked < KELVO_NUM_LEVELS) {
      done = g_currentProfile->levelsCompleted[linked] == 2 && g_currentProfile->jewelCollected[linked] != 0;
    }
    mastered = done;
  }
  // 24.
  lanternCooldown = updateMaxf(0.0f, lanternCooldown - baseDt);
  sparkleClock += dt;
  return false;
}


// ===========================================================================
// Recording moves and the stored solution
// ===========================================================================

void kelvoGame::recordMove(int objIndex, kelvoMovableObj* obj) {
  (void)objIndex;
  if (obj->type != KELVOOBJ_HERO || obj->movedThisInput) return;
  g_undoStack.push();
  ++numMoves;
  const int heroSlot = getHeroSlotOf(obj);
  if (hintMode == KELVOGAME_HINT_SOLUTION || hintMode == KELVOGAME_HINT_RECORD) followSolution(heroSlot, obj->facing);
  if (canRecordMoves() && playedMoves.getNumMoves() < playedMoves.getCapacity()) {
    float time = 0.0f;
    if (playedMoves.getNumMoves() == 0) {
      firstMoveTime = levelTime;
    } else {
      time = updateMinf(300.0f, levelTime - firstMoveTime);
    }
    playedMoves.set(playedMoves.getNumMoves(), obj->facing, heroSlot < 0 ? 0 : heroSlot, time);
  }
}

void kelvoGame::followSolution(int heroSlot, int direction) {
  kelvoMoveList* solution = currentMap.getSolution();
  if (!solution) return;
  if (hintMode == KELVOGAME_HINT_RECORD) {
    if (solutionStep >= 0 && solutionStep < solution->getCapacity()) {
      if (solutionStep < solution->getNumMoves() && solution->getMove(solutionStep) != direction) {
        solution->setNumMoves(solutionStep);
      }
      solution->set(solutionStep, direction, heroSlot < 0 ? 0 : heroSlot, 0.0f);
      ++solutionStep;
    }
  } else if (hintMode == KELVOGAME_HINT_SOLUTION && solutionStep != -1) {
    int length = solution->getNumMoves() < solution->getCapacity() ? solution->getNumMoves() : solution->getCapacity();
    if (solutionStep < length && solution->getMove(solutionStep) == direction &&
        solution->getHeroUsed(solutionStep) == heroSlot) {
      ++solutionStep;
    } else {
      solutionStep = -1;
    }
  }
}

void kelvoGame::endSolutionRecording() {
  kelvoMoveList* solution = currentMap.getSolution();
  if (hintMode == KELVOGAME_HINT_RECORD && solution && solutionStep >= 0) solution->setNumMoves(solutionStep);
}

bool kelvoGame::isFollowingSolution() const {
  if (hintMode != KELVOGAME_HINT_SOLUTION) return false;
  const kelvoMoveList* solution = currentMap.getSolution();
  int length = solution ? solution->getNumMoves() : 0;
  return solutionStep < length || length == 0;
}

// ===========================================================================
// Replays
// ===========================================================================

void kelvoGame::setReplayFromPlayed(const kelvoMoveList& moves) { replayMoves.copyFrom(moves); }

bool kelvoGame::isAnyObjBusy() const {
  for (int i = 0; i < numMovableObjs; ++i) {
    const kelvoMovableObj& o = movableObjs[i];
    if (o.active && !isObjOut(&o) && (o.moving || (o.flags & KELVOOBJFLAG_MATCHED))) return true;
  }
  return false;
}

bool kelvoGame::getReplayInput(int* outSlot, bool* up, bool* down, bool* left, bool* right) {
  const kelvoMoveList* list = &replayMoves;
  if (!list->hasMoves()) list = g_currentProfile ? &g_currentProfile->replays[levelId] : nullptr;
  if (!list) return false;
  // Only the entries the list really holds are played.
  const int count = list->getNumMoves() < list->getCapacity() ? list->getNumMoves() : list->getCapacity();
  if (replayStep >= count) return false;
  const float d = list->getTime(replayStep) - replayClock;
  if (d > 1.0f && replayStep > 0 && !isAnyObjBusy()) replayClock += d - 0.5f - random01() * 0.5f;
  if (d > 0.0f) return false;
  const int move = list->getMove(replayStep);
  const int heroSlot = list->getHeroUsed(replayStep);
  kelvoMovableObj* hero = getHeroObj(heroSlot);
  // A replay comes from outside (a save file): a step that names no hero in
  // play, or no direction, ends it rather than waiting for ever.
  if (move < 0 || move >= KELVO_NUM_MOVE_DIRECTIONS || !hero || !hero->active || isObjOut(hero)) {
    engineLog("Replay step %d has no hero to move; the replay ends\n", replayStep);
    replayStep = count;
    return false;
  }
  if (numHeroSlots > 1 && heroSlot != shownHero) {
    selectedHero = heroSlot;
    selectHero();
  }
  if (hero->moving) return false;
  *outSlot = heroSlot;
  *up = move == KELVO_MOVE_UP;
  *right = move == KELVO_MOVE_RIGHT;
  *down = move == KELVO_MOVE_DOWN;
  *left = move == KELVO_MOVE_LEFT;
  ++replayStep;
  return true;
}

// ===========================================================================
// Hero selection
// ===========================================================================

kelvoMovableObj* kelvoGame::selectHero() {
  if (selectedHero < 0 || selectedHero >= numHeroSlots) return nullptr;
  if (selectedHero != shownHero) {
    if (shownHero >= 0 && shownHero < numHeroSlots) heroSlots[shownHero].flash = 0.15f;
    heroSlots[selectedHero].flash = 0.15f;
    if (kelvoMovableObj* hero = getHeroObj(selectedHero)) {
      kelvoFxBurst(KELVOTEX_CIRCLE, (hero->x + 0.5f) * getBaseCellWidth(), (hero->y + 0.5f) * getBaseCellHeight(),
                   vec4(1.0f, 1.0f, 1.0f, 0.5f), 1.0f, getBoardLayerBits());
    }
    playSound(KELVOSND_DROPLET_SELECTION);
    shownHero = selectedHero;
  }
  return getHeroObj(selectedHero);
}

static bool updateHeroInPlay(kelvoGame* game, int heroSlot) {
  kelvoMovableObj* hero = game->getHeroObj(heroSlot);
  return hero && hero->active && !game->isObjOut(hero);
}

bool kelvoGame::findNextHero(int* outSlot) {
  for (int k = 1; k <= numHeroSlots; ++k) {
    int s = ((shownHero + k) % numHeroSlots + numHeroSlots) % numHeroSlots;
    if (updateHeroInPlay(this, s)) {
      *outSlot = s;
      return true;
    }
  }
  return false;
}

// Heroes ordered by column, then row; the nearest in play before (step -1)
// or after (step 1) the shown hero, without wrapping.
static bool updateHeroByPosition(kelvoGame* game, int step, int* outSlot) {
  kelvoMovableObj* shown = game->getHeroObj(game->shownHero);
  if (!shown || !shown->active || game->isObjOut(shown)) return false;
  const int key = shown->x * KELVO_MAP_MAX_HEIGHT + shown->y;
  int best = -1, bestKey = 0;
  for (int s = 0; s < game->numHeroSlots; ++s) {
    if (s == game->shownHero || !updateHeroInPlay(game, s)) continue;
    kelvoMovableObj* h = game->getHeroObj(s);
    int k = h->x * KELVO_MAP_MAX_HEIGHT + h->y;
    if ((k - key) * step <= 0) continue;
    if (best < 0 || (k - bestKey) * step < 0) {
      best = s;
      bestKey = k;
    }
  }
  if (best < 0) return false;
  *outSlot = best;
  return true;
}

bool kelvoGame::findPrevHeroByPosition(int* outSlot) { return updateHeroByPosition(this, -1, outSlot); }

bool kelvoGame::findNextHeroByPosition(int* outSlot) { return updateHeroByPosition(this, 1, outSlot); }

// ===========================================================================
// Hero slots, glints, cell animations, rotators, switches
// ===========================================================================

void kelvoGame::tickHeroSlots(bool inputAllowed) {
  const float dt = engineGetDeltaSecs();
  const float k = dt / 0.1f;
  for (int s = 0; s < numHeroSlots; ++s) {
    kelvoHeroSlot& slotRec = heroSlots[s];
    slotRec.flash = updateMaxf(0.0f, slotRec.flash - dt);
    kelvoMovableObj* hero = getHeroObj(s);
    if (hero && hero->active && !isObjOut(hero) && (hero->flags & KELVOOBJFLAG_GOLD)) {
      if (hero->moving) {
        hero->sparkleTimer = -1.0f;
        hero->sparkleAngle = random01() * UPDATE_TWO_PI;
      } else {
        hero->sparkleTimer += dt;
        if (hero->sparkleTimer >= 1.5f) {
          hero->sparkleTimer = -(random01() * 2.0f);
          hero->sparkleAngle = random01() * UPDATE_TWO_PI;
        }
      }
    }
    float target = 0.0f;
    if (inputAllowed && s == selectedHero && hero && !hero->moving && touchIsDragging() && inputEnabled) {
      target = updateMinf(1.0f, touchGetDragLength() / 20.0f);
    }
    slotRec.dragAmount = (1.0f - k) * slotRec.dragAmount + k * target;
    const vec2* swipe = touchGetSwipeDirection();
    float x = swipe ? swipe->x : 0.0f, y = swipe ? swipe->y : 0.0f;
    if (hero && !hero->moving) {
      if ((x < 0.0f && !canStepTo(hero, KELVO_MOVE_LEFT)) || (x > 0.0f && !canStepTo(hero, KELVO_MOVE_RIGHT))) x *= 0.3f;
      if ((y < 0.0f && !canStepTo(hero, KELVO_MOVE_UP)) || (y > 0.0f && !canStepTo(hero, KELVO_MOVE_DOWN))) y *= 0.3f;
    }
    if (fabsf(y) < fabsf(x)) y = 0.0f;
    else x = 0.0f;
    const float scale = slotRec.dragAmount * 0.5f;
    const float targets[4] = {updateMinf(x, 0.0f) * scale, updateMinf(y, 0.0f) * scale, updateMinf(-x, 0.0f) * scale,
                              updateMinf(-y, 0.0f) * scale};
    for (int i = 0; i < 4; ++i) slotRec.lean[i] += k * (targets[i] - slotRec.lean[i]);
  }
}

void kelvoGame::tickGlints() {
  const float dt = engineGetDeltaSecs();
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || !g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_JUBIX)) continue;
    if (o.moving) {
      o.sparkleTimer = -1.0f;
      o.sparkleAngle = random01() * UPDATE_TWO_PI;
    } else {
      o.sparkleTimer += dt;
      if (o.sparkleTimer >= 0.5f) {
        o.sparkleTimer = -(random01() * 2.0f);
        o.sparkleAngle = random01() * UPDATE_TWO_PI;
      }
    }
  }
}

void kelvoGame::tickCellAnims() {
  const float dt = engineGetDeltaSecs();
  for (int y = 0; y < currentMap.getHeight(); ++y) {
    for (int x = 0; x < currentMap.getWidth(); ++x) {
      int kind = cellAnimKind[y][x];
      float& t = cellAnimTime[y][x];
      if (kind < KELVOGAME_NUM_CELL_ANIMS && s_cellAnimDefs[kind].ticks) {
        const float before = t;
        t -= dt;
        if (!demo && (kind == 21 || kind == 22)) {
          float was = floorf(before / 2.0f);
          if (was >= 1.0f && floorf(t / 2.0f) != was) {
            spawnSparkle(x + 0.5f, y + 0.5f, kind == 21 ? 0.42f : 0.25f, kind == 21, 1.25f,
                         vec4(1.0f, 0.93f, 0.6f, 0.5f), 1.0f);
          }
        }
        if (t < 0.0f) {
          if (kind == 6) kind = getTileAt(x, y) == KELVOOBJ_GOLD_PIECE ? 22 : 3;
          else if (kind == 8 || kind == 11) kind = 10;
          else if (kind == 10) kind = 11;
          cellAnimKind[y][x] = static_cast<uint8_t>(kind);
          if (s_cellAnimDefs[kind].max > 0.0f) initCellAnim(x, y, false, false);
          else t = 0.0f;
        }
      }
      if (kind == 17) {
        cellAnimKind[y][x] = 18;
        t = 1.0f;
      } else if (kind == 18) {
        t -= dt;
        if (t < -1000.0f) t = 0.0f;
      }
    }
  }
}

void kelvoGame::initCellAnim(int x, int y, bool initial, bool restart) {
  if (x < 0 || y < 0 || x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) return;
  const int kind = cellAnimKind[y][x];
  if (kind >= KELVOGAME_NUM_CELL_ANIMS) return;
  const kelvoCellAnimDef& def = s_cellAnimDefs[kind];
  float& t = cellAnimTime[y][x];
  switch (kind) {
    case 1: t = 360.0f / def.rate * random01(); break;
    case 2: t = def.phase; break;
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
    case 21:
    case 22: t = def.phase + def.min + random01() * (def.max - def.min); break;
    case 6: t = def.phase + random01() * 0.5f + ((initial && restart) ? 0.0f : 0.7f); break;
    case 8: t = initial ? 0.0f : def.phase; break;
    default: t = 0.0f; break;
  }
}

void kelvoGame::tickRotatorAngle() {
  static const float ANGLES[4] = {0.0f, 180.0f, 270.0f, 90.0f};
  float target = ANGLES[rotatorDir & 3];
  if (rotatorAngle > 180.0f && rotatorAngle - target > 180.0f) target += 360.0f;
  if (fabsf(target - rotatorAngle) < 0.5f) rotatorAngle = target;
  else rotatorAngle += (target - rotatorAngle) * 0.2f;
  if (rotatorAngle >= 360.0f) rotatorAngle -= 360.0f;
}

void kelvoGame::tickSwitchTransition() {
  if (switchTimer > 0.0f) switchTimer = updateMaxf(0.0f, switchTimer - engineGetDeltaSecs());
  const float b = switchTimer;
  if (switchOn) {
    switchFade = 1.0f - b;
    float s = fastSin((1.0f - b) * UPDATE_TWO_PI - UPDATE_TWO_PI * 0.25f);
    switchGlow = (1.0f - b) < 0.5f ? (s + 1.0f) * 0.5f * 1.5f : (s + 1.0f) * 0.5f * 0.5f + 1.0f;
  } else {
    switchFade = b;
    switchGlow = b * b;
  }
}

int kelvoGame::dirFromDelta(int dx, int dy) {
  if (dy < 0) return KELVO_MOVE_UP;
  if (dy > 0) return KELVO_MOVE_DOWN;
  if (dx < 0) return KELVO_MOVE_LEFT;
  if (dx > 0) return KELVO_MOVE_RIGHT;
  return -1;
}
