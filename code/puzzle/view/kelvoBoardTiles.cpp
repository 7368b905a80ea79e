// Board passes for tiles and movable objects: ordinary tiles with their cell
// animations, lanterns, portals, the jewel, and the objects with their looks,
// squash, bump, breathing, the wrap-around split, halos, motes and glows.
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoTiles.h"
#include "render/rl.h"

// Converts cycles to radians in the animation phases below.
#define TILES_PI 3.14159265f

// Float min and max, each returning b on ties.
static inline float tilesMinf(float a, float b) { return a < b ? a : b; }
static inline float tilesMaxf(float a, float b) { return a > b ? a : b; }

// Opens the object atlas in a fresh context for one pass; null when the atlas
// has no texture.
static rlContext* tilesBeginAtlasPass(const kelvoGame* game, int sheet, int blend, int quads) {
  rlTexture* atlas = rlGetTexture(game->getAtlasTexture(sheet, true));
  if (!atlas) return nullptr;
  rlContext* ctx = rlStartContext();
  rlSetBlendMode(blend);
  rlSetTexture(0, atlas);
  if (kelvoBoardBeginQuads(ctx, quads, KELVOBOARD_VF_ONE_TEX) == 0) {
    rlEndContext(ctx);
    return nullptr;
  }
  return ctx;
}

// Ends the primitive before its context, and accepts null.
static void tilesEndPass(rlContext* ctx) {
  if (!ctx) return;
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
}

// ===========================================================================
// Ordinary tiles
// ===========================================================================

