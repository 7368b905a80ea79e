// Scenery backdrop.
#include "puzzle/view/kelvoBackdrop.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoPackVisuals.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoShatter.h"
#include "puzzle/rules/kelvoState.h"
#include "render/rl.h"
#include "ui/ui.h"

static const float KELVO_PI = 3.14159265358979f;

const vec4 KELVO_BACKDROP_FILL_COLOUR(0.0f, 0.0f, 0.0f, 1.0f);
const vec4 KELVO_BACKDROP_FLOOR_COLOUR(1.0f, 1.0f, 1.0f, 1.0f);
const vec3 KELVO_STORY_CAMERA_POINTS[3] = {vec3(-192.0f, -510.0f, 1.0f), vec3(1200.0f, -510.0f, 1.2f),
                                           vec3(1150.0f, -830.0f, 1.2f)};
// Piece 0 spans -1 to 0 reference widths at full width; pieces 1 to 4 are each 0.75 wide and tile
// 0 to 3, e.g. piece 2 covers 360 to 720 world units.
const float KELVO_BACKDROP_PIECE_X[KELVO_BACKDROP_PIECES] = {-1.0f, 0.0f, 0.75f, 1.5f, 2.25f};
const float KELVO_BACKDROP_PIECE_WIDTH[KELVO_BACKDROP_PIECES] = {1.0f, 0.75f, 0.75f, 0.75f, 0.75f};

// The fade starts at full brightness and no story sequence is playing.
kelvoBackdropState g_kelvoBackdrop = {1.0f, false};
float g_storyClock = 0.0f;
vec2 g_orbPosition(0.0f, 0.0f);

void kelvoBackdropReset() {
  g_kelvoShards.count = 0;
  g_kelvoBackdrop.fade = 1.0f;
}

void kelvoBackdropTick() {
  const float dt = engineGetBaseDeltaSecs();
  g_storyClock += dt;
  // The fade only ever climbs here, at 0.3 per second, capped at 1: a fade dropped to 0 takes
  // about 3.3 seconds to come back.
  g_kelvoBackdrop.fade = std::min(1.0f, g_kelvoBackdrop.fade + 0.3f * dt);
}

float kelvoGetBackdropFade() { return g_kelvoBackdrop.fade; }

// ---- pieces -------------------------------------------------------------------

bool kelvoBackdropPieceRect(const kelvoBackdropPiece& piece, vec4* rect, vec4* uv) {
  const kelvoStageCamera& v = g_kelvoCamera;
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  const float h = g_kelvoHud.headerCurrent;
  // Without a reported reference size the 480 by 320 reference is used.
  const float Rw = g_engine.referenceWidth > 0.0f ? g_engine.referenceWidth : KELVO_BACKDROP_REF_W;
  const float Rh = g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : KELVO_BACKDROP_REF_H;
  const float zoom = v.current.z + v.breathingOffset;
  // Guards the divisions below; H at or under the header height means there is no room below the
  // header to draw into.
  if (zoom <= 0.0f || piece.widthScale <= 0.0f || piece.heightScale <= 0.0f || W <= 0.0f || H <= h) return false;
  const float k = 1.0f / zoom;
  // Camera position in the piece's own texture space: the piece's left edge in world units is
  // taken off, then the result is divided by 480 and by the width scale. Example: camera x 240 on
  // piece 1 (offset 0, width 0.75) gives 240 / 480 / 0.75 = 0.667.
  const float cu = (v.current.x - KELVO_BACKDROP_REF_W * piece.xOffset) / KELVO_BACKDROP_REF_W / piece.widthScale;
  const float cv = (v.current.y - KELVO_BACKDROP_REF_H * piece.yOffset) / KELVO_BACKDROP_REF_H / piece.heightScale;
  // Half the visible width in texture units. When the screen has the reference aspect the ratio
  // terms cancel and the view spans 480 / zoom world units; a wider screen sees proportionally
  // more.
  const float hu = 0.5f * k / piece.widthScale * (Rh / Rw) * (W / H);
  // The vertical span excludes the header: at zoom 1 the area below the header shows 320 * (1 - h
  // / H) world units.
  const float hv = 0.5f * k / piece.heightScale * (1.0f - h / H);
  const float uL = cu - hu, uR = cu + hu, vT = cv - hv, vB = cv + hv;
  // The visible texture range is clamped to 0..1; a piece wholly left, right, above or below the
  // view has an empty range and is skipped.
  const float U0 = std::max(uL, 0.0f), U1 = std::min(uR, 1.0f);
  const float V0 = std::max(vT, 0.0f), V1 = std::min(vB, 1.0f);
  if (U0 >= U1 || V0 >= V1) return false;
  *uv = vec4(U0, V0, U1, V1);
  *rect = vec4((U0 - uL) / (uR - uL) * W, h + (V0 - vT) / (vB - vT) * (H - h), (U1 - uL) / (uR - uL) * W,
               h + (V1 - vT) / (vB - vT) * (H - h));
  return true;
}

