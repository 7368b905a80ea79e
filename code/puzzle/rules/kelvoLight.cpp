// Dark levels and light: which cells are dark, the light grid and corner grid
// that every light pass rebuilds from the carriers' beams, and the light
// targets that the beams must light for a dark level to be completed.
#include "puzzle/rules/kelvoLight.h"

#include <cstring>

#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

// Indexed by light colour. Slot 0 is fully transparent.
const vec4 g_kelvoBeamColours[4] = {
    vec4(0.0f, 0.0f, 0.0f, 0.0f),
    vec4(0.97f, 0.84f, 0.42f, 1.0f),
    vec4(0.43f, 0.73f, 0.94f, 1.0f),
    vec4(0.89f, 0.39f, 0.39f, 1.0f),
};

#define LIGHT_PI 3.14159265f

// A beam is never longer than twice the board: a path through portals that
// never comes back to its start, a lit cell or a wall ends there.
#define LIGHT_MAX_BEAM_STEPS (2 * KELVO_MAP_MAX_WIDTH * KELVO_MAP_MAX_HEIGHT)

// The grids have fixed size, so the bound is the largest map, not the current one.
static inline bool lightInGrid(int x, int y) {
  return x >= 0 && y >= 0 && x < KELVO_MAP_MAX_WIDTH && y < KELVO_MAP_MAX_HEIGHT;
}

static inline float lightMaxf(float a, float b) { return a > b ? a : b; }
static inline float lightMinf(float a, float b) { return a < b ? a : b; }

// The cell an object lights or is lit in: its destination once past half of
// its step.
static void lightObjCell(const kelvoMovableObj* obj, int* x, int* y) {
  // Once past half its step, a moving object lights, and is judged, at the cell it is entering.
  if (obj->moving && obj->progress > 0.5f) {
    *x = obj->destX;
    *y = obj->destY;
  } else {
    *x = obj->x;
    *y = obj->y;
  }
}

// ===========================================================================
// Darkness and colours
// ===========================================================================

bool kelvoGame::isDarkCell(int x, int y) const {
  // A level flagged dark is dark everywhere. Otherwise only cells with KELVOOBJ_BEBE on layer 2
  // are dark.
  if (currentMap.getFlags() & KELVOMAP_FLAG_DARK) return true;
  return currentMap.getTile(x, y, 2) == KELVOOBJ_BEBE;
}

bool kelvoGame::isObjInDark(const kelvoMovableObj* obj) const {
  // Inactive objects and those out of play are never in the dark, so they carry no light.
  if (!obj->active || isObjOut(obj)) return false;
  int x = 0, y = 0;
  lightObjCell(obj, &x, &y);
  return isDarkCell(x, y);
}

int kelvoGame::getLightEmitterKind(const kelvoMovableObj* obj) const {
  // The gold flag is tested before the type, so a gold hero gives gold light.
  if (obj->flags & KELVOOBJFLAG_GOLD) return KELVOLIGHT_GOLD;
  if (obj->type == KELVOOBJ_HERO) return KELVOLIGHT_BLUE;
  if (obj->type == KELVOOBJ_GHOST || obj->type == KELVOOBJ_EVHE) return KELVOLIGHT_RED;
  return KELVOLIGHT_NONE;
}

// Each colour's light is the goal of the targets of that colour.
static const struct {
  int feature;
  int colour;
} BEAM_GOALS[] = {
    {KELVOGAME_FEATURE_BEAM_BLUE, KELVOLIGHT_BLUE},
    {KELVOGAME_FEATURE_BEAM_GOLD, KELVOLIGHT_GOLD},
    {KELVOGAME_FEATURE_BEAM_RED, KELVOLIGHT_RED},
};

// A light target is a piece whose goal is a colour's light, by the table that
// names a level's goals; it waits for light of that colour.
int kelvoGame::getBeamColour(int code) {
  // Maps the piece's goal feature to a colour through BEAM_GOALS. Codes with no beam feature give
  // KELVOLIGHT_NONE.
  const int feature = getPieceFeature(code);
  for (const auto& goal : BEAM_GOALS)
    if (feature == goal.feature) return goal.colour;
  return KELVOLIGHT_NONE;
}

// ===========================================================================
// The grids
// ===========================================================================

kelvoLightCell* kelvoGame::getLightCell(int x, int y) { return lightInGrid(x, y) ? &lightGrid[y][x] : nullptr; }