void kelvoGame::renderTiles(int layer, float alpha, int pass) {
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  // Two quads per cell: the optional second sprite and the main one.
  rlContext* ctx = tilesBeginAtlasPass(this, KELVOBOARD_SHEET_OBJECTS, pass, W * H * 2);
  if (!ctx) return;
  // Map flag 4 switches crystals to their still look.
  const bool crystalsStill = (currentMap.getFlags() & 4) != 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int tile = currentMap.getTile(x, y, layer);
      if (tile <= 0 || !kelvoIsTileCode(tile)) continue;
      const kelvoTileType& type = g_tileTypes.getRow(tile);
      // Cell animations apply only to layer 0. Other layers use look 0 but still read
      // cellAnimTime.
      const int k = layer == 0 ? cellAnimKind[y][x] : 0;
      const float p = cellAnimTime[y][x];
      const kelvoCellAnimLook& look = kelvoBoardAnimLook(k);
      // 1.
      if (!type.hasFlag(KELVOTILEFLAG_DRAWN) || type.hasFlag(KELVOTILEFLAG_BLOCK | KELVOTILEFLAG_PORTAL)) continue;
      // The additive pass draws only tiles with the glow flag, or whose look is an overlay.
      if (!(pass == KELVOBOARD_PASS_ALPHA || type.hasFlag(KELVOTILEFLAG_GLOW_PASS) || look.overlay)) continue;
      // 2, 3.
      float s = 1.0f;
      // Tiles above ice are drawn at 80%.
      if (layer > 0 && currentMap.getTile(x, y, 0) == KELVOOBJ_ICE) s = 0.8f;
      // Rotating spikes and rotators all share rotatorAngle. Other tiles use their fixed angle.
      float angle = (tile == KELVOOBJ_ROTATING_SPIKE || type.hasFlag(KELVOTILEFLAG_ROTATOR)) ? rotatorAngle
                                                                                              : type.getAngle();
      // 4.
      bool animate = true;
      if (tile == KELVOOBJ_CRYSTAL && crystalsStill) {
        s *= 0.45f;
        animate = false;
      } else if (tile == KELVOOBJ_DOOR_OPEN && layer == 0) {
        const kelvoLightCell* light = getLightCell(x, y);
        if (light && light->kindBits != 0) {
          // Shrinks an open door by how strongly its cell is lit: unlit gives ×1.2 and fully lit
          // ×0.45. The setCellAnim call is made on every frame the cell is lit.
          s *= (1.0f - getCellLightMax(x, y)) * 0.75f + 0.45f;
          setCellAnim(x, y, 2, 0.55f);
          animate = false;
        }
      }
      // 5.
      int sprite = type.getSprite();
      // f is the main sprite's alpha factor and v its scale. second and secondAlpha describe an
      // optional sprite drawn under it.
      float f = 1.0f, v = s;
      int second = -1;
      float secondAlpha = 0.0f, secondScale = s;
      const float a = look.amplitude, d = look.duration;
      // 6.
      if (type.hasFlag(KELVOTILEFLAG_LANTERN)) {
        const float w = getLanternLevel(x, y, layer);
        if (pass == KELVOBOARD_PASS_ALPHA) {
          if (w < 1.0f) {
            second = type.getSprite2();
            secondAlpha = 1.0f - w;
            f = w;
          }
        } else if (k == 8 && p > 0.0f && p < d) {
          v = (1.0f + a * (1.0f + sinf(2.0f * TILES_PI * p / d - TILES_PI * 0.5f)) * 0.5f) * s;
          f = tilesMinf(p / d * w * 0.5f, 1.0f);
        } else {
          f = 0.0f;
        }
      }
      // 7.
      if (animate) {
        switch (k) {
          case 1:
            // Spins at 30 degrees per second, offset by p.
            angle += 30.0f * (p + g_engine.totalTime);
            break;
          case 2:
            // sinf(2π(p - d) - π/2) wobbles once per second, with amplitude a × p / d, so it is 0
            // at p = 0.
            if (p > 0.0f && d > 0.0f) v *= 1.0f + a * (p / d) * sinf(2.0f * TILES_PI * (p - d) - TILES_PI * 0.5f);
            break;
          case 3:
          case 4:
          case 5:
          case 22:
            // One raised-cosine bump: ×1 at p = 0, ×(1 + a) at p = d / 2, ×1 at p = d.
            if (p < d) v *= 1.0f + a * (1.0f + sinf(2.0f * TILES_PI * p / d - TILES_PI * 0.5f)) * 0.5f;
            break;
          case 6:
            if (p < d) {
              v *= 1.0f + a * (p / d) * sinf(2.0f * TILES_PI * (p - d) - TILES_PI * 0.5f);
            } else {
              // After its duration the tile is kept at scale 0, so it draws nothing visible.
              v = 0.0f;
            }
            break;
          case 7:
            if (p > 0.0f && d > 0.0f) v *= 1.0f + a * (p / d) * sinf(2.0f * TILES_PI * (p - d) - TILES_PI * 0.5f);
            // While the wobble shrinks the tile below 1, the second sprite fills the gap at scale
            // 1 - v and full alpha.
            if (v < 1.0f) {
              second = type.getSprite2();
              secondAlpha = 1.0f;
              secondScale = 1.0f - v;
            }
            break;
          case 18: {
            // q = 1 - p / 2, and w caps it at 1. The bump's frequency (12w + 3) and weight ((0.5 +
            // w) / 2) both fall as w drops.
            const float q = 1.0f - p * 0.5f, w = tilesMinf(q, 1.0f);
            v *= 1.0f + a * (1.0f + sinf(2.0f * TILES_PI * q * (12.0f * w + 3.0f) - TILES_PI * 0.5f)) * 0.5f *
                            (0.5f + w) * 0.5f;
            break;
          }
          case 19:
            if (pass == KELVOBOARD_PASS_ADD) {
              // In the add pass, animations 19 and 20 swap to the second sprite, faded by the
              // lantern level or by p.
              sprite = type.getSprite2();
              f = tilesMinf(getLanternLevel(x, y, layer), 1.0f);
            }
            break;
          case 20:
            if (pass == KELVOBOARD_PASS_ADD) {
              sprite = type.getSprite2();
              f = p;
            }
            break;
          default:
            break;
        }
      }
      // 8.
      if (second >= 0 && secondAlpha > 0.0f) {
        addSpriteQuad(ctx, second, 0, x, y, secondScale, alpha * secondAlpha, true, angle, KELVOBOARD_RECT_CONVEYOR);
      }
      if (f > 0.0f && sprite >= 0) {
        addSpriteQuad(ctx, sprite, 0, x, y, v, alpha * f, true, angle, KELVOBOARD_RECT_CONVEYOR);
      }
    }
  }
  tilesEndPass(ctx);
}

// ===========================================================================
// Lanterns
// ===========================================================================

