// Board geometry and sprite quads: how a board is placed into a screen
// rectangle, the rectangles of cells and of things between cells, the detail
// level, and the two quad builders every board sprite goes through.
#include "puzzle/view/kelvoBoard.h"

#include <cmath>
#include <cstdlib>

#include "engine/engine.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoTiles.h"
#include "render/rl.h"
#include "render/rltexture.h"

#define BOARD_PI 3.14159265f

// ===========================================================================
// Tables
// ===========================================================================

const kelvoObjectLook g_objectLooks[KELVOBOARD_NUM_LOOKS] = {
    {28, 29, 101, 104, 107},  // hero
    {30, 31, 100, 103, 106},  // hero carrying gold
    {44, -1, 102, 105, 108},  // "evhe"
    {74, -1, 102, 105, 108},  // ghost
    {75, -1, 100, 103, 106},  // ghost carrying gold
};

// Entry 0 is fully transparent.
const vec4 g_emitterColours[4] = {
    vec4(0.0f, 0.0f, 0.0f, 0.0f),
    vec4(0.97f, 0.84f, 0.42f, 1.0f),
    vec4(0.43f, 0.73f, 0.94f, 1.0f),
    vec4(0.89f, 0.39f, 0.39f, 1.0f),
};

const vec4 g_jubixColours[3] = {
    vec4(1.0f, 0.5f, 0.1f, 1.0f),
    vec4(0.3f, 1.0f, 0.3f, 1.0f),
    vec4(1.0f, 0.3f, 0.8f, 1.0f),
};

kelvoMote g_motes[KELVOBOARD_NUM_MOTES];

const kelvoDressingStyle g_dressingStyles[KELVOBOARD_NUM_DRESSING_STYLES] = {
    {3, vec4(0.7f, 0.3f, 0.3f, 1.0f), 0.1f},  {4, vec4(1.0f, 1.0f, 1.0f, 1.0f), 0.0f},
    {5, vec4(0.8f, 0.8f, 0.8f, 1.0f), 0.05f}, {6, vec4(0.2f, 0.4f, 1.0f, 1.0f), 0.05f},
    {5, vec4(0.8f, 0.6f, 0.2f, 1.0f), 0.1f},  {7, vec4(1.0f, 1.0f, 1.0f, 1.0f), 0.0f},
};

const int g_dressingEdges[KELVOBOARD_NUM_DRESSING_EDGES] = {
    13, 12, 0, 3, 0, 11, 1, 1, 0, 12, 14, 7, 0, 3, 2, 0, 8, 15, 6, 10, 7, 9, 3, 3, 4, 4, 4, 12, 12, 3, 0, 8,
};

const float g_darkEdgePhases[KELVOBOARD_NUM_EDGE_PHASES] = {
    0.6f, 0.23f, 0.9f, 0.47f, 0.7f, 0.1f, 0.3f, 0.85f, 0.42f, 0.95f, 0.18f, 0.65f, 0.5f, 0.32f, 0.75f, 0.05f,
};

// One entry per cell animation kind; kelvoBoardAnimLook is the range-checked way in.
const kelvoCellAnimLook g_cellAnimLooks[KELVOGAME_NUM_CELL_ANIMS] = {
    {0.0f, 0.0f, false},  {30.0f, 0.0f, false}, {0.6f, 0.55f, false}, {0.2f, 0.5f, false},  {0.07f, 0.5f, false},
    {0.07f, 0.5f, false}, {1.2f, 0.4f, false},  {0.6f, 0.25f, false}, {0.2f, 0.25f, false}, {0.0f, 0.0f, false},
    {0.0f, 0.0f, false},  {0.0f, 0.0f, false},  {0.0f, 0.0f, false},  {0.0f, 0.0f, false},  {0.0f, 0.0f, false},
    {0.0f, 0.0f, false},  {0.0f, 0.0f, false},  {0.0f, 0.0f, false},  {0.1f, 0.0f, false},  {0.0f, 0.0f, false},
    {0.0f, 0.0f, true},   {0.0f, 0.0f, false},  {0.2f, 0.5f, false},
};

