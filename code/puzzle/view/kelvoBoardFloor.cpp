// The board's floor: the background picture cut into the board's cells (and
// shown through the border pieces' shapes), the surround frame, the blocks
// from the pack's tile sheet, and the cracks of blocks that are breaking.
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoTiles.h"
#include "render/rl.h"

// Border pieces are tile codes with the WRAP flag. They are drawn in the border pass of the
// background and by renderSurround.
static bool floorIsBorderTile(int tile) {
  return kelvoIsTileCode(tile) && g_tileTypes.hasFlag(tile, KELVOTILEFLAG_WRAP);
}

// A second texture set is written only when uv1 is given, which matches the two-texture vertex
// format. Position, texture coordinates and colour go in the order the render layer reads them.
static void floorWriteVertex(rlContext* ctx, float x, float y, float u0, float v0, const float* uv1, float u1,
                             float v1, const vec4& colour) {
  rlVertex2f(ctx, x, y);
  rlTexCoord2f(ctx, 0, u0, v0);
  if (uv1) rlTexCoord2f(ctx, 1, u1, v1);
  rlColour4v(ctx, colour);
}

// ===========================================================================
// Background
// ===========================================================================

void kelvoGame::renderBackground(int texture, float u0, float v0, float u1, float v1, float alpha, bool overlay,
                                 bool dark, const vec4& colour, int passes) {
  rlTexture* picture = rlGetTexture(texture);
  // A missing or unloaded picture, or an empty map, draws nothing.
  if (!picture || !rlTextureIsLoaded(picture)) return;
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  if (W <= 0 || H <= 0) return;
  const float* L = boardLayout;
  // 1.
  const float rw = L[KELVOBOARD_AREA_W] != 0.0f ? L[KELVOBOARD_W] / L[KELVOBOARD_AREA_W] : 1.0f;
  const float rh = L[KELVOBOARD_AREA_H] != 0.0f ? L[KELVOBOARD_H] / L[KELVOBOARD_AREA_H] : 1.0f;
  const float gu = (u1 - u0) * (rw - 1.0f), gv = (v1 - v0) * (rh - 1.0f);
  float du = (u1 - u0 + gu) / W, dv = (v1 - v0 + gv) / H;
  // A board moved to the middle of its map keeps the picture where it was on
  // the screen, so that the floor stays in register with the scenery around.
  const vec2 frame = kelvoBoardFrameShift(&currentMap);
  // The frame shift is in cells, so it is scaled by the size of one cell in texture space.
  float startU = u0 - gu * 0.5f + frame.x * du, startV = v0 - gv * 0.5f + frame.y * dv;
  // 2, 3.
  const float grey = slot == KELVOGAME_PLAY_SLOT ? 0.5f : 1.0f;
  vec4 col(grey, grey, grey, alpha);
  // An overlay ignores the uv window. It scrolls with drift, gives each cell 0.35/W of the
  // texture, which wraps, and takes its colour from the caller.
  if (overlay) {
    startU = drift;
    startV = drift * 0.5f;
    du = 0.35f / W;
    dv = 0.35f / H;
    col = vec4(colour.x, colour.y, colour.z, colour.w * alpha);
  }
  rlTexture* surround = rlGetTexture(getAtlasTexture(KELVOBOARD_SHEET_SURROUND, true));
  const bool tiny = hasTinyCells();
  // Pass 0 draws floor cells and pass 1 draws border pieces. The passes argument picks one of them
  // or both, and the border pass is skipped when there is no surround atlas.
  for (int pass = 0; pass < 2; ++pass) {
    const bool borderPass = pass == 1;
    if (passes != KELVOBOARD_MODE_BOTH && passes != pass) continue;
    if (borderPass && !surround) continue;
    rlContext* ctx = rlStartContext();
    // 4, 5.
    rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
    // In the border pass, the border piece's sprite sits on unit 0 and gives the cell's shape,
    // while the picture sits on unit 1 with wrap and is read through the second texture set.
    if (borderPass) {
      rlSetTexture(0, surround);
      rlSetTexWrap(0, false);
      rlSetTexCombine(0, 5);
      rlSetTexture(1, picture);
      rlSetTexWrap(1, true);
      rlSetTexCombine(1, 6);
      rlSetTextureShader(5);
    } else {
      rlSetTexture(0, picture);
      if (overlay) rlSetTexWrap(0, true);
    }
    const int format = borderPass ? KELVOBOARD_VF_TWO_TEX : KELVOBOARD_VF_ONE_TEX;
    // Room is asked for every cell; kelvoBoardReserveQuad splits the primitive when it fills.
    if (kelvoBoardBeginQuads(ctx, W * H, format) > 0) {
      // 6. The extra row H holds no cell to draw.
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const int floor = currentMap.getTileAt(x, y);
          if (floor == KELVOOBJ_BACKGROUND) continue;
          // Cells with KELVOOBJ_BEBE in layer 2 are drawn only when dark is true, and all other
          // cells only when it is false.
          if ((currentMap.getTile(x, y, 2) == KELVOOBJ_BEBE) != dark) continue;
          if (floorIsBorderTile(floor) != borderPass) continue;
          // This fails only when no primitive is open, and the break leaves just the current row.
          if (!kelvoBoardReserveQuad(ctx)) break;
          vec4 r;
          getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
          const float gx0 = startU + x * du, gx1 = gx0 + du;
          float gy[4] = {startV + y * dv, startV + y * dv, startV + (y + 1) * dv, startV + (y + 1) * dv};
          if (overlay) {
            // The jitter table is read at shared corners (x+1, y+1), so neighbouring cells move
            // their common corners together and the overlay stays unbroken.
            gy[0] += cellJitter[y][x] * 0.45f * dv;
            gy[1] += cellJitter[y][x + 1] * 0.45f * dv;
            gy[2] += cellJitter[y + 1][x] * 0.45f * dv;
            gy[3] += cellJitter[y + 1][x + 1] * 0.45f * dv;
          }
          const float gxs[4] = {gx0, gx1, gx0, gx1};
          const float xs[4] = {r.x, r.z, r.x, r.z}, ys[4] = {r.y, r.y, r.w, r.w};
          vec4 shape(0.0f, 0.0f, 0.0f, 0.0f);
          // Only the border pass reads the shape; the floor pass leaves it at zero.
          if (borderPass) getSpriteUVRect(g_tileTypes.getSprite(floor), 0, &shape, tiny);
          const float su[4] = {shape.x, shape.z, shape.x, shape.z}, sv[4] = {shape.y, shape.y, shape.w, shape.w};
          for (int i = 0; i < 4; ++i) {
            if (borderPass) {
              const float set1[2] = {gxs[i], gy[i]};
              floorWriteVertex(ctx, xs[i], ys[i], su[i], sv[i], set1, gxs[i], gy[i], col);
            } else {
              floorWriteVertex(ctx, xs[i], ys[i], gxs[i], gy[i], nullptr, 0.0f, 0.0f, col);
            }
          }
        }
      }
      rlEndPrimitive(ctx);
    }
    rlEndContext(ctx);
    // 7.
    rlSetTexCombine(0, 2);
    rlSetTextureShader(1);
    if (borderPass) {
      // Unit 1 and its wrap are cleared, so that later one-texture draws do not read the picture.
      rlSetTexWrap(1, false);
      rlSetTexture(1, nullptr);
    } else if (overlay) {
      rlSetTexWrap(0, false);
    }
  }
}

