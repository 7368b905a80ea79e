// Ghosts: their direction tiles, setting them going, and the predicted path of
// every ghost that the board shows as a line of path pieces.
#include <cstring>

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoTiles.h"

// Path pieces.
enum {
  GHOST_PIECE_STRAIGHT = 115,
  GHOST_PIECE_BEND = 116,
  GHOST_PIECE_CROSS = 117,
  GHOST_PIECE_TEE = 118,
};

// Sides of a cell, as the move codes.
enum { GHOST_SIDE_UP = 0, GHOST_SIDE_RIGHT = 1, GHOST_SIDE_DOWN = 2, GHOST_SIDE_LEFT = 3 };

// A predicted path is never longer than twice the board: a path that never
// closes on itself (portal chains) is cut there.
#define GHOST_MAX_PATH_STEPS (2 * KELVO_MAP_MAX_WIDTH * KELVO_MAP_MAX_HEIGHT)

static int ghostSideOf(int dx, int dy) {
  if (dy < 0) return GHOST_SIDE_UP;
  if (dx > 0) return GHOST_SIDE_RIGHT;
  if (dy > 0) return GHOST_SIDE_DOWN;
  return GHOST_SIDE_LEFT;
}

// Working storage of one path rebuild.
static struct {
  bool sides[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH][2][4];
  int count[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH][2];
  int pathCount[2];
} s_ghostWork;

// Marks one side of a cell for a class; false when it was already marked (the
// path has closed on itself).
static bool ghostRecordSide(int x, int y, int cls, int side) {
  if (s_ghostWork.sides[y][x][cls][side]) return false;
  s_ghostWork.sides[y][x][cls][side] = true;
  ++s_ghostWork.count[y][x][cls];
  ++s_ghostWork.pathCount[cls];
  return true;
}

bool kelvoGame::getGhostDirection(int code, int* outDx, int* outDy, int* outFacing) const {
  switch (code) {
    case KELVOOBJ_GHOST_PATH_UP: *outDx = 0; *outDy = -1; *outFacing = KELVO_MOVE_UP; return true;
    case KELVOOBJ_GHOST_PATH_DOWN: *outDx = 0; *outDy = 1; *outFacing = KELVO_MOVE_DOWN; return true;
    case KELVOOBJ_GHOST_PATH_LEFT: *outDx = -1; *outDy = 0; *outFacing = KELVO_MOVE_LEFT; return true;
    case KELVOOBJ_GHOST_PATH_RIGHT: *outDx = 1; *outDy = 0; *outFacing = KELVO_MOVE_RIGHT; return true;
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

void kelvoGame::updateGhostPaths() {
  // 1.
  clearGhostPaths();
  memset(&s_ghostWork, 0, sizeof(s_ghostWork));
  const int width = currentMap.getWidth(), height = currentMap.getHeight();
  if (width <= 0 || height <= 0) return;
  // 2, 3. Walk every ghost's path.
  for (int i = 0; i < numMovableObjs; ++i) {
    const kelvoMovableObj& g = movableObjs[i];
    if (g.type != KELVOOBJ_GHOST || !g.active || isObjOut(&g)) continue;
    const int cls = (g.flags & KELVOOBJFLAG_GOLD) ? 1 : 0;
    int dx = 0, dy = 0, facing = 0;
    if (g.moving && g.moveTested) {
      dx = g.dx;
      dy = g.dy;
    } else if (!getGhostDirection(getGhostDirectionTile(g.x, g.y), &dx, &dy, &facing)) {
      dx = dy = 0;
    }
    int x = g.x + dx, y = g.y + dy;
    for (int steps = 0; steps < GHOST_MAX_PATH_STEPS; ++steps) {
      // Ghosts leave the map's edge on the far side, as every mover does.
      x = (x % width + width) % width;
      y = (y % height + height) % height;
      const int t = currentMap.findWrapExit(x, y, dx, dy);
      const int u = getGhostDirectionTile(x, y);
      const bool blocks = g_tileTypes.hasFlag(t, KELVOTILEFLAG_SOLID) &&
                          !g_tileTypes.hasFlag(t, KELVOTILEFLAG_GHOST_PASSABLE);
      if ((blocks || isDeadlyFor(dx, dy, t)) && t != KELVOOBJ_ICE) break;
      int ndx = dx, ndy = dy;
      if (g_tileTypes.hasFlag(u, KELVOTILEFLAG_GHOST_DIRECTION) || u == KELVOOBJ_GHOST_END) {
        getGhostDirection(u, &ndx, &ndy, &facing);
      }
      if (ndx == 0 && ndy == 0) break;
      if (g_tileTypes.hasFlag(t, KELVOTILEFLAG_PORTAL)) {
        int px = 0, py = 0;
        // A portal without a partner leads nowhere.
        if (!findPortalExit(t, x, y, &px, &py)) break;
        x = px + dx;
        y = py + dy;
        continue;
      }
      if (x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) break;
      if (!ghostRecordSide(x, y, cls, ghostSideOf(-dx, -dy))) break;
      if (!ghostRecordSide(x, y, cls, ghostSideOf(ndx, ndy))) break;
      dx = ndx;
      dy = ndy;
      x += dx;
      y += dy;
    }
  }
  // 4. Pieces from the marked sides.
  for (int cls = 0; cls < 2; ++cls) {
    if (s_ghostWork.pathCount[cls] == 0) continue;
    for (int y = 0; y < KELVO_MAP_MAX_HEIGHT; ++y) {
      for (int x = 0; x < KELVO_MAP_MAX_WIDTH; ++x) {
        const bool* s = s_ghostWork.sides[y][x][cls];
        int piece = 0;
        float angle = 0.0f;
        switch (s_ghostWork.count[y][x][cls]) {
          case 4:
            piece = GHOST_PIECE_CROSS;
            break;
          case 3:
            piece = GHOST_PIECE_TEE;
            angle = !s[GHOST_SIDE_UP] ? 270.0f : !s[GHOST_SIDE_DOWN] ? 90.0f : !s[GHOST_SIDE_LEFT] ? 180.0f : 0.0f;
            break;
          case 2:
            if (s[GHOST_SIDE_UP] && s[GHOST_SIDE_DOWN]) {
              piece = GHOST_PIECE_STRAIGHT;
              angle = (y & 1) ? 90.0f : 270.0f;
            } else if (s[GHOST_SIDE_RIGHT] && s[GHOST_SIDE_LEFT]) {
              piece = GHOST_PIECE_STRAIGHT;
              angle = (x & 1) ? 0.0f : 180.0f;
            } else {
              piece = GHOST_PIECE_BEND;
              if (s[GHOST_SIDE_UP] && s[GHOST_SIDE_RIGHT]) angle = 180.0f;
              else if (s[GHOST_SIDE_UP] && s[GHOST_SIDE_LEFT]) angle = 90.0f;
              else if (s[GHOST_SIDE_RIGHT] && s[GHOST_SIDE_DOWN]) angle = 270.0f;
            }
            break;
          default:
            continue;
        }
        ghostPaths[y][x].piece[cls] = piece;
        ghostPaths[y][x].angle[cls] = angle;
      }
    }
  }
}