void kelvoDrawBackdropPiece(const kelvoBackdropPiece& piece) {
  if (piece.texture < 0) return;
  vec4 rect, uv;
  if (!kelvoBackdropPieceRect(piece, &rect, &uv)) return;
  // Without a clip the whole logical screen is the clip.
  const vec4 clip = piece.clip ? *piece.clip : vec4(0.0f, 0.0f, g_engine.logicalWidth, g_engine.logicalHeight);
  vec4 drawRect, drawUV;
  if (!rectTrimWithTexRect(&drawRect, &drawUV, rect, uv, clip)) return;
  vec4 colour = piece.colour;
  // Alpha is capped at 1 because callers can pass more, e.g. the end glow fade keeps rising after
  // the story end time.
  colour.w = std::min(colour.w, 1.0f);
  rlTexture* tex = rlGetTexture(piece.texture);
  if (piece.mask < 0) {
    rlRenderRect(tex, drawRect, drawUV, colour);
  } else {
    const float cw = clip.z - clip.x, ch = clip.w - clip.y;
    // The mask coordinates are the draw rectangle's place within the clip, so the mask is
    // stretched over the clip rectangle (the end-scene square); a zero-width or zero-height clip
    // falls back to 0 and 1.
    const vec4 maskUV(cw != 0.0f ? (drawRect.x - clip.x) / cw : 0.0f, ch != 0.0f ? (drawRect.y - clip.y) / ch : 0.0f,
                      cw != 0.0f ? (drawRect.z - clip.x) / cw : 1.0f, ch != 0.0f ? (drawRect.w - clip.y) / ch : 1.0f);
    // The mask's alpha limits the picture: modulate both units.
    rlRenderUVTex2(tex, 2, rlGetTexture(piece.mask), 2, 0, drawRect, drawUV, maskUV, colour);
  }
  // The black fills run from the piece's top edge up to the screen top and from its bottom edge
  // down to the screen bottom, only when there is a gap.
  if (piece.fillAbove && drawRect.y > 0.0f)
    rlRenderFilledRect(drawRect.x, 0.0f, drawRect.z, drawRect.y, KELVO_BACKDROP_FILL_COLOUR);
  if (piece.fillBelow && drawRect.w < g_engine.logicalHeight)
    rlRenderFilledRect(drawRect.x, drawRect.w, drawRect.z, g_engine.logicalHeight, KELVO_BACKDROP_FILL_COLOUR);
}