static const vec4 s_surroundTints[8] = {
    vec4(1.0f, 0.877f, 0.667f, 1.0f),  vec4(0.969f, 1.0f, 0.667f, 1.0f), vec4(0.682f, 1.0f, 0.663f, 1.0f),
    vec4(0.663f, 1.0f, 0.949f, 1.0f),  vec4(0.663f, 0.9f, 1.0f, 1.0f),   vec4(0.773f, 0.663f, 1.0f, 1.0f),
    vec4(0.992f, 0.663f, 1.0f, 1.0f),  vec4(1.0f, 0.663f, 0.808f, 1.0f),
};

vec4 kelvoBoardSurroundTint(int stage) {
  // Stages 88 to 95 take the eight tints in order, e.g. stage 90 the third; every other stage is
  // untinted.
  if (stage >= 88 && stage <= 95) return s_surroundTints[stage - 88];
  return vec4(1.0f, 1.0f, 1.0f, 1.0f);
}

const kelvoCellAnimLook& kelvoBoardAnimLook(int kind) {
  static const kelvoCellAnimLook none = {0.0f, 0.0f, false};
  // An out-of-range kind gets a static all-zero look instead of reading past the table.
  if (kind < 0 || kind >= KELVOGAME_NUM_CELL_ANIMS) return none;
  return g_cellAnimLooks[kind];
}

// ===========================================================================
// Primitives with a budget
// ===========================================================================

int kelvoBoardBeginQuads(rlContext* ctx, int quads, int vertexFormat) {
  // Without a context nothing begins and 0 is returned.
  if (!ctx) return 0;
  // Four vertices per quad, at least one quad and at most the vertex limit: 0 quads still asks for
  // 4 vertices.
  int vertices = quads * 4;
  if (vertices < 4) vertices = 4;
  if (vertices > KELVOBOARD_MAX_PRIM_VERTICES) vertices = KELVOBOARD_MAX_PRIM_VERTICES;
  return rlBeginPrimitive(ctx, RL_PRIM_QUADS, vertices, vertexFormat, 0);
}

bool kelvoBoardReserveQuad(rlContext* ctx) {
  // Fails when no primitive is open or it has no position buffer.
  if (!ctx || ctx->nesting < 1 || !ctx->posStart) return false;
  // Vertices used so far are the bytes written divided by the stride.
  const int used = static_cast<int>((reinterpret_cast<uint8_t*>(ctx->posWrite) -
                                     reinterpret_cast<uint8_t*>(ctx->posStart)) / ctx->stride);
  if (used + 4 <= ctx->numVerticesAllowed) return true;
  // Full: draw what is there and go on in a fresh primitive of the same shape.
  const int allowed = ctx->numVerticesAllowed, format = ctx->vertexFormat, type = ctx->primitiveType;
  rlEndPrimitive(ctx);
  // Success needs room for at least one quad in the new primitive.
  return rlBeginPrimitive(ctx, type, allowed, format, 0) >= 4;
}

// ===========================================================================
// Layout
// ===========================================================================

// The base cells are sized so that a grid of 18 columns and 10 rows fits the
// layout area and the pane (boards of 16 to 18 columns are centred on the
// 17-column base grid). A board of 19 columns or of more than 10 rows, in cells
// of that size, would reach past the pane and, in play, under the header or off
// the screen: it is shrunk to that grid.
float kelvoGame::boardFitFactor(int columns, int rows) {
  // An empty size is left unscaled.
  if (columns <= 0 || rows <= 0) return 1.0f;
  // Example: a 20 by 8 board gives min(1, 0.9, 1.25) = 0.9; 18 by 10 or smaller stays at 1.
  return fminf(1.0f, fminf(18.0f / columns, 10.0f / rows));
}