float kelvoGame::getLanternLevel(int x, int y, int layer) const {
  // Bounds are checked against the largest map size, not the current map.
  if (x < 0 || y < 0 || x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) return 0.0f;
  float level = 1.0f;
  // On layer 0, a per-cell flicker of ±0.25 with a period of about 4.3 s. Other layers stay at 1.
  if (layer == 0) level = 1.0f + 0.25f * sinf(2.0f * TILES_PI * 0.235f * (20.0f * cellPhase[y][x] + levelTime));
  const float master = switchGlow;
  const int kind = cellAnimKind[y][x];
  const float p = cellAnimTime[y][x];
  // Animation 9 fades the level by p × (1 - switchFade), and the result is capped by switchGlow
  // rather than multiplied by it.
  if (kind == 9) {
    level *= tilesMaxf(0.0f, 1.0f - (1.0f - switchFade) * p);
    return tilesMinf(level, master);
  }
  // Animation 11 blinks the lantern off for every odd tenth of p.
  if (kind == 11 && (static_cast<int>(10.0f * p) & 1)) return 0.0f;
  return master * level;
}

void kelvoGame::renderLanterns(int layer, float alpha) {
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  rlContext* ctx = tilesBeginAtlasPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ADD, W * H);
  if (!ctx) return;
  // Low-memory devices draw the glow at 70%.
  const float scale = engineIsLowMemoryDevice() ? 0.7f : 1.0f;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int tile = currentMap.getTile(x, y, layer);
      if (!kelvoIsTileCode(tile) || !g_tileTypes.hasFlag(tile, KELVOTILEFLAG_LANTERN)) continue;
      const kelvoTileType& type = g_tileTypes.getRow(tile);
      // The flicker can exceed 1, so the level is capped for use as alpha. Cells at 0 are skipped.
      const float level = tilesMinf(getLanternLevel(x, y, layer), 1.0f);
      if (level <= 0.0f) continue;
      addSpriteQuad(ctx, type.getSprite3(), 0, x, y, scale, alpha * level, true, type.getAngle(),
                    KELVOBOARD_RECT_CONVEYOR);
    }
  }
  tilesEndPass(ctx);
}

// ===========================================================================
// Portals and the jewel
// ===========================================================================

void kelvoGame::renderPortals(int layer, float alpha) {
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  rlContext* ctx = tilesBeginAtlasPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ALPHA, W * H);
  if (!ctx) return;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int tile = currentMap.getTile(x, y, layer);
      if (!kelvoIsTileCode(tile) || !g_tileTypes.hasFlag(tile, KELVOTILEFLAG_PORTAL)) continue;
      const int kind = cellAnimKind[y][x];
      // A red portal on layer 1 is not drawn while its cell runs animation 12 or 13.
      if (layer == 1 && tile == KELVOOBJ_RED_PORTAL && (kind == 12 || kind == 13)) continue;
      // Portals above ice shrink to 80%, as in renderTiles.
      const float scale = (layer > 0 && currentMap.getTile(x, y, 0) == KELVOOBJ_ICE) ? 0.8f : 1.0f;
      addSpriteQuad(ctx, g_tileTypes.getSprite(tile), 0, x, y, scale, alpha, false, 0.0f, KELVOBOARD_RECT_CONVEYOR);
    }
  }
  tilesEndPass(ctx);
}

