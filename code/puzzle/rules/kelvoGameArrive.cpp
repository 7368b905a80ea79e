// Travel, arrival and cell effects: carrying every travelling object along
// its decided step, portal passes, and what a cell does when an object
// arrives in it or runs into it (portals, doors, gold blocks, bombs, ice,
// cracking blocks, pair blocks, the jewel).
#include <cstdlib>

#include "engine/engine.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

static inline bool arriveHasFlag(int code, uint32_t flag) { return g_tileTypes.hasFlag(code, flag); }

static inline bool arriveIsGhost(const kelvoMovableObj* obj) {
  return arriveHasFlag(obj->type, KELVOTILEFLAG_GHOST);
}

static inline vec2 arriveStepOf(const kelvoMovableObj* obj) {
  return vec2(static_cast<float>(obj->dx), static_cast<float>(obj->dy));
}

static inline float arriveMaxf(float a, float b) { return a > b ? a : b; }

// A burst at a cell, in board pixels of the base layout.
static void arriveCellBurst(const kelvoGame* game, int texture, int x, int y, const vec4& colour) {
  kelvoFxBurst(texture, (x + 0.5f) * kelvoGame::getBaseCellWidth(), (y + 0.5f) * kelvoGame::getBaseCellHeight(),
               colour, 1.0f, game->getBoardLayerBits());
}

static void arriveHeavyShake(const kelvoGame* game, const kelvoMovableObj* obj) {
  if (game->isLivePlay()) kelvoCameraShake(0.5f, 0.3f, 0.1f, 3.0f, 1.5f, arriveStepOf(obj));
}

// ===========================================================================
// Travel
// ===========================================================================

// Ends a travel that would never end (see KELVOGAME_MAX_TRAVEL_STEPS). True
// when the object may go on.
bool kelvoGame::travelBounded(kelvoMovableObj* obj) {
  if (arriveIsGhost(obj)) return true;  // ghosts only go as far as heroes go
  if (obj->travelSteps < KELVOGAME_MAX_TRAVEL_STEPS && obj->portalHops <= KELVOGAME_MAX_PORTAL_HOPS &&
      travelTime < maxTravelSeconds) {
    return true;
  }
  endTravel(obj);
  return false;
}

void kelvoGame::endTravel(kelvoMovableObj* obj) {
  const int index = getObjIndex(obj);
  engineLog("Object %d never came to rest; its travel ends\n", index);
  obj->moving = false;
  obj->moveTested = false;
  obj->portalTimer = 0.0f;
  obj->destX = obj->x;
  obj->destY = obj->y;
  // At rest it pushes nothing: the next push of it must not take up this one.
  obj->pushedObj = -1;
  obj->speed = getObjSpeed(obj->type);
  if (obj->type == KELVOOBJ_HERO) failEndlessLoop();
  // A pusher that has decided to follow it into its cell stops behind it.
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj* p = &movableObjs[i];
    if (p->active && !isObjOut(p) && p->moving && p->moveTested && p->progress == 0.0f && p->portalTimer <= 0.0f &&
        p->pushedObj == index) {
      endTravel(p);
    }
  }
}

// Everything the rest of a travel depends on, folded into one number: the
// cells of every layer, the conveyor shifts still due, the shared switch,
// rotator and jewel states, and where every object stands, heads, waits and
// how far it is into its step.
uint64_t kelvoGame::travelSignature(const kelvoMovableObj* obj) const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  };
  auto mixInt = [&mix](int value) { mix(&value, sizeof(value)); };
  auto mixFloat = [&mix](float value) { mix(&value, sizeof(value)); };
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    for (int y = 0; y < currentMap.getHeight(); ++y) {
      for (int x = 0; x < currentMap.getWidth(); ++x) mixInt(currentMap.getTile(x, y, layer));
    }
  }
  if (hasConveyors) {
    for (const auto& row : conveyors) {
      for (const kelvoConveyorCell& cell : row) mixInt(cell.triggered ? cell.dx * 3 + cell.dy : 9);
    }
  }
  mixInt(state);
  mixInt(rotatorDir);
  mixInt(switchOn ? 1 : 0);
  mixInt(jewelState);
  mixInt(getObjIndex(obj));
  for (int i = 0; i < numMovableObjs; ++i) {
    const kelvoMovableObj& o = movableObjs[i];
    mixInt(o.active ? 1 : 0);
    mixInt(o.flags & ~KELVOOBJFLAG_CONVEYED);
    mixInt((o.moving ? 1 : 0) | (o.moveTested ? 2 : 0) | (o.movedThisInput ? 4 : 0));
    mixInt(o.type);
    mixInt(o.layer);
    mixInt(o.pushedObj);
    mixInt(o.x);
    mixInt(o.y);
    mixInt(o.destX);
    mixInt(o.destY);
    mixInt(o.dx);
    mixInt(o.dy);
    mixFloat(o.progress);
    mixFloat(o.speed);
    mixFloat(o.portalTimer);
    mixFloat(o.ghostBudget);
    mixFloat(o.matchFade);
  }
  return h ? h : 1;
}