// ===========================================================================
// Surround
// ===========================================================================

int kelvoGame::getSurroundStyle() const { return (currentMap.getFlags() & (0x10 | 0x2000)) ? 1 : 0; }

void kelvoGame::renderSurround(float alpha, int pass) {
  // Only the alpha pass draws; the additive call from render draws nothing.
  if (pass != KELVOBOARD_PASS_ALPHA) return;
  const int texture = getAtlasTexture(KELVOBOARD_SHEET_SURROUND, true);
  rlTexture* atlas = rlGetTexture(texture);
  if (!atlas) return;
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  const kelvoSpriteSheet& sheet = kelvoSpriteSheets[KELVOBOARD_SHEET_SURROUND];
  // The atlas row is the surround style plus one, and the column is the sprite's cellX. Each edge
  // is pulled in by one texel so that neighbouring frames do not bleed in: with 8 columns, column
  // 3 spans u from 3/8+tu to 4/8-tu.
  const float row = static_cast<float>(getSurroundStyle() + 1);
  float tu = 0.0f, tv = 0.0f;
  getTexelSize(texture, &tu, &tv);
  // The tint is white outside stages 88..95.
  const vec4 tint = kelvoBoardSurroundTint(stage);
  rlContext* ctx = rlStartContext();
  rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
  rlSetTexture(0, atlas);
  if (kelvoBoardBeginQuads(ctx, W * H, KELVOBOARD_VF_ONE_TEX) > 0) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const int floor = currentMap.getTileAt(x, y);
        if (!floorIsBorderTile(floor)) continue;
        const int sprite = g_tileTypes.getSprite(floor);
        // Sprite indices outside the sprite table are skipped.
        if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) continue;
        const float column = static_cast<float>(kelvoSpriteDefs[sprite].cellX);
        vec4 r;
        getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
        addQuad(ctx, r.x, r.y, r.z, r.w, column / sheet.columns + tu, row / sheet.rows + tv,
                (column + 1.0f) / sheet.columns - tu, (row + 1.0f) / sheet.rows - tv, false, 0.0f, tint, alpha, 1.0f,
                1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
      }
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}