vec2 kelvoBoardFrameShift(const kelvoMap* map) {
  // Without a map there is no shift.
  if (!map) return vec2(0.0f, 0.0f);
  const int W = map->getWidth(), H = map->getHeight();
  // Bounding box of the non-background cells on layer 0, started inverted so the first cell sets
  // it.
  int x0 = W, y0 = H, x1 = -1, y1 = -1;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (map->getTile(x, y, 0) == KELVOOBJ_BACKGROUND) continue;
      x0 = x < x0 ? x : x0;
      x1 = x > x1 ? x : x1;
      y0 = y < y0 ? y : y0;
      y1 = y > y1 ? y : y1;
    }
  }
  // A map of background only is not shifted.
  if (x1 < 0) return vec2(0.0f, 0.0f);
  // Shift in cells that centres the box on the map. Example: width 10 with cells in columns 2 to 5
  // gives 0.5 * (9 - 7) = 1 cell right.
  return vec2(0.5f * static_cast<float>((W - 1) - (x0 + x1)), 0.5f * static_cast<float>((H - 1) - (y0 + y1)));
}

void kelvoGame::layoutBoard(const kelvoMap* map, bool fit, float x0, float y0, float x1, float y1) {
  float* L = boardLayout;
  // Without a map the reset map size is laid out.
  const int W = map ? map->getWidth() : KELVO_MAP_RESET_WIDTH;
  const int H = map ? map->getHeight() : KELVO_MAP_RESET_HEIGHT;
  // Only the width is guarded, as it is divided by below.
  const float screenW = g_engine.logicalWidth > 0.0f ? g_engine.logicalWidth : 1.0f;
  const float screenH = g_engine.logicalHeight;
  // 1.
  boardRect = vec4(x0, y0, x1, y1);
  float bx = x0, by = y0, bw = x1 - x0, bh = y1 - y0;

  // Fit mode gives square cells that fit the rectangle and makes the board and area the whole
  // screen below the header, then returns.
  if (fit) {
    const float header = kelvoHudHeaderHeight();
    // The smaller per-column or per-row size wins, e.g. 800 by 400 for 16 by 10 cells gives
    // min(50, 40) = 40.
    const float cw = (W > 0 && H > 0) ? fminf(bw / W, bh / H) : 0.0f;
    boardScale = bw / screenW;
    L[KELVOBOARD_CELL_W] = L[KELVOBOARD_CELL_H] = cw;
    L[KELVOBOARD_SPRITE_W] = L[KELVOBOARD_SPRITE_H] = cw;
    L[KELVOBOARD_X] = L[KELVOBOARD_AREA_X] = 0.0f;
    L[KELVOBOARD_Y] = L[KELVOBOARD_AREA_Y] = header;
    L[KELVOBOARD_W] = L[KELVOBOARD_AREA_W] = L[KELVOBOARD_AREA_SIZE_W] = screenW;
    L[KELVOBOARD_H] = L[KELVOBOARD_AREA_H] = L[KELVOBOARD_AREA_SIZE_H] = screenH - header;
    return;
  }

  // 2, 3.
  float scale = bw / screenW;
  // A demo pane with a board wider than 17 or taller than 10 shrinks by a further 0.9, as every
  // board does on PC or TV.
  const bool bigPane = demo && displayMode == KELVOGAME_DISPLAY_PANE && (W > 17 || H > 10);
  // Example: a 20 by 10 board on PC gets 0.9 * 0.9 = 0.81.
  const float k = ((bigPane || engineIsPcOrTv()) ? 0.9f : 1.0f) * boardFitFactor(W, H);
  scale *= k;
  bw *= k;
  bh *= k;
  boardScale = scale;
  // 4, 5.
  float ax = bx, ay = by, aw = bw, ah = bh;
  L[KELVOBOARD_CELL_W] = s_boardCellLayout.cellWidth * scale;
  L[KELVOBOARD_CELL_H] = s_boardCellLayout.cellHeight * scale;
  L[KELVOBOARD_SPRITE_W] = s_boardCellLayout.bigCellWidth * scale;
  L[KELVOBOARD_SPRITE_H] = s_boardCellLayout.bigCellHeight * scale;
  // 6.
  const float cx = (x1 - x0 - bw) * 0.5f, cy = (y1 - y0 - bh) * 0.5f;
  bx += cx;
  by += cy;
  ax += cx;
  ay += cy;
  // 7. The area keeps the board in its middle, as the background's UV grid
  // assumes.
  const float ox = s_boardCellLayout.originX * scale, oy = s_boardCellLayout.originY * scale;
  bx += ox;
  by += oy;
  // The area widens by twice the origin shift and moves by ox - |ox|, so its centre moves by ox,
  // the same as the board's.
  ax += ox - fabsf(ox);
  ay += oy - fabsf(oy);
  aw += 2.0f * fabsf(ox);
  ah += 2.0f * fabsf(oy);
  // 8.
  const float cw = L[KELVOBOARD_CELL_W], ch = L[KELVOBOARD_CELL_H];
  // Even widths lose one cell and width 19 two; past 17 columns the sign flips so the board grows
  // instead. Example: width 16 moves the board half a cell right and narrows it by one cell; width
  // 18 widens it by one.
  float dx = (W % 2 == 0) ? cw : (W == 19 ? 2.0f * cw : 0.0f);
  if (W > 17) dx = -dx;
  bx += dx * 0.5f;
  bw -= dx;
  // 9.
  float dy = (H % 2 == 1) ? ch : (H == 12 ? 2.0f * ch : 0.0f);
  if (H > 10) dy = -dy;
  by += dy * 0.5f;
  bh -= dy;
  // The board the player sees, not its map, is centred: the map moves under
  // it (the frame stays inside where the map was, so a board that fitted
  // still fits).
  const vec2 frame = kelvoBoardFrameShift(map);
  bx += frame.x * cw;
  by += frame.y * ch;
  // 10.
  const int scene = kelvoGetSceneState();
  // In play the area is the whole screen below the header, whatever the rectangle given.
  if (scene == KELVO_SCENE_LEVEL || scene == KELVO_SCENE_LEVEL_ZOOMIN_SLOW) {
    const float header = kelvoHudHeaderHeight();
    ax = 0.0f;
    ay = header;
    aw = screenW;
    ah = screenH - header;
  }
  L[KELVOBOARD_X] = bx;
  L[KELVOBOARD_Y] = by;
  L[KELVOBOARD_W] = bw;
  L[KELVOBOARD_H] = bh;
  L[KELVOBOARD_AREA_X] = ax;
  L[KELVOBOARD_AREA_Y] = ay;
  L[KELVOBOARD_AREA_W] = aw;
  L[KELVOBOARD_AREA_H] = ah;
  L[KELVOBOARD_AREA_SIZE_W] = aw;
  L[KELVOBOARD_AREA_SIZE_H] = ah;
}