kelvoLightCorner* kelvoGame::getLightCorner(int x, int y) {
  // Corners sit on cell edges, so the corner grid is one larger than the cell grid on each axis
  // and the maximum index is valid.
  if (x < 0 || y < 0 || x > KELVO_MAP_MAX_WIDTH || y > KELVO_MAP_MAX_HEIGHT) return nullptr;
  return &lightCorners[y][x];
}

float kelvoGame::getCellColourLight(int x, int y, int colour) const {
  if (!lightInGrid(x, y) || colour < 0 || colour >= KELVO_LIGHT_COLOURS) return 0.0f;
  const kelvoLightCell& cell = lightGrid[y][x];
  float best = 0.0f;
  bool any = false;
  // A colour's value is the brightest of the kinds set in kindBits. Kinds not set are ignored even
  // if an old value remains.
  for (int kind = 0; kind < KELVO_LIGHT_KINDS; ++kind) {
    if (!(cell.kindBits & (1 << kind))) continue;
    best = any ? lightMaxf(best, cell.value[colour][kind]) : cell.value[colour][kind];
    any = true;
  }
  return best;
}

float kelvoGame::getCellLightMax(int x, int y) const {
  if (!lightInGrid(x, y)) return 0.0f;
  const kelvoLightCell& cell = lightGrid[y][x];
  float best = 0.0f;
  bool any = false;
  for (int c = 0; c < KELVO_LIGHT_COLOURS; ++c) {
    // Only colours set in colourBits count, so an unlit cell gives 0.
    if (!(cell.colourBits & (1 << c))) continue;
    float v = getCellColourLight(x, y, c);
    best = any ? lightMaxf(best, v) : v;
    any = true;
  }
  return best;
}

void kelvoGame::resetLight() {
  // A full reset, values included. Each cell of the current map then gets a random phase in 0..1,
  // which later passes keep.
  memset(lightGrid, 0, sizeof(lightGrid));
  memset(lightCorners, 0, sizeof(lightCorners));
  for (int y = 0; y < currentMap.getHeight() && y < KELVO_MAP_MAX_HEIGHT; ++y) {
    for (int x = 0; x < currentMap.getWidth() && x < KELVO_MAP_MAX_WIDTH; ++x) lightGrid[y][x].phase = random01();
  }
}

void kelvoGame::clearLight(bool count) {
  int crossings = 0;
  for (int y = 0; y < KELVO_MAP_MAX_HEIGHT; ++y) {
    for (int x = 0; x < KELVO_MAP_MAX_WIDTH; ++x) {
      kelvoLightCell& cell = lightGrid[y][x];
      // Cells carrying both kind 0 and kind 1 are counted for the award counter before their bits
      // are wiped.
      if ((cell.kindBits & 0x3) == 0x3) ++crossings;
      // Only bits are cleared. Values stay, because addCellLight and lightAddCorner zero them the
      // first time a kind or colour is set in a pass.
      cell.colourBits = 0;
      cell.kindBits = 0;
    }
  }
  for (int y = 0; y <= KELVO_MAP_MAX_HEIGHT; ++y) {
    for (int x = 0; x <= KELVO_MAP_MAX_WIDTH; ++x) lightCorners[y][x].colourBits = 0;
  }
  if (count && crossings > 0 && isLivePlay()) awardSetCounterInt(KELVOAWARD_KT_LIGHTSHOW, crossings);
}

// Linear fade: full when d is at or below 0, zero at d = r. For example, d = 3 and r = 6 give 0.5,
// and d past r goes negative.
float kelvoGame::lightFalloff(float d, float r) { return d > 0.0f ? 1.0f - d / r : 1.0f; }

void kelvoGame::addCellLight(int x, int y, int kind, int colour, float v) {
  if (!lightInGrid(x, y) || colour < 0 || colour >= KELVO_LIGHT_COLOURS || kind >= KELVO_LIGHT_KINDS) return;
  kelvoLightCell& cell = lightGrid[y][x];
  // Kinds up to KELVOLIGHT_KIND_HORIZONTAL, negative ones included, mark the colour present. A
  // negative kind then returns without storing a value.
  if (kind <= KELVOLIGHT_KIND_HORIZONTAL) cell.colourBits |= 1 << colour;
  if (kind < 0) return;
  // Repeated light of a kind keeps the brightest value. The first light of a kind in a pass clears
  // that kind for every colour before storing.
  if (cell.kindBits & (1 << kind)) {
    cell.value[colour][kind] = lightMaxf(cell.value[colour][kind], v);
  } else {
    for (int c = 0; c < KELVO_LIGHT_COLOURS; ++c) cell.value[c][kind] = 0.0f;
    cell.value[colour][kind] = v;
    cell.kindBits |= 1 << kind;
  }
}