void kelvoGame::renderJewel(int layer, float alpha) {
  if (jewelX < 0 || jewelY < 0 || jewelX >= currentMap.getWidth() || jewelY >= currentMap.getHeight()) return;
  const int s = jewelState;
  const bool tiny = hasTinyCells();
  // The shell lives on the object atlas, the jewel on its own sheet: one
  // primitive each.
  if (layer == 1 && (s == 9 || s == 11 || ((s == 7 || s == 8) && !tiny))) {
    rlContext* ctx = tilesBeginAtlasPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ALPHA, 1);
    if (ctx) addSpriteQuad(ctx, 48, 0, jewelX, jewelY, 1.0f, alpha, true, 0.0f, 0);
    tilesEndPass(ctx);
  }
  // With tiny cells, only the shell is ever drawn.
  if (tiny) return;
  // The jewel is shown on layer 1 in states 7, 8 and 4, and on layer 0 in states 9, 10 and 1.
  const bool shown = layer == 1 ? (s == 7 || s == 8 || s == 4) : layer == 0 ? (s == 9 || s == 10 || s == 1) : false;
  if (!shown) return;
  float scale = s == 4 ? 0.8f : 1.0f;
  if (s == 9 || s == 10) {
    // Before 2.5 s, u = 1 puts the sine at its low point and the scale stays 1. After that, it
    // pulses between 1 and 1.4 once per second.
    const float u = jewelTimer >= 2.5f ? jewelTimer - 2.5f : 1.0f;
    scale += 0.4f * (0.5f + 0.5f * sinf(2.0f * TILES_PI * u - TILES_PI * 0.5f));
    // In story levels the jewel grows from 0 at 2.0 s to full at 2.5 s. For example, 2.25 s gives
    // ×0.5.
    if (jewelTimer < 2.5f && kelvoStoryLevelActive()) scale *= tilesMaxf(0.0f, (jewelTimer - 2.0f) / 0.5f);
  }
  rlContext* ctx = tilesBeginAtlasPass(this, kelvoSpriteDefs[49].sheet, KELVOBOARD_PASS_ALPHA, 1);
  // The jewel uses its own sheet. Its variant comes from the level and stage.
  if (ctx) addSpriteQuad(ctx, 49, kelvoGetHeroVariant(levelId, stage), jewelX, jewelY, scale, alpha, false, 0.0f, 0);
  tilesEndPass(ctx);
}

// ===========================================================================
// Movable objects
// ===========================================================================

static int tilesLookOf(const kelvoMovableObj* obj) {
  // Heroes give 0 or 1, EVHE 2, ghosts 3 or 4 (gold picks the higher one), and everything else -1,
  // which keeps the tile type's sprite.
  const bool gold = (obj->flags & KELVOOBJFLAG_GOLD) != 0;
  if (obj->type == KELVOOBJ_HERO) return gold ? 1 : 0;
  if (obj->type == KELVOOBJ_EVHE) return 2;
  if (obj->type == KELVOOBJ_GHOST) return gold ? 4 : 3;
  return -1;
}

// Draws at once with rlRenderRotated, outside any batched primitive, with the tint's alpha scaled
// by alpha.
static void tilesDrawBody(const kelvoGame* game, int sprite, const vec4& rect, float alpha, float angle) {
  vec4 uv;
  const int texture = game->getSpriteUVRect(sprite, 0, &uv, game->hasTinyCells());
  rlTexture* slot = rlGetTexture(texture);
  if (!slot) return;
  const vec4& tint = kelvoSpriteDefs[sprite].tint;
  rlRenderRotated(slot, rect, uv, vec4(tint.x, tint.y, tint.z, tint.w * alpha), angle);
}