// True when a travelling object has arrived in exactly the situation it was in
// at an earlier arrival of the same travel: the same board, and every object
// (this one, a block it pushes, any other on its way) in the same place, step
// and phase. The rules are deterministic, so from here the board can only go
// round the same circuit for ever (a slide through a wrap border into a
// portal that sends it back, a hero pushing a block round a wrapped row). Such
// a travel is at its bound at once; without this a circuit through portals,
// which takes a third of a second per pass, or one at a pushed block's pace,
// keeps the board in motion for a minute or more before the step bound ends
// it. The earlier situation is re-taken at every power-of-two arrival, so a
// circuit of any length is found within about twice its length once it has
// begun.
bool kelvoGame::travelRepeats(kelvoMovableObj* obj) {
  if (arriveIsGhost(obj) || !obj->active || isObjOut(obj) || !obj->moving) return false;
  if (exitTimer > 0.0f) return false;
  const uint64_t signature = travelSignature(obj);
  if (obj->travelMark == signature) {
    obj->travelSteps = KELVOGAME_MAX_TRAVEL_STEPS;
    return true;
  }
  if ((obj->travelSteps & (obj->travelSteps - 1)) == 0) obj->travelMark = signature;
  return false;
}

void kelvoGame::updateMovement() {
  const float dt = engineGetDeltaSecs();
  const bool solver = kelvoSolverIsRunning();
  bool travelling = false;
  for (int i = 0; i < numMovableObjs && !travelling; ++i) {
    const kelvoMovableObj& o = movableObjs[i];
    travelling = o.active && !isObjOut(&o) && o.moving && !arriveIsGhost(&o);
  }
  travelTime = travelling ? travelTime + dt : 0.0f;
  const bool overTime = travelTime >= maxTravelSeconds;
  // Travels at their bound end before anything advances, so that a pusher
  // whose next step follows a block that stops here stops with it. Past the
  // time bound an object waiting for its way to clear stops too; one on its
  // way stops at its next step start.
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj* o = &movableObjs[i];
    if (!o->active || isObjOut(o) || !o->moving || o->progress != 0.0f || arriveIsGhost(o)) continue;
    if (o->moveTested) travelBounded(o);
    else if (overTime) endTravel(o);
  }
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj* o = &movableObjs[i];
    // 1.
    o->recoil = arriveMaxf(0.0f, o->recoil - dt);
    o->absorbFlash = arriveMaxf(0.0f, o->absorbFlash - dt);
    // 2.
    if (!o->active || isObjOut(o) || !o->moving || !o->moveTested) continue;
    // 3.
    o->bumpTime = 0.0f;
    const bool hero = o->type == KELVOOBJ_HERO;
    const bool ghost = arriveIsGhost(o);
    const bool wraps = abs(o->destX - o->x) > 1 || abs(o->destY - o->y) > 1;
    // 4.
    if (o->progress == 0.0f) {
      if (!travelBounded(o)) continue;
      if (getTileAt(o->x, o->y) != KELVOOBJ_RED_PORTAL) recordMove(i, o);
      if (hero && lightLanternsNear(o)) return;
      o->movedThisInput = true;
      turnRotatorsFrom(o);
      if (hasDarkPatches && !wraps && isDarkCell(o->x, o->y) != isDarkCell(o->destX, o->destY)) {
        if (isLivePlay()) awardIncrement(KELVOAWARD_KT_WORMHOLED);
        playSound(KELVOSND_DUST_REVEAL_LITE, 0.1f);
      }
    }
    // 5.
    if (ghost && o->ghostBudget <= 0.0f && o->portalTimer < 0.175f) continue;
    // 6. Portal pass.
    if (o->portalTimer > 0.0f) {
      const float before = o->portalTimer;
      o->portalTimer -= dt;
      if (before > 0.175f && o->portalTimer <= 0.175f && getTileAt(o->x, o->y) == KELVOOBJ_RED_PORTAL) {
        o->active = false;
        if (hero && !isWon() && !replay) {
          startExitTransition();
          return;
        }
        continue;
      }
      if (o->portalTimer < 0.0f) {
        if (o->pushedObj < 0) {
          o->portalTimer = 0.0f;
        } else {
          const kelvoMovableObj& pushed = movableObjs[o->pushedObj];
          if (pushed.x == o->destX && pushed.y == o->destY) o->portalTimer += dt;  // waits at the portal
          else o->portalTimer = 0.0f;
        }
      }
      if (o->portalTimer < 0.175f && (o->x != o->destX || o->y != o->destY)) {
        o->layer = arriveHasFlag(currentMap.getTile(o->destX, o->destY, 0), KELVOTILEFLAG_PORTAL) ? 0 : 1;
        o->x = o->destX;
        o->y = o->destY;
        lightLanternsNear(o);
      }
      continue;
    }
    // 7.1 A one-way door closes behind the mover.
    if (o->progress == 0.0f) {
      int doorLayer = 0;
      if (getTileAt(o->x, o->y, &doorLayer) == KELVOOBJ_DOOR_OPEN) {
        setMapTile(o->x, o->y, doorLayer, KELVOOBJ_DOOR_CLOSED);
        initCellAnim(o->x, o->y, false, false);
        playSound(KELVOSND_GATE_CLOSE);
        kelvoSolverResetVisited();
        if (isLivePlay() && !solver) {
          awardIncrement(KELVOAWARD_K2_GATEKEEPER);
          kelvoCameraShake(0.5f, 0.1f, 0.05f, 3.0f, 1.5f, arriveStepOf(o));
        }
        if (o->movedThisInput && o->x == jewelX && o->y == jewelY) hitJewel(o);
      }
    }
    // 7.2 - 7.4
    if (ghost) lightLanternsNear(o);
    if (hasDarkPatches && !wraps && isDarkCell(o->x, o->y) != isDarkCell(o->destX, o->destY)) {
      spawnDarkEdge(o->x, o->y, o->dx, o->dy, 1.0f);
    }
    if (ghost && ghostCatch(o)) return;
    // 7.5 Advance. A step that reaches its cell lands exactly on 1, so the
    // arrival never waits an extra frame for rounding.
    const float remaining = 1.0f - o->progress;
    float u = dt * o->speed;
    bool reaches = !ghost && u >= remaining;
    if (u > remaining) u = remaining;
    if (ghost) {
      if (u > o->ghostBudget) u = o->ghostBudget;
      o->ghostBudget -= u;
      if (o->ghostBudget < 0.001f) {
        u += o->ghostBudget;
        o->ghostBudget = 0.0f;
      }
    }
    if (hero) addGhostBudget(u);
    o->progress = reaches ? 1.0f : o->progress + u;
    if (ghost && o->progress > 0.999f) o->progress = 1.0f;
    // 7.6
    if (o->progress >= 1.0f || solver) {
      if (arrive(o, i)) return;
      if (o->progress == 0.0f) travelRepeats(o);
    }
  }
}