// ===========================================================================
// Blocks
// ===========================================================================

bool kelvoGame::isBlockCell(int x, int y, bool fromEdge) const {
  // Cells outside the largest map size are never blocks.
  if (x < 0 || y < 0 || x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) return false;
  const int kind = cellAnimKind[y][x];
  // Cells with animation kinds 14, 15 and 16 are left out; renderCracks draws kinds 14 and 15
  // itself.
  if (kind == 14 || kind == 15 || kind == 16) return false;
  const int floor = currentMap.getTileAt(x, y);
  if (!kelvoIsTileCode(floor) || !g_tileTypes.hasFlag(floor, KELVOTILEFLAG_BLOCK)) return false;
  // fromEdge splits the blocks into two sets: false for the main batch and true for those that
  // renderBlocks copies across a wrapping edge.
  return isConveyorFromEdge(x, y) == fromEdge;
}

// The atlas frame of a block tile for the stage's block frames.
static int floorBlockFrame(const kelvoGame* game, int tile, const vec3& blockFrames) {
  const float frames[3] = {blockFrames.x, blockFrames.y, blockFrames.z};
  const int variant = g_tileTypes.getVariant(tile);
  // Only variants 0..2 take a frame from the stage; any other variant, or a frame that is not
  // positive, uses frame 0.
  if (variant < 0 || variant > 2) return 0;
  const int frame = game->getVariantFrame(tile, frames);
  return frame > 0 ? frame : 0;
}