void kelvoGame::renderMovableObj(kelvoMovableObj* obj, int layer, float clipX0, float clipY0, float clipX1,
                                 float clipY1, float alpha, int pass) {
  if (!obj || !obj->active || isObjOut(obj) || obj->layer != layer) return;
  if (!kelvoIsTileCode(obj->type)) return;
  const kelvoTileType& type = g_tileTypes.getRow(obj->type);
  // 1, 2.
  const bool dark = isObjInDark(obj);
  int sprite = type.getSprite();
  // body means draw the sprite, and drawn means go on at all. Both start true only in the alpha
  // pass.
  bool body = pass == KELVOBOARD_PASS_ALPHA;
  bool drawn = pass == KELVOBOARD_PASS_ALPHA;
  float factor = 1.0f;
  const int look = tilesLookOf(obj);
  const int heroSlot = obj->type == KELVOOBJ_HERO ? getHeroSlotOf(obj) : -1;
  // Objects without a look that are fading after a match still reach the add pass, for their
  // motes, but draw no body there.
  const bool matched = look < 0 && obj->matchFade > 0.0f;
  if (matched) drawn = true;
  // 3.
  if (look >= 0) {
    const kelvoObjectLook& L = g_objectLooks[look];
    // A dark looked object draws its dark glow sprite as the body in the add pass (not before
    // play), and its dark body sprite in the alpha pass.
    if (dark) {
      if (pass == KELVOBOARD_PASS_ADD) {
        if (isBeforePlay()) return;
        sprite = L.darkGlowSprite;
        body = drawn = true;
      } else {
        sprite = L.darkBodySprite;
      }
    } else if (look == 3 || look == 4) {
      // Undarkened ghosts swap only their add-pass sprite. Their alpha pass keeps the tile type's
      // sprite.
      if (pass == KELVOBOARD_PASS_ADD) {
        sprite = L.darkGlowSprite;
        body = drawn = true;
      }
    } else {
      // A hero on layer 0 that is not the shown hero uses notShownSprite when it has one.
      const bool notShown = obj->type == KELVOOBJ_HERO && layer == 0 && heroSlot != shownHero;
      sprite = (notShown && L.notShownSprite >= 0) ? L.notShownSprite : L.sprite;
    }
  }
  // 4.
  if (pass == KELVOBOARD_PASS_ADD && type.hasFlag(KELVOTILEFLAG_BEAM_BLOCK)) {
    // Beam blockers glow in the add pass with their second sprite, faded by their light level.
    sprite = type.getSprite2();
    factor = obj->lightLevel;
    body = drawn = true;
  }
  // 5.
  if (!drawn || sprite < 0 || sprite >= KELVO_NUM_SPRITES) return;
  rlSetBlendMode(pass);
  const kelvoSpriteDef& def = kelvoSpriteDefs[sprite];
  // 6.
  if (obj->type == KELVOOBJ_HERO && pass != KELVOBOARD_PASS_ADD) {
    const float spriteScale = kelvoSpriteDefs[type.getSprite() >= 0 ? type.getSprite() : 0].scale;
    if (isBeforePlay()) {
      if (state != KELVOGAME_STATE_INTRO) return;
      obj->scale = spriteScale * tilesMaxf(0.0f, (stateTimer - 2.2f) / 0.23f);
      if (stateTimer < 2.2f) obj->recoil = 0.7f;
    } else {
      obj->scale = spriteScale;
    }
    if (layer == 0 && heroSlot >= 0) {
      // f = flash / 0.15. The shown hero shrinks by up to 20%, and the others start at 0.8 and
      // grow by up to 20%. For example, flash 0.075 gives ×0.9 for both.
      const float f = heroSlots[heroSlot].flash / 0.15f;
      obj->scale *= heroSlot == shownHero ? 1.0f - 0.2f * f : 0.8f + 0.2f * f;
    }
  }
  // 7.
  const int stepX = obj->x + obj->dx, stepY = obj->y + obj->dy;
  // split is set when a moving object's destination is not the adjacent cell it steps towards. The
  // body is then drawn twice: leaving the source cell and entering the destination.
  const bool split =
      obj->moving && obj->moveTested && obj->portalTimer <= 0.0f && (obj->destX != stepX || obj->destY != stepY);
  // 8.
  float t = obj->progress;
  if (obj->bumpTime > 0.0f) {
    // The bump replaces progress: 0.5 × strength at bumpTime 0.35, strength at about 0.233, and 0
    // at 0.
    t = (0.5f + 0.5f * sinf(1.5f * TILES_PI * (1.0f - obj->bumpTime / 0.35f))) * obj->bumpStrength;
  }
  // 9.
  float e = obj->scale;
  if (obj->portalTimer > 0.0f) {
    const float u = 1.0f - obj->portalTimer / 0.35f;
    // (1 - 2u)² / 2 + 0.5 shrinks the object to half size midway through a portal and back to full
    // at both ends.
    e *= 0.5f * (1.0f - 2.0f * u) * (1.0f - 2.0f * u) + 0.5f;
  }
  if (obj->absorbFlash > 0.0f) {
    // An absorb flash swells the object by up to 15%.
    e *= 1.0f + 0.15f * (0.5f + 0.5f * sinf(1.5f * TILES_PI * (1.0f - obj->absorbFlash / 0.35f)));
  }
  // 10.
  if (layer > 0 && currentMap.getTile(obj->x, obj->y, 0) == KELVOOBJ_ICE) e *= 0.8f;
  vec2 shake(0.0f, 0.0f);
  if (obj->blinkTimer > 0.0f && obj->blinkTimer <= 0.75f) {
    // u = 1 - blinkTimer / 0.75. The shake starts at 10% of a cell width and decays to 0, with 5
    // cycles across and 2.5 cycles down at a fifth of the size.
    const float u = 1.0f - obj->blinkTimer / 0.75f;
    const float A = 0.1f * boardLayout[KELVOBOARD_CELL_W] * (1.0f - u);
    shake = vec2(A * sinf(10.0f * TILES_PI * u), 0.2f * A * sinf(5.0f * TILES_PI * u));
  }
  // 11. Edges: left, top, right, bottom.
  float edge[4] = {e, e, e, e};
  if (obj->type == KELVOOBJ_HERO && layer == 0 && heroSlot >= 0) {
    // Each hero slot's lean pulls in the matching edge.
    for (int i = 0; i < 4; ++i) edge[i] -= heroSlots[heroSlot].lean[i];
  }
  // Maps facing to the edge behind the object. For example, facing up (0) gives edge 3, the
  // bottom.
  static const int trailing[4] = {3, 0, 1, 2};  // facing up, right, down, left
  const int trail = trailing[obj->facing & 3];
  if (!split && obj->recoil > 0.0f) {
    const float b = obj->recoil;
    // Recoil wobbles only the trailing edge, fading as recoil falls. The wobble is strongest in
    // light (0.5), weaker for dark bodies (0.25) and nearly none for dark glows (0.02).
    const float k = dark ? (pass == KELVOBOARD_PASS_ALPHA ? 0.25f : 0.02f) : 0.5f;
    edge[trail] *= 1.0f + sinf(6.0f * TILES_PI * (b - 0.7f)) * (b / 0.7f) * k;
  }
  if (split) edge[trail] *= 1.2f;
  // 12.
  edge[0] *= def.cellsWide;
  edge[2] *= def.cellsWide;
  edge[1] *= def.cellsHigh;
  edge[3] *= def.cellsHigh;
  // 13.
  const int rectFlags = (obj->flags & KELVOOBJFLAG_CONVEYED) ? KELVOBOARD_RECT_CONVEYOR : 0;
  vec4 rect;
  lerpedCellRectEdges(static_cast<float>(obj->x), static_cast<float>(obj->y), static_cast<float>(stepX),
                      static_cast<float>(stepY), t, edge[0], edge[1], edge[2], edge[3], &rect, rectFlags);
  // The shake is applied after the rectangle is built, to both sides equally.
  rect.x += shake.x;
  rect.z += shake.x;
  rect.y += shake.y;
  rect.w += shake.y;
  const float bodyAlpha = alpha * factor;
  // 14.
  if (split) {
    vec4 cell;
    lerpedCellRect(static_cast<float>(obj->x), static_cast<float>(obj->y), static_cast<float>(obj->x),
                   static_cast<float>(obj->y), 0.0f, obj->scale, &cell, KELVOBOARD_RECT_CELL);
    rlSetScissorCoords(cell.x - 2.0f, cell.y - 2.0f, cell.z + 2.0f, cell.w + 2.0f);
  }
  // 15.
  if (body) tilesDrawBody(this, sprite, rect, bodyAlpha, obj->angle);
  // 16.
  if (pass == KELVOBOARD_PASS_ADD) {
    // Add-pass extras use the first rectangle only. Dark looked objects get a halo 3 times larger,
    // ghosts get emitter motes and a halo, and matched objects get their motes.
    if (look >= 0 && dark) renderLightHalo(obj, rect, alpha, 3.0f);
    if (obj->type == KELVOOBJ_GHOST) {
      renderEmitterMotes(obj, rect, alpha);
      renderLightHalo(obj, rect, alpha, 1.5f);
    }
    if (matched) renderJubixMotes(obj, rect, alpha);
  }
  // 17.
  if (split) {
    vec4 cell;
    lerpedCellRect(static_cast<float>(obj->destX), static_cast<float>(obj->destY), static_cast<float>(obj->destX),
                   static_cast<float>(obj->destY), 0.0f, obj->scale, &cell, KELVOBOARD_RECT_CELL);
    rlSetScissorCoords(cell.x - 2.0f, cell.y - 2.0f, cell.z + 2.0f, cell.w + 2.0f);
    vec4 second;
    // The incoming half slides from the cell behind the destination into it, with the same t and
    // edges. Afterwards the caller's clip rectangle is restored.
    lerpedCellRectEdges(static_cast<float>(obj->destX - obj->dx), static_cast<float>(obj->destY - obj->dy),
                        static_cast<float>(obj->destX), static_cast<float>(obj->destY), t, edge[0], edge[1], edge[2],
                        edge[3], &second, rectFlags);
    if (body) tilesDrawBody(this, sprite, second, bodyAlpha, obj->angle);
    rlSetScissorCoords(clipX0, clipY0, clipX1, clipY1);
  }
}

