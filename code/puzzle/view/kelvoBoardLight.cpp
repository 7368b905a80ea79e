// Board passes that show the puzzle's state beyond the tiles: light beams and
// their glows, dark-cell edges, the swaying dressing, ghost paths, the heroes'
// arrival, and the prompts (hero switch, solution arrow, location boxes,
// tutorial marks).
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "render/rl.h"
#include "ui/glyph.h"
#include "ui/uidraw.h"

// Converts cycles to radians in the sine and cosine phases below, e.g. sinf(2 * LIGHT_PI * 0.8 *
// t) runs 0.8 cycles per second.
#define LIGHT_PI 3.14159265f

// Plain float min, max and clamp; lightClampf tests the lower bound first.
static inline float lightMinf(float a, float b) { return a < b ? a : b; }
static inline float lightMaxf(float a, float b) { return a > b ? a : b; }
static inline float lightClampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Fractional part of a clock, running backwards in odd seconds: a cross-fade
// that swings between two frames without a jump.
static float lightSwing(float clock) {
  // Worked example: clock 2.3 gives 0.3 and clock 3.3 gives 0.7. The result climbs 0 to 1 in even
  // seconds and falls back in odd ones, so f and 1 - f can weight two frames with no jump at whole
  // seconds.
  const float whole = floorf(clock);
  const float f = clock - whole;
  return (static_cast<long>(whole) & 1) ? 1.0f - f : f;
}