// ===========================================================================
// Cell rectangles
// ===========================================================================

vec4 kelvoGame::getCellRect(int x, int y, vec4* out, int flags) const {
  vec4 r;
  // With t 0 and every edge factor 1 the result is exactly one cell or sprite size centred on the
  // cell.
  getLerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y), 0.0f,
                    1.0f, 1.0f, 1.0f, 1.0f, &r.x, &r.y, &r.z, &r.w, flags);
  if (out) *out = r;
  return r;
}

void kelvoGame::getLerpedCellRect(float ax, float ay, float bx, float by, float t, float eLeft, float eTop,
                                  float eRight, float eBottom, float* x0, float* y0, float* x1, float* y1,
                                  int flags) const {
  const float* L = boardLayout;
  // The position is interpolated from a to b by t.
  float px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
  if (flags & KELVOBOARD_RECT_CONVEYOR) {
    // The conveyor offset is looked up at the truncated start cell, not the interpolated one.
    const vec2 o = getConveyorOffset(static_cast<int>(ax), static_cast<int>(ay));
    px += o.x;
    py += o.y;
  }
  // Cell centre in screen units, e.g. column 2 with 40-unit cells sits at the board x plus 100.
  const float cx = L[KELVOBOARD_X] + (px + 0.5f) * L[KELVOBOARD_CELL_W];
  const float cy = L[KELVOBOARD_Y] + (py + 0.5f) * L[KELVOBOARD_CELL_H];
  const bool cell = (flags & KELVOBOARD_RECT_CELL) != 0;
  // The CELL flag selects the cell size; otherwise the larger sprite size is used.
  const float w = cell ? L[KELVOBOARD_CELL_W] : L[KELVOBOARD_SPRITE_W];
  const float h = cell ? L[KELVOBOARD_CELL_H] : L[KELVOBOARD_SPRITE_H];
  *x0 = cx - eLeft * w * 0.5f;
  *y0 = cy - eTop * h * 0.5f;
  *x1 = cx + eRight * w * 0.5f;
  *y1 = cy + eBottom * h * 0.5f;
}

