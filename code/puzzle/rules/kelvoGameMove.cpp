// Movement rules: starting a hero, the move test that decides every
// travelling object's next cell, pushing, bouncing, stopping, deadly cells,
// rotators and how ghosts take their direction.
#include "base/debug.h"
#include "engine/engine.h"
#include "input/input.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "puzzle/rules/kelvoUndo.h"

static struct {
  int bounceDepth;  // nested move tests of one object sent back by bounce pads
} s_move;

static inline bool moveHasFlag(int code, uint32_t flag) { return g_tileTypes.hasFlag(code, flag); }

static inline bool moveIsGhost(const kelvoMovableObj* obj) { return moveHasFlag(obj->type, KELVOTILEFLAG_GHOST); }

static inline vec2 moveStepOf(const kelvoMovableObj* obj) {
  return vec2(static_cast<float>(obj->dx), static_cast<float>(obj->dy));
}

// The camera shake that goes with a heavy stop or a toggle.
static void moveShake(const kelvoGame* game, const kelvoMovableObj* obj) {
  if (game->isLivePlay()) kelvoCameraShake(0.5f, 0.075f, 0.075f, 3.0f, 1.5f, moveStepOf(obj));
}

// ===========================================================================
// Starting a movement
// ===========================================================================

void kelvoGame::applyInput(int heroSlot, bool up, bool down, bool left, bool right) {
  const float dt = engineGetDeltaSecs();
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || isObjOut(&o) || o.moving) continue;
    // 1.
    o.moveTested = false;
    o.startVisits = 0;
    o.travelSteps = 0;
    o.portalHops = 0;
    o.travelMark = 0;
    o.startX = o.x;
    o.startY = o.y;
    o.bumpTime = o.bumpTime - dt > 0.0f ? o.bumpTime - dt : 0.0f;
    // 2. Frozen in ice: the hero blinks now and then.
    if ((o.type == KELVOOBJ_HERO || moveIsGhost(&o)) && o.layer == 1 &&
        currentMap.getTile(o.x, o.y, 0) == KELVOOBJ_ICE) {
      o.blinkTimer -= dt;
      if (o.blinkTimer < 0.0f) o.blinkTimer = 3.25f + random01() * 2.7f;
    }
    // 3.
    if (heroSlot >= 0 && heroSlot < numHeroSlots && heroSlots[heroSlot].objIndex == i) {
      o.movedThisInput = false;
      int dir = up ? KELVO_MOVE_UP : down ? KELVO_MOVE_DOWN : left ? KELVO_MOVE_LEFT : right ? KELVO_MOVE_RIGHT : -1;
      if (dir >= 0) {
        g_undoStack.savePending();
        static const int STEP[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        o.dx = STEP[dir][0];
        o.dy = STEP[dir][1];
        o.facing = dir;
        o.moving = true;
      }
      if (o.moving) {
        idleTime = 0.0f;
        kelvoInputMoveStarted();
      }
      if (kelvoSolverIsRunning()) {
        kelvoSolverNextStep();
        kelvoSolverMarkVisited(o.x, o.y);
      }
    }
    // 4. Dark sparkles around a light carrier standing in the dark.
    if (hasDarkPatches && !demo && !isBeforePlay() && !o.moving && o.layer == 0 &&
        moveHasFlag(o.type, KELVOTILEFLAG_CARRIES_LIGHT) && isObjInDark(&o)) {
      static const int DIRS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
      for (const auto& d : DIRS) {
        if (random01() < 4.0f * dt && !isDarkCell(o.x + d[0], o.y + d[1])) spawnDarkEdge(o.x, o.y, d[0], d[1], 0.5f);
      }
    }
  }
}

// ===========================================================================
// The move test
// ===========================================================================

void kelvoGame::moveTestAll() {
  for (int i = 0; i < numMovableObjs; ++i) moveTest(&movableObjs[i]);
}

