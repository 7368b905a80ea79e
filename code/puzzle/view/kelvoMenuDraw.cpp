// Shared menu drawing, the notice banner and the small dialogs.
#include "puzzle/view/kelvoMenuDraw.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "input/input.h"
#include "input/touch.h"
#include "online/online.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "ui/uifocus.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

static const float KELVO_PI = 3.14159265358979f;

const vec2 KELVO_LIGHT_POSITION(800.0f, 450.0f);
const vec4 KELVO_LIGHT_COLOUR(1.0f, 1.0f, 0.87f, 0.7f);
const vec4 KELVO_LIGHT_AMBIENT(0.55f, 0.55f, 0.55f, 1.0f);

// One script per index kelvoStartSubtitles accepts; each row gives its entry count, then exactly
// that many entries. The last script reuses two string ids of the third.
const subtitleSequence kelvoSubtitleScripts[KELVO_NUM_SUBTITLE_SCRIPTS] = {
    {2, {{0.5f, 991, 2.0f}, {0.5f, 992, 2.5f}}},
    {3, {{0.5f, 997, 2.0f}, {1.0f, 998, 2.5f}, {1.0f, 999, 3.5f}}},
    {4, {{0.25f, 993, 2.0f}, {0.25f, 994, 2.0f}, {0.5f, 995, 3.0f}, {0.25f, 996, 3.0f}}},
    {4, {{0.25f, 1000, 1.5f}, {0.5f, 1001, 4.0f}, {1.0f, 1002, 3.5f}, {1.0f, 1003, 3.5f}}},
    {4, {{0.5f, 1004, 3.0f}, {1.0f, 1005, 4.0f}, {0.5f, 1006, 3.0f}, {0.5f, 1007, 4.5f}}},
    {5, {{0.5f, 1008, 1.5f}, {0.25f, 1009, 1.5f}, {0.25f, 1010, 1.5f}, {1.0f, 1011, 2.5f}, {1.0f, 1012, 3.5f}}},
    {4, {{0.5f, 1013, 2.0f}, {0.5f, 1014, 2.5f}, {1.0f, 1015, 2.5f}, {0.5f, 1016, 4.0f}}},
    {4, {{0.5f, 1017, 2.0f}, {0.25f, 1018, 4.0f}, {1.25f, 1019, 2.5f}, {0.5f, 1020, 3.0f}}},
    {3, {{0.5f, 1021, 2.0f}, {0.5f, 1022, 3.0f}, {1.0f, 1023, 4.0f}}},
    {2, {{0.5f, 1024, 1.5f}, {0.2f, 1025, 3.5f}}},
    {2, {{0.5f, 1026, 3.0f}, {0.5f, 1027, 3.5f}}},
    {3, {{0.5f, 1028, 2.0f}, {1.0f, 1029, 3.0f}, {1.5f, 1030, 3.0f}}},
    {5, {{0.5f, 1031, 3.0f}, {1.0f, 993, 2.0f}, {0.5f, 994, 3.0f}, {1.0f, 1032, 3.0f}, {1.5f, 1033, 3.5f}}},
};

kelvoMenuDrawState g_kelvoMenuDraw;

// Clears the notice banner's text and timers and starts the advert button's pulse timer at its
// configured start value.
void kelvoMenuDrawInit() {
  g_kelvoMenuDraw.noticeTextId = 0;
  g_kelvoMenuDraw.noticeElapsed = 0.0f;
  g_kelvoMenuDraw.noticeFade = 0.0f;
  g_kelvoMenuDraw.advertPulseTimer = KELVO_ADVERT_PULSE_START;
}

static float screenW() { return g_engine.logicalWidth; }
static float screenH() { return g_engine.logicalHeight; }

// ---- overlays and quads -------------------------------------------------------

