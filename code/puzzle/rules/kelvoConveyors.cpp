// Conveyors: a mover that arrives on a conveyor tile uses it up, and on the
// next update the conveyor's whole row or column, closed into a ring by its
// wrap borders, moves one cell along with everything standing on it.
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

// A conveyor line is a row or a column, so it never holds more cells than the
// widest map.
#define CONVEYOR_MAX_LINE (KELVO_MAP_MAX_WIDTH > KELVO_MAP_MAX_HEIGHT ? KELVO_MAP_MAX_WIDTH : KELVO_MAP_MAX_HEIGHT)

void kelvoGame::clearConveyors() {
  hasConveyors = false;
  memset(conveyors, 0, sizeof(conveyors));
}

kelvoConveyorCell* kelvoGame::getConveyorCell(int x, int y) {
  if (x < 0 || y < 0 || x >= currentMap.getWidth() || y >= currentMap.getHeight()) return nullptr;
  if (x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) return nullptr;
  return &conveyors[y][x];
}

void kelvoGame::triggerConveyor(int code, int x, int y) {
  engineLog("Trigger conveyor\n");
  kelvoConveyorCell* cell = getConveyorCell(x, y);
  if (!cell) return;
  static const int STEPS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const int k = code - KELVOOBJ_CONVEYOR_UP;
  if (k < 0 || k > 3) return;
  cell->triggered = true;
  cell->dx = STEPS[k][0];
  cell->dy = STEPS[k][1];
  cell->unused = 0;
}

vec2 kelvoGame::getConveyorOffset(int x, int y) const {
  kelvoConveyorCell* cell = const_cast<kelvoGame*>(this)->getConveyorCell(x, y);
  if (!cell || cell->timer <= 0.0f) return vec2(0.0f, 0.0f);
  const float k = powf(cell->timer, 1.5f);
  return vec2(-cell->dx * k, -cell->dy * k);
}

bool kelvoGame::isConveyorFromEdge(int x, int y) const {
  kelvoConveyorCell* cell = const_cast<kelvoGame*>(this)->getConveyorCell(x, y);
  if (!cell || cell->timer <= 0.0f) return false;
  return g_tileTypes.hasFlag(currentMap.getTileAt(x - cell->dx, y - cell->dy), KELVOTILEFLAG_WRAP);
}

// ===========================================================================
// The shift
// ===========================================================================

// The cells of the line through (x, y), in the order they receive content:
// (x, y) first, then the cell behind each, across wrap borders. False when the
// line is not a ring closed by wrap borders: such a line has no cell to take
// the content pushed off its end, and it is left as it is.
bool kelvoGame::findConveyorLine(int x, int y, int dx, int dy, int* cellsX, int* cellsY, int* count) const {
  const int width = currentMap.getWidth(), height = currentMap.getHeight();
  int cx = x, cy = y;
  *count = 0;
  for (int n = 0; n < CONVEYOR_MAX_LINE; ++n) {
    cellsX[n] = cx;
    cellsY[n] = cy;
    *count = n + 1;
    int sx = cx - dx, sy = cy - dy;
    if (sx < 0 || sy < 0 || sx >= width || sy >= height) return false;
    currentMap.findWrapExit(sx, sy, -dx, -dy);
    if (g_tileTypes.hasFlag(currentMap.getTileAt(sx, sy), KELVOTILEFLAG_WRAP)) return false;
    if (sx == x && sy == y) return true;
    cx = sx;
    cy = sy;
  }
  return false;
}