bool kelvoGame::isDeadlyFor(int dx, int dy, int code) const {
  switch (code) {
    case KELVOOBJ_SPIKES:
    case KELVOOBJ_TOGGLE_SPIKES_RAISED:
      return true;
    case KELVOOBJ_SPIKES_UP:
    case KELVOOBJ_PUSHER_UP:
      return dy == 1;
    case KELVOOBJ_SPIKES_DOWN:
    case KELVOOBJ_PUSHER_DOWN:
      return dy == -1;
    case KELVOOBJ_SPIKES_LEFT:
    case KELVOOBJ_PUSHER_LEFT:
      return dx == 1;
    case KELVOOBJ_SPIKES_RIGHT:
    case KELVOOBJ_PUSHER_RIGHT:
      return dx == -1;
    case KELVOOBJ_ROTATING_SPIKE:
      return (rotatorDir == 0 && dy == 1) || (rotatorDir == 1 && dy == -1) || (rotatorDir == 2 && dx == 1) ||
             (rotatorDir == 3 && dx == -1);
    default:
      return moveHasFlag(code, KELVOTILEFLAG_DEADLY);
  }
}

// A pusher block kills what it meets when it moves toward its point.
static bool moveIsPusherHeading(const kelvoMovableObj* obj) {
  switch (obj->type) {
    case KELVOOBJ_PUSHER_UP: return obj->dy == -1;
    case KELVOOBJ_PUSHER_DOWN: return obj->dy == 1;
    case KELVOOBJ_PUSHER_LEFT: return obj->dx == -1;
    case KELVOOBJ_PUSHER_RIGHT: return obj->dx == 1;
    default: return false;
  }
}

// A bounce pad faces a mover that enters against it.
static bool moveBouncePadFaces(int code, int dx, int dy) {
  return (code == KELVOOBJ_BOUNCE_UP && dy == 1) || (code == KELVOOBJ_BOUNCE_DOWN && dy == -1) ||
         (code == KELVOOBJ_BOUNCE_LEFT && dx == 1) || (code == KELVOOBJ_BOUNCE_RIGHT && dx == -1);
}