// ===========================================================================
// Halos, motes and glows
// ===========================================================================

static void tilesDrawSquare(int texture, float cx, float cy, float half, const vec4& colour) {
  rlTexture* slot = rlGetTexture(texture);
  // Missing textures and colours with no alpha draw nothing.
  if (!slot || colour.w <= 0.0f) return;
  rlRenderRectFull(slot, vec4(cx - half, cy - half, cx + half, cy + half), colour);
}

void kelvoGame::renderLightHalo(const kelvoMovableObj* obj, const vec4& rect, float alpha, float size) {
  if (isBeforePlay()) return;
  // base is the half-size of a ring: 35% of the rectangle's width times size.
  const float base = (rect.z - rect.x) * 0.35f * size;
  const int kind = getLightEmitterKind(obj);
  const vec4 colour = g_emitterColours[kind >= 0 && kind < 4 ? kind : 0];
  const float cx = (rect.x + rect.z) * 0.5f, cy = (rect.y + rect.w) * 0.5f;
  for (int i = 0; i < 3; ++i) {
    // Three rings start 0.5 s apart on a 1.5 s cycle. Each grows from base to 1.4-1.53 times base,
    // fading in over the first quarter of its cycle and out towards the end. For example, phase
    // 0.25 gives alpha 0.75 × alpha.
    const float phase = fmodf(levelTime + 0.5f * i, 1.5f) / 1.5f;
    const float radius = base + ((1.4f + 0.4f * i / 3.0f) * base - base) * phase;
    const float a = (1.0f - phase) * tilesMinf(4.0f * phase, 1.0f) * alpha;
    tilesDrawSquare(KELVOBOARD_TEX_CIRCLE, cx, cy, radius, vec4(colour.x, colour.y, colour.z, colour.w * a));
  }
}

