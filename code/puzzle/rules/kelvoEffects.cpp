// Effect spawners: the short particle effects the rules start on the board
// (dark-edge shimmer, shards, sparkles, the flash of the light targets, a
// breaking block), and the sprite atlas lookups they and the keepsakes use.
#include <cmath>

#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoLight.h"
#include "puzzle/rules/kelvoPackVisuals.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

#define EFFECTS_PI 3.14159265f

// One bit per display mode, joined with the board flag, so a game's particles are drawn with its
// own display; display mode 2 gives bit 4 plus PARTICLE_FLAG_BOARD.
int kelvoGame::getBoardLayerBits() const { return static_cast<int>((1u << displayMode) | PARTICLE_FLAG_BOARD); }

// Every board effect belongs to the game's own board layer and runs on the
// current time step.
static inline uint32_t effectsFlags(const kelvoGame* game) { return static_cast<uint32_t>(game->getBoardLayerBits()); }

// The centre in base cell units with no board offset or scale, unlike getCellCentre; with a base
// width of 40, cell x = 2 is centred at 100.
static inline vec2 effectsCellCentre(int x, int y) {
  return vec2((x + 0.5f) * kelvoGame::getBaseCellWidth(), (y + 0.5f) * kelvoGame::getBaseCellHeight());
}

// ===========================================================================
// Sprite atlas lookups
// ===========================================================================

struct effectsAtlasRow {
  int texture, lowTexture;
  float columns, rows;
};

// Per sheet: its texture, its low-detail texture (-1 for none), and its grid's columns and rows.
// Sheet 1's -1 textures are never returned, because getAtlasTexture takes that sheet's pair from
// the current pack's visuals.
static const effectsAtlasRow s_atlasRows[KELVO_NUM_SPRITE_SHEETS] = {
    {32, 33, 16, 8}, {-1, -1, 16, 8}, {40, -1, 8, 8}, {41, 42, 8, 4},  {43, 44, 8, 4},
    {45, 46, 8, 4},  {47, 47, 8, 4},  {48, 49, 8, 4}, {52, 53, 16, 4}, {54, 55, 16, 8},
};

// The pack's own tile sheet pair sits at the end of its visuals' textures.
#define EFFECTS_PACK_SHEET_TEXTURE 34

bool kelvoGame::hasTinyCells() const {
  // The art class follows the target device (PC art from a long side of
  // 1280 px), not the platform, which counts as a PC only from 1600 px.
  if (engineGetTargetDeviceType() == ENGINE_DEVICE_PC) return false;
  // Cells are tiny when the drawn cell width is under 30% of the base width; with a base of 100, a
  // drawn width of 29 counts and 30 does not.
  return boardLayout[0] < 0.3f * getBaseCellWidth();
}

// -1 for a sheet out of range. The low-detail texture is used only when it is asked for, exists
// and the cells are tiny.
int kelvoGame::getAtlasTexture(int atlas, bool lowDetail) const {
  if (atlas < 0 || atlas >= KELVO_NUM_SPRITE_SHEETS) return -1;
  int texture = s_atlasRows[atlas].texture, low = s_atlasRows[atlas].lowTexture;
  if (atlas == 1) {
    const kelvoPackVisuals* visuals = kelvoGetCurrentPackVisuals();
    texture = visuals->textures[EFFECTS_PACK_SHEET_TEXTURE];
    low = visuals->textures[EFFECTS_PACK_SHEET_TEXTURE + 1];
  }
  return (lowDetail && low != -1 && hasTinyCells()) ? low : texture;
}