// Returns null with no context open when the sheet has no texture, and null after closing the
// context when kelvoBoardBeginQuads reports 0. Any non-null result must reach lightEndPass. The
// blend mode and texture are set on the fresh context before the quads begin.
static rlContext* lightBeginPass(const kelvoGame* game, int sheet, int blend, int quads) {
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

// Ends the primitive before its context, and accepts the null that a failed lightBeginPass
// returns.
static void lightEndPass(rlContext* ctx) {
  if (!ctx) return;
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
}

// ===========================================================================
// Border trim
// ===========================================================================

void kelvoGame::getBorderTrim(int tile, float* left, float* top, float* right, float* bottom) {
  *left = 0.0f;
  *top = 0.0f;
  *right = 1.0f;
  *bottom = 1.0f;
  // By default the whole cell is kept (0..1). Each of the four listed codes keeps only a strip
  // along one side. For example, tile 11 sets left to 0.82, so only the right 18% of the cell
  // remains.
  switch (tile) {
    case 11:  // "bove"
      *left = 0.82f;
      break;
    case 13:  // "bovr"
      *right = 0.18f;
      break;
    case 10:  // "boho"
      *top = 0.82f;
      break;
    case 12:  // "bohb"
      *bottom = 0.18f;
      break;
    default:
      break;
  }
}

// Maps the fractions onto the rectangle given in x0..y1. For example, x0 = 100, x1 = 200, left =
// 0.82, right = 1 gives x0 = 182 and x1 = 200.
void kelvoGame::trimRect(float left, float top, float right, float bottom, float* x0, float* y0, float* x1,
                         float* y1) {
  // Width, height and origin are read before any output is written, because x0 and y0 are
  // overwritten before x1 and y1 are computed.
  const float w = *x1 - *x0, h = *y1 - *y0;
  const float ox = *x0, oy = *y0;
  *x0 = ox + w * left;
  *y0 = oy + h * top;
  *x1 = ox + w * right;
  *y1 = oy + h * bottom;
}

// ===========================================================================
// Light
// ===========================================================================

struct lightSegment {
  // dx, dy is the neighbouring cell a segment reaches towards, and angle is the rotation in
  // degrees handed to addQuad.
  int dx, dy;
  float angle;
};

// Indexed by segment kind, which is also the bit in kindBits. renderLight treats kinds 1, 4 and 5
// as horizontal, 0, 2 and 3 as vertical, 2-5 as half-cell stubs, 6-9 as edge pieces and 10 up as
// whole-cell pieces.
static const lightSegment s_segments[KELVO_LIGHT_KINDS] = {
    {0, 1, 0.0f},    {1, 0, 90.0f},  {0, 0, 0.0f},   {0, 0, 180.0f}, {0, 0, 270.0f},
    {0, 0, 90.0f},   {0, -1, 0.0f},  {0, 1, 180.0f}, {-1, 0, 270.0f}, {1, 0, 90.0f},
    {0, -1, 0.0f},   {0, 1, 180.0f}, {-1, 0, 270.0f}, {1, 0, 90.0f},
};

// A cell counts as border when its floor is a tile code with the WRAP flag. Light and edges on
// such cells are cropped with getBorderTrim.
static bool lightFloorIsBorder(const kelvoMap& map, int x, int y) {
  const int floor = map.getTileAt(x, y);
  return kelvoIsTileCode(floor) && g_tileTypes.hasFlag(floor, KELVOTILEFLAG_WRAP);
}

// Visits every cell with a non-zero kindBits. For each colour 1..3, it visits each set segment
// with positive intensity. The glow pass and the beam pass draw different sprites from the same
// cell data.
void kelvoGame::renderLight(int, float, bool glowPass) {
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  // Lit cells are few; the worst case (every segment of every colour) still
  // draws, in several primitives.
  rlContext* ctx = lightBeginPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ADD, W * H * 4);
  if (!ctx) return;
  const float clock = kelvoGetStageCameraClock();
  // The tiny-cell choice is passed to every getSpriteUVRect call below.
  const bool tiny = hasTinyCells();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const kelvoLightCell& cell = lightGrid[y][x];
      const int mask = cell.kindBits;
      if (mask == 0) continue;
      const int floor = currentMap.getTileAt(x, y);
      const bool border = lightFloorIsBorder(currentMap, x, y);
      float tl = 0.0f, tt = 0.0f, tr = 1.0f, tb = 1.0f;
      getBorderTrim(floor, &tl, &tt, &tr, &tb);
      for (int c = 1; c <= 3; ++c) {
        // lit0 and lit1 say whether the whole vertical or horizontal beam of this colour is
        // present. Stubs 2-5 are then skipped at the check below, so a stub is not added on top of
        // its full beam.
        const bool lit0 = (mask & 1) && cell.value[c][0] > 0.0f;
        const bool lit1 = (mask & 2) && cell.value[c][1] > 0.0f;
        for (int seg = 0; seg < KELVO_LIGHT_KINDS; ++seg) {
          if (!(mask & (1 << seg))) continue;
          const float I = cell.value[c][seg];
          if (I <= 0.0f) continue;
          const lightSegment& sg = s_segments[seg];
          vec4 uv, r;
          if (glowPass) {
            // Glows are drawn only for whole beams (segments 0 and 1) and never on border cells.
            // The offset e swings within ±0.5 of the cell, at a rate k between 0.125 and 0.25 set
            // by the cell's phase. Alpha is half the intensity.
            if (seg > 1 || border) continue;
            const int sprite = 105 + c;
            getSpriteUVRect(sprite, 0, &uv, tiny);
            const float k = (0.5f * cell.phase + 0.5f) * 0.25f;
            const float e = 0.5f * sinf(2.0f * LIGHT_PI * (10.0f * cell.phase + clock) * k);
            lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + sg.dx),
                           static_cast<float>(y + sg.dy), e, 2.0f, &r, KELVOBOARD_RECT_CONVEYOR);
            addQuad(ctx, r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, sg.angle > 0.0f, sg.angle,
                    kelvoSpriteDefs[sprite].tint, I * 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, (r.x + r.z) * 0.5f,
                    (r.y + r.w) * 0.5f);
            continue;
          }
          if (seg >= 2 && seg <= 5 && (lit0 || lit1)) continue;
          // Segments 10 and up draw sprite 111 + c over the whole cell, rotated by the table
          // angle, at full intensity I.
          if (seg >= 10) {
            const int sprite = 111 + c;
            getSpriteUVRect(sprite, 0, &uv, tiny);
            getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
            addQuad(ctx, r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, true, sg.angle, kelvoSpriteDefs[sprite].tint, I,
                    1.0f, 1.0f, 1.0f, 1.0f, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
            continue;
          }
          // Segments 6-9 draw sprite 108 + c placed 0.485 of the way towards the neighbour, which
          // puts it just short of the shared edge.
          if (seg >= 6) {
            const int sprite = 108 + c;
            getSpriteUVRect(sprite, 0, &uv, tiny);
            lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + sg.dx),
                           static_cast<float>(y + sg.dy), 0.485f, 1.0f, &r, KELVOBOARD_RECT_CELL);
            addQuad(ctx, r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, true, sg.angle, kelvoSpriteDefs[sprite].tint, I,
                    1.0f, 1.0f, 1.0f, 1.0f, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
            continue;
          }
          // Whole beams and stubs: the corners carry the intensity.
          const bool horizontal = seg == 1 || seg == 4 || seg == 5;
          // The horizontal beam sprites are 89-91 and the vertical ones 86-88, one for each
          // colour.
          const int sprite = (horizontal ? 88 : 85) + c;
          getSpriteUVRect(sprite, 0, &uv, tiny);
          getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
          float aTL, aTR, aBL, aBR;
          // The brightness is interpolated between grid corners. A horizontal beam takes channel 0
          // of the corners at x and x + 1, and a vertical beam takes channel 1 of the corners at y
          // and y + 1. A missing corner counts as 0.
          if (horizontal) {
            const kelvoLightCorner* a = getLightCorner(x, y);
            const kelvoLightCorner* b = getLightCorner(x + 1, y);
            aTL = aBL = a ? a->value[c][0] : 0.0f;
            aTR = aBR = b ? b->value[c][0] : 0.0f;
          } else {
            const kelvoLightCorner* a = getLightCorner(x, y);
            const kelvoLightCorner* b = getLightCorner(x, y + 1);
            aTL = aTR = a ? a->value[c][1] : 0.0f;
            aBL = aBR = b ? b->value[c][1] : 0.0f;
          }
          // Both the screen rectangle and the UV rectangle are cropped, so the sprite is cut off
          // rather than squashed into the strip.
          if (border) {
            trimRect(tl, tt, tr, tb, &r.x, &r.y, &r.z, &r.w);
            trimRect(tl, tt, tr, tb, &uv.x, &uv.y, &uv.z, &uv.w);
          }
          // Midpoints are taken after the trim, so a stub halves the cropped rectangle.
          const float my = (r.y + r.w) * 0.5f, mx = (r.x + r.z) * 0.5f;
          const float mv = (uv.y + uv.w) * 0.5f, mu = (uv.x + uv.z) * 0.5f;
          // Each stub keeps one half of the cell and zeroes the two corners at its open end, so it
          // fades out at the middle. For example, case 4 keeps the left half, and its right
          // corners (now at mx) get alpha 0.
          switch (seg) {
            case 2:
              r.w = my;
              uv.w = mv;
              aBL = aBR = 0.0f;
              break;
            case 3:
              r.y = my;
              uv.y = mv;
              aTL = aTR = 0.0f;
              break;
            case 4:
              r.z = mx;
              uv.z = mu;
              aTR = aBR = 0.0f;
              break;
            case 5:
              r.x = mx;
              uv.x = mu;
              aTL = aBL = 0.0f;
              break;
            default:
              break;
          }
          addQuad(ctx, r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, false, 0.0f, kelvoSpriteDefs[sprite].tint, 1.0f,
                  aTL, aTR, aBL, aBR, mx, my);
        }
      }
    }
  }
  lightEndPass(ctx);
}

