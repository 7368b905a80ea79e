// Drawing the stage window through the stage camera: four live boards framed
// by the stage's paintings, level marks, the restart wipe, the frame overlay,
// the played level of the story and the god rays.
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoDroplets.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoViewServices.h"
#include "puzzle/rules/kelvoState.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uibutton.h"

static const float DRAW_PI = 3.14159265358979f;
static const int DRAW_PAINTINGS_GROUP = 5;
static const int DRAW_SECRET_COLOUR = 418;
static const int DRAW_SECRET_DESAT = 419;
static const int DRAW_WINDOW_BACKGROUND = 243;
static const int DRAW_GOD_RAY = 154;
static const int DRAW_DEPTH_ALWAYS = 7;
static const int DRAW_DEPTH_LESS = 1;
// A picture drawn through a mask: unit 0 gives the mask's alpha, unit 1 the
// picture's colour and alpha (both texture combine and shader modes).
static const int DRAW_COMBINE_MASK_ALPHA = 4;
static const int DRAW_COMBINE_PICTURE_MASKED = 6;
static const int DRAW_SHADER_PICTURE_MASKED = 6;

// What every pass measures once: the window on screen, the visible area the
// view rect maps across, and the pack's world offset.
struct drawFrame {
  vec2 offset;
  vec4 window;
  vec4 area;
  float header;
  float W, H;
};

static vec2 drawOffset() {
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  return vec2(o.x, o.y);
}

static vec4 drawWorldToScreen(const vec4& r, const vec2& o) {
  vec4 out;
  kelvoStageToScreen(r.x + o.x, r.y + o.y, &out.x, &out.y);
  kelvoStageToScreen(r.z + o.x, r.w + o.y, &out.z, &out.w);
  return out;
}

static bool drawOffScreen(const vec4& r) {
  return r.x >= g_engine.logicalWidth || r.z <= 0 || r.y >= g_engine.logicalHeight || r.w <= g_kelvoHud.headerCurrent;
}

bool kelvoGetStageWindowRect(vec4* out) {
  const vec2 o = drawOffset();
  const float clip = engineIsSquareScreen() ? 6.0f : 0.0f;
  const vec4 r = drawWorldToScreen(vec4(KELVO_STAGE_INNER_X0 - clip, KELVO_STAGE_INNER_Y0 - clip,
                                        KELVO_STAGE_INNER_X1 + clip, KELVO_STAGE_INNER_Y1 + clip),
                                   o);
  if (out) *out = r;
  return !drawOffScreen(r);
}

static vec4 drawUVWindow(const drawFrame& f, const vec4& r) {
  const vec4& vr = g_kelvoCamera.viewCurrent;
  const float aw = f.area.z - f.area.x, ah = f.area.w - f.area.y;
  if (aw == 0 || ah == 0) return vr;
  return vec4(vr.x + (vr.z - vr.x) * (r.x - f.area.x) / aw, vr.y + (vr.w - vr.y) * (r.y - f.area.y) / ah,
              vr.x + (vr.z - vr.x) * (r.z - f.area.x) / aw, vr.y + (vr.w - vr.y) * (r.w - f.area.y) / ah);
}

static int drawStage() {
  const int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
  return kelvoIsValidStage(stage) ? stage : 0;
}

static int drawPane() { return g_currentProfile ? (g_currentProfile->currentPane & 3) : 0; }

// The colour and desaturated paintings; a secret level's replace both.
static void drawPaintings(int* colour, int* desat, int* third) {
  const kelvoStageInfo& s = g_stages[drawStage()];
  *colour = s.paintingTexture;
  *desat = s.paintingDesatTexture;
  *third = s.paintingTexture3;
  const kelvoGame* game = kelvoGetCurrentGame();
  if (game && game->isSecretLevel()) {
    *colour = DRAW_SECRET_COLOUR;
    *desat = DRAW_SECRET_DESAT;
  }
}

static vec3 drawStageFrames() {
  const kelvoStageInfo& s = g_stages[drawStage()];
  return vec3(s.wallFrames[0], s.wallFrames[1], s.wallFrames[2]);
}