void kelvoGame::moveTest(kelvoMovableObj* obj) {
  // 1.
  if (!obj->active || isObjOut(obj) || !obj->moving || obj->progress != 0.0f || obj->portalTimer > 0.0f) return;
  const int index = getObjIndex(obj);
  const bool ghost = moveIsGhost(obj);
  // A step of nothing goes nowhere: the object keeps its cell rather than
  // "arriving" where it already is (a ghost keeps its moving flag).
  if (obj->dx == 0 && obj->dy == 0) {
    obj->moveTested = false;
    if (!ghost) obj->moving = false;
    return;
  }
  obj->waitingFor = -1;
  // 2.
  obj->moveTested = true;
  const int w = currentMap.getWidth(), h = currentMap.getHeight();
  int nx = obj->x + obj->dx, ny = obj->y + obj->dy;
  if (nx < 0) nx = w - 1;
  else if (nx >= w) nx = 0;
  if (ny < 0) ny = h - 1;
  else if (ny >= h) ny = 0;
  // 3.
  if (obj->layer == 1) {
    int portal = currentMap.getTile(obj->x, obj->y, 1);
    if (moveHasFlag(portal, KELVOTILEFLAG_PORTAL)) {
      if (currentMap.getTile(obj->x, obj->y, 0) == KELVOOBJ_ICE) {
        reverseObj(obj);
        teleport(obj, portal);
        return;
      }
      obj->layer = 0;
    }
  }
  // 4.
  int occIndex = -1;
  int occ = findObjectAt(nx, ny, index, &occIndex);
  if (occIndex < 0 && moveHasFlag(occ, KELVOTILEFLAG_WRAP)) {
    currentMap.findWrapExit(nx, ny, obj->dx, obj->dy);
    occ = findObjectAt(nx, ny, index, &occIndex);
  }
  obj->destX = nx;
  obj->destY = ny;
  // 5.
  if (obj->pushedObj >= 0) {
    continuePush(obj);
    return;
  }
  // 6.
  if ((occ == KELVOOBJ_HERO || occ == KELVOOBJ_EVHE) && occIndex >= 0 && moveIsPusherHeading(obj)) {
    if (occ == KELVOOBJ_EVHE && isLivePlay() && !kelvoSolverIsRunning()) awardIncrement(KELVOAWARD_K2_REVENGE);
    killObjectHere(&movableObjs[occIndex]);
    occIndex = -1;
    occ = findObjectAt(nx, ny, index, &occIndex);
  }
  // 7.
  if ((obj->type == KELVOOBJ_HERO || ghost) && isDeadlyFor(obj->dx, obj->dy, occ)) {
    recordMove(index, obj);
    killObjectHere(obj);
    // Killed by the point of a pusher block (not a solid tile): the victim
    // must not go on to push the block that killed it.
    if (!moveHasFlag(occ, KELVOTILEFLAG_SOLID)) {
      obj->moving = false;
      restObj(obj);
      return;
    }
  }
  // 8.
  const bool passes = ghost && moveHasFlag(occ, KELVOTILEFLAG_GHOST_PASSABLE);
  // 9.
  if (moveHasFlag(occ, KELVOTILEFLAG_SOLID) && !passes) {
    if (ghost) engineLog("Ghost hit something\n");
    if (moveBouncePadFaces(occ, obj->dx, obj->dy)) {
      if (obj->movedThisInput) {
        reverseObj(obj);
        // Pads that face each other across one cell would send the mover back
        // and forth without end; it stops between them instead.
        if (s_move.bounceDepth >= 2) {
          stopObj(obj);
          return;
        }
        ++s_move.bounceDepth;
        moveTest(obj);
        --s_move.bounceDepth;
      } else {
        obj->moving = false;
      }
      return;
    }
    if (obj->type == KELVOOBJ_HERO && moveHasFlag(occ, KELVOTILEFLAG_GHOST_PASSABLE)) {
      // Another hero, an "evhe" or a pickup: the hero goes in and the arrival
      // deals with it.
    } else {
      const bool stepped = obj->movedThisInput;
      if (stepped && nx == jewelX && ny == jewelY && jewelState != 3) {
        hitJewel(obj);
      } else if (stepped && getCellAnimKind(nx, ny) >= 12 && getCellAnimKind(nx, ny) <= 15) {
        crackBlock(obj, nx, ny);
      }
      if (occ == KELVOOBJ_BOMB && stepped) {
        armBomb(obj);
        return;
      }
      if (occ == KELVOOBJ_GOLD_BLOCK && (obj->flags & KELVOOBJFLAG_GOLD)) {
        openGoldBlock(obj);
        occ = 0;
        if (nx == jewelX && ny == jewelY && jewelState == 3) hitJewel(obj);
      } else {
        // (a) bump highlight
        if ((!isObjInDark(obj) && moveHasFlag(occ, KELVOTILEFLAG_BUMP)) ||
            (stepped && moveHasFlag(occ, KELVOTILEFLAG_BUMP_ACTIVE))) {
          obj->bumpTime = 0.35f;
          obj->bumpStrength = g_tileTypes.getRow(occ).getAnimFloat();
        }
        // (b) a pushed block landing heavily
        if (moveHasFlag(obj->type, KELVOTILEFLAG_PUSHABLE) && stepped) {
          moveShake(this, obj);
          if (!kelvoSolverIsRunning()) playSound(KELVOSND_PAIR_PUSH);
        }
        // (c) toggling spikes, (d) switches
        int occLayer = 0;
        getTileAt(nx, ny, &occLayer);
        if (occ == KELVOOBJ_TOGGLE_SPIKES_LOWERED && stepped) {
          setMapTile(nx, ny, occLayer, KELVOOBJ_TOGGLE_SPIKES_RAISED);
          setCellAnim(nx, ny, 7, 0.25f);
          playSound(KELVOSND_ADAPTIVE_SPIKE);
          kelvoInputMoveStarted();
          if (isLivePlay()) {
            moveShake(this, obj);
            awardIncrement(KELVOAWARD_KT_ROSES_ARE_RED);
          }
        } else if (occ == KELVOOBJ_TOGGLE_SPIKES_RAISED && (stepped || obj->type == KELVOOBJ_HERO)) {
          setMapTile(nx, ny, occLayer, KELVOOBJ_TOGGLE_SPIKES_LOWERED);
          setCellAnim(nx, ny, 7, 0.25f);
          playSound(KELVOSND_ADAPTIVE_SPIKE_OFF);
          if (isLivePlay()) {
            moveShake(this, obj);
            awardIncrement(KELVOAWARD_KT_ROSES_ARE_RED);
          }
        } else if (occ == KELVOOBJ_SWITCH_ON && stepped) {
          setSwitchState(false, false);
        } else if (occ == KELVOOBJ_SWITCH_OFF && stepped) {
          setSwitchState(true, false);
        }
        // (e) ice
        if (occ == KELVOOBJ_ICE && !ghost && stepped) smashIce(obj);
        // (f)
        stopObj(obj);
        return;
      }
    }
  }
  // 10.
  if (moveHasFlag(occ, KELVOTILEFLAG_PUSHABLE)) {
    if (occIndex < 0) {
      // A pushable tile that is not an object has nothing to push: a wall.
      stopObj(obj);
      return;
    }
    kelvoMovableObj* pushed = &movableObjs[occIndex];
    if (moveHasFlag(occ, KELVOTILEFLAG_PAIR) && moveHasFlag(obj->type, KELVOTILEFLAG_PAIR)) {
      meetPairs(obj, pushed);
    } else if (!pushed->moving) {
      startPush(obj, pushed);
    } else {
      restObj(obj);
      obj->waitingFor = occIndex;
    }
  }
}