// ===========================================================================
// Dark-cell edges
// ===========================================================================

void kelvoGame::renderDarkEdges(float alpha) {
  // Nothing is drawn unless hasDarkPatches is set.
  if (!hasDarkPatches) return;
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  rlContext* ctx = lightBeginPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ADD, W * H * 4);
  if (!ctx) return;
  const float clock = kelvoGetStageCameraClock();
  // f cross-fades the two edge frames drawn in the loop below.
  const float f = lightSwing(clock);
  const bool tiny = hasTinyCells();
  // The order here is up, down, left, right. It picks sprite 131 + d, and d < 2 (the vertical
  // neighbours) turns on the rotation of the glow at the end.
  static const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  // Steps through g_darkEdgePhases in scan order, once for each non-border edge drawn. An edge's
  // phase therefore depends on how many edges came before it, not on where it is.
  int counter = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Only cells whose layer-2 object is KELVOOBJ_BEBE give edges.
      if (currentMap.getTile(x, y, 2) != KELVOOBJ_BEBE) continue;
      const bool border = lightFloorIsBorder(currentMap, x, y);
      float tl, tt, tr, tb;
      getBorderTrim(currentMap.getTileAt(x, y), &tl, &tt, &tr, &tb);
      for (int d = 0; d < 4; ++d) {
        const int nx = x + dirs[d][0], ny = y + dirs[d][1];
        if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
        // An edge is drawn only where a BEBE cell meets a non-BEBE cell inside the map, and only
        // when both cells agree on being border. This gives the outline of each dark patch.
        if (currentMap.getTile(nx, ny, 2) == KELVOOBJ_BEBE) continue;
        if (lightFloorIsBorder(currentMap, nx, ny) != border) continue;
        vec4 r, uv;
        // The rectangle is set halfway towards the neighbour, on the shared edge.
        lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(nx), static_cast<float>(ny),
                       0.5f, 1.0f, &r, KELVOBOARD_RECT_CELL | KELVOBOARD_RECT_CONVEYOR);
        // Frames 131 + d and 135 + d are weighted f and 1 - f, so their alphas always add up to
        // alpha.
        for (int frame = 0; frame < 2; ++frame) {
          const int sprite = 131 + d + 4 * frame;
          getSpriteUVRect(sprite, 0, &uv, tiny);
          // Works on a copy, because r is cropped once for each frame and would otherwise be
          // cropped twice.
          vec4 rr = r;
          if (border) {
            trimRect(tl, tt, tr, tb, &rr.x, &rr.y, &rr.z, &rr.w);
            trimRect(tl, tt, tr, tb, &uv.x, &uv.y, &uv.z, &uv.w);
          }
          const float a = alpha * (frame == 0 ? f : 1.0f - f);
          addQuad(ctx, rr.x, rr.y, rr.z, rr.w, uv.x, uv.y, uv.z, uv.w, false, 0.0f, kelvoSpriteDefs[sprite].tint, a,
                  1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        }
        if (border) continue;
        const float ph = g_darkEdgePhases[counter];
        counter = (counter + 1) % KELVOBOARD_NUM_EDGE_PHASES;
        // The inner term runs 0..1, so the glow stays between 0.6 and 1.0 times alpha, with a
        // speed and offset set by the edge's phase.
        const float glow =
            (0.6f + 0.4f * (0.5f + 0.5f * sinf(2.0f * LIGHT_PI * 0.8f * (5.0f * ph + clock) * (0.5f * ph + 0.5f)))) *
            alpha;
        // r is replaced by a larger 1.5-scale rectangle for the glow sprite 107. It is not used
        // again for this edge.
        lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(nx), static_cast<float>(ny),
                       0.5f, 1.5f, &r, KELVOBOARD_RECT_CONVEYOR);
        getSpriteUVRect(107, 0, &uv, tiny);
        addQuad(ctx, r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, d < 2, 90.0f, kelvoSpriteDefs[107].tint, glow, 1.0f,
                1.0f, 1.0f, 1.0f, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
      }
    }
  }
  lightEndPass(ctx);
}