static void drawSet(int row, int firstIndex, bool far, bool near, float yOffset, bool fillAbove, bool fillBelow,
                    const vec4& colour, const vec4* clip, int mask) {
  // Rows outside the pack visuals table draw nothing.
  if (row < 0 || row >= KELVO_NUM_PACK_VISUALS) return;
  for (int i = 0; i < KELVO_BACKDROP_PIECES; ++i) {
    // Pieces 0 to 2 form the far layer and 3 to 4 the near one.
    const bool isFar = i <= 2;
    if (isFar ? !far : !near) continue;
    kelvoBackdropPiece piece;
    // Set A reads textures 15 to 19 of the row, set C 20 to 24 and set B 25 to 29.
    piece.texture = g_packVisuals[row].textures[firstIndex + i];
    piece.colour = colour;
    piece.widthScale = KELVO_BACKDROP_PIECE_WIDTH[i];
    piece.heightScale = 1.0f;
    piece.xOffset = KELVO_BACKDROP_PIECE_X[i];
    piece.yOffset = yOffset;
    piece.fillAbove = fillAbove;
    piece.fillBelow = fillBelow;
    piece.clip = clip;
    piece.mask = mask;
    // The piece holding the stage window stays behind the boards the stage
    // view has already laid into the depth buffer.
    const bool window = i == 4;
    // Flushing on both sides keeps the depth test on this piece's quad alone.
    if (window) {
      rlFlushBatch();
      rlEnableDepthTest(1);
    }
    kelvoDrawBackdropPiece(piece);
    if (window) {
      rlFlushBatch();
      rlDisableDepthTest();
    }
  }
}

void kelvoDrawSceneryLayers(const kelvoSceneryLayerSet& set) {
  // The alternative flag selects set B over set A.
  drawSet(set.row, set.alternative ? KELVO_BACKDROP_SET_B : KELVO_BACKDROP_SET_A, set.far, set.near, set.yOffset,
          set.fillAbove, set.fillBelow, set.colour, set.clip, set.mask);
}

void kelvoDrawStoryLayers(int row, bool far, bool near, float yOffset, const vec4& colour, const vec4* clip) {
  // Story layers always use set C with no fills and no mask.
  drawSet(row, KELVO_BACKDROP_SET_C, far, near, yOffset, false, false, colour, clip, -1);
}

void kelvoScaleRectAboutCentre(const vec4& rect, vec4* out, float factor) {
  // A zero factor is treated as 1.
  const float f = factor != 0.0f ? factor : 1.0f;
  const float cx = (rect.x + rect.z) * 0.5f, cy = (rect.y + rect.w) * 0.5f;
  // The half extents are divided by the factor, so a factor above 1 narrows the rectangle, e.g.
  // 1.3 on 0..1 gives 0.115..0.885.
  const float hw = (rect.z - rect.x) * 0.5f / f, hh = (rect.w - rect.y) * 0.5f / f;
  *out = vec4(cx - hw, cy - hh, cx + hw, cy + hh);
}

