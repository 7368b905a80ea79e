// The tile behaviours beside the core rules. Until each is built, its
// operations here are placeholders that keep the level state consistent and
// do nothing else; the core rules already call every one of them at the right
// place of the frame.
#include <cstring>

#include "puzzle/kelvoGame.h"
#include "puzzle/kelvoTiles.h"

// ===========================================================================
// Conveyors
// ===========================================================================

void kelvoGame::clearConveyors() {
  hasConveyors = false;
  memset(conveyors, 0, sizeof(conveyors));
}

void kelvoGame::triggerConveyor(int code, int x, int y) {
  (void)code;
  (void)x;
  (void)y;
}

void kelvoGame::updateConveyors() {}

// ===========================================================================
// Switches and lanterns
// ===========================================================================

void kelvoGame::setSwitchState(bool on, bool immediate) {
  (void)immediate;
  switchOn = on;
}

bool kelvoGame::lightLanternsNear(kelvoMovableObj* obj) {
  (void)obj;
  return false;
}

void kelvoGame::lightLanternsByHeroes() {}

void kelvoGame::randomiseLanternPhases() {}

// ===========================================================================
// Sweets matching
// ===========================================================================

bool kelvoGame::findMatches() { return false; }

void kelvoGame::matchPushChain(kelvoMovableObj* obj) { (void)obj; }

void kelvoGame::tickMatch3() {}

// ===========================================================================
// Ghosts
// ===========================================================================

bool kelvoGame::getGhostDirection(int code, int* outDx, int* outDy, int* outFacing) const {
  switch (code) {
    case 40: *outDx = 0; *outDy = -1; *outFacing = KELVO_MOVE_UP; return true;
    case 41: *outDx = 0; *outDy = 1; *outFacing = KELVO_MOVE_DOWN; return true;
    case 42: *outDx = -1; *outDy = 0; *outFacing = KELVO_MOVE_LEFT; return true;
    case 43: *outDx = 1; *outDy = 0; *outFacing = KELVO_MOVE_RIGHT; return true;
    case KELVOOBJ_GHOST_END: *outDx = 0; *outDy = 0; return true;
    default: return false;
  }
}

void kelvoGame::startGhosts() {
  for (int i = 0; i < numMovableObjs; ++i) {
    if (g_tileTypes.hasFlag(movableObjs[i].type, KELVOTILEFLAG_GHOST)) updateGhostDirection(&movableObjs[i]);
  }
}

void kelvoGame::clearGhostPaths() { memset(ghostPaths, 0, sizeof(ghostPaths)); }

void kelvoGame::updateGhostPaths() {}

// ===========================================================================
// Keepsakes
// ===========================================================================

void kelvoGame::addTavrin(int cellX, int cellY) {
  (void)cellX;
  (void)cellY;
}

bool kelvoGame::updateTavrinRub() { return true; }

void kelvoGame::knockTavrins(kelvoMovableObj* hero) { (void)hero; }

// ===========================================================================
// Game input
// ===========================================================================

// Built in kelvoInput.cpp.

// ===========================================================================
// Dark levels and light
// ===========================================================================

bool kelvoGame::isDarkCell(int x, int y) const {
  if (currentMap.getFlags() & KELVOMAP_FLAG_DARK) return true;
  return currentMap.getTile(x, y, 2) == KELVOOBJ_BEBE;
}

bool kelvoGame::isObjInDark(const kelvoMovableObj* obj) const {
  if (!obj->active || isObjOut(obj)) return false;
  if (obj->moving && obj->progress > 0.5f) return isDarkCell(obj->destX, obj->destY);
  return isDarkCell(obj->x, obj->y);
}

void kelvoGame::resetLight() {
  memset(lightGrid, 0, sizeof(lightGrid));
  memset(lightCorners, 0, sizeof(lightCorners));
}

void kelvoGame::updateLight() {}

// ===========================================================================
// Effect spawners
// ===========================================================================

void kelvoGame::spawnDarkEdge(int x, int y, int dx, int dy, float strength) {
  (void)x;
  (void)y;
  (void)dx;
  (void)dy;
  (void)strength;
}

void kelvoGame::spawnShatter(int code, int x, int y, int biasX, int biasY, int count, float gravity) {
  (void)code;
  (void)x;
  (void)y;
  (void)biasX;
  (void)biasY;
  (void)count;
  (void)gravity;
}

void kelvoGame::spawnSparkle(float x, float y, float radius, bool onEdge, float lifetime, const vec4& colour,
                             float size) {
  (void)x;
  (void)y;
  (void)radius;
  (void)onEdge;
  (void)lifetime;
  (void)colour;
  (void)size;
}

void kelvoGame::flashBeamTargets(bool shatter) { (void)shatter; }

void kelvoGame::breakBlock(kelvoMovableObj* mover, int x, int y) {
  (void)mover;
  (void)x;
  (void)y;
}

// ===========================================================================
// Debug solver hooks
// ===========================================================================

bool kelvoSolverIsRunning() { return false; }
int kelvoSolverGetMove() { return -1; }
void kelvoSolverNextStep() {}
void kelvoSolverMarkVisited(int x, int y) {
  (void)x;
  (void)y;
}
void kelvoSolverResetVisited() {}
void kelvoSolverStop() {}
void kelvoSolverSolved() {}