// ===========================================================================
// Dressing
// ===========================================================================

vec2 kelvoGame::getDressingSway(int x, int y) const {
  // t turns a quarter cycle per second, so the slowest base wave repeats every 4 s. wx lies in
  // [-0.325, 0.675] and wy in [-0.3, 1.1].
  const float t = levelTime * 2.0f * LIGHT_PI * 0.25f;
  const float wx = (0.35f * sinf(t) + 0.65f * sinf(0.4f * t) + 0.35f) * 0.5f;
  const float wy = (0.45f * cosf(0.8f * t) + 0.55f * sinf(0.3f * t)) * 0.7f + 0.4f;
  // The phase drifts with grid position (x / 19, y / 12), so k in [0, 1] varies across the board.
  // Callers pass corner coordinates, so a corner shared by two cells gets the same sway vector.
  const float p = (levelTime + x / 19.0f + y / 12.0f) * 2.0f * LIGHT_PI;
  const float k = 0.4f * (0.5f + 0.5f * sinf(0.75f * p)) + 0.6f * (0.5f + 0.5f * sinf(0.3f * p));
  return vec2(wx * k, wy * k);
}

// How much a corner may sway along x and y: pinned edges hold it, a corner
// next to a pinned edge barely moves along it.
static vec2 lightCornerFreedom(bool sidePinned, bool endPinned) {
  // Example: a side pin alone gives (0, 0.1), an end pin alone gives (0.1, 0), neither gives (1,
  // 1), and both give (0, 0).
  const float fx = sidePinned ? 0.0f : (endPinned ? 0.1f : 1.0f);
  const float fy = endPinned ? 0.0f : (sidePinned ? 0.1f : 1.0f);
  return vec2(fx, fy);
}