// The arrival of one object in its destination cell. True when the pass over
// the objects must stop (the level was completed).
bool kelvoGame::arrive(kelvoMovableObj* o, int index) {
  const bool hero = o->type == KELVOOBJ_HERO;
  const bool ghost = arriveIsGhost(o);
  const bool live = isLivePlay();
  const bool solver = kelvoSolverIsRunning();
  // 1, 2.
  o->progress = 0.0f;
  if (hero && live) {
    awardIncrement(KELVOAWARD_KT_TRAVELLER);
    bool wrapped = abs(o->destX - o->x) > 1 || abs(o->destY - o->y) > 1;
    if (wrapped && o->portalTimer <= 0.0f) awardIncrement(KELVOAWARD_KT_WRAPPED_UP);
  }
  // 3, 4.
  if (currentMap.getFlags() & KELVOMAP_FLAG_CLOSING_CELLS) closeCellBehind(o);
  o->x = o->destX;
  o->y = o->destY;
  ++o->travelSteps;
  o->portalHops = 0;
  // 5 - 7.
  if (jewelState == 1 && o->x == jewelX && o->y == jewelY) hitJewel(o);
  if (ghost) updateGhostDirection(o);
  if (hero && lightLanternsNear(o)) return true;
  // 8. Back on the start cell of this input. Only the third return counts as
  // an endless loop; later returns are ordinary arrivals (the travel bound
  // ends a slide that never stops).
  if (o->x == o->startX && o->y == o->startY) {
    ++o->startVisits;
    if (hero) {
      if (o->startVisits == 2 && live && !solver) {
        awardIncrement(KELVOAWARD_K1_ROAD_TO_NOWHERE);
        awardIncrement(KELVOAWARD_K2_LOOPY);
        awardUnlock(KELVOAWARD_KT_AD_INFINITUM);
      }
      if (o->startVisits == 3) {
        if (heroesInPlay == 1) failEndlessLoop();
        return false;
      }
    } else if (arriveHasFlag(o->type, KELVOTILEFLAG_JUBIX)) {
      matchPushChain(o);
    }
  }
  // 9.
  int t0Layer = 0, t1Layer = 0;
  const int t0 = getTileAt(o->x, o->y, &t0Layer);
  const int t1 = currentMap.getTileInLayers(o->x, o->y, true, &t1Layer);
  // 10. Heroes meeting heroes, "evhe" or ghosts.
  if (hero) {
    int otherIndex = -1;
    findObjectAt(o->x, o->y, index, &otherIndex);
    if (otherIndex >= 0) {
      kelvoMovableObj* other = &movableObjs[otherIndex];
      if (other->type == KELVOOBJ_HERO) {
        bool headOn = other->moving && o->moving && other->dx == -o->dx && other->dy == -o->dy;
        if (other->progress == 0.0f || headOn) {
          kelvoMovableObj* survivor = o;
          kelvoMovableObj* absorbed = other;
          int shownObj = shownHero >= 0 && shownHero < numHeroSlots ? heroSlots[shownHero].objIndex : -1;
          if (otherIndex == shownObj && other->moving && other->moveTested) {
            survivor = other;
            absorbed = o;
          }
          survivor->absorbFlash = 0.35f;
          survivor->flags |= absorbed->flags & KELVOOBJFLAG_GOLD;
          removeObject(absorbed, KELVOGAME_CAUSE_ABSORBED);
          if (shownHero < 0) shownHero = getHeroSlotOf(survivor);
          if (live && !solver) {
            awardIncrement(KELVOAWARD_K2_OVERLY_FRIENDLY);
            awardIncrement(KELVOAWARD_KT_CHEMIST);
          }
          if (absorbed == o) return false;
        }
      } else if (other->type == KELVOOBJ_EVHE || arriveIsGhost(other)) {
        killObjectHere(other);
        removeObject(o, KELVOGAME_CAUSE_CAUGHT);
        return false;
      }
    }
  }
  // 11. Pickups, portals, conveyors.
  if ((hero || ghost) && arriveHasFlag(t0, KELVOTILEFLAG_COLLECTABLE)) {
    setMapTile(o->x, o->y, t0Layer, 0);
    ++pickupsCollected;
    awardUpdatePearlCounters();
    if (t0 == KELVOOBJ_GOLD_PIECE) {
      o->flags |= KELVOOBJFLAG_GOLD;
      if (!solver) {
        if (live) kelvoCameraPulse(0.6f, 0.06f, 0);
        playSound(KELVOSND_COLLECT_DROP);
        arriveCellBurst(this, KELVOTEX_CIRCLE, o->x, o->y, vec4(1.0f, 0.9f, 0.4f, 0.85f));
      }
      kelvoSolverResetVisited();
      lightLanternsNear(o);
    } else {
      if (live) kelvoCameraPulse(0.6f, 0.03f, 0);
      if (!solver) {
        playSound(KELVOSND_COLLECT_DROP);
        arriveCellBurst(this, KELVOTEX_CIRCLE, o->x, o->y, vec4(0.9f, 0.7f, 0.7f, 0.75f));
      }
      kelvoSolverResetVisited();
    }
    if (checkLevelComplete()) return true;
  } else if (t0 == KELVOOBJ_PORTAL_1 || t0 == KELVOOBJ_PORTAL_2 || t0 == KELVOOBJ_RED_PORTAL) {
    teleport(o, t0);
  } else if (arriveHasFlag(t0, KELVOTILEFLAG_CONVEYOR)) {
    triggerConveyor(t0, o->x, o->y);
    currentMap.setTile(o->x, o->y, t0Layer, 0);
  }
  // 12. Hint and tutorial marks.
  if (hero) {
    if (arriveHasFlag(t1, KELVOTILEFLAG_HINT)) {
      int n = t1 - KELVOOBJ_HINT_1 + 1;
      if (n > hintMark + 1) {
        failed = true;
        messageTimer = arriveMaxf(messageTimer, -12.0f * kelvoGetCurrentTierMessageDelay());
        if (messageId == KELVOGAME_MSG_NONE) messageId = KELVOGAME_MSG_OFF_PATH;
      }
      if (n > hintMark) hintMark = n;
    } else if (arriveHasFlag(t1, KELVOTILEFLAG_TUTORIAL)) {
      int n = t1 - KELVOOBJ_TUTORIAL_1 + 1;
      if (n > tutorialMark) tutorialMark = n;
    }
  }
  return false;
}