static bool drawPaneInScene(int pane) {
  const int scene = kelvoGetSceneState();
  const int current = drawPane();
  if (scene == KELVO_SCENE_LEVEL) return pane == current;
  if (scene == KELVO_SCENE_LEVEL_ZOOMIN_SLOW) return pane == current || pane == current - 1;
  return true;
}

bool kelvoIsPaneVisible(int pane, int mode) {
  const kelvoGame* game = kelvoGetGame(pane);
  if (!game) return false;
  const bool depthPath = game->getBoardAlpha() >= 1.0f && rlDepthAvailable();
  if (depthPath == (mode == 2)) return false;
  return drawPaneInScene(pane);
}

static bool drawTextureReady(int id) {
  rlTexture* t = rlGetTexture(id);
  return t && rlTextureIsLoaded(t);
}

static void drawRenderPane(const drawFrame& f, int pane, int mode, int background, int extra) {
  const vec4 r = drawWorldToScreen(kelvoGetPaneRect(pane), f.offset);
  kelvoPushAndSelectGame(pane);
  kelvoGetCurrentGame()->render(background, extra, drawStageFrames(), r, drawUVWindow(f, r), f.header, true, mode);
  kelvoPopCurrentGame();
}

static vec4 drawPaintingRect(const drawFrame& f, int pane) {
  const vec4 q = kelvoGetOuterQuadrant(pane);
  const float ax = engineIsSquareScreen() ? 3.0f : 0.0f, ay = engineIsSquareScreen() ? 4.0f : 0.0f;
  return drawWorldToScreen(vec4(q.x - ax, q.y - ay, q.z + ax, q.w + ay), f.offset);
}

static void drawDepthPass(const drawFrame& f) {
  int colour, desat, third;
  drawPaintings(&colour, &desat, &third);
  const int scene = kelvoGetSceneState();
  rlEnableDepthWrite();
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    if (!kelvoIsPaneVisible(i, 0)) continue;
    rlEnableDepthTest(DRAW_DEPTH_ALWAYS);
    // The boards lie a little nearer than everything drawn after them, so the
    // paintings and the scenery fail the depth test over them. The offset is
    // the projection's: translating whatever matrix is current would move the
    // modelview instead, and add up pane after pane.
    rlPushMatrix(RL_MATRIX_PROJECTION);
    const int mode = g_rl.matrixMode;
    rlMatrixMode(RL_MATRIX_PROJECTION);
    rlTranslate(0, 0, 0.1f);
    rlMatrixMode(mode);
    drawRenderPane(f, i, 0, desat, third);
    rlSetScissor(f.window);
    rlPopMatrix(RL_MATRIX_PROJECTION);
  }
  const int stage = drawStage();
  const float fade = uiGetTransitionFade();
  const kelvoStageInfo& info = g_stages[stage];
  for (int b = 0; b < KELVO_STAGE_NUM_PANES; ++b) {
    if (scene == KELVO_SCENE_LEVEL && b != drawPane()) continue;
    const bool unlocked = kelvoIsLevelSlotUnlocked(stage, b);
    bool focused = false;
    if (uiGetCurrentPage() == 11) {
      const uiButton* button = uiFindButtonOnPage(b + 1, 11);
      focused = button && uiButtonIsHighlighted(button);
    }
    const vec4 p = drawPaintingRect(f, b);
    const int texture = (unlocked || scene == KELVO_SCENE_LEVEL_ZOOMIN_SLOW) ? colour : desat;
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlEnableDepthTest(DRAW_DEPTH_LESS);
    if (focused)
      rlDisableDepthWrite();
    else
      rlEnableDepthWrite();
    if (!drawTextureReady(texture)) continue;
    const vec4 uv = drawUVWindow(f, p);
    rlRenderRect(rlGetTexture(texture), p, uv, vec4(1, 1, 1, 1));
    if (focused) {
      float g = fminf(info.highlight, 2.0f * fmaxf(0.0f, fade - 0.25f));
      g *= 0.4f + 0.6f * (0.5f + 0.5f * sinf(2.0f * DRAW_PI * 0.75f * kelvoGetStageCameraClock()));
      rlEnableDepthWrite();
      rlSetBlendMode(KELVO_BLEND_ADD);
      rlRenderRect(rlGetTexture(texture), p, uv, vec4(1, 1, 1, g));
    }
  }
  rlDisableDepthWrite();
  rlDisableDepthTest();
}