void kelvoGame::renderDressing(int pass, int style, float alpha) {
  // Out-of-range styles and maps with only one layer draw nothing, because the overlays are read
  // from layer 1.
  if (style < 0 || style >= KELVOBOARD_NUM_DRESSING_STYLES) return;
  if (currentMap.getNumLayers() <= 1) return;
  const kelvoDressingStyle& ds = g_dressingStyles[style];
  const int texture = getAtlasTexture(ds.sheet, true);
  if (!rlTextureIDIsLoaded(texture)) return;
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  // The pass argument is used directly as the blend mode. The capacity is one quad per cell.
  rlContext* ctx = lightBeginPass(this, ds.sheet, pass, W * H);
  if (!ctx) return;
  // Styles 2 and 3 draw overlays only on dark cells, and other styles only on non-dark ones. Style
  // 4 skips the dark test and draws them all.
  const bool darkStyle = style == 2 || style == 3;
  // Sway is given in pixels: the style's amplitude times the layout's sprite width.
  const float amplitude = ds.swayAmplitude * boardLayout[KELVOBOARD_SPRITE_W];
  const vec4 colour(ds.colour.x, ds.colour.y, ds.colour.z, ds.colour.w * alpha);
  const bool tiny = hasTinyCells();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int tile = currentMap.getTile(x, y, 1);
      if (!kelvoIsTileCode(tile) || !g_tileTypes.hasFlag(tile, KELVOTILEFLAG_OVERLAY)) continue;
      if (style != 4 && isDarkCell(x, y) != darkStyle) continue;
      const int sprite = g_tileTypes.getSprite(tile);
      if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) continue;
      const int variant = g_tileTypes.getVariant(tile);
      vec4 uv, r;
      getSpriteUVRect(sprite, variant, &uv, tiny);
      const float e = kelvoSpriteDefs[sprite].scale;
      lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y), 0.0f,
                     e, &r, KELVOBOARD_RECT_CONVEYOR);
      // The variant, masked by the table size minus one, selects the edge mask. Bits 1, 2, 4 and 8
      // pin the top, bottom, left and right sides.
      const int m = g_dressingEdges[variant & (KELVOBOARD_NUM_DRESSING_EDGES - 1)];
      const bool top = m & 1, bottom = m & 2, left = m & 4, right = m & 8;
      // Corners TL, TR, BL, BR: position, sway freedom, grid corner.
      const vec2 freedom[4] = {lightCornerFreedom(left, top), lightCornerFreedom(right, top),
                               lightCornerFreedom(left, bottom), lightCornerFreedom(right, bottom)};
      // Corner i runs TL, TR, BL, BR. The i & 1 and i >> 1 terms in the sway call pick x + 1 for
      // right corners and y + 1 for bottom corners.
      const float px[4] = {r.x, r.z, r.x, r.z}, py[4] = {r.y, r.y, r.w, r.w};
      const float pu[4] = {uv.x, uv.z, uv.x, uv.z}, pv[4] = {uv.y, uv.y, uv.w, uv.w};
      // A failed reservation ends this row's loop, and the next row tries again.
      if (!kelvoBoardReserveQuad(ctx)) break;
      for (int i = 0; i < 4; ++i) {
        const vec2 sway = getDressingSway(x + (i & 1), y + (i >> 1));
        // Each corner is written as vertex, texcoord and colour, in that order, with every corner
        // in one colour.
        rlVertex2f(ctx, px[i] + sway.x * freedom[i].x * amplitude, py[i] + sway.y * freedom[i].y * amplitude);
        rlTexCoord2f(ctx, 0, pu[i], pv[i]);
        rlColour4v(ctx, colour);
      }
    }
  }
  lightEndPass(ctx);
}