void kelvoDrawVignette(float top, float alpha) {
  const float W = screenW(), H = screenH();
  // The vignette is drawn with the scissor opened to the whole screen.
  rlSetScissorCoords(0.0f, 0.0f, W, H);
  // The edges fade over whatever lies beneath: with blending left off by the
  // stage view (a level in play draws no frame overlay after it) the dark
  // edges would be painted solid over the board's outer cells.
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlTexture* tex = rlGetTexture(KELVO_TEX_VIGNETTE);
  const vec4 colour(1.0f, 1.0f, 1.0f, alpha);
  // The area runs from `top` down to the screen's bottom, so a caller can keep the vignette off a
  // header above it.
  const vec4 area(0.0f, top, W, H);
  // The four edges only: the middle of the picture is transparent anyway.
  static const vec4 STRIPS[4] = {
      vec4(0.0f, 0.0f, 1.0f, 0.12f),
      vec4(0.0f, 0.88f, 1.0f, 1.0f),
      vec4(0.0f, 0.12f, 0.06f, 0.88f),
      vec4(0.94f, 0.12f, 1.0f, 0.88f),
  };
  for (const vec4& f : STRIPS) {
    vec4 rect;
    // Each strip uses the same fractions for its place in the area and for its texture
    // coordinates, so the picture maps onto the area without stretching any edge differently.
    rlRectMapFraction(area, f, &rect, false);
    rlRenderRect(tex, rect, f, colour);
  }
}

void kelvoDrawDimOverlay(float alpha) {
  rlSetBlendMode(2);
  // Covers only what lies below the current header line; with no texture the inner UV rectangle
  // makes no difference to the flat black fill.
  rlRenderRect(nullptr, vec4(0.0f, g_kelvoHud.headerCurrent, screenW(), screenH()), vec4(0.1f, 0.1f, 0.9f, 0.9f),
               vec4(0.0f, 0.0f, 0.0f, alpha));
}

void kelvoDrawSoftPlate(const vec4& rect, float feather, const vec4& colour) {
  // Edges of the 3 x 3 grid: the feather band outside the rectangle, the rectangle itself, then
  // the feather band on the far side. A feather of 0 gives the outer cells no width.
  const float xs[4] = {rect.x - feather, rect.x, rect.z, rect.z + feather};
  const float ys[4] = {rect.y - feather, rect.y, rect.w, rect.w + feather};
  const vec4 clear(colour.x, colour.y, colour.z, 0.0f);
  rlSetBlendMode(2);
  // A 3 x 3 grid: only the corners of the middle cell are solid. A quad is
  // drawn as two triangles split along its top-right to bottom-left diagonal;
  // the top-left and bottom-right corner cells are drawn mirrored, so that
  // every diagonal runs through the solid corner and the four corners fade
  // alike.
  const auto at = [&](int i, int j) { return (i == 1 || i == 2) && (j == 1 || j == 2) ? colour : clear; };
  const vec4 uv(0.1f, 0.1f, 0.9f, 0.9f);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const float x0 = xs[column], x1 = xs[column + 1], y0 = ys[row], y1 = ys[row + 1];
      if ((row == 0 && column == 0) || (row == 2 && column == 2)) {
        // The mirrored cell swaps x0 and x1 and passes the colours in the matching order, so its
        // split diagonal runs through the solid corner.
        rlRenderQuad(nullptr, vec4(x1, y0, x0, y1), uv, at(column + 1, row), at(column, row), at(column + 1, row + 1),
                     at(column, row + 1));
      } else {
        rlRenderQuad(nullptr, vec4(x0, y0, x1, y1), uv, at(column, row), at(column + 1, row), at(column, row + 1),
                     at(column + 1, row + 1));
      }
    }
  }
}