// One mark icon; false when there is nothing to draw it with.
static void drawMark(int texture, float x, float y, float size, float alpha) {
  if (texture < 0) return;
  rlRenderRectFull(rlGetTexture(texture), vec4(x, y, x + size, y + size), vec4(1, 1, 1, alpha));
}

static void drawPaneMarks(const drawFrame& f, int pane, const vec4& r, float alpha) {
  if (!g_currentProfile) return;
  const float s = uiGetScale();
  const float icon = 20.0f * s;
  const bool left = (pane & 1) == 0, top = (pane & 2) == 0;
  const int stage = drawStage();
  const int level = kelvoGetStageLevel(stage, pane);
  const kelvoMap* map = g_mapLibrary.getMap(level);
  const bool linked = map->hasLinkedLevel();
  const bool unlocked = kelvoIsLevelSlotUnlocked(stage, pane);
  const float inward = left ? 1.0f : -1.0f;
  float x = left ? r.x + 5.0f * s : r.z - 5.0f * s - icon;
  const float y = top ? r.y + 3.0f * s : r.w - 3.0f * s - icon;
  if (linked) x -= inward * 0.35f * icon;
  const kelvoPackVisuals* visuals = kelvoGetCurrentPackVisuals();
  const int completed = g_currentProfile->levelsCompleted[level];
  (void)f;
  const bool mark = completed || !unlocked;
  if (mark) {
    int texture = 207;
    if (unlocked) texture = visuals ? visuals->textures[completed == 2 ? 14 : 13] : -1;
    drawMark(texture, x, y, icon, alpha);
  }
  // The jewel shows as soon as it is collected, whether the level is
  // finished or not, below (or above) where the level's mark goes.
  const bool jewel = g_currentProfile->jewelCollected[level] && kelvoLevelHasJewel(level, stage);
  if (jewel) {
    vec4 uv;
    const kelvoGame* game = kelvoGetCurrentGame();
    const int tex = game ? game->getSpriteUVRect(49, kelvoGetHeroVariant(level, stage), &uv, false) : -1;
    const float jy = y + (top ? 1.0f : -1.0f) * (icon + 3.0f * s);
    if (tex >= 0) rlRenderRect(rlGetTexture(tex), vec4(x, jy, x + icon, jy + icon), uv, vec4(1, 1, 1, alpha));
  }
  if (mark || jewel) x += inward * (2.5f * s + icon);
  if (linked && unlocked) {
    const int secret = map->getLinkedLevel();
    const int state = (secret >= 0 && secret < KELVO_NUM_LEVELS) ? g_currentProfile->levelsCompleted[secret] : 0;
    drawMark(state == 2 ? 206 : state ? 204 : 208, x, y, icon, alpha);
  }
}