void kelvoGame::renderMotes(const kelvoMovableObj*, const vec4& rect, float alpha, float sizeFactor,
                            const vec4& colour) {
  // The first parameter is unused.
  const float w = rect.z - rect.x, h = rect.w - rect.y;
  const float cx = (rect.x + rect.z) * 0.5f, cy = (rect.y + rect.w) * 0.5f;
  const float half = w * sizeFactor * 0.5f;
  for (const kelvoMote& m : g_motes) {
    const float period = m.period > 0.0f ? m.period : 1.0f;
    // The timer counts down from period to 0 in tickMotes, so each mote fades from 0 up to 0.6 ×
    // alpha and back over its life. A zero period is treated as 1.
    const float a = (0.5f + 0.5f * sinf(2.0f * TILES_PI * m.timer / period - TILES_PI * 0.5f)) * alpha * 0.6f;
    // Mote offsets lie in [-0.5, 0.5], which keeps each mote within a quarter of the rectangle
    // from its centre.
    tilesDrawSquare(KELVOBOARD_TEX_GLOW, cx + w * m.x * 0.5f, cy + h * m.y * 0.5f, half,
                    vec4(colour.x, colour.y, colour.z, colour.w * a));
  }
}

void kelvoGame::renderEmitterMotes(const kelvoMovableObj* obj, const vec4& rect, float alpha) {
  const int kind = getLightEmitterKind(obj);
  // Emitter kinds outside 0..3 use colour 0.
  renderMotes(obj, rect, alpha, 0.6f, g_emitterColours[kind >= 0 && kind < 4 ? kind : 0]);
}

static int tilesJubixIndex(int type) {
  const int i = type - KELVOOBJ_JUBIX_1;
  // Types outside the three jubix kinds use colour 0.
  return i >= 0 && i < 3 ? i : 0;
}

void kelvoGame::renderJubixMotes(const kelvoMovableObj* obj, const vec4& rect, float alpha) {
  // Motes reach full strength once matchFade is 0.625 or more.
  renderMotes(obj, rect, alpha * tilesMinf(1.6f * obj->matchFade, 1.0f), 0.8f, g_jubixColours[tilesJubixIndex(obj->type)]);
}