// ===========================================================================
// Ghost paths and the heroes' arrival
// ===========================================================================

void kelvoGame::renderGhostPaths(float alpha) {
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  rlContext* ctx = lightBeginPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ALPHA, W * H * 4);
  if (!ctx) return;
  // Ghost paths fade in over the first second of the level, and f cross-fades two frames.
  const float a = lightMinf(levelTime, 1.0f);
  const float f = lightSwing(levelTime);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const kelvoGhostPathCell& cell = ghostPaths[y][x];
      // Each cell holds two pieces. Piece i uses sprite s + 8i, with its alternate frame 4 sprites
      // later.
      for (int i = 0; i < 2; ++i) {
        const int s = cell.piece[i];
        // s <= 0 means no piece. The bound is checked on the higher of the two sprites drawn.
        if (s <= 0 || s + 8 * i + 4 >= KELVO_NUM_SPRITES) continue;
        addSpriteQuad(ctx, s + 8 * i, 0, x, y, 1.0f, alpha * a * f, true, cell.angle[i], KELVOBOARD_RECT_CONVEYOR);
        addSpriteQuad(ctx, s + 8 * i + 4, 0, x, y, 1.0f, alpha * a * (1.0f - f), true, cell.angle[i],
                      KELVOBOARD_RECT_CONVEYOR);
      }
    }
  }
  lightEndPass(ctx);
}

// The heroes gather out of twelve motes each that spiral in from around the
// board. They are drawn as soft warm lights, added to what lies under them and
// fading out towards the board's edge, and kept on the board: a mote shaped
// and coloured like a drop would read as a piece to collect, and one over the
// scenery as something outside the level.
static const vec3 ARRIVAL_MOTE_COLOUR(1.0f, 0.92f, 0.72f);

void kelvoGame::renderHeroArrival() {
  // The arrival runs while stateTimer is between 0.8 s and 2.55 s. For example, stateTimer 1.675
  // gives a = 0.5.
  const float a = (stateTimer - 0.8f) / 1.75f;
  if (a < 0.0f || a >= 1.0f) return;
  rlTexture* mote = rlGetTexture(KELVOBOARD_TEX_GLOW);
  if (!mote) return;
  const float boardW = boardLayout[KELVOBOARD_W], cellW = boardLayout[KELVOBOARD_CELL_W];
  // Guards the divisions by cellW below and empty maps. The form !(cellW > 0) also rejects NaN.
  if (!(cellW > 0.0f) || currentMap.getWidth() <= 0 || currentMap.getHeight() <= 0) return;
  // The level's own cells, not the base grid the board is laid out on.
  vec4 first, last;
  getCellRect(0, 0, &first, KELVOBOARD_RECT_CELL);
  getCellRect(currentMap.getWidth() - 1, currentMap.getHeight() - 1, &last, KELVOBOARD_RECT_CELL);
  const vec4 board(first.x, first.y, last.z, last.w);
  // The scissor is the rectangle spanning the level's first and last cells, so motes outside it
  // are cut off.
  rlSetScissor(board);
  rlSetBlendMode(KELVOBOARD_PASS_ADD);
  for (int s = 0; s < numHeroSlots; ++s) {
    const kelvoMovableObj* hero = getHeroObj(s);
    if (!hero) continue;
    vec4 cell;
    getCellRect(hero->x, hero->y, &cell, 0);
    const float cx = (cell.x + cell.z) * 0.5f, cy = (cell.y + cell.w) * 0.5f;
    // Each mote is half a cell wide.
    const float half = (cell.z - cell.x) * 0.25f;
    for (int j = 0; j < KELVOGAME_NUM_LAYOUT_PHASES; ++j) {
      const float f = s_boardCellLayout.phases[j] * 0.1f;
      // The radius starts at up to 1.25 board widths and shrinks to 0 once a reaches 0.95 - f.
      // Each mote's layout phase f staggers its timing.
      const float r = lightMaxf(0.0f, 0.95f - a - f) * boardW * 1.25f;
      // j * 30 degrees spreads the motes evenly around the hero, and the whole ring turns 1.5
      // times over the arrival.
      const float angle = j * LIGHT_PI / 6.0f + (a - f) * 3.0f * LIGHT_PI;
      const float px = cx + r * sinf(angle), py = cy + r * cosf(angle);
      const float inside = lightMinf(lightMinf(px - board.x, board.z - px), lightMinf(py - board.y, board.w - py));
      // edge is 0 while the mote is within half a mote of the board's edge, and reaches 1 one cell
      // further in. For example, with cellW 40 and half 10, inside 30 gives (30 - 10) / 40 = 0.5.
      const float edge = lightClampf((inside - half) / cellW, 0.0f, 1.0f);
      // Alpha grows with a and fades as the mote closes to within one cell of the hero.
      const float alpha = a * lightMinf(r / cellW, 1.0f) * edge * boardAlpha;
      if (alpha <= 0.0f) continue;
      rlRenderRectFull(mote, vec4(px - half, py - half, px + half, py + half),
                       vec4(ARRIVAL_MOTE_COLOUR.x, ARRIVAL_MOTE_COLOUR.y, ARRIVAL_MOTE_COLOUR.z, alpha));
    }
  }
}