void kelvoGame::lerpedCellRect(float ax, float ay, float bx, float by, float t, float e, vec4* out, int flags) const {
  getLerpedCellRect(ax, ay, bx, by, t, e, e, e, e, &out->x, &out->y, &out->z, &out->w, flags);
}

void kelvoGame::lerpedCellRectEdges(float ax, float ay, float bx, float by, float t, float eLeft, float eTop,
                                    float eRight, float eBottom, vec4* out, int flags) const {
  getLerpedCellRect(ax, ay, bx, by, t, eLeft, eTop, eRight, eBottom, &out->x, &out->y, &out->z, &out->w, flags);
}

// ===========================================================================
// Detail level and sprite UVs
// ===========================================================================

void kelvoGame::getTexelSize(int texture, float* u, float* v) const {
  int w = rlTextureWidth(texture), h = rlTextureHeight(texture);
  const rlTexture* slot = rlGetTexture(texture);
  if (slot && rlTextureHasMipmaps(slot)) {
    // The mip level in use is what a neighbouring cell could bleed in from.
    const float cell = boardLayout[KELVOBOARD_CELL_W], base = getBaseCellWidth();
    // With mipmaps, cells under a quarter of the base width use the texel of mip level 2 and under
    // half level 1, e.g. a 1024-wide texture at 0.4 of the base gives a texel of 1/512.
    if (cell < base * 0.25f) {
      w >>= 2;
      h >>= 2;
    } else if (cell < base * 0.5f) {
      w >>= 1;
      h >>= 1;
    }
  }
  *u = w > 0 ? 1.0f / w : 0.0f;
  *v = h > 0 ? 1.0f / h : 0.0f;
}

int kelvoGame::getSpriteUVRect(int sprite, int frame, vec4* out, bool lowDetail) const {
  *out = vec4(0.0f, 0.0f, 0.0f, 0.0f);
  // On a bad sprite or sheet the rectangle stays zero and -1 is returned.
  if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) return -1;
  const kelvoSpriteDef& def = kelvoSpriteDefs[sprite];
  if (def.sheet < 0 || def.sheet >= KELVO_NUM_SPRITE_SHEETS) return -1;
  const kelvoSpriteSheet& sheet = kelvoSpriteSheets[def.sheet];
  const int columns = static_cast<int>(sheet.columns);
  if (frame < 0) frame = 0;
  int x = def.cellX, y = def.cellY;
  // Sprites 14 to 16 lay out five frames per row, three cells apart: frame 7 is six cells right
  // and one row down.
  if (sprite >= 14 && sprite <= 16) {
    x += 3 * (frame % 5);
    y += frame / 5;
  } else if (columns > 0) {
    x += frame;
    y += x / columns;
    x %= columns;
  }
  const int texture = getAtlasTexture(def.sheet, lowDetail);
  float tu = 0.0f, tv = 0.0f;
  // The UVs are inset by one texel on each side so neighbouring cells do not bleed in; without a
  // texture there is no inset.
  if (texture >= 0) getTexelSize(texture, &tu, &tv);
  out->x = x / sheet.columns + tu;
  out->y = y / sheet.rows + tv;
  out->z = (x + def.cellsWide) / sheet.columns - tu;
  out->w = (y + def.cellsHigh) / sheet.rows - tv;
  return texture;
}

