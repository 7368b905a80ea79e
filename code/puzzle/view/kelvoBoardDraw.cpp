// Board rendering: the single entry point that lays a board out and draws its
// passes in a fixed order with fixed blend modes, so that floors, tiles,
// objects, light and prompts stack the same way on every board (the played
// level, a stage pane, a preview on a page).
#include <cmath>

#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoTiles.h"
#include "render/rl.h"

#define DRAW_MAP_PARTLY_DARK 0x20000
#define DRAW_MAP_DRESSING 0x180

// Lays the board out for screenRect, then draws it in a fixed order. Backgrounds come first, then
// layers from the top down, then heroes on the floor, particles, additive light and glows,
// prompts, and last the closing flash. Passes that change the scissor are followed by
// rlSetScissor(clip), so each later pass is clipped the same way.
void kelvoGame::render(int backgroundTexture, int extraTexture, const vec3& blockFrames, const vec4& screenRect,
                       const vec4& backgroundUV, float headerLine, bool clipToBoard, int mode) {
  (void)extraTexture;  // passed by the callers for their own use; the board never draws it
  // ---- set-up ----
  viewZoom = headerLine;
  // A secret level ignores the caller's frames. The chosen frames are kept in wallFrames and are
  // also passed to renderBlocks and renderCracks.
  const vec3 frames = isSecretLevel() ? KELVOBOARD_SECRET_FRAMES : blockFrames;
  wallFrames[0] = frames.x;
  wallFrames[1] = frames.y;
  wallFrames[2] = frames.z;
  updateLayout();
  // Fills boardLayout for this screen rectangle, so the reads below must come after it.
  layoutBoard(&currentMap, false, screenRect.x, screenRect.y, screenRect.z, screenRect.w);
  const float* L = boardLayout;
  const float bx0 = L[KELVOBOARD_X], by0 = L[KELVOBOARD_Y];
  const float bx1 = bx0 + L[KELVOBOARD_W], by1 = by0 + L[KELVOBOARD_H];
  const float ax0 = L[KELVOBOARD_AREA_X], ay0 = L[KELVOBOARD_AREA_Y];
  const float ax1 = ax0 + L[KELVOBOARD_AREA_W], ay1 = ay0 + L[KELVOBOARD_AREA_H];
  // The clip is the union of the board and its background area, grown by one pixel on each side.
  // For example, a board at 100..500 inside an area at 80..520 gives a clip of 79..521.
  vec4 clip(fminf(bx0, ax0) - 1.0f, fminf(by0, ay0) - 1.0f, fmaxf(bx1, ax1) + 1.0f, fmaxf(by1, ay1) + 1.0f);
  const vec4 screen(0.0f, 0.0f, g_engine.logicalWidth, g_engine.logicalHeight);
  if (!clipToBoard) clip = screen;
  rlSetScissor(clip);

  // ---- background ----
  const int flags = currentMap.getFlags();
  const bool dark = (flags & KELVOMAP_FLAG_DARK) != 0;
  const bool partlyDark = (flags & DRAW_MAP_PARTLY_DARK) != 0;
  // Maps the mode onto renderBackground's pass selector: FLOOR gives 0 (floor cells only), BORDER
  // gives 1 (border pieces only), and BOTH gives 2.
  const int passes = mode == KELVOBOARD_MODE_FLOOR ? 0 : (mode == KELVOBOARD_MODE_BORDER ? 1 : 2);
  const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
  // A fully dark map gets no picture, only the overlay below. On a partly dark map this call draws
  // the cells without KELVOOBJ_BEBE in layer 2, because its dark argument is false.
  if (partlyDark || !dark) {
    renderBackground(backgroundTexture, backgroundUV.x, backgroundUV.y, backgroundUV.z, backgroundUV.w, boardAlpha,
                     false, false, white, passes);
  }
  if (isSecretLevel() && !dark) {
    renderBackground(KELVOBOARD_TEX_ART_TIME, 0.0f, 0.0f, 1.0f, 1.0f, boardAlpha, true, false,
                     vec4(0.8f, 0.75f, 0.75f, 0.5f), passes);
  }
  // With dark passed as partlyDark, a partly dark map overlays only its BEBE cells. A fully dark
  // map overlays every cell that has no BEBE.
  if (dark || partlyDark) {
    renderBackground(KELVOBOARD_TEX_ART_TIME, 0.0f, 0.0f, 1.0f, 1.0f, boardAlpha, true, partlyDark,
                     vec4(0.8f, 0.475f, 0.9f, 1.0f), passes);
  }
  if (mode == KELVOBOARD_MODE_FLOOR) return;

  // ---- board ----
  const float alpha0 = boardAlpha, alphaUp = boardAlpha * boardAlpha;
  // 1.
  renderDarkEdges(boardAlpha * 0.8f);
  // 2.
  for (int layer = currentMap.getNumLayers() - 1; layer >= 0; --layer) {
    const float a = layer == 0 ? alpha0 : alphaUp;
    renderPortals(layer, a);
    if (layer == 0) {
      renderLight(0, boardAlpha, false);
      renderGhostPaths(boardAlpha);
      renderBlocks(frames);
      // renderBlocks leaves a per-cell scissor behind when it draws conveyor copies, so the board
      // clip is set again here.
      rlSetScissor(clip);
      renderTavrins(boardAlpha);
    }
    renderTiles(layer, a, KELVOBOARD_PASS_ALPHA);
    renderJewel(layer, a);
    if (layer == 0) renderCracks(0, a, frames);
    for (int i = 0; i < numMovableObjs && i < KELVOGAME_MAX_OBJS; ++i) {
      kelvoMovableObj* obj = &movableObjs[i];
      // While layer 0 is drawn, heroes are held back until step 6, so they stand over the surround
      // and the dressing.
      if (obj->type == KELVOOBJ_HERO && layer == 0) continue;
      renderMovableObj(obj, layer, clip.x, clip.y, clip.z, clip.w, a, KELVOBOARD_PASS_ALPHA);
      // Ghosts on an upper layer also get an additive copy of themselves.
      if (obj->type == KELVOOBJ_GHOST && obj->layer == layer && layer > 0) {
        renderMovableObj(obj, layer, clip.x, clip.y, clip.z, clip.w, boardAlpha, KELVOBOARD_PASS_ADD);
      }
    }
  }
  // 3, 4.
  renderSurround(boardAlpha, KELVOBOARD_PASS_ALPHA);
  const int style = kelvoGetLevelLayerStyle(levelId, stage);
  // Dressing needs both a level style and at least one of the DRAW_MAP_DRESSING map bits.
  const bool dressed = style != -1 && (flags & DRAW_MAP_DRESSING) != 0;
  if (dressed) renderDressing(KELVOBOARD_PASS_ALPHA, style, boardAlpha);
  // 5.
  if (state == KELVOGAME_STATE_INTRO) {
    renderHeroArrival();
    // The arrival pass may change the scissor, so the clip is restored.
    rlSetScissor(clip);
  }
  // 6. Heroes on the floor stand over the surround and the dressing.
  rlSetBlendMode(KELVOBOARD_PASS_ALPHA);
  for (int s = 0; s < numHeroSlots; ++s) {
    kelvoMovableObj* hero = getHeroObj(s);
    if (hero && hero->layer == 0) {
      renderMovableObj(hero, 0, clip.x, clip.y, clip.z, clip.w, boardAlpha, KELVOBOARD_PASS_ALPHA);
    }
  }
  // 7.
  particleLayerRender(true, 1u << (displayMode & 31), L[KELVOBOARD_X], L[KELVOBOARD_Y], boardScale, boardScale);
  // 8 - 10.
  for (int layer = currentMap.getNumLayers() - 1; layer >= 0; --layer) {
    renderTiles(layer, layer == 0 ? alpha0 : alphaUp, KELVOBOARD_PASS_ADD);
  }
  renderLanterns(0, boardAlpha);
  renderLight(0, boardAlpha, true);
  // 11.
  for (int i = 0; i < numMovableObjs && i < KELVOGAME_MAX_OBJS; ++i) {
    renderMovableObj(&movableObjs[i], 0, clip.x, clip.y, clip.z, clip.w, boardAlpha, KELVOBOARD_PASS_ADD);
  }
  // 12.
  if (style == 2 && dressed) renderDressing(KELVOBOARD_PASS_ADD, 3, boardAlpha * beamLight);
  // 13.
  if (!demo) {
    rlSetBlendMode(KELVOBOARD_PASS_ADD);
    for (int s = 0; s < numHeroSlots; ++s) {
      const kelvoMovableObj* hero = getHeroObj(s);
      // Only a hero that is still, active, gold-flagged, on the board and still sparkling gets a
      // glow. The selected hero glows at 0.45, the others at 0.35.
      if (!hero || hero->moving || !hero->active || !(hero->flags & KELVOOBJFLAG_GOLD) || isObjOut(hero)) continue;
      if (hero->sparkleTimer <= 0.0f) continue;
      renderGoldGlow(hero->x, hero->y, hero->sparkleTimer, hero->sparkleAngle, s == selectedHero ? 0.45f : 0.35f);
    }
    for (int i = 0; i < numMovableObjs && i < KELVOGAME_MAX_OBJS; ++i) {
      const kelvoMovableObj* obj = &movableObjs[i];
      if (!obj->active || obj->sparkleTimer <= 0.0f || !kelvoIsTileCode(obj->type)) continue;
      if (!g_tileTypes.hasFlag(obj->type, KELVOTILEFLAG_JUBIX)) continue;
      renderJubixGlow(obj);
    }
  }
  // 14 - 16.
  renderSurround(boardAlpha, KELVOBOARD_PASS_ADD);
  renderHints();
  renderHeroSwitchHint();

  // ---- closing flash ----
  if ((exitTimer > 0.0f || exitFade > 0.0f) && !replay) {
    float flash;
    if (exitTimer > 0.0f) {
      // While exitTimer runs down from 1.5, the flash rises as a square: at 0.75 left, u is 0.5
      // and the flash is 0.25. After that, exitFade sets the flash directly.
      const float u = 1.0f - exitTimer / 1.5f;
      flash = u * u;
    } else {
      flash = exitFade / 1.0f;
    }
    rlTexture* whiteTexture = rlGetTexture(KELVOBOARD_TEX_WHITE);
    if (flash > 0.0f && whiteTexture) {
      rlSetBlendMode(KELVOBOARD_PASS_ADD);
      // The flash covers the whole logical screen, whatever the board clip is.
      rlSetScissor(screen);
      rlRenderRectFull(whiteTexture, screen, vec4(1.0f, 1.0f, 1.0f, flash));
    }
  }
}