void kelvoGame::conveyObjects(int fromX, int fromY, int toX, int toY, int dx, int dy) {
  const int width = currentMap.getWidth(), height = currentMap.getHeight();
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || o.x != fromX || o.y != fromY || (o.flags & KELVOOBJFLAG_CONVEYED)) continue;
    if (o.type == KELVOOBJ_HERO) engineLog("Hero\n");
    const bool alongAxis = (o.dx != 0 && dx != 0) || (o.dy != 0 && dy != 0);
    if (o.moving && o.portalTimer <= 0.0f && !alongAxis) continue;
    o.x = toX;
    o.y = toY;
    o.flags |= KELVOOBJFLAG_CONVEYED;
    if (o.moving && alongAxis) {
      int nx = toX + o.dx, ny = toY + o.dy;
      if (nx < 0) nx = width - 1;
      else if (nx >= width) nx = 0;
      if (ny < 0) ny = height - 1;
      else if (ny >= height) ny = 0;
      currentMap.findWrapExit(nx, ny, o.dx, o.dy);
      o.destX = nx;
      o.destY = ny;
    } else if (!o.moving) {
      // A resting object's destination is its cell.
      o.destX = toX;
      o.destY = toY;
    }
  }
}

void kelvoGame::shiftConveyorLine(int x, int y, int dx, int dy) {
  int cellsX[CONVEYOR_MAX_LINE], cellsY[CONVEYOR_MAX_LINE], count = 0;
  // 1.
  for (int i = 0; i < numMovableObjs; ++i) movableObjs[i].flags &= ~KELVOOBJFLAG_CONVEYED;
  findConveyorLine(x, y, dx, dy, cellsX, cellsY, &count);
  // 2.
  const int layers = currentMap.getNumLayers();
  int saved[MAX_MAP_LAYERS] = {0};
  for (int layer = 0; layer < layers; ++layer) saved[layer] = currentMap.getTile(x, y, layer);
  // 3, 4. Every cell takes the content of the one behind it.
  auto arrived = [&](int cx, int cy) {
    kelvoConveyorCell* cell = getConveyorCell(cx, cy);
    if (!cell) return;
    cell->timer = 1.0f;
    cell->dx = dx;
    cell->dy = dy;
  };
  for (int n = 0; n + 1 < count; ++n) {
    const int tx = cellsX[n], ty = cellsY[n], sx = cellsX[n + 1], sy = cellsY[n + 1];
    for (int layer = 0; layer < layers; ++layer) currentMap.setTile(tx, ty, layer, currentMap.getTile(sx, sy, layer));
    arrived(tx, ty);
    conveyObjects(sx, sy, tx, ty, dx, dy);
  }
  // 5. The last cell takes what the conveyor's own cell held.
  const int lx = cellsX[count - 1], ly = cellsY[count - 1];
  for (int layer = 0; layer < layers; ++layer) currentMap.setTile(lx, ly, layer, saved[layer]);
  arrived(lx, ly);
  conveyObjects(x, y, lx, ly, dx, dy);
}

void kelvoGame::updateConveyors() {
  if (!hasConveyors) return;
  const float dt = engineGetDeltaSecs();
  bool shifted = false;
  for (int y = 0; y < KELVO_MAP_MAX_HEIGHT; ++y) {
    for (int x = 0; x < KELVO_MAP_MAX_WIDTH; ++x) {
      kelvoConveyorCell& cell = conveyors[y][x];
      if (cell.timer > 0.0f) cell.timer = cell.timer - dt > 0.0f ? cell.timer - dt : 0.0f;
      if (!cell.triggered) continue;
      cell.triggered = false;
      cell.unused = 0;
      int cellsX[CONVEYOR_MAX_LINE], cellsY[CONVEYOR_MAX_LINE], count = 0;
      if (!findConveyorLine(x, y, cell.dx, cell.dy, cellsX, cellsY, &count)) {
        engineLog("Conveyor at %d,%d has no closed line; it does not move\n", x, y);
        continue;
      }
      shiftConveyorLine(x, y, cell.dx, cell.dy);
      if (isLivePlay()) {
        kelvoCameraShake(1.0f, 0.2f, 0.07f, 12.0f, 7.0f,
                         vec2(static_cast<float>(cell.dx), static_cast<float>(cell.dy)));
      }
      playSound(KELVOSND_CONVEYOR_MOVE);
      shifted = true;
    }
  }
  if (shifted) findMatches();
}