void kelvoDrawFullscreenPicture(int texture, float zoom) {
  vec4 uv, narrowed;
  kelvoCoverFitUV(0.5f, &uv, 1.0f);
  // Narrowing the UV range by 1 + zoom zooms the picture in: zoom 0.3 shows the middle 1/1.3 of
  // the cover-fitted picture.
  kelvoScaleRectAboutCentre(uv, &narrowed, 1.0f + zoom);
  rlSetBlendMode(0);
  rlRenderRect(rlGetTexture(texture), vec4(0.0f, 0.0f, g_engine.logicalWidth, g_engine.logicalHeight), narrowed,
               vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

// ---- story timing -------------------------------------------------------------

bool kelvoStoryHidesBackdrop() {
  switch (kelvoGetSceneState()) {
    // In these scene states the scenery layers are skipped; drawStoryBackdrop draws the midscene
    // picture first for 15, 16, 19 and 20.
    case 9: case 14: case 15: case 16: case 19: case 20: return true;
    default: return false;
  }
}

float kelvoMidsceneZoom() {
  const int scene = kelvoGetSceneState();
  // Every other scene state holds the picture at zoom 0.3.
  if (scene != 16 && scene != 20) return 0.3f;
  // Example: scene 16 at clock 2.5 gives 0.3 * 0.5^0.75, about 0.18, reaching 0 at 5 seconds.
  const float x = scene == 16 ? 5.0f : 10.0f;
  // Past the scene's length the base would go negative and the power undefined.
  return 0.3f * std::pow(std::max(0.0f, 1.0f - g_storyClock / x), 0.75f);
}

float kelvoStoryEndGlowFade() {
  // Outside a story sequence the glow is fully on.
  if (!g_kelvoBackdrop.storyPlaying) return 1.0f;
  if (kelvoGetSceneState() != 21) return 0.0f;
  // The glow ramps in over the 4.5 seconds before the end time, from 14.5 to 19 seconds, and keeps
  // rising past 1 after that.
  const float start = KELVO_STORY_END_TIME - 4.5f;
  if (g_storyClock < start) return 0.0f;
  return (g_storyClock - start) / 4.5f;
}

float kelvoEndSceneRevealAmount(float clock) {
  // After the end time the reveal shrinks by 1 per second, so it is 0 at 20 seconds and drawn no
  // more.
  if (clock > KELVO_STORY_END_TIME) return 1.0f - (clock - KELVO_STORY_END_TIME);
  // Below 2 seconds u is negative and nothing shows; it rises to 1 between 2 and 6 seconds, with
  // up to 15% extra wobble at 0.4 Hz. Example: clock 4 gives u 0.5, sin term about -0.59, so 0.5 +
  // 0.15 * 0.5 * 0.21, about 0.515.
  float u = std::min(1.0f, (clock - 2.0f) / 4.0f);
  u += 0.15f * u * (0.5f + 0.5f * std::sin(2.0f * KELVO_PI * 0.4f * clock));
  return std::min(1.0f, u);
}

// ---- the backdrop -------------------------------------------------------------

int kelvoBackdropRows(int contentFlags, bool classicMenu, int rows[3], bool* floorStrips) {
  // Row 0 is drawn for content flag 0x1 or a classic menu, row 1 for flag 0x2 or 0x8, row 3
  // always, between them. Example: flags 0x2 outside a classic menu give rows {3, 1}, count 2, no
  // floor strips.
  const bool p0 = classicMenu || (contentFlags & 0x1) != 0;
  const bool p1 = classicMenu || (contentFlags & (0x2 | 0x8)) != 0;
  int n = 0;
  if (p0) rows[n++] = 0;
  rows[n++] = 3;
  if (p1) rows[n++] = 1;
  *floorStrips = p0;
  return n;
}

static void drawFloorStrips(bool fillBelow) {
  // Eight strips half a reference width wide tile -1 to 3 reference widths, the same span as the
  // scenery pieces.
  static const float X[8] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
  for (float x : X) {
    kelvoBackdropPiece piece;
    piece.texture = KELVO_TEX_FRONTEND_FLOOR;
    piece.colour = KELVO_BACKDROP_FLOOR_COLOUR;
    piece.widthScale = 0.5f;
    // With height scale 0.05 and offset 1 each strip covers world y 320 to 336, just below the
    // first scenery row.
    piece.heightScale = 0.05f;
    piece.xOffset = x;
    piece.yOffset = 1.0f;
    piece.fillAbove = false;
    piece.fillBelow = fillBelow;
    piece.clip = nullptr;
    piece.mask = -1;
    kelvoDrawBackdropPiece(piece);
  }
}

static kelvoSceneryLayerSet makeSet(int row, bool far, bool near, float y, bool fillAbove, bool fillBelow,
                                    const vec4& colour, bool alternative, const vec4* clip, int mask) {
  kelvoSceneryLayerSet set;
  set.row = row;
  set.far = far;
  set.near = near;
  set.yOffset = y;
  set.fillAbove = fillAbove;
  set.fillBelow = fillBelow;
  set.colour = colour;
  set.alternative = alternative;
  set.clip = clip;
  set.mask = mask;
  return set;
}

static void drawStoryBackdrop() {
  const int scene = kelvoGetSceneState();
  // The midscene picture is drawn before the hide test, so it is what shows in the states that
  // hide the scenery.
  if (scene == 15 || scene == 16 || scene == 19 || scene == 20)
    kelvoDrawFullscreenPicture(KELVO_TEX_MIDSCENE, kelvoMidsceneZoom());
  if (kelvoStoryHidesBackdrop()) return;
  rlSetBlendMode(2);
  const float y = KELVO_STORY_LAYER_OFFSET;
  const float f = kelvoGetBackdropFade();
  // During a story sequence set B is drawn, darkened by the fade.
  if (g_kelvoBackdrop.storyPlaying)
    kelvoDrawSceneryLayers(makeSet(2, true, true, y, true, true, vec4(f, f, f, 1.0f), true, nullptr, -1));
  const float t = kelvoStoryEndGlowFade();
  // Outside a story sequence t is 1, so set A is drawn fully with set C pulsing over it; during
  // one only scene 21 after 14.5 seconds gets here.
  if (t > 0.0f) {
    kelvoDrawSceneryLayers(makeSet(2, true, true, y, true, true, vec4(f, f, f, t), false, nullptr, -1));
    rlFlushBatch();
    rlSetBlendMode(3);
    // p pulses between 0.1 and 1 over a 10-second period; in scene 21 it instead falls from 1 at
    // 14 seconds to 0 at 28.
    float p = 0.1f + 0.9f * (0.5f + 0.5f * std::sin(2.0f * KELVO_PI * 0.1f * g_engine.totalTime));
    if (scene == 21) p = 1.0f - std::max(0.0f, (g_storyClock - 14.0f) / 14.0f);
    kelvoDrawStoryLayers(2, true, true, y, vec4(1.0f, 1.0f, 1.0f, p * t * f), nullptr);
    rlFlushBatch();
  }
  if (scene == 21) {
    const float u = kelvoEndSceneRevealAmount(g_storyClock);
    if (u > 0.0f) {
      const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
      const vec3& camera = g_kelvoCamera.current;
      // World position to screen: the camera point sits at the screen centre, so an orb at the
      // camera lands in the middle of the screen.
      const vec2 centre = g_orbPosition - vec2(camera.x, camera.y) + vec2(W * 0.5f, H * 0.5f);
      // The square's side is u times the screen height, full height when u reaches 1.
      const float half = u * H * 0.5f;
      const vec4 square(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
      rlSetBlendMode(2);
      kelvoDrawSceneryLayers(
          makeSet(2, true, true, y, false, false, vec4(1.0f, 1.0f, 1.0f, u), false, &square, KELVO_TEX_TIME_GLOW_MASK));
    }
  }
  // Both backdrop paths end with the batch flushed and blend mode 2.
  rlFlushBatch();
  rlSetBlendMode(2);
}

void kelvoDrawBackdrop() {
  const int owned = g_kelvoState.contentFlags;
  // Content with flag 0x40 gets the story backdrop instead of the pack rows.
  if (owned & 0x40) {
    drawStoryBackdrop();
    return;
  }
  const int page = uiGetCurrentPage();
  // The classic menu look applies only on pages 7 and 8 of the classic edition.
  const bool classicMenu = (page == 7 || page == 8) && kelvoIsClassicEdition();
  int rows[3];
  bool floorStrips = false;
  const int n = kelvoBackdropRows(owned, classicMenu, rows, &floorStrips);
  const bool p0 = floorStrips;
  // Row 1 is always the last row when it is drawn, so the last entry tells whether it is.
  const bool p1 = rows[n - 1] == 1;
  const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
  if (p0) {
    rlSetBlendMode(0);
    // Row 0 fills below only when row 1 will not be drawn to cover that area.
    kelvoDrawSceneryLayers(makeSet(0, true, true, 0.0f, true, !p1, white, false, nullptr, -1));
    drawFloorStrips(!p1);
  }
  rlFlushBatch();
  rlSetBlendMode(0);
  kelvoDrawSceneryLayers(makeSet(3, true, true, 0.0f, true, true, white, false, nullptr, -1));
  // Floor strips belong under the first pack's scenery only.
  if (p0) drawFloorStrips(true);
  if (p1) {
    rlFlushBatch();
    rlSetBlendMode(2);
    // Row 1 fills above only when row 0 is absent.
    kelvoDrawSceneryLayers(makeSet(1, true, true, KELVO_BACKDROP_ROW1_Y_OFFSET, !p0, true, white, false, nullptr, -1));
  }
  rlFlushBatch();
  rlSetBlendMode(2);
}