// A corner keeps one value per colour and axis. The first add of a colour in a pass zeroes both
// axes of that colour.
static void lightAddCorner(kelvoLightCorner* corner, int colour, int axis, float e) {
  if (!corner) return;
  if (corner->colourBits & (1 << colour)) {
    corner->value[colour][axis] = lightMaxf(corner->value[colour][axis], e);
  } else {
    corner->value[colour][0] = 0.0f;
    corner->value[colour][1] = 0.0f;
    corner->value[colour][axis] = e;
    corner->colourBits |= 1 << colour;
  }
}

void kelvoGame::addBeamLight(int x, int y, int kind, int colour, float v, float d, int dx, int dy) {
  // Beams store light only in dark cells.
  if (!lightInGrid(x, y) || !isDarkCell(x, y)) return;
  // Cell light falls to half over six cells past the reach: d ≤ 0 gives v, d = 3 gives 0.75·v, and
  // d = 6 gives 0.5·v.
  addCellLight(x, y, kind, colour, (lightFalloff(d, 6.0f) * 0.5f + 0.5f) * v);
  // Only line and end kinds light corners.
  if (kind < 0 || kind > KELVOLIGHT_KIND_END_LEFT || colour < 0 || colour >= KELVO_LIGHT_COLOURS) return;
  // The corner the beam enters counts one cell nearer than the one it leaves, so e0 ≥ e1. Corner
  // light fades over 2.5 cells.
  const float e0 = lightFalloff(d - 1.0f, 2.5f) * v;
  const float e1 = lightFalloff(d, 2.5f) * v;
  int inX = x, inY = y, outX = x, outY = y;
  // The in and out corners follow the travel direction. Going right leaves by x + 1, left enters
  // by x + 1, down leaves by y + 1 and up enters by y + 1; the other corner stays at (x, y).
  if (dx > 0) {
    outX = x + 1;
  } else if (dx < 0) {
    inX = x + 1;
  } else if (dy > 0) {
    outY = y + 1;
  } else {
    inY = y + 1;
  }
  const bool vertical =
      kind == KELVOLIGHT_KIND_VERTICAL || kind == KELVOLIGHT_KIND_END_DOWN || kind == KELVOLIGHT_KIND_END_UP;
  const int axis = vertical ? 1 : 0;
  lightAddCorner(getLightCorner(inX, inY), colour, axis, e0);
  lightAddCorner(getLightCorner(outX, outY), colour, axis, e1);
}

// ===========================================================================
// Beams
// ===========================================================================