// ===========================================================================
// Portals
// ===========================================================================

bool kelvoGame::findPortalExit(int code, int x, int y, int* outX, int* outY) const {
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    for (int cy = 0; cy < currentMap.getHeight(); ++cy) {
      for (int cx = 0; cx < currentMap.getWidth(); ++cx) {
        if ((cx != x || cy != y) && currentMap.getTile(cx, cy, layer) == code) {
          *outX = cx;
          *outY = cy;
          return true;
        }
      }
    }
  }
  return false;
}

void kelvoGame::teleport(kelvoMovableObj* obj, int code) {
  if (code != KELVOOBJ_RED_PORTAL) {
    int ex = 0, ey = 0;
    if (!findPortalExit(code, obj->x, obj->y, &ex, &ey)) return;
    obj->destX = ex;
    obj->destY = ey;
  }
  obj->portalTimer = 0.35f;
  ++obj->portalHops;
  if (!kelvoSolverIsRunning()) {
    playSound(KELVOSND_PORTAL_OUT);
    if (isLivePlay()) {
      kelvoCameraPulse(0.6f, -0.1f, 1);
      if (obj->type == KELVOOBJ_HERO) {
        awardIncrement(KELVOAWARD_K1_RING_LEADER);
        awardIncrement(KELVOAWARD_K2_RINGING_RAIN);
      }
    }
  }
}