void kelvoGame::renderBlocks(const vec3& blockFrames) {
  const int texture = getAtlasTexture(KELVOBOARD_SHEET_PACK, true);
  rlTexture* sheet = rlGetTexture(texture);
  if (!sheet) return;
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  const vec4 base = getBoardTint();
  // The board tint's own alpha is scaled by boardAlpha.
  const vec4 tint(base.x, base.y, base.z, base.w * boardAlpha);
  // 1.
  rlContext* ctx = rlStartContext();
  rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
  rlSetTexture(0, sheet);
  if (kelvoBoardBeginQuads(ctx, W * H, KELVOBOARD_VF_ONE_TEX) > 0) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        if (!isBlockCell(x, y, false)) continue;
        const int tile = currentMap.getTileAt(x, y);
        const int sprite = g_tileTypes.getSprite(tile);
        if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) continue;
        vec4 uv, r;
        getSpriteUVRect(sprite, floorBlockFrame(this, tile, blockFrames), &uv, true);
        // Equal start and end cells at t = 0 give the cell's own place, grown by the sprite's
        // scale and moved by its conveyor offset.
        lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y),
                       0.0f, kelvoSpriteDefs[sprite].scale, &r, KELVOBOARD_RECT_CONVEYOR);
        addQuad(ctx, r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, false, 0.0f, tint, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                0.0f, 0.0f);
      }
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
  // 2. Blocks a conveyor carries over a wrapping edge show on both sides.
  if (!hasConveyors) return;
  const float cw = boardLayout[KELVOBOARD_CELL_W], ch = boardLayout[KELVOBOARD_CELL_H];
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (!isBlockCell(x, y, true)) continue;
      const int tile = currentMap.getTileAt(x, y);
      const int sprite = g_tileTypes.getSprite(tile);
      if (sprite < 0 || sprite >= KELVO_NUM_SPRITES) continue;
      vec4 uv, r, clip;
      getSpriteUVRect(sprite, floorBlockFrame(this, tile, blockFrames), &uv, true);
      const float e = kelvoSpriteDefs[sprite].scale;
      lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y), 0.0f,
                     e, &r, KELVOBOARD_RECT_CONVEYOR);
      // Each copy is clipped to its own cell grown by 2 px. This leaves the scissor changed, which
      // render then restores.
      getCellRect(x, y, &clip, KELVOBOARD_RECT_CELL);
      rlSetScissorCoords(clip.x - 2.0f, clip.y - 2.0f, clip.z + 2.0f, clip.w + 2.0f);
      rlRenderRect(sheet, r, uv, tint);
      // The copy leaving through the opposite border: walk along the belt to
      // the border piece, never further than across the board.
      const kelvoConveyorCell* belt = getConveyorCell(x, y);
      if (!belt || (belt->dx == 0 && belt->dy == 0)) continue;
      const int dx = belt->dx, dy = belt->dy;
      int nx = x + dx, ny = y + dy;
      bool found = false;
      // The walk stops at the map edge, or after W+H steps at most. A belt that reaches the edge
      // without meeting a border piece shows no second copy.
      for (int steps = 0; steps < W + H; ++steps) {
        if (nx < 0 || ny < 0 || nx >= W || ny >= H) break;
        if (floorIsBorderTile(currentMap.getTileAt(nx, ny))) {
          found = true;
          break;
        }
        nx += dx;
        ny += dy;
      }
      if (!found) continue;
      getCellRect(nx, ny, &clip, KELVOBOARD_RECT_CELL);
      rlSetScissorCoords(clip.x - 2.0f, clip.y - 2.0f, clip.z + 2.0f, clip.w + 2.0f);
      const vec2 offset = getConveyorOffset(x, y);
      vec4 beyond;
      // The second copy starts one step past the border piece and slides by the same conveyor
      // offset, so it enters as the first one leaves. For example, an offset of 0.25 with a 40 px
      // cell moves it by 10 px.
      lerpedCellRect(static_cast<float>(nx + dx), static_cast<float>(ny + dy), static_cast<float>(nx + dx),
                     static_cast<float>(ny + dy), 0.0f, e, &beyond, 0);
      beyond.x += offset.x * cw;
      beyond.z += offset.x * cw;
      beyond.y += offset.y * ch;
      beyond.w += offset.y * ch;
      rlRenderRect(sheet, beyond, uv, tint);
    }
  }
}

// ===========================================================================
// Cracks
// ===========================================================================