void kelvoDrawShineQuad(int picture, int shine, float x0, float y0, float x1, float y1, const vec4& colour,
                        float phase) {
  rlSetBlendMode(2);
  rlRenderUV(rlGetTexture(picture), x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f, colour);
  // The picture is flushed in alpha blending before the shine is added on top, so the two passes
  // are not drawn in one batch with one blend mode.
  rlFlushBatch();
  rlSetBlendMode(3);
  rlSetTexture(0, rlGetTexture(shine));
  rlContext* ctx = rlStartContext();
  if (!ctx) return;
  // Eleven columns (t = 0, 0.1, ..., 1), each with a top and a bottom vertex, fill the 22 vertices
  // of the strip; if fewer are given, nothing is written.
  if (rlBeginPrimitive(ctx, RL_PRIM_STRIP, 22, RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR) >= 22) {
    for (int g = 0; g <= 10; ++g) {
      const float t = g / 10.0f;
      // Brightness is (sin + 1) / 4, in [0, 0.5]. Its crest lies at t = (phase + 0.3 - 5/7) / 2,
      // so phase 0.414 puts it at the left edge and phase 2.414 at the right: the band moves right
      // by half the phase's increase.
      const float l = (std::sin((phase + 0.3f - 2.0f * t) * 0.7f * KELVO_PI) + 1.0f) / 4.0f;
      const float x = x0 + t * (x1 - x0);
      rlVertex2f(ctx, x, y0);
      rlTexCoord2f(ctx, 0, t, 0.0f);
      // The warm tint is fixed; only its strength follows the caller's alpha.
      rlColour4f(ctx, 1.0f, 0.8f, 0.6f, l * colour.w);
      rlVertex2f(ctx, x, y1);
      rlTexCoord2f(ctx, 0, t, 1.0f);
      rlColour4f(ctx, 1.0f, 0.8f, 0.6f, l * colour.w);
    }
  }
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
  // Alpha blending is restored for the draws that follow.
  rlSetBlendMode(2);
}

void kelvoDrawSpriteCentred(int texture, float alpha, float x, float y, float w, float h, float brightness) {
  rlRenderRectXY(rlGetTexture(texture), x - w * 0.5f, y - h * 0.5f, x + w * 0.5f, y + h * 0.5f,
                 vec4(brightness, brightness, brightness, alpha));
}

void kelvoCoverFitUV(float aspect, vec4* out, float zoom) {
  const float W = screenW(), H = screenH();
  // a compares the screen's height-to-width ratio with the picture's aspect; with no screen width
  // it is 0, so no side is cropped.
  const float a = (W > 0.0f ? H / W : aspect) - aspect;
  // For a >= 0 the left and right are cropped by a/2 each; otherwise the bottom is cropped by -a.
  // Example: 1600 x 900 with aspect 0.5 gives a = 0.0625 and base (0.03125, 0, 0.96875, 1).
  const vec4 base = a >= 0.0f ? vec4(a * 0.5f, 0.0f, 1.0f - a * 0.5f, 1.0f) : vec4(0.0f, 0.0f, 1.0f, 1.0f + a);
  // A zoom of 0 or less would divide by zero; show the whole base rect then.
  const float z = zoom > 0.0f ? zoom : 1.0f;
  // Zoom 2 gives f0 = 0.25 and f1 = 0.75: the central half of the base rectangle on each axis.
  const float f0 = 0.5f - 0.5f / z, f1 = 0.5f + 0.5f / z;
  out->x = base.x + (base.z - base.x) * f0;
  out->y = base.y + (base.w - base.y) * f0;
  out->z = base.x + (base.z - base.x) * f1;
  out->w = base.y + (base.w - base.y) * f1;
}

int kelvoGetStagePainting(bool unlocked, int atlasIndex, int stage, float* uLeft, float* vTop, float* uRight,
                          float* vBottom) {
  // The upper half of each atlas holds the unlocked pictures and the lower half the locked ones.
  const float h = unlocked ? 0.0f : 0.5f;
  // Two stages take a whole row of their own overflow atlas instead of a cell.
  if (stage == 20 || stage == 41) {
    *uLeft = 0.0f;
    *uRight = 1.0f;
    *vTop = h;
    *vBottom = h + 0.5f;
    return stage == 20 ? KELVO_TEX_PAINTING_ATLAS_OVERFLOW : KELVO_TEX_PAINTING2_ATLAS_OVERFLOW;
  }
  // A stage outside the table gets the first cell rather than a wild read.
  const int c = (stage >= 0 && stage < KELVO_NUM_STAGES) ? std::max(0, g_stages[stage].iconCell) : 0;
  *uLeft = (c % 4) * 0.25f;
  *uRight = *uLeft + 0.25f;
  *vTop = h + (c / 4) * 0.19921875f / 2.0f;
  *vBottom = *vTop + 0.099609375f;
  // Atlas indices below 7 use the first atlas, the rest the second.
  return atlasIndex < 7 ? KELVO_TEX_PAINTING_ATLAS : KELVO_TEX_PAINTING2_ATLAS;
}

