// Small drawing functions and one-line openers that many pages share: overlays,
// the light sweep, centred sprites, the notice banner, the picture-fit UV rule,
// the painting atlas lookup, the wide panel layout, the touch glow, the
// controller notice, subtitles and the rub-to-reveal surfaces.
#pragma once

#include "fx/rubReveal.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules
#include "ui/subtitle.h"
#include "ui/uibutton.h"
#include "util/vector.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"

#define KELVO_NUM_SUBTITLE_SCRIPTS 13
#define KELVO_NUM_RUB_SURFACES 2

#define KELVO_NOTICE_HIDDEN 0
#define KELVO_NOTICE_SHOWN 1
#define KELVO_NOTICE_SHOWN_EVENT 2
#define KELVO_NOTICE_CLOSING 3

#define KELVO_NOTICE_FADE_IN_SECS 0.3f
#define KELVO_NOTICE_FADE_OUT_SECS 0.5f
#define KELVO_ADVERT_PULSE_START 3.0f

#define KELVO_TEX_VIGNETTE KELVOTEX_VIGNETTE
#define KELVO_TEX_AD_FRAMED_K1 KELVOTEX_GAME_AD_FRAMED_K1
#define KELVO_TEX_AD_FRAMED_K2 KELVOTEX_GAME_AD_FRAMED_K2
#define KELVO_TEX_LOGO_GAMECENTER KELVOTEX_LOGO_ICONS_GAMECENTER
#define KELVO_TEX_LOGO_GAMECIRCLE KELVOTEX_LOGO_ICONS_GAMECIRCLE
#define KELVO_TEX_LOGO_GOOGLEPLAY KELVOTEX_LOGO_ICONS_GOOGLEPLAY
#define KELVO_TEX_GLOW KELVOTEX_GLOW
#define KELVO_TEX_SELECTION_HIGHLIGHT KELVOTEX_STANDARD_SELECTION_HIGHLIGHT
#define KELVO_TEX_PAINTING_ATLAS KELVOTEX_PAINTING_ATLAS
#define KELVO_TEX_PAINTING_ATLAS_OVERFLOW KELVOTEX_PAINTING_ATLAS_OVERFLOW
#define KELVO_TEX_PAINTING2_ATLAS KELVOTEX_PAINTING2_ATLAS
#define KELVO_TEX_PAINTING2_ATLAS_OVERFLOW KELVOTEX_PAINTING2_ATLAS_OVERFLOW
#define KELVO_TEX_ICON_ABOUT KELVOTEX_ICON_ABOUT

// Scene light of the level-select tiles, in world units.
extern const vec2 KELVO_LIGHT_POSITION;
extern const vec4 KELVO_LIGHT_COLOUR;  // rgb and intensity
extern const vec4 KELVO_LIGHT_AMBIENT;
#define KELVO_LIGHT_FALLOFF 250.0f

extern const subtitleSequence kelvoSubtitleScripts[KELVO_NUM_SUBTITLE_SCRIPTS];

struct kelvoMenuDrawState {
  // The notice banner shown while the game hands over to an outside service;
  // its state (KELVO_NOTICE_*) is the game state's noticeState.
  int noticeTextId;
  float noticeElapsed;
  float noticeFade;
  // Counted down by the main menu. It starts at its initial value even when
  // nothing has run kelvoMenuDrawInit yet.
  float advertPulseTimer = KELVO_ADVERT_PULSE_START;
  rubReveal rubSurfaces[KELVO_NUM_RUB_SURFACES];
};

extern kelvoMenuDrawState g_kelvoMenuDraw;

void kelvoMenuDrawInit();

// ---- overlays and quads -------------------------------------------------------
void kelvoDrawVignette(float top, float alpha);
void kelvoDrawDimOverlay(float alpha);
// A plate of one colour over rect whose edges fade out over `feather` around
// it: behind text that must read over any picture.
void kelvoDrawSoftPlate(const vec4& rect, float feather, const vec4& colour);
void kelvoDrawShineQuad(int picture, int shine, float x0, float y0, float x1, float y1, const vec4& colour,
                        float phase);
void kelvoDrawSpriteCentred(int texture, float alpha, float x, float y, float w, float h, float brightness);
// The UV rect that fills the screen with a picture of the given height/width
// aspect without distortion, zoomed about its centre.
void kelvoCoverFitUV(float aspect, vec4* out, float zoom);
int kelvoGetStagePainting(bool unlocked, int atlasIndex, int stage, float* uLeft, float* vTop, float* uRight,
                          float* vBottom);
// The HUD scale moved most of the way toward the screen's own scale.
float kelvoGetMenuScale();
float kelvoApplyLightTint(bool lit, vec2 position, vec4* colour);
bool kelvoFlickerIsOn();

// ---- notice banner ------------------------------------------------------------
void kelvoShowNoticeBanner(int textId, int state, bool fade);
void kelvoHideNoticeBanner(bool fade);
// The banner's alpha for the current elapsed time; closes a finished fade-out.
float kelvoNoticeBannerAlpha();
void kelvoDrawNoticeBanner();

// ---- button draw hooks and panel layout ---------------------------------------
bool kelvoDrawAdButton(uiButton* button);
// The mode buttons of the pack-mode page carry their mode record (text and
// picture) in the user value; kelvoModeButtonValue packs it (0 for a record
// that cannot be carried, which draws nothing).
#define KELVO_MODE_TEXTURE_BITS 12
#define KELVO_MODE_MAX_TEXTURE (1 << KELVO_MODE_TEXTURE_BITS)
#define KELVO_MODE_MAX_STRING (1 << (30 - KELVO_MODE_TEXTURE_BITS))
int kelvoModeButtonValue(int stringId, int textureId);
bool kelvoModeButtonRecord(const uiButton* button, int* stringId, int* textureId);
bool kelvoDrawModeButton(uiButton* button);
void kelvoGetWidePanelRect(float* x0, float* y0, float* x1, float* y1);
void kelvoGetWidePanelButtonRect(int count, int column, int row, float* x0, float* y0, float* x1, float* y1);

// ---- openers and lookups ------------------------------------------------------
void kelvoOpenStore();
rubReveal* kelvoGetRubSurface(int i);
int kelvoGetOnlineServiceLogo();
int kelvoGetAboutIcon();

// ---- per-frame effects and the controller notice ------------------------------
void kelvoEmitTouchGlow();
void kelvoShowControllerDialog(int kind);
bool kelvoControllerDialogClosed(uiButton* result);