// ===========================================================================
// Cell effects
// ===========================================================================

void kelvoGame::closeCellBehind(kelvoMovableObj* obj) {
  if (getTileAt(obj->x, obj->y) != 0) return;
  setMapTile(obj->x, obj->y, 0, KELVOOBJ_DOOR_CLOSED);
  initCellAnim(obj->x, obj->y, false, false);
  kelvoSolverResetVisited();
  playSound(KELVOSND_GATE_CLOSE);
  if (isLivePlay() && !kelvoSolverIsRunning()) kelvoCameraShake(0.5f, 0.1f, 0.05f, 3.0f, 1.5f, arriveStepOf(obj));
}

void kelvoGame::openGoldBlock(kelvoMovableObj* obj) {
  obj->flags &= ~KELVOOBJFLAG_GOLD;
  obj->speed = getObjSpeed(obj->type);
  if (!kelvoSolverIsRunning()) {
    arriveCellBurst(this, KELVOTEX_CIRCLE, obj->destX, obj->destY, vec4(1.0f, 0.9f, 0.5f, 0.95f));
    playSound(KELVOSND_GATE_CLOSE);
    playSound(KELVOSND_PAIRVANISH);
    if (isLivePlay()) {
      arriveHeavyShake(this, obj);
      awardIncrement(KELVOAWARD_K2_HEAVYWEIGHT);
    }
  }
  kelvoSolverResetVisited();
  setMapTile(obj->destX, obj->destY, 0, 0);
}