float kelvoGetMenuScale() {
  const float hud = kelvoHudScale();
  const float Rh = g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : 320.0f;
  // Sixty percent of the way from the HUD scale to the screen-to-reference height ratio. Example:
  // HUD scale 1 and height 640 against 320 gives 1 + 0.6 * (2 - 1) = 1.6.
  return hud + 0.6f * (screenH() / Rh - hud);
}

float kelvoApplyLightTint(bool lit, vec2 position, vec4* colour) {
  *colour = vec4(1.0f, 1.0f, 1.0f, 1.0f);
  if (lit) {
    const float d = vec2length(position - KELVO_LIGHT_POSITION);
    // Strength falls linearly with distance from the light position, reaching 0 at
    // KELVO_LIGHT_FALLOFF and staying 0 beyond it.
    const float e = std::max(0.0f, (1.0f - d / KELVO_LIGHT_FALLOFF) * KELVO_LIGHT_COLOUR.w);
    // Each channel is the light's share plus the 0.55 ambient, capped at 1; at the light itself
    // red gets 0.7 + 0.55, capped to 1.
    colour->x = std::min(1.0f, KELVO_LIGHT_COLOUR.x * e + KELVO_LIGHT_AMBIENT.x);
    colour->y = std::min(1.0f, KELVO_LIGHT_COLOUR.y * e + KELVO_LIGHT_AMBIENT.y);
    colour->z = std::min(1.0f, KELVO_LIGHT_COLOUR.z * e + KELVO_LIGHT_AMBIENT.z);
    // With the ambient alpha of 1 this always gives 1; unlit callers get plain white. Both cases
    // return 1.
    colour->w = std::min(1.0f, 1.0f + KELVO_LIGHT_AMBIENT.w);
  }
  return 1.0f;
}

bool kelvoFlickerIsOn() {
  const float c = g_engine.totalTime;
  // Off only when the slow cosine (period about 6.7 s) is within 1% of its trough and the fast
  // sine (period 1/6 s) is at or below -0.2, which gives a brief stutter once per slow cycle.
  return !(0.5f + 0.5f * std::cos(0.3f * KELVO_PI * c) < 0.01f && std::sin(12.0f * KELVO_PI * c) <= -0.2f);
}

// ---- notice banner ------------------------------------------------------------

void kelvoShowNoticeBanner(int textId, int state, bool fade) {
  // The text changes even when the state does not, so a shown banner can switch texts without
  // restarting its fade.
  g_kelvoMenuDraw.noticeTextId = textId;
  if (state == g_kelvoState.noticeState) return;
  // A new state restarts the timer with the fade-in length, or with 0 for an immediate full show.
  g_kelvoMenuDraw.noticeFade = fade ? KELVO_NOTICE_FADE_IN_SECS : 0.0f;
  g_kelvoMenuDraw.noticeElapsed = 0.0f;
  g_kelvoState.noticeState = state;
}

void kelvoHideNoticeBanner(bool fade) {
  // Closing or already hidden banners keep their running fade rather than restarting it.
  if (g_kelvoState.noticeState == KELVO_NOTICE_HIDDEN || g_kelvoState.noticeState == KELVO_NOTICE_CLOSING)
    return;
  g_kelvoState.noticeState = KELVO_NOTICE_CLOSING;
  g_kelvoMenuDraw.noticeFade = fade ? KELVO_NOTICE_FADE_OUT_SECS : 0.0f;
  g_kelvoMenuDraw.noticeElapsed = 0.0f;
}