// Returns the texture the rectangle belongs to, or -1 for a bad sprite or sheet. A positive frame
// steps across the sheet: sprites 14 to 16 move three cells per frame and five frames per row, and
// any other sprite wraps at the sheet's column count, so with 8 columns, cellX 2 and frame 10 the
// rectangle starts at x 4, one row below cellY.
int kelvoGame::getSpriteUV(int sprite, int frame, float* uMin, float* vMin, float* uMax, float* vMax,
                           bool lowDetail) const {
  if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) return -1;
  const kelvoSpriteDef& def = kelvoSpriteDefs[sprite];
  if (def.sheet < 0 || def.sheet >= KELVO_NUM_SPRITE_SHEETS) return -1;
  const effectsAtlasRow& row = s_atlasRows[def.sheet];
  const int columns = static_cast<int>(row.columns);
  int x = def.cellX, y = def.cellY;
  if (frame > 0) {
    if (sprite >= 14 && sprite <= 16) {
      x = def.cellX + (frame % 5) * 3;
      y = def.cellY + frame / 5;
    } else {
      x = def.cellX + frame % columns;
      y = def.cellY + frame / columns;
    }
  }
  const int texture = getAtlasTexture(def.sheet, lowDetail);
  float tu = 0.0f, tv = 0.0f;
  // With no texture the texel size stays 0 and the rectangle sits on the exact cell edges;
  // otherwise each edge is pulled in by one texel.
  if (texture >= 0) getTexelSize(texture, &tu, &tv);
  *uMin = x / row.columns + tu;
  *vMin = y / row.rows + tv;
  *uMax = (x + def.cellsWide) / row.columns - tu;
  *vMax = (y + def.cellsHigh) / row.rows - tv;
  return texture;
}

// ===========================================================================
// Spawners
// ===========================================================================

void kelvoGame::spawnDarkEdge(int x, int y, int dx, int dy, float strength) {
  const float w = getBaseCellWidth(), h = getBaseCellHeight();
  // p is the midpoint of the edge shared with the neighbour at (dx, dy), and the line runs along
  // that edge; dx = 1 puts p at x + 1 cells and makes the line vertical, one cell tall.
  const vec2 p((x + 0.5f + dx * 0.5f) * w, (y + 0.5f + dy * 0.5f) * h);
  vec2 from, to;
  if (dy != 0) {
    from = vec2(p.x - w * 0.5f, p.y);
    to = vec2(p.x + w * 0.5f, p.y);
  } else {
    from = vec2(p.x, p.y - h * 0.5f);
    to = vec2(p.x, p.y + h * 0.5f);
  }
  const vec2 direction(dx * w, dy * h);
  // strength sets the alpha and two of the burst's numbers, so 0 gives an invisible burst.
  const vec4 colour(0.5f, 0.5f, 1.0f, strength);
  particleNewBurstFromLine(KELVOTEX_ORB_GLOW, 7, &from, &to, &direction, 0.1f * strength, 1.5f * strength, 0.8f,
                           w * 0.5f, w * 0.5f, &colour, effectsFlags(this));
}

// Only tile codes with a sprite shatter. Ice sprays its own shard texture, thrown faster; any
// other tile sprays masked shards whose second texture is the middle 60% of the tile's sprite
// frame. Block tiles pick that frame from the wall frames table, where -1 (no frame) falls back to
// frame 0.
void kelvoGame::spawnShatter(int code, int x, int y, int biasX, int biasY, int count, float gravity) {
  if (!kelvoIsTileCode(code)) return;
  const int sprite = g_tileTypes.getSprite(code);
  if (sprite < 0) return;
  const float w = getBaseCellWidth();
  const vec2 centre = effectsCellCentre(x, y);
  const vec2 bias(static_cast<float>(biasX), static_cast<float>(biasY));
  const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
  if (code == KELVOOBJ_ICE) {
    int id = particleNewSpray(KELVOTEX_ICE_SHARD_2, count, &centre, &bias, w * 2.0f, w * 5.0f, 2.0f, w * 0.5f, w * 0.5f,
                              0.7f, &white, effectsFlags(this));
    particleSetBlend(id, 2, 2);
    particleSetShader(id, 1);
    particleSetGravity(id, gravity);
    return;
  }
  int id = particleNewSpray(KELVOTEX_SHARD_MASK_2, count, &centre, &bias, w * 1.5f, w * 3.0f, 2.0f, w * 0.5f, w * 0.5f,
                            0.7f, &white, effectsFlags(this));
  particleSetBlend(id, 2, 4);
  particleSetShader(id, 6);
  particleSetGravity(id, gravity);
  // A sprite index past the table leaves the shards without the tile's art.
  if (sprite >= KELVO_NUM_SPRITES) return;
  const int frame = g_tileTypes.hasFlag(code, KELVOTILEFLAG_BLOCK) ? getVariantFrame(code, wallFrames) : 0;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  getSpriteUV(sprite, frame > 0 ? frame : 0, &left, &top, &right, &bottom, false);
  const float width = right - left, height = bottom - top;
  const vec4 uv(left + 0.2f * width, top + 0.2f * height, right - 0.2f * width, bottom - 0.2f * height);
  particleSetSecondTexture(id, getAtlasTexture(kelvoSpriteDefs[sprite].sheet, false), 6, &uv);
}