void kelvoGame::armBomb(kelvoMovableObj* obj) {
  if (isLivePlay() && !kelvoSolverIsRunning()) arriveHeavyShake(this, obj);
  kelvoSolverResetVisited();
  setMapTile(obj->destX, obj->destY, 0, KELVOOBJ_BOMB_ARMED);
  setCellAnim(obj->destX, obj->destY, 17, 0.0f);
}

void kelvoGame::smashIce(kelvoMovableObj* obj) {
  const int x = obj->destX, y = obj->destY;
  if (!kelvoSolverIsRunning()) {
    arriveCellBurst(this, KELVOTEX_SMOKE, x, y, vec4(1.0f, 1.0f, 1.0f, 0.3f));
    spawnShatter(KELVOOBJ_ICE, x, y, obj->dx, obj->dy, 25, 400.0f);
    playSound(KELVOSND_ICE_SMASH1);
    if (isLivePlay()) {
      arriveHeavyShake(this, obj);
      awardIncrement(KELVOAWARD_KT_ICEPICK);
    }
  }
  kelvoSolverResetVisited();
  setMapTile(x, y, 0, 0);
  liftLayer(x, y, getObjIndex(obj));
  lightLanternsNear(obj);
  findMatches();
}

void kelvoGame::liftLayer(int x, int y, int skipIndex) {
  const bool live = isLivePlay();
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (i == skipIndex || !o.active || isObjOut(&o) || o.x != x || o.y != y) continue;
    o.layer = 0;
    if (o.type == KELVOOBJ_HERO && addHeroSlot(i) >= 0 && live) awardUnlock(KELVOAWARD_KT_JAILBREAK);
    if (live) awardIncrement(KELVOAWARD_KT_ESKIMO);
    break;
  }
  int below = currentMap.getTile(x, y, 1);
  if (below != 0) {
    setMapTile(x, y, 0, below);
    currentMap.setTile(x, y, 1, 0);
    if (live) awardIncrement(KELVOAWARD_KT_ESKIMO);
  }
}

void kelvoGame::crackBlock(kelvoMovableObj* obj, int x, int y) {
  switch (getCellAnimKind(x, y)) {
    case 12:
      playSound(KELVOSND_BLOCKER_SMASH0);
      setCellAnim(x, y, 13, static_cast<float>((obj->facing + 2) % 4));
      breakBlock(obj, x, y);
      break;
    case 13:
      playSound(KELVOSND_BLOCKER_SMASH1);
      breakBlock(obj, x, y);
      setCellAnimKind(x, y, 14);
      break;
    case 14:
      playSound(KELVOSND_BLOCKER_SMASH2);
      breakBlock(obj, x, y);
      currentMap.setTile(x, y, 0, 0);
      // The block is gone; the cell must not crack again.
      setCellAnimKind(x, y, 15);
      break;
    default:
      break;
  }
}