float kelvoNoticeBannerAlpha() {
  kelvoMenuDrawState& s = g_kelvoMenuDraw;
  if (g_kelvoState.noticeState == KELVO_NOTICE_HIDDEN) return 0.0f;
  if (g_kelvoState.noticeState == KELVO_NOTICE_CLOSING) {
    // Fades linearly from 1 to 0 over the fade-out time. A zero fade gives 0 at once and moves the
    // state to hidden as soon as any time has passed.
    float a = s.noticeFade > 0.0f ? std::max(0.0f, 1.0f - s.noticeElapsed / s.noticeFade) : 0.0f;
    if (s.noticeElapsed > s.noticeFade) {
      g_kelvoState.noticeState = KELVO_NOTICE_HIDDEN;
      a = 0.0f;
    }
    return a;
  }
  // Fading in: elapsed over fade-in length; afterwards, or with no fade, fully shown.
  if (s.noticeFade > 0.0f && s.noticeElapsed < s.noticeFade) return s.noticeElapsed / s.noticeFade;
  return 1.0f;
}

void kelvoDrawNoticeBanner() {
  const float W = screenW(), H = screenH();
  rlSetScissorCoords(0.0f, 0.0f, W, H);
  const float s = uiGetScale();
  // Time advances only here, so the banner's fade progresses only on frames that draw it.
  g_kelvoMenuDraw.noticeElapsed += engineGetBaseDeltaSecs();
  const float a = kelvoNoticeBannerAlpha();
  if (a <= 0.0f) return;
  CFont* font = uiGetFont(0);
  if (!font) return;
  const char* text = strGet(g_kelvoMenuDraw.noticeTextId);
  fontSetAlign(font, 1, 4);
  fontSetHeight(font, 34.0f * s);
  float tw = 0.0f, th = 0.0f;
  fontMeasure(font, W, text, &tw, &th);
  rlSetBlendMode(2);
  // The dark strip starts 17 scaled units above the centre line and ends the same margin below the
  // measured text.
  rlRenderFilledRect(0.0f, H * 0.5f - 17.0f * s, W, H * 0.5f + th + 17.0f * s, vec4(0.0f, 0.0f, 0.0f, 0.8f * a));
  fontPrintShadowed(font, W * 0.5f, H * 0.5f, text, vec4(1.0f, 1.0f, 1.0f, a), vec4(0.0f, 0.0f, 0.0f, a));
}

// ---- button draw hooks and panel layout ---------------------------------------

bool kelvoDrawAdButton(uiButton* button) {
  const int pack = g_kelvoState.currentPack;
  // Packs 1 and 2 use one framed picture and every other pack the other.
  rlTexture* tex = rlGetTexture(pack == 1 || pack == 2 ? KELVO_TEX_AD_FRAMED_K1 : KELVO_TEX_AD_FRAMED_K2);
  const float t = g_kelvoMenuDraw.advertPulseTimer;
  // While the pulse timer is positive, the button breathes by up to 4% at 1.2 cycles per second;
  // at 0 or below it stays at its plain size.
  const float k = 1.0f + (t > 0.0f ? 0.04f * std::sin(2.0f * KELVO_PI * 1.2f * t) : 0.0f);
  const vec4& r = button->drawRect;
  const float cx = (r.x + r.z) * 0.5f, cy = (r.y + r.w) * 0.5f;
  const float hw = (r.z - r.x) * 0.5f * k, hh = (r.w - r.y) * 0.5f * k;
  const vec4 rect(cx - hw, cy - hh, cx + hw, cy + hh);
  rlRenderRectFull(tex, rect, vec4(1.0f, 1.0f, 1.0f, uiGetAlpha()));
  if (uiTestFocusVisible(button)) {
    // The focus outline ends at 0.47 of the scaled height below the centre, just short of the
    // drawn bottom edge at 0.5.
    const float bottom = cy + 0.47f * (r.w - r.y) * k;
    uiOutlineRect(rlGetTexture(KELVO_TEX_SELECTION_HIGHLIGHT), rect.x, rect.y, rect.z, bottom,
                  vec4(1.0f, 1.0f, 1.0f, uiGetAlpha()));
  }
  return true;
}