// ===========================================================================
// Prompts
// ===========================================================================

void kelvoGame::renderHeroSwitchHint() {
  // Only shown with the tutorial on, while playing in a level scene. The fade timer below only
  // grows past these checks.
  if (!g_currentProfile || !g_currentProfile->tutorialOn) return;
  if (state != KELVOGAME_STATE_PLAYING || kelvoGetSceneState() != KELVO_SCENE_LEVEL) return;
  const bool following = isFollowingSolution();
  const kelvoMoveList* solution = currentMap.getSolution();
  const kelvoGame* current = kelvoGetCurrentGame();
  const float uiScale = uiGetScale();
  for (int s = 0; s < numHeroSlots; ++s) {
    if (s == shownHero) continue;
    // Prompts are considered while the player has switched heroes by key fewer than 8 times, or
    // while following the solution with fewer than 3 heroes.
    const bool considered =
        g_kelvoState.timesHeroSwitchedViaKeys < 8 || (following && numHeroSlots < 3);
    if (!considered) continue;
    int next = -1;
    float dim = 1.0f;
    bool prompt = false;
    // When following the solution, prompt hero s only when the current step uses a hero other than
    // the shown one and findNextHero picks s. Otherwise, prompt when the current game is not in
    // solution hint mode and findNextHero picks s, at 70% strength.
    if (following) {
      const bool nextMove = solution && solutionStep >= 0 && solutionStep < solution->getNumMoves();
      prompt = nextMove && solution->getHeroUsed(solutionStep) != shownHero && findNextHero(&next) && next == s;
    } else {
      prompt = current && current->hintMode != KELVOGAME_HINT_SOLUTION && findNextHero(&next) && next == s;
      dim = 0.7f;
    }
    if (!prompt) continue;
    const kelvoMovableObj* hero = getHeroObj(s);
    // The hero must be active, in play and on layer 0.
    if (!hero || !hero->active || isObjOut(hero) || hero->layer != 0) continue;
    // The prompt fades in as heroSwitchPromptFade rises to 1.
    const float alpha = boardAlpha * lightMinf(heroSwitchPromptFade, 1.0f) * dim;
    if (alpha <= 0.0f) continue;
    vec4 cell;
    getCellRect(hero->x, hero->y, &cell, KELVOBOARD_RECT_CELL);
    // Glyph 12 is drawn at the cell's top-right corner, 10 UI units lower, 20 UI units tall.
    glyphDrawAction(12, cell.z, cell.y + 10.0f * uiScale, 20.0f * uiScale, alpha);
  }
  // Grows on every call that passes the state checks, including calls that draw no prompt.
  heroSwitchPromptFade += engineGetBaseDeltaSecs();
}