void kelvoGame::renderCracks(int layer, float alpha, const vec3& blockFrames) {
  (void)layer;
  const int W = currentMap.getWidth(), H = currentMap.getHeight();
  rlTexture* objects = rlGetTexture(getAtlasTexture(KELVOBOARD_SHEET_OBJECTS, true));
  rlTexture* pack = rlGetTexture(getAtlasTexture(KELVOBOARD_SHEET_PACK, true));
  const bool tiny = hasTinyCells();
  const vec4 base = getBoardTint();
  const vec4 tint(base.x, base.y, base.z, alpha);
  bool any = false;
  // A quick scan for kinds 13..15 comes first. When there is none, or the objects atlas is
  // missing, nothing is drawn.
  for (int y = 0; y < H && !any; ++y)
    for (int x = 0; x < W && !any; ++x) any = cellAnimKind[y][x] >= 13 && cellAnimKind[y][x] <= 15;
  if (!any || !objects) return;
  // 1. The block with the crack's shape cut out of it.
  if (pack) {
    rlContext* ctx = rlStartContext();
    rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
    rlSetTexture(0, objects);
    rlSetTexCombine(0, 5);
    rlSetTexture(1, pack);
    rlSetTexCombine(1, 6);
    rlSetTextureShader(5);
    if (kelvoBoardBeginQuads(ctx, W * H, KELVOBOARD_VF_TWO_TEX) > 0) {
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const int kind = cellAnimKind[y][x];
          // Kind 13 gets no masked block, only the crack lines of step 3.
          if (kind != 14 && kind != 15) continue;
          const int tile = currentMap.getTileAt(x, y);
          const int sprite = kelvoIsTileCode(tile) ? g_tileTypes.getSprite(tile) : -1;
          // Only blocks from the pack sheet can be masked.
          if (sprite < 0 || sprite >= KELVO_NUM_SPRITES || kelvoSpriteDefs[sprite].sheet != KELVOBOARD_SHEET_PACK)
            continue;
          if (!kelvoBoardReserveQuad(ctx)) break;
          vec4 mask, block, r;
          getSpriteUVRect(kind == 14 ? 61 : 62, 0, &mask, tiny);
          getSpriteUVRect(sprite, floorBlockFrame(this, tile, blockFrames), &block, tiny);
          lerpedCellRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y),
                         0.0f, kelvoSpriteDefs[sprite].scale, &r, KELVOBOARD_RECT_CONVEYOR);
          // The mask's corners turn by whole quarter turns.
          const float mu[4] = {mask.x, mask.z, mask.z, mask.x}, mv[4] = {mask.y, mask.y, mask.w, mask.w};
          // The quarter turn is the whole part of the animation time, masked to 0..3; for example,
          // a time of 5.7 gives 1. With turn 1, the top-left vertex takes the top-right corner of
          // the mask.
          const int turn = static_cast<int>(cellAnimTime[y][x]) & 3;
          static const int cornerRing[4] = {0, 1, 3, 2};  // TL, TR, BL, BR around the ring TL TR BR BL
          const float xs[4] = {r.x, r.z, r.x, r.z}, ys[4] = {r.y, r.y, r.w, r.w};
          const float bu[4] = {block.x, block.z, block.x, block.z}, bv[4] = {block.y, block.y, block.w, block.w};
          for (int i = 0; i < 4; ++i) {
            const int ring = (cornerRing[i] + turn) & 3;
            const float set1[2] = {bu[i], bv[i]};
            floorWriteVertex(ctx, xs[i], ys[i], mu[ring], mv[ring], set1, bu[i], bv[i], tint);
          }
        }
      }
      rlEndPrimitive(ctx);
    }
    rlEndContext(ctx);
    // 2.
    rlSetTexCombine(0, 2);
    rlSetTextureShader(1);
    rlSetTexture(1, nullptr);
  }
  // 3. Crack lines over the block.
  if (tiny) return;
  rlContext* ctx = rlStartContext();
  rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
  rlSetTexture(0, objects);
  if (kelvoBoardBeginQuads(ctx, W * H, KELVOBOARD_VF_ONE_TEX) > 0) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const int kind = cellAnimKind[y][x];
        if (kind < 13 || kind > 15) continue;
        // The lines turn by the same quarter turns as the mask so the two stay lined up. Kinds 13,
        // 14 and 15 use sprites 58, 59 and 60.
        const float angle = 90.0f * (static_cast<int>(cellAnimTime[y][x]) & 3);
        addSpriteQuad(ctx, 58 + (kind - 13), 0, x, y, 1.0f, alpha, true, angle, KELVOBOARD_RECT_CONVEYOR);
      }
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}