int kelvoModeButtonValue(int stringId, int textureId) {
  // Out-of-range ids give 0, which kelvoModeButtonRecord reads as no record. The texture id is
  // stored plus one, so -1 becomes 0 in the low bits and the stored value stays below
  // KELVO_MODE_MAX_TEXTURE for the record's mask.
  if (stringId < 0 || stringId >= KELVO_MODE_MAX_STRING || textureId < -1 ||
      textureId >= KELVO_MODE_MAX_TEXTURE - 1)
    return 0;
  return (stringId << KELVO_MODE_TEXTURE_BITS) | (textureId + 1);
}

bool kelvoModeButtonRecord(const uiButton* button, int* stringId, int* textureId) {
  const int v = button ? button->userValue : 0;
  // A zero or negative value holds no record. A string id of 0 with no texture also encodes to 0
  // and so reads as none.
  if (v <= 0) return false;
  *stringId = v >> KELVO_MODE_TEXTURE_BITS;
  *textureId = (v & (KELVO_MODE_MAX_TEXTURE - 1)) - 1;
  return true;
}

bool kelvoDrawModeButton(uiButton* button) {
  int stringId = 0, textureId = -1;
  // Nothing is drawn off the top slot or without a record; returning true in both cases is the
  // same as after a full draw.
  if (!uiIsTopSlot() || !kelvoModeButtonRecord(button, &stringId, &textureId)) return true;
  const float alpha = uiGetAlpha();
  const vec4& r = button->drawRect;
  const int passes = uiButtonIsHeld(button) ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // The held look is the same picture again, added at a quarter strength.
    const float a = pass == 0 ? alpha : 0.25f * alpha;
    rlSetBlendMode(pass == 0 ? 2 : 3);
    if (textureId != -1) rlRenderRectFull(rlGetTexture(textureId), r, vec4(1.0f, 1.0f, 1.0f, a));
    if (pass == 0 && uiTestFocusVisible(button))
      uiOutlineRect(rlGetTexture(KELVO_TEX_SELECTION_HIGHLIGHT), r.x, r.y, r.z, r.w, vec4(1.0f, 1.0f, 1.0f, a));
    if (CFont* font = uiGetFont(0)) {
      const float Rh = g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : 320.0f;
      // 22 units at the reference height, scaled with the screen's height and shrunk by 10% on
      // square screens; the label sits 31% of the way down the button.
      float height = 22.0f * screenH() / Rh;
      if (engineIsSquareScreen()) height *= 0.9f;
      fontSetHeight(font, height);
      fontSetAlign(font, 1, 1);
      fontPrint(font, (r.x + r.z) * 0.5f, r.y + 0.31f * (r.w - r.y), strGet(stringId), vec4(0.5f, 0.35f, 0.2f, a));
    }
  }
  rlSetBlendMode(2);
  return true;
}

void kelvoGetWidePanelRect(float* x0, float* y0, float* x1, float* y1) {
  const float W = screenW(), H = screenH();
  float w, h, cy;
  if (engineIsSquareScreen()) {
    // On square screens the panel is 1.2 screen widths wide, wider than the screen, at an aspect
    // of 1.8.
    w = 1.2f * W;
    h = w / 1.8f;
    cy = H * 0.5f;
  } else {
    // Otherwise it is 85% of the height at the same 1.8 aspect, centred slightly lower on phones.
    // Example: 1600 x 900 gives 765 x 1377, from x = 111.5.
    h = 0.85f * H;
    w = 1.8f * h;
    cy = (engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE ? 0.55f : 0.5f) * H;
  }
  *x0 = (W - w) * 0.5f;
  *x1 = *x0 + w;
  *y0 = cy - h * 0.5f;
  *y1 = cy + h * 0.5f;
}