// Motes are decoration: they draw from a generator of their own, so that how
// often they respawn (which follows the frame rate) never shifts the random
// numbers the puzzle rules draw.
static uint32_t s_moteSeed = 1;

static float tilesMoteRandom01() {
  // A linear congruential step that wraps modulo 2^32. Fifteen bits from bit 16 up, divided by
  // 32767, give a value in [0, 1].
  s_moteSeed = s_moteSeed * 214013u + 2531011u;
  return static_cast<float>((s_moteSeed >> 16) & 0x7fff) / 32767.0f;
}

void kelvoGame::respawnMote(int index) {
  if (index < 0 || index >= KELVOBOARD_NUM_MOTES) return;
  kelvoMote& m = g_motes[index];
  const float x = tilesMoteRandom01() - 0.5f;
  const float y = tilesMoteRandom01() - 0.5f;
  // x|x| × 2 keeps the range [-0.5, 0.5] but gathers motes towards the centre. For example, 0.25
  // becomes 0.125.
  m.x = 2.0f * x * fabsf(x);
  m.y = 2.0f * y * fabsf(y);
  // Period and timer start equal, between 0.3 and 1.0 s, so the fade begins at 0.
  m.period = m.timer = 0.3f + 0.7f * tilesMoteRandom01();
}

void kelvoGame::resetMotes() {
  for (int i = 0; i < KELVOBOARD_NUM_MOTES; ++i) respawnMote(i);
}

// Uses engineGetDeltaSecs and respawns a mote once its timer drops below 0.
void kelvoGame::tickMotes() {
  const float dt = engineGetDeltaSecs();
  for (int i = 0; i < KELVOBOARD_NUM_MOTES; ++i) {
    g_motes[i].timer -= dt;
    if (g_motes[i].timer < 0.0f) respawnMote(i);
  }
}

void kelvoGame::renderGoldGlow(int cellX, int cellY, float timer, float angle, float radius) {
  // g = sin(πc) rises 0 to 1 and back as timer runs 0 to 1.5 s. Outside that range g is negative,
  // and tilesDrawSquare skips the draw.
  const float c = timer / 1.5f, g = sinf(TILES_PI * c);
  const float* L = boardLayout;
  // The centre sits radius cells from the cell centre at the given angle. It is placed directly
  // from the layout origin and cell size, not through getCellRect.
  const float cx = (cellX + 0.5f + radius * sinf(angle)) * L[KELVOBOARD_CELL_W] + L[KELVOBOARD_X];
  const float cy = (cellY + 0.5f + radius * cosf(angle)) * L[KELVOBOARD_CELL_H] + L[KELVOBOARD_Y];
  // The size spans 0.75 to 1.5 base cell widths.
  const float size = getBaseCellWidth() * 1.5f * (0.5f + 0.5f * g);
  rlSetBlendMode(KELVOBOARD_PASS_ADD);
  tilesDrawSquare(KELVOBOARD_TEX_GLOW, cx, cy, size * 0.5f, vec4(1.0f, 0.93f, 0.6f, 0.5f * boardAlpha * g));
}

void kelvoGame::renderJubixGlow(const kelvoMovableObj* obj) {
  // The glow peaks midway through a 0.5 s sparkle, 0.3 cells from the centre at sparkleAngle.
  const float c = obj->sparkleTimer / 0.5f, g = sinf(TILES_PI * c);
  const float* L = boardLayout;
  const float r = 0.3f;
  const float cx = (obj->x + 0.5f + r * sinf(obj->sparkleAngle)) * L[KELVOBOARD_CELL_W] + L[KELVOBOARD_X];
  const float cy = (obj->y + 0.5f + r * cosf(obj->sparkleAngle)) * L[KELVOBOARD_CELL_H] + L[KELVOBOARD_Y];
  const float size = getBaseCellWidth() * 0.5f * (0.5f + 0.5f * g);
  const vec4& j = g_jubixColours[tilesJubixIndex(obj->type)];
  rlSetBlendMode(KELVOBOARD_PASS_ADD);
  // The colour is halfway between the jubix colour and white.
  tilesDrawSquare(KELVOBOARD_TEX_GLOW, cx, cy, size * 0.5f,
                  vec4((j.x + 1.0f) * 0.5f, (j.y + 1.0f) * 0.5f, (j.z + 1.0f) * 0.5f, 0.35f * boardAlpha * g));
}