float kelvoGame::traceBeam(int x0, int y0, int dx, int dy, int colour, float v, float reach, int source) {
  // Last frame's reach grows by KELVOLIGHT_BEAM_GROWTH per second, so a beam lengthens gradually.
  // Light is placed at dist - reach, which is at most 0 inside the reach and so gives full
  // strength there.
  reach += engineGetDeltaSecs() * KELVOLIGHT_BEAM_GROWTH;
  float dist = 0.0f;
  // The source cell is not traced. The first step goes to its neighbour.
  int x = x0 + dx, y = y0 + dy;
  bool portalUsed = false;
  const int lineKind = dy != 0 ? KELVOLIGHT_KIND_VERTICAL : KELVOLIGHT_KIND_HORIZONTAL;
  const int endKind = dy > 0   ? KELVOLIGHT_KIND_END_DOWN
                      : dy < 0 ? KELVOLIGHT_KIND_END_UP
                      : dx > 0 ? KELVOLIGHT_KIND_END_RIGHT
                               : KELVOLIGHT_KIND_END_LEFT;
  // The end facing back toward the beam, used for a stop or portal met just after leaving a
  // portal.
  const int backKind = dy > 0   ? KELVOLIGHT_KIND_END_UP
                       : dy < 0 ? KELVOLIGHT_KIND_END_DOWN
                       : dx > 0 ? KELVOLIGHT_KIND_END_LEFT
                                : KELVOLIGHT_KIND_END_RIGHT;
  const int faceKind = dy > 0   ? KELVOLIGHT_KIND_FACE_DOWN
                       : dy < 0 ? KELVOLIGHT_KIND_FACE_UP
                       : dx > 0 ? KELVOLIGHT_KIND_FACE_RIGHT
                                : KELVOLIGHT_KIND_FACE_LEFT;
  const int portalIn = dy > 0 ? 10 : dy < 0 ? 11 : dx > 0 ? 12 : 13;
  // The portal kind of the opposite direction, used on the exit cell.
  const int portalOut = dy > 0 ? 11 : dy < 0 ? 10 : dx > 0 ? 13 : 12;
  const int width = currentMap.getWidth(), height = currentMap.getHeight();
  // Cells the beam has entered, with and without a portal just used. A beam
  // that enters one again goes round a circuit (through portals) until its
  // length runs out, lighting the same cells again further from its source,
  // which can only be dimmer: its light is all given; only its length counts.
  bool entered[2][KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH];
  memset(entered, 0, sizeof(entered));

  for (int steps = 0; steps < LIGHT_MAX_BEAM_STEPS; ++steps) {
    // The board's edge ends a beam: nothing lies beyond it to light.
    if (x < 0 || y < 0 || x >= width || y >= height) break;
    bool& again = entered[portalUsed ? 1 : 0][y][x];
    if (again) {
      // Every iteration that got this far added 1, so dist equals steps here and becomes
      // LIGHT_MAX_BEAM_STEPS. The returned value is then the grown reach, up to that cap.
      dist += static_cast<float>(LIGHT_MAX_BEAM_STEPS - steps);
      break;
    }
    again = true;
    // 1. Across a wrap border.
    const int px = x, py = y;
    // findWrapExit may move x and y across a wrap border and gives the tile there. When it moved
    // them, both the cell left behind and the cell just behind the exit get a line of light.
    int tile = currentMap.findWrapExit(x, y, dx, dy);
    if (x != px || y != py) {
      addBeamLight(px, py, lineKind, colour, v, dist - reach, dx, dy);
      addBeamLight(x - dx, y - dy, lineKind, colour, v, dist - reach, dx, dy);
    }
    // 2. What the beam meets here.
    if (x == x0 && y == y0) break;
    // A beam ends on entering a lit cell, without lighting it.
    if (!isDarkCell(x, y)) break;
    int moverIndex = -1;
    findObjectAt(x, y, source, &moverIndex);
    const int mover = moverIndex >= 0 ? movableObjs[moverIndex].type : -1;
    auto has = [&](uint32_t flag) {
      // A flag counts if either the tile or the object standing there has it.
      return g_tileTypes.hasFlag(tile, flag) || (mover >= 0 && g_tileTypes.hasFlag(mover, flag));
    };
    const bool opaque = has(KELVOTILEFLAG_BEAM_OPAQUE);
    const bool stops = !opaque && has(KELVOTILEFLAG_BEAM_STOP);
    // Opaque wins over stop, and stop over portal. Only the tile, never an object, can be a
    // portal.
    const bool portal = !opaque && !stops && g_tileTypes.hasFlag(tile, KELVOTILEFLAG_PORTAL);
    if ((opaque || stops || portal) && mover >= 0 && g_tileTypes.hasFlag(mover, KELVOTILEFLAG_BEAM_BLOCK)) {
      // A beam-blocking object on a cell that stops or turns the beam also gets a mark.
      addBeamLight(x, y, KELVOLIGHT_KIND_MARK, colour, v, dist - reach, dx, dy);
    }
    // 3, 4.
    if (opaque) {
      // An opaque cell lights only the face the beam hits, at half strength, and adds no distance.
      addCellLight(x, y, faceKind, colour, v * 0.5f * lightFalloff(dist - reach, 2.5f));
      break;
    }
    dist += 1.0f;
    int kind = lineKind;
    // A stop or portal cell shows the beam's end. Just after a portal exit, that end faces back.
    if (stops || portal) kind = portalUsed ? backKind : endKind;
    addBeamLight(x, y, kind, colour, v, dist - reach, dx, dy);
    if (stops) break;
    // 5. On through a portal, or to the next cell.
    if (portal && !portalUsed) {
      int ex = 0, ey = 0;
      // A portal with no exit ends the beam after its cell is lit.
      if (!findPortalExit(tile, x, y, &ex, &ey)) break;
      const float f = lightFalloff(dist - reach, 2.5f);
      addCellLight(x, y, portalIn, colour, v * 0.5f * f);
      addCellLight(ex, ey, portalOut, colour, v * 0.5f * f);
      x = ex;
      y = ey;
      // portalUsed keeps the exit cell from sending the beam through again and selects the second
      // layer of entered.
      portalUsed = true;
    } else {
      x += dx;
      y += dy;
      portalUsed = false;
    }
  }
  // The result is the path length capped by the grown reach. The caller stores it as the carrier's
  // reach for the next frame.
  return lightMinf(dist, reach);
}