void kelvoGame::meetPairs(kelvoMovableObj* obj, kelvoMovableObj* other) {
  if (!kelvoSolverIsRunning()) {
    arriveCellBurst(this, KELVOTEX_CIRCLE, obj->x, obj->y, vec4(0.7f, 0.7f, 0.7f, 0.75f));
    arriveCellBurst(this, KELVOTEX_CIRCLE, other->x, other->y, vec4(0.7f, 0.7f, 0.7f, 0.75f));
    playSound(KELVOSND_GATE_CLOSE);
    playSound(KELVOSND_PAIRVANISH);
    if (isLivePlay()) {
      arriveHeavyShake(this, obj);
      awardIncrement(KELVOAWARD_K1_MATCHMAKER);
      awardIncrement(KELVOAWARD_K2_MAGICIAN);
    }
  }
  kelvoSolverResetVisited();
  obj->active = false;
  other->active = false;
}

// ===========================================================================
// The jewel
// ===========================================================================

void kelvoGame::hitJewel(kelvoMovableObj* obj) {
  if (jewelState == 0 || !kelvoLevelHasJewel(levelId, stage)) return;
  switch (jewelState) {
    case 2:
      jewelCrackDir = (obj->facing + 2) % 4;
      jewelState = 6;
      if (currentMap.getTutorialPrompt() == KELVOGAME_TUTORIAL_JEWEL_BLOCK) {
        hitJewel(obj);
        return;
      }
      playSound(KELVOSND_BLOCKER_SMASH0);
      if (isLivePlay()) kelvoCameraShake(0.3f, 0.1f, 0.02f, 2.0f, 1.5f, arriveStepOf(obj));
      setCellAnim(jewelX, jewelY, 13, static_cast<float>(jewelCrackDir));
      break;
    case 1:
    case 3:
    case 4:
    case 5:
      kelvoJewelCollected();
      currentMap.setTile(jewelX, jewelY, 1, 0);
      jewelState = 10;
      break;
    case 6:
      playSound(KELVOSND_BLOCKER_SMASH1);
      setCellAnimKind(jewelX, jewelY, 14);
      breakBlock(obj, jewelX, jewelY);
      jewelState = 7;
      break;
    case 7:
      playSound(KELVOSND_BLOCKER_SMASH2);
      breakBlock(obj, jewelX, jewelY);
      setCellAnimKind(jewelX, jewelY, 16);
      jewelState = 9;
      kelvoJewelCollected();
      break;
    case 8:
      breakBlock(obj, jewelX, jewelY);
      jewelState = 9;
      kelvoJewelCollected();
      break;
    default:
      break;
  }
}

void kelvoGame::tickJewel() {
  jewelTimer = arriveMaxf(0.0f, jewelTimer - engineGetDeltaSecs());
  if (jewelState != 9 && jewelState != 10) return;
  int next = jewelState == 9 ? 11 : 12;
  if (kelvoStoryLevelActive()) {
    if (jewelTimer <= 2.0f) {
      jewelState = next;
      jewelTimer = 0.0f;
      playSound(KELVOSND_JEWEL_COLLECTED);
    }
  } else if (jewelTimer < 2.5f) {
    jewelState = next;
    playSound(KELVOSND_WHOOSH);
  }
}

// ===========================================================================
// Ghosts
// ===========================================================================

bool kelvoGame::ghostCatch(kelvoMovableObj* ghost) {
  const int gx = ghost->progress < 0.5f ? ghost->x : ghost->destX;
  const int gy = ghost->progress < 0.5f ? ghost->y : ghost->destY;
  const int ghostIndex = getObjIndex(ghost);
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& h = movableObjs[i];
    if (i == ghostIndex || h.type != KELVOOBJ_HERO || !h.active || isObjOut(&h)) continue;
    bool at = (h.moving && h.moveTested && h.progress >= 0.5f) ? (h.destX == gx && h.destY == gy) : (h.x == gx && h.y == gy);
    if (!at) continue;
    float px = ghost->x + (ghost->destX - ghost->x) * ghost->progress;
    float py = ghost->y + (ghost->destY - ghost->y) * ghost->progress;
    killObject(ghost, px, py);
    removeObject(&h, KELVOGAME_CAUSE_CAUGHT);
    if (isLivePlay()) awardIncrement(KELVOAWARD_KT_SPIRITED);
    return true;
  }
  return false;
}

void kelvoGame::addGhostBudget(float amount) {
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (arriveIsGhost(&o) && o.moveTested) o.ghostBudget += amount;
  }
}