void kelvoGetWidePanelButtonRect(int count, int column, int row, float* x0, float* y0, float* x1, float* y1) {
  float px0, py0, px1, py1;
  kelvoGetWidePanelRect(&px0, &py0, &px1, &py1);
  const float pw = px1 - px0, ph = py1 - py0;
  // A single button sits lower in the panel (30% down) than the first row of several (13.5%).
  const float k = count < 2 ? 0.3f : 0.135f;
  *x0 = px0 + 0.175f * pw + 0.4f * pw * column;
  *x1 = *x0 + 0.25f * pw;
  *y0 = py0 + k * ph + 0.375f * ph * row;
  *y1 = *y0 + 0.325f * ph;
}

// ---- openers and lookups ------------------------------------------------------

void kelvoOpenStore() {
  // The sound plays first; the store is then entered and its transition length set to 1.5 s.
  audioPlaySound(KELVOSND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
  g_kelvoState.submenuFromGame = false;
  uiEnterPage(KELVO_PAGE_STORE, false);
  uiSetTransitionTime(1.5f);
}

void kelvoStartSubtitles(int script) {
  // Nothing starts without a current profile that has subtitles on, or for an index outside the
  // script table.
  if (!g_currentProfile || !g_currentProfile->subtitlesOn) return;
  if (script < 0 || script >= KELVO_NUM_SUBTITLE_SCRIPTS) return;
  subtitleStart(&kelvoSubtitleScripts[script]);
}

rubReveal* kelvoGetRubSurface(int i) {
  // Null for an index outside the surfaces array.
  if (i < 0 || i >= KELVO_NUM_RUB_SURFACES) return nullptr;
  return &g_kelvoMenuDraw.rubSurfaces[i];
}

int kelvoGetOnlineServiceLogo() {
  switch (onlineGetPlatform()) {
    case 1: return KELVO_TEX_LOGO_GAMECENTER;
    case 2: return KELVO_TEX_LOGO_GAMECIRCLE;
    case 3: return KELVO_TEX_LOGO_GOOGLEPLAY;
    // -1 for any platform without a logo here.
    default: return -1;
  }
}

int kelvoGetAboutIcon() { return KELVO_TEX_ICON_ABOUT; }

// ---- per-frame effects and the controller notice ------------------------------

void kelvoEmitTouchGlow() {
  // Only a synthetic touch that is being dragged leaves a glow trail.
  if (!touchIsSynthetic() || !touchIsDragging()) return;
  const vec2* p = touchGetPosition();
  vec4 colour(1.0f, 1.0f, 1.0f, 0.5f);
  const int scene = kelvoGetSceneState();
  const bool overLevel = (scene == 3 && uiGetCurrentPage() == 1) || kelvoStoryLevelActive() || scene == 13;
  // The keepsake reveal wants the pointer to be seen over the board.
  const kelvoGame* game = kelvoGetCurrentGame();
  const bool reveal = game && game->getState() == KELVOGAME_STATE_TAVRIN;
  // Over a level, below the header line, the glow is faint (alpha 0.1) so as not to hide the
  // board, except during the keepsake reveal.
  if (overLevel && p->y > g_kelvoHud.headerCurrent && !reveal) colour.w = 0.1f;
  const float s = uiGetScale();
  particleNewSpriteRotating(KELVO_TEX_GLOW, p, 0.25f, 20.0f * s, 5.0f * s, &colour, 2, 0.0f, 0.0f);
}

void kelvoShowControllerDialog(int kind) {
  const int text = kind == 3 ? 1299 : kind == 4 ? 1300 : 1298;
  // Kinds 3 and 4 get a one-button dialog; every other kind gets two buttons.
  const int buttons = (kind == 3 || kind == 4) ? 1 : 2;
  uiPopupStore(2, strGet(text), -1, buttons, 655, 1315, -1, kelvoControllerDialogClosed);
}

bool kelvoControllerDialogClosed(uiButton* result) {
  uiPopupClose();
  audioPlaySound(KELVOSND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
  // Only the button with id 2 disables the pads, both in the saved state and in the input layer;
  // any other result, or none, just closes the dialog.
  if (result && result->id == 2) {
    g_kelvoState.padsDisabled = true;
    inputDisablePads(true);
  }
  return true;
}