// ===========================================================================
// The light pass
// ===========================================================================

void kelvoGame::updateLight() {
  const float dt = engineGetDeltaSecs();
  const bool live = isLivePlay();
  // 1.
  clearLight(true);
  // 2.
  bool heroMoving = false;
  for (int i = 0; i < numMovableObjs; ++i) {
    const kelvoMovableObj& o = movableObjs[i];
    if (o.type == KELVOOBJ_HERO && o.active && !isObjOut(&o) && o.moving && o.moveTested) heroMoving = true;
  }
  // 3. The carriers.
  static const int BEAMS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_CARRIES_LIGHT) || o.layer != 0 || !isObjInDark(&o)) continue;
    const int c = getLightEmitterKind(&o);
    const bool travelling = o.moving && o.moveTested;
    // A carrier goes dark when it is inactive or out, when the level is complete, when a hero is
    // travelling, or when a ghost sees any hero travelling.
    const bool dark = !o.active || isObjOut(&o) || state == KELVOGAME_STATE_COMPLETE ||
                      (o.type == KELVOOBJ_HERO && travelling) || (o.type == KELVOOBJ_GHOST && heroMoving);
    if (dark) {
      // Dark light falls at 10 per second and rises at 6, so a carrier goes from 0 to full in a
      // sixth of a second. The reaches reset so the beams grow again once lit.
      o.lightLevel = lightMaxf(0.0f, o.lightLevel - dt * 10.0f);
      for (float& r : o.lightReach) r = KELVOLIGHT_REACH_DARK;
      continue;
    }
    o.lightLevel = lightMinf(1.0f, o.lightLevel + dt * 6.0f);
    const float a = fastSin(levelTime * LIGHT_PI * 0.7f + i * LIGHT_PI * 0.18f) * 0.5f + 0.5f;
    const float b = fastSin(levelTime * LIGHT_PI * 2.1f + i * LIGHT_PI * 0.3f) * 0.5f + 0.5f;
    // a and b lie in 0..1, so the flicker runs from 0.6 to 1.0 times lightLevel. The i terms put
    // each carrier out of step.
    const float f = (a * 0.25f + 0.6f + b * 0.15f) * o.lightLevel;
    int x = 0, y = 0;
    lightObjCell(&o, &x, &y);
    addCellLight(x, y, KELVOLIGHT_KIND_MARK, c, f);
    // The carrier's own cell gets a mark and every end kind in its colour.
    for (int kind = KELVOLIGHT_KIND_END_DOWN; kind <= KELVOLIGHT_KIND_END_LEFT; ++kind) addCellLight(x, y, kind, c, f);
    for (int k = 0; k < 4; ++k) {
      // Beams go up, down, left and right, in the order of the lightReach entries.
      o.lightReach[k] = traceBeam(x, y, BEAMS[k][0], BEAMS[k][1], c, f, o.lightReach[k], i);
      if (live && o.lightReach[k] >= 20.0f) awardUnlock(KELVOAWARD_KT_HADRON_COLLIDER);
    }
  }
  // 4.
  if (isWon()) return;
  // 5, 6.
  const bool allLit = updateBeamTargets(dt);
  for (const auto& goal : BEAM_GOALS) {
    // The counts are also equal for a colour with no targets, so the level's feature bit is
    // required too.
    if (beamBlocksByColour[goal.colour] == litByColour[goal.colour] && (featureBits & goal.feature))
      goalsMet |= goal.feature;
    else
      goalsMet &= ~goal.feature;
  }
  // 7. A board with nothing to collect, light or clear has no goal to meet:
  // it is not won just by being looked at.
  if (allLit) {
    const int all = KELVOGAME_FEATURE_BEAM_BLUE | KELVOGAME_FEATURE_BEAM_GOLD | KELVOGAME_FEATURE_BEAM_RED;
    if (live && (goalsMet & all) == all) awardUnlock(KELVOAWARD_KT_ILLUMINATUS);
    if (featureBits != 0) checkLevelComplete();
  }
}

// A target lit just now flashes in its light colour.
static void lightFlashTarget(const kelvoGame* game, int x, int y, int colour) {
  const float w = kelvoGame::getBaseCellWidth(), h = kelvoGame::getBaseCellHeight();
  // The centre is in base cell units, not the current board layout.
  const vec2 centre((x + 0.5f) * w, (y + 0.5f) * h);
  particleNewSpriteRotating(KELVOTEX_CIRCLE, &centre, 0.8f, w * 0.5f, h * 1.5f, &g_kelvoBeamColours[colour],
                            (1u << game->displayMode) | PARTICLE_FLAG_BOARD, 0.0f, 0.0f);
}