// x and y are in cell units. The sparkle lands on a circle of the given radius or, with onEdge, on
// one side of a square of half-width radius, chosen at random. Its alpha is scaled by boardAlpha,
// and the particle id is returned.
int kelvoGame::spawnSparkle(float x, float y, float radius, bool onEdge, float lifetime, const vec4& colour,
                            float size) {
  const float w = getBaseCellWidth(), h = getBaseCellHeight();
  float ox = 0.0f, oy = 0.0f;
  if (!onEdge) {
    const float a = random01() * EFFECTS_PI * 2.0f;
    ox = fastSin(a) * radius;
    oy = fastCos(a) * radius;
  } else {
    // t is spread over [-radius, radius), giving the position along the chosen side.
    const float t = random01() * radius * 2.0f - radius;
    switch (engineRandom() % 4) {
      case 0: ox = t; oy = -radius; break;
      case 1: ox = t; oy = radius; break;
      case 2: ox = -radius; oy = t; break;
      default: ox = radius; oy = t; break;
    }
  }
  const vec2 position((x + ox) * w, (y + oy) * h);
  const vec4 c = colour * vec4(1.0f, 1.0f, 1.0f, boardAlpha);
  int id = particleNewSpriteRotating(KELVOTEX_GLOW, &position, lifetime, w * 1.5f * size, h * 1.5f * size, &c,
                                     effectsFlags(this), 0.0f, 0.0f);
  particleSetFade(id, lifetime * 0.33f);
  return id;
}

// One target's flash, and with shatter its fragments.
static void effectsFlash(kelvoGame* game, int code, int x, int y, bool shatter) {
  const float w = kelvoGame::getBaseCellWidth(), h = kelvoGame::getBaseCellHeight();
  const vec2 centre = effectsCellCentre(x, y);
  // A tall narrow flash, coloured by the beam colour of the target's code.
  particleNewSpriteRotating(KELVOTEX_CIRCLE, &centre, 0.8f, w * 0.5f, h * 3.0f,
                            &g_kelvoBeamColours[kelvoGame::getBeamColour(code)], effectsFlags(game), 0.0f, 0.0f);
  if (shatter) game->spawnShatter(code, x, y, 0, 0, 10, 50.0f);
}

// Flashes every active movable beam block and every layer-0 beam emitter. With shatter, both are
// also removed: the blocks are deactivated and the emitter tiles are set to 0.
void kelvoGame::flashBeamTargets(bool shatter) {
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || !g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_BEAM_BLOCK)) continue;
    effectsFlash(this, o.type, o.x, o.y, shatter);
    if (shatter) o.active = false;
  }
  for (int y = 0; y < currentMap.getHeight(); ++y) {
    for (int x = 0; x < currentMap.getWidth(); ++x) {
      const int tile = currentMap.getTile(x, y, 0);
      if (!g_tileTypes.hasFlag(tile, KELVOTILEFLAG_BEAM_EMITTER)) continue;
      effectsFlash(this, tile, x, y, shatter);
      if (shatter) currentMap.setTile(x, y, 0, 0);
    }
  }
}

// Reads the tile but does not clear it. The mover's direction biases the fragments so they fly on
// the way it was going, with a gravity of 400 against the flash's 50. The camera shakes only in
// live play.
void kelvoGame::breakBlock(kelvoMovableObj* mover, int x, int y) {
  const int tile = currentMap.getTile(x, y, 0);
  spawnShatter(tile, x, y, mover->dx, mover->dy, 10, 400.0f);
  if (isLivePlay()) {
    kelvoCameraShake(0.5f, 0.3f, 0.1f, 3.0f, 1.5f, vec2(static_cast<float>(mover->dx), static_cast<float>(mover->dy)));
  }
}