static void drawRestartWipe(const drawFrame& f) {
  const float t = g_kelvoStage.restartWipeTimer;
  if (!(t > 0 && t < KELVO_STAGE_WIPE_TIME)) return;
  const float p = 1.0f - t / KELVO_STAGE_WIPE_TIME;
  const float a = 0.8f * fminf(1.0f, 3.0f * t / KELVO_STAGE_WIPE_TIME);
  vec4 r = drawWorldToScreen(kelvoGetPaneQuadrant(drawPane()), f.offset);
  if (kelvoGetSceneState() == KELVO_SCENE_LEVEL && engineIsSquareScreen()) r.w = f.H;
  rlSetScissor(r);
  rlSetBlendMode(KELVO_BLEND_ADD);
  const float h = r.w - r.y;
  const float mid = r.y + h * (2.75f * p - 0.5f);
  const float ys[3] = {r.y, mid, mid + h};
  const float as[3] = {0.0f, a, 0.0f};
  rlContext* ctx = rlStartContext();
  if (!ctx) return;
  if (rlBeginPrimitive(ctx, RL_PRIM_STRIP, 6, RL_VF_POS2 | RL_VF_COLOUR) >= 6) {
    for (int i = 0; i < 3; ++i) {
      rlVertex2f(ctx, r.x, ys[i]);
      rlColour4f(ctx, 1, 1, 1, as[i]);
      rlVertex2f(ctx, r.z, ys[i]);
      rlColour4f(ctx, 1, 1, 1, as[i]);
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}

static void drawCompositionPass(const drawFrame& f) {
  int colour, desat, third;
  drawPaintings(&colour, &desat, &third);
  const int scene = kelvoGetSceneState();
  const vec4 frame = drawWorldToScreen(
      vec4(KELVO_STAGE_OUTER_X0, KELVO_STAGE_OUTER_Y0, KELVO_STAGE_OUTER_X1, KELVO_STAGE_OUTER_Y1), f.offset);
  if (g_kelvoCamera.inLevelFocus > 0) {
    const kelvoGame* game = kelvoGetGame(drawPane());
    const vec4& uv = g_kelvoCamera.viewCurrent;
    // The drops run over the level being played: they fade with its board
    // (out as the level-complete page shows its result, in with a new level).
    const float alpha = g_kelvoCamera.inLevelFocus * (game ? game->getBoardAlpha() : 1.0f);
    kelvoDropletsDrawPool(game ? game->getBoardScale() : 1.0f, alpha, rlGetTexture(colour),
                          f.area.x, f.area.y, f.area.z, f.area.w, uv.x, uv.y, uv.z, uv.w, vec4(1, 1, 1, 1));
  }
  for (int sweep = 0; sweep < 2; ++sweep) {
    if (sweep == 1) {
      const bool markScene = scene == KELVO_SCENE_STAGE_ENTER || scene == KELVO_SCENE_STAGE_OVERVIEW ||
                             scene == KELVO_SCENE_LEVEL_LEAVE;
      if (!markScene || uiGetAfterTransition() <= 0) break;
      rlSetScissor(frame);
      rlSetBlendMode(KELVO_BLEND_ALPHA);
    }
    for (int pane = 0; pane < KELVO_STAGE_NUM_PANES; ++pane) {
      if (!drawPaneInScene(pane)) continue;
      const int mode = kelvoIsPaneVisible(pane, 1) ? 1 : 2;
      const vec4 r = drawWorldToScreen(kelvoGetPaneRect(pane), f.offset);
      kelvoPushAndSelectGame(pane);
      kelvoGame* game = kelvoGetCurrentGame();
      if (sweep == 0) {
        game->render(desat, third, drawStageFrames(), r, drawUVWindow(f, r), f.header, true, mode);
        kelvoDropletsDrawSplashes(pane, game->getBoardScale(), 1.0f, r);
      } else {
        drawPaneMarks(f, pane, r, uiGetAfterTransition());
      }
      kelvoPopCurrentGame();
    }
  }
  rlSetScissor(f.window);
  rlSetBlendMode(KELVO_BLEND_OPAQUE);
  rlFlushBatch();
  drawRestartWipe(f);
}

void kelvoRenderStageView(int pass) {
  drawFrame f;
  f.W = g_engine.logicalWidth;
  f.H = g_engine.logicalHeight;
  f.header = g_kelvoHud.headerCurrent;
  f.offset = drawOffset();
  if (!kelvoGetStageWindowRect(&f.window)) return;
  if (g_kelvoState.paintingsStage != drawStage() || !rlAreTexturesLoaded(DRAW_PAINTINGS_GROUP)) return;
  const kelvoStageCamera& c = g_kelvoCamera;
  const float m = 0.01f * f.W;
  const float dx = (c.settled.x - c.current.x) * c.current.z, dy = (c.settled.y - c.current.y) * c.current.z;
  f.area = vec4(dx - m, dy - m, f.W + dx + m, f.H + dy + m);
  rlPushClipRect(0, f.header, f.W, f.H);
  rlSetScissor(f.window);
  if (pass == 0)
    drawDepthPass(f);
  else
    drawCompositionPass(f);
  rlPopClipRect();
}

// ===========================================================================
// Overlay, played level, god rays
// ===========================================================================

// The frame overlay as the stage view draws it now: its screen rectangle, its
// texture and its alpha. False while no frame shows.
static bool drawFrameOverlay(vec4* frame, rlTexture** texture, float* alpha) {
  const int scene = kelvoGetSceneState();
  if (scene == KELVO_SCENE_LEVEL || scene == KELVO_SCENE_LEVEL_ZOOMIN_SLOW) return false;
  const float f = uiGetTransitionFade();
  float fade = 1.0f;
  if ((scene == KELVO_SCENE_LEVEL_ZOOMIN || scene == KELVO_SCENE_STAGE_INTRO) && f > 0.8f) fade = 1.0f - (f - 0.8f) / 0.2f;
  if ((scene == KELVO_SCENE_STAGE_OVERVIEW || scene == KELVO_SCENE_LEVEL_LEAVE) && f < 0.2f) fade = f / 0.2f;
  const vec2 o = drawOffset();
  *frame = drawWorldToScreen(
      vec4(KELVO_STAGE_OUTER_X0, KELVO_STAGE_OUTER_Y0, KELVO_STAGE_OUTER_X1, KELVO_STAGE_OUTER_Y1), o);
  if (drawOffScreen(*frame)) return false;
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  if (!v) return false;
  const bool complete = uiGetCurrentPage() == 4 || uiGetOutgoingPage() == 4;
  *texture = rlGetTexture(v->textures[complete ? 30 : 31]);
  *alpha = fade;
  return true;
}

// The rows of the frame's art that the overlay spreads over the frame.
static const vec4 DRAW_FRAME_UV(0.0f, 0.125f, 1.0f, 0.875f);
// The keystone at the top of the window art, from which the stage-complete
// title hangs, and a plain stretch of the frame's top band beside it (the
// band runs level from corner star to corner star).
static const vec4 DRAW_HANGER_UV(0.435f, 0.105f, 0.565f, 0.215f);
static const vec4 DRAW_HANGER_STAND_IN_UV(0.295f, 0.105f, 0.425f, 0.215f);

// Covers the part of the keystone that a picture hung from it will lie on,
// in the shape of the picture's mask, with the plain frame beside the
// keystone. Drawn with the frame, under everything that shades the frame, so
// that the cover matches it.
static void drawHangerCover(rlTexture* texture, float fade, const vec4& picture, int mask) {
  if (!drawTextureReady(mask)) return;
  const vec4 hanger = kelvoGetStageFrameHangerRect();
  const vec4 cover(fmaxf(hanger.x, picture.x), fmaxf(hanger.y, picture.y), fminf(hanger.z, picture.z),
                   fminf(hanger.w, picture.w));
  const float pw = picture.z - picture.x, ph = picture.w - picture.y;
  const float hw = hanger.z - hanger.x, hh = hanger.w - hanger.y;
  if (cover.z <= cover.x || cover.w <= cover.y || pw <= 0.0f || ph <= 0.0f || hw <= 0.0f || hh <= 0.0f) return;
  const vec4 maskUV((cover.x - picture.x) / pw, (cover.y - picture.y) / ph, (cover.z - picture.x) / pw,
                    (cover.w - picture.y) / ph);
  const vec4& s = DRAW_HANGER_STAND_IN_UV;
  const float sw = s.z - s.x, sh = s.w - s.y;
  const vec4 standInUV(s.x + sw * (cover.x - hanger.x) / hw, s.y + sh * (cover.y - hanger.y) / hh,
                       s.x + sw * (cover.z - hanger.x) / hw, s.y + sh * (cover.w - hanger.y) / hh);
  rlRenderUVTex2(rlGetTexture(mask), DRAW_COMBINE_MASK_ALPHA, texture, DRAW_COMBINE_PICTURE_MASKED,
                 DRAW_SHADER_PICTURE_MASKED, cover, maskUV, standInUV, vec4(1, 1, 1, fade));
  rlSetTexture(1, nullptr);
}

void kelvoDrawStageViewOverlay() {
  const int scene = kelvoGetSceneState();
  vec4 frame;
  rlTexture* texture = nullptr;
  float fade = 1.0f;
  if (!drawFrameOverlay(&frame, &texture, &fade)) return;
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  if (scene == KELVO_SCENE_STORY_END_SCENE) {
    const vec4 inner = drawWorldToScreen(
        vec4(KELVO_STAGE_INNER_X0, KELVO_STAGE_INNER_Y0, KELVO_STAGE_INNER_X1, KELVO_STAGE_INNER_Y1), drawOffset());
    rlSetScissor(inner);
    rlRenderRectFull(rlGetTexture(DRAW_WINDOW_BACKGROUND), inner, vec4(1, 1, 1, fade));
  }
  rlSetScissorCoords(0, g_kelvoHud.headerCurrent, W, H);
  rlRenderRect(texture, frame, DRAW_FRAME_UV, vec4(1, 1, 1, fade));
  // A picture hung from the keystone lies in front of it from its first
  // frame: fading in, it shows the frame behind it, never the keystone.
  vec4 picture;
  int mask = -1;
  if (kelvoGetFrameHangingPicture(&picture, &mask)) drawHangerCover(texture, fade, picture, mask);
}

vec4 kelvoGetStageFrameHangerRect() {
  vec4 frame;
  rlTexture* texture = nullptr;
  float fade = 0.0f;
  if (!drawFrameOverlay(&frame, &texture, &fade)) return vec4(0, 0, 0, 0);
  const vec4& h = DRAW_HANGER_UV;
  const vec4& f = DRAW_FRAME_UV;
  const float fw = frame.z - frame.x, fh = frame.w - frame.y;
  return vec4(frame.x + fw * (h.x - f.x) / (f.z - f.x), frame.y + fh * (h.y - f.y) / (f.w - f.y),
              frame.x + fw * (h.z - f.x) / (f.z - f.x), frame.y + fh * (h.w - f.y) / (f.w - f.y));
}

void kelvoDrawPlayedLevel() {
  if (!kelvoStoryLevelShown()) return;
  const kelvoStageCamera& c = g_kelvoCamera;
  vec4 r;
  kelvoStageToScreen(c.current.x - KELVO_STAGE_PLAYED_HALF_W, c.current.y - KELVO_STAGE_PLAYED_HALF_H, &r.x, &r.y);
  kelvoStageToScreen(c.current.x + KELVO_STAGE_PLAYED_HALF_W, c.current.y + KELVO_STAGE_PLAYED_HALF_H, &r.z, &r.w);
  kelvoPushAndSelectGame(KELVO_STAGE_PLAY_SLOT);
  rlPushClipRect(0, 0, g_engine.logicalWidth, g_engine.logicalHeight);
  const kelvoStageInfo& s = g_stages[drawStage()];
  kelvoGetCurrentGame()->render(s.paintingDesatTexture, -1, drawStageFrames(), r, vec4(0, 0.2f, 1, 0.8f),
                                g_kelvoHud.headerCurrent, false, 2);
  rlPopClipRect();
  kelvoPopCurrentGame();
}

void kelvoDrawStageGodRays(float alpha) {
  vec4 window;
  kelvoGetStageWindowRect(&window);
  const vec2 o = drawOffset();
  vec2 origin;
  kelvoStageToScreen(KELVO_STAGE_INNER_X1 + o.x + 5.0f, KELVO_STAGE_INNER_Y0 + o.y - 5.0f, &origin.x, &origin.y);
  kelvoDrawGodRays(vec4(window.x, window.y + 1.0f, window.z - 4.0f, window.w), origin, alpha);
}

void kelvoDrawGodRays(const vec4& clip, const vec2& origin, float alpha) {
  const float cw = clip.z - clip.x, ch = clip.w - clip.y;
  rlSetScissor(clip);
  rlSetBlendMode(KELVO_BLEND_ADD);
  const vec4 rect(origin.x - 0.175f * cw, origin.y, origin.x + 0.175f * cw, origin.y + ch);
  const float* phases = kelvoGetRayPhases();
  for (int i = 0; i < 4; ++i) {
    const float degrees = (0.55f * phases[i] - 0.2f) * 360.0f;
    rlRenderUVRotatedAbout(rlGetTexture(DRAW_GOD_RAY), rect, vec4(0, 0, 1, 1), vec4(1, 1, 1, alpha), degrees, origin);
  }
}

void kelvoTickViewModeFade() {
  const float dt = engineGetBaseDeltaSecs();
  kelvoStageState& s = g_kelvoStage;
  s.viewModeFade = s.viewModeOn ? fminf(1.0f, s.viewModeFade + 0.5f * dt) : fmaxf(0.0f, s.viewModeFade - 0.5f * dt);
  // The restart wipe runs here, once per running frame, on every page (a level
  // left for the stage page wipes too); the level title is the level page's.
  if (s.restartWipeTimer > 0) s.restartWipeTimer = fmaxf(0.0f, s.restartWipeTimer - dt);
}