// ===========================================================================
// Quads
// ===========================================================================

void kelvoGame::addSpriteQuad(rlContext* ctx, int sprite, int frame, int cellX, int cellY, float scale, float alpha,
                              bool rotate, float angle, int flags, float aTL, float aTR, float aBL, float aBR) {
  if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) return;
  const kelvoSpriteDef& def = kelvoSpriteDefs[sprite];
  vec4 uv;
  getSpriteUVRect(sprite, frame, &uv, hasTinyCells());
  const float s = def.scale * scale;
  // A sprite several cells wide or high is centred on its anchor by these many cells each side: 3
  // cells give 1, while 2 give 0, so such a sprite spans only the anchor cell's scaled rectangle.
  const int hw = (def.cellsWide - 1) / 2, hh = (def.cellsHigh - 1) / 2;
  vec4 first, last;
  lerpedCellRect(static_cast<float>(cellX - hw), static_cast<float>(cellY - hh), static_cast<float>(cellX - hw),
                 static_cast<float>(cellY - hh), 0.0f, s, &first, flags);
  if (hw > 0 || hh > 0) {
    lerpedCellRect(static_cast<float>(cellX + hw), static_cast<float>(cellY + hh), static_cast<float>(cellX + hw),
                   static_cast<float>(cellY + hh), 0.0f, s, &last, flags);
  } else {
    last = first;
  }
  // The quad runs from the top-left rectangle's top-left corner to the bottom-right rectangle's
  // bottom-right corner.
  const float x0 = first.x, y0 = first.y, x1 = last.z, y1 = last.w;
  addQuad(ctx, x0, y0, x1, y1, uv.x, uv.y, uv.z, uv.w, rotate, angle, def.tint, alpha, aTL, aTR, aBL, aBR,
          (x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
}

void kelvoGame::addQuad(rlContext* ctx, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                        float v1, bool rotate, float angle, const vec4& tint, float alpha, float aTL, float aTR,
                        float aBL, float aBR, float pivotX, float pivotY) {
  // With no room in the primitive the quad is dropped.
  if (!kelvoBoardReserveQuad(ctx)) return;
  // Corners go top-left, top-right, bottom-left, bottom-right, the same order as the corner
  // alphas.
  float xs[4] = {x0, x1, x0, x1};
  float ys[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u0, u1};
  const float vs[4] = {v0, v0, v1, v1};
  const float as[4] = {aTL, aTR, aBL, aBR};
  if (rotate) {
    // The angle is in degrees and turns the corners about the pivot; on a y-down screen a positive
    // angle turns clockwise.
    const float a = angle * BOARD_PI / 180.0f;
    const float c = cosf(a), s = sinf(a);
    for (int i = 0; i < 4; ++i) {
      const float dx = xs[i] - pivotX, dy = ys[i] - pivotY;
      xs[i] = pivotX + c * dx - s * dy;
      ys[i] = pivotY + s * dx + c * dy;
    }
  }
  for (int i = 0; i < 4; ++i) {
    rlVertex2f(ctx, xs[i], ys[i]);
    rlTexCoord2f(ctx, 0, us[i], vs[i]);
    // Vertex alpha is the tint alpha times the overall alpha times that corner's alpha.
    rlColour4f(ctx, tint.x, tint.y, tint.z, tint.w * alpha * as[i]);
  }
}