// Movers that wait on each other in a ring would wait for ever: each one's
// way is blocked by the next, which is itself waiting for its way to clear.
// Two blocks sliding head-on into each other are the common case; a wrapped
// line packed with sliding blocks is a longer one. Every member of a ring
// stops where it is, as against a wall. Runs after the move-test passes, when
// whoever could be decided this frame has been.
void kelvoGame::breakWaitRings() {
  auto waiting = [this](int i) {
    const kelvoMovableObj& o = movableObjs[i];
    return o.active && !isObjOut(&o) && o.moving && !o.moveTested && o.progress == 0.0f && o.portalTimer <= 0.0f &&
           o.waitingFor >= 0 && o.waitingFor < numMovableObjs;
  };
  for (int i = 0; i < numMovableObjs; ++i) {
    if (!waiting(i)) continue;
    int j = movableObjs[i].waitingFor;
    for (int n = 0; j != i && n < numMovableObjs && waiting(j); ++n) j = movableObjs[j].waitingFor;
    if (j != i) continue;
    engineLog("Objects waiting on each other stop\n");
    int k = i;
    do {
      kelvoMovableObj* member = &movableObjs[k];
      k = member->waitingFor;
      member->waitingFor = -1;
      // Decided, as a stop inside the move test is: one on a portal goes
      // back through it, which needs its step to count as decided.
      member->moveTested = true;
      stopObj(member);
    } while (k != i && k >= 0);
  }
}

// ===========================================================================
// Pushing
// ===========================================================================

void kelvoGame::startPush(kelvoMovableObj* pusher, kelvoMovableObj* pushed) {
  pushed->moving = true;
  pushed->moveTested = false;
  pushed->movedThisInput = false;
  pushed->dx = pusher->dx;
  pushed->dy = pusher->dy;
  pushed->facing = pusher->facing;
  pusher->pushedObj = getObjIndex(pushed);
  pusher->speed = pushed->speed;
  restObj(pusher);
  kelvoSolverResetVisited();
  if (isLivePlay() && !kelvoSolverIsRunning()) awardIncrement(KELVOAWARD_K1_TIRED);
}

void kelvoGame::continuePush(kelvoMovableObj* obj) {
  kelvoMovableObj* pushed = &movableObjs[obj->pushedObj];
  int doorTile = getTileAt(obj->destX, obj->destY);
  bool door = doorTile == KELVOOBJ_DOOR_OPEN || doorTile == KELVOOBJ_DOOR_CLOSED;
  if (pushed->active && !isObjOut(pushed) && pushed->moving && pushed->dx == obj->dx && pushed->dy == obj->dy && !door) {
    if (!pushed->moveTested) {
      restObj(obj);
      obj->waitingFor = obj->pushedObj;
    }
    return;
  }
  obj->speed = getObjSpeed(obj->type);
  obj->pushedObj = -1;
  obj->bumpTime = pushed->bumpTime;
  obj->bumpStrength = pushed->bumpStrength;
  if (pushed->active) {
    stopObj(obj);
    if (obj->type == KELVOOBJ_HERO && pushed->type >= KELVOOBJ_PUSHER_UP && pushed->type <= KELVOOBJ_PUSHER_RIGHT) {
      if (isLivePlay() && !kelvoSolverIsRunning()) awardIncrement(KELVOAWARD_K2_AUDACIOUS);
    } else if (obj->type != KELVOOBJ_HERO && obj->movedThisInput) {
      moveShake(this, obj);
    }
  }
}

// ===========================================================================
// Stopping, resting, reversing
// ===========================================================================

void kelvoGame::stopObj(kelvoMovableObj* obj) {
  int portal = getTileAt(obj->x, obj->y);
  if (moveHasFlag(portal, KELVOTILEFLAG_PORTAL)) {
    reverseObj(obj);
    teleport(obj, portal);
    return;
  }
  obj->moving = false;
  restObj(obj);
  if (obj->type == KELVOOBJ_HERO) heroStopped(obj);
  // Sweets are matched whenever one comes to rest.
  if (moveHasFlag(obj->type, KELVOTILEFLAG_JUBIX)) findMatches();
}