void kelvoGame::renderHints() {
  // Story levels show none of these prompts.
  if (kelvoStoryLevelActive()) return;
  rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
  // 1. The solution arrow.
  const kelvoMoveList* solution = currentMap.getSolution();
  // The arrow is shown only after play begins, in solution or record hint mode, with a valid
  // current step.
  if (!isBeforePlay() && (hintMode == KELVOGAME_HINT_SOLUTION || hintMode == KELVOGAME_HINT_RECORD) && solution &&
      solutionStep >= 0 && solutionStep < solution->getNumMoves()) {
    const kelvoMovableObj* hero = getHeroObj(solution->getHeroUsed(solutionStep));
    rlTexture* arrow = rlGetTexture(KELVOBOARD_TEX_HINT_ARROW);
    // The arrow waits while the hero is moving, so it never points from a cell the hero is
    // leaving.
    if (hero && arrow && hero->active && !isObjOut(hero) && !hero->moving) {
      // The order up, right, down, left matches d = move & 3 and the rotation 90 * d.
      static const int steps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
      const int d = solution->getMove(solutionStep) & 3;
      vec4 r;
      lerpedCellRect(static_cast<float>(hero->x), static_cast<float>(hero->y),
                     static_cast<float>(hero->x + steps[d][0]), static_cast<float>(hero->y + steps[d][1]), 0.5f, 0.8f,
                     &r, KELVOBOARD_RECT_CELL | KELVOBOARD_RECT_CONVEYOR);
      // Hidden until the player has been idle for 0.2 s, full from 1 s.
      const float a = boardAlpha * lightClampf(1.25f * idleTime - 0.25f, 0.0f, 1.0f);
      if (a > 0.0f) rlRenderRotatedFull(arrow, r, vec4(1.0f, 1.0f, 1.0f, a), 90.0f * d);
    }
  }
  // 2. Location boxes.
  const float pulse = lightClampf(0.4f + 0.8f * (0.5f + 0.5f * cosf(2.0f * LIGHT_PI * 0.75f * kelvoGetStageCameraClock())),
                                  0.0f, 1.0f);
  rlTexture* box = rlGetTexture(KELVOBOARD_TEX_HINT_BOX);
  // Captures by reference and resets the shared sparkleClock. When several boxes are drawn in one
  // frame, only the first can spawn a sparkle.
  auto drawBox = [&](int x, int y) {
    vec4 r;
    lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y), 0.0f,
                   1.1f, &r, KELVOBOARD_RECT_CELL | KELVOBOARD_RECT_CONVEYOR);
    if (box) rlRenderRectFull(box, r, vec4(1.0f, 1.0f, 1.0f, boardAlpha * pulse));
    if (sparkleClock > 1.0f) {
      spawnSparkle(x + 0.5f, y + 0.5f, 0.42f, true, 1.25f, vec4(0.2f, 0.93f, 0.2f, 0.5f), 1.0f);
      sparkleClock = 0.0f;
    }
  };
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  if (hintMode == KELVOGAME_HINT_JEWEL) {
    // The collected test needs a profile and an in-range levelId. Otherwise the jewel counts as
    // not collected.
    const bool collected = g_currentProfile && levelId >= 0 && levelId < KELVO_NUM_LEVELS &&
                           g_currentProfile->jewelCollected[levelId] != 0;
    const bool valid = jewelX >= 0 && jewelY >= 0 && jewelX < W && jewelY < H;
    // The jewel's box is shown while the jewel is uncollected (or hostOptions[2] is set), lies on
    // the map and jewelState is below 6.
    if ((!collected || g_kelvoState.hostOptions[2]) && valid && jewelState < 6) drawBox(jewelX, jewelY);
  } else if (hintMode == KELVOGAME_HINT_PORTAL) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // Portal boxes mark red portals on layer 1 with a non-zero layer-0 tile beneath.
        if (currentMap.getTile(x, y, 1) == KELVOOBJ_RED_PORTAL && currentMap.getTile(x, y, 0) != 0) drawBox(x, y);
      }
    }
  }
  // 3. Tutorial marks.
  if ((currentMap.getFlags() & 0x1000) && !isWon() && g_currentProfile && g_currentProfile->tutorialOn) {
    rlContext* ctx = lightBeginPass(this, KELVOBOARD_SHEET_OBJECTS, KELVOBOARD_PASS_ALPHA, W * H);
    if (!ctx) return;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // Sprite 164 is drawn at 35% of the box pulse.
        if (currentMap.getTile(x, y, 1) != 136) continue;  // "hntx"
        addSpriteQuad(ctx, 164, 0, x, y, 1.0f, boardAlpha * 0.35f * pulse, false, 0.0f, KELVOBOARD_RECT_CONVEYOR);
      }
    }
    lightEndPass(ctx);
  }
}