bool kelvoGame::updateBeamTargets(float dt) {
  // All counts are rebuilt from zero on each call.
  beamBlocks = 0;
  litBeamBlocks = 0;
  for (int c = 0; c < 4; ++c) {
    beamBlocksByColour[c] = 0;
    litByColour[c] = 0;
  }
  int litTargets = 0;
  int soundSum = 0;
  // The new level of one target at (x, y) of colour c whose level was p; n
  // stays 0 when the target is not lit enough to hold its level.
  auto judge = [&](int x, int y, int c, float p, bool mayFlash) {
    ++beamBlocks;
    ++beamBlocksByColour[c];
    float n = 0.0f;
    // Only a cell marked with this colour counts. Other colours' light does nothing for the
    // target.
    if (lightInGrid(x, y) && (lightGrid[y][x].colourBits & (1 << c))) {
      const float h = getCellColourLight(x, y, c);
      // From GLIMMER the level holds; from LIT it rises to the light seen; at FULL it clamps and
      // counts as lit. Below GLIMMER, n stays 0 and the caller lets the level decay.
      if (h >= KELVOLIGHT_GLIMMER) n = p;
      if (h >= KELVOLIGHT_LIT) {
        n = lightMaxf(p, h);
        ++litTargets;
        if (n >= KELVOLIGHT_FULL) {
          n = KELVOLIGHT_FULL;
          ++litBeamBlocks;
          ++litByColour[c];
          // The flash and sound fire only on the pass where a target first reaches full.
          if (p < KELVOLIGHT_FULL && mayFlash) {
            lightFlashTarget(this, x, y, c);
            // Each new flash adds x + y, and the sum's parity picks the sound.
            soundSum += x + y;
          }
        }
      }
    }
    return n;
  };
  // 1. Beam blocks: the targets that move, as objects.
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || getBeamColour(o.type) == KELVOLIGHT_NONE) continue;
    int x = 0, y = 0;
    lightObjCell(&o, &x, &y);
    float n = judge(x, y, getBeamColour(o.type), o.lightLevel, true);
    // An unlit target loses 1.5 per second, floored at 0.
    if (n <= 0.0f) n = lightMaxf(0.0f, o.lightLevel - dt * 1.5f);
    o.lightLevel = n;
  }
  // 2. Beam emitter tiles: the fixed targets, in the map. A movable target is
  // judged as its object only.
  auto fixedTarget = [](int code) {
    // Movable codes are skipped in the map because step 1 judges them as objects.
    return getBeamColour(code) != KELVOLIGHT_NONE && !g_tileTypes.hasFlag(code, KELVOTILEFLAG_MOVABLE);
  };
  for (int y = 0; y < currentMap.getHeight(); ++y) {
    for (int x = 0; x < currentMap.getWidth(); ++x) {
      int tile = currentMap.getTile(x, y, 0);
      // Layer 0 is tried first, then layer 1.
      if (!fixedTarget(tile)) tile = currentMap.getTile(x, y, 1);
      if (!fixedTarget(tile)) continue;
      // A tile target keeps its level in its cell animation time, read only while the animation
      // kind is the emitter one.
      const float p = getCellAnimKind(x, y) == KELVOLIGHT_EMITTER_ANIM ? getCellAnimTime(x, y) : 0.0f;
      // A pass with zero delta never flashes tile targets.
      float n = judge(x, y, getBeamColour(tile), p, dt > 0.0f);
      if (n <= 0.0f) n = p - dt * 1.5f;
      // A level at or below zero clears the cell animation kind.
      if (n > 0.0f) setCellAnim(x, y, KELVOLIGHT_EMITTER_ANIM, n);
      else setCellAnimKind(x, y, 0);
    }
  }
  // 3, 4.
  if (beamBlocks > 0) beamLight += (static_cast<float>(litTargets) / beamBlocks - beamLight) * dt;
  // With no targets, 0 == 0, so allLit is true.
  const bool allLit = litBeamBlocks == beamBlocks;
  if (soundSum > 0)
    playSound(allLit ? KELVOSND_BEAM_EVENT3 : (soundSum & 1) ? KELVOSND_BEAM_EVENT2 : KELVOSND_BEAM_EVENT1);
  return allLit;
}