void kelvoGame::restObj(kelvoMovableObj* obj) {
  obj->moveTested = false;
  if (moveIsGhost(obj) && currentMap.getTile(obj->destX, obj->destY, 1) == KELVOOBJ_GHOST_END) {
    obj->flags |= KELVOOBJFLAG_GHOST_STOPPED;
  }
}

void kelvoGame::reverseObj(kelvoMovableObj* obj) {
  obj->dx = -obj->dx;
  obj->dy = -obj->dy;
  obj->facing = (obj->facing + 2) % 4;
  obj->recoil = 0.7f;
}

void kelvoGame::heroStopped(kelvoMovableObj* obj) {
  if (obj->movedThisInput || (obj->recoil < 0.2f && inputGetLastDevice() != INPUT_DEVICE_MOUSE)) {
    obj->recoil = 0.7f;
    if (obj->movedThisInput && inputIsKeyboardOrPad()) knockTavrins(obj);
  }
  if (!obj->movedThisInput && kelvoSolverIsRunning()) kelvoSolverStop();
  kelvoAnchorPointer();
}

bool kelvoGame::canStepTo(const kelvoMovableObj* obj, int direction) const {
  if (!obj->active || isObjOut(obj)) return true;
  static const int STEP[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  const int dx = STEP[direction & 3][0], dy = STEP[direction & 3][1];
  const int w = currentMap.getWidth(), h = currentMap.getHeight();
  int nx = (obj->x + dx + w) % w, ny = (obj->y + dy + h) % h;
  int t = getTileAt(nx, ny);
  if (moveHasFlag(t, KELVOTILEFLAG_WRAP)) t = currentMap.findWrapExit(nx, ny, dx, dy);
  return !(moveHasFlag(t, KELVOTILEFLAG_SOLID) && !moveHasFlag(t, KELVOTILEFLAG_GHOST_PASSABLE));
}

// ===========================================================================
// Ghost directions and rotators
// ===========================================================================

int kelvoGame::getGhostDirectionTile(int x, int y) const {
  int t = currentMap.getTile(x, y, 1);
  if (moveHasFlag(t, KELVOTILEFLAG_GHOST_DIRECTION)) return t;
  return currentMap.getTile(x, y, 2);
}

void kelvoGame::updateGhostDirection(kelvoMovableObj* obj) {
  if (!moveIsGhost(obj) || obj->progress != 0.0f || obj->layer != 0) return;
  if (state != KELVOGAME_STATE_PLAYING && state != KELVOGAME_STATE_FAILED) return;
  if (obj->flags & KELVOOBJFLAG_GHOST_STOPPED) {
    obj->dx = 0;
    obj->dy = 0;
    return;
  }
  int t = getGhostDirectionTile(obj->x, obj->y);
  int dx = obj->dx, dy = obj->dy, facing = obj->facing;
  if (getGhostDirection(t, &dx, &dy, &facing)) {
    obj->moving = true;
    obj->dx = dx;
    obj->dy = dy;
    obj->facing = facing;
  } else if (obj->dx != 0 || obj->dy != 0) {
    obj->moving = true;
  }
}

void kelvoGame::setRotatorDir(int dir) {
  rotatorDir = dir;
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    for (int y = 0; y < currentMap.getHeight(); ++y) {
      for (int x = 0; x < currentMap.getWidth(); ++x) {
        if (moveHasFlag(currentMap.getTile(x, y, layer), KELVOTILEFLAG_ROTATOR))
          currentMap.setTile(x, y, layer, KELVOOBJ_ROTATOR_UP + dir);
      }
    }
  }
}

void kelvoGame::turnRotatorsFrom(kelvoMovableObj* obj) {
  if (!moveHasFlag(getTileAt(obj->x, obj->y), KELVOTILEFLAG_ROTATOR)) return;
  int dir = obj->dy >= 1 ? 1 : obj->dx < 0 ? 2 : obj->dx > 0 ? 3 : 0;
  if (dir == rotatorDir) return;
  setRotatorDir(dir);
  if (!kelvoSolverIsRunning()) playSound(KELVOSND_ROTO_MOVE);
  kelvoSolverResetVisited();
}
