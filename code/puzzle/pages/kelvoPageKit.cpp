/*
 * Builds list-style menu pages out of pool buttons. A row is one button, and its link field holds
 * the button placed at its right end. kelvoAddRowButton sets that link, kelvoGrowRow moves it, and
 * the text helpers stop the text at its left edge. So a row's button should be added before the
 * row is fitted to its text. Each size is a logical number multiplied by uiGetScale, read again on
 * every call. Drawing reads each row's drawHitRect and the current ui alpha, so rows follow the
 * ui's own scrolling and fades.
 */
#include "puzzle/pages/kelvoPageKit.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"

namespace {

// The bare row is always a navigation candidate and scrolls with the list.
const uint32_t ROW_FLAGS = UIBUTTON_FLAG_ALWAYS_CANDIDATE | UIBUTTON_FLAG_SCROLLS;
const uint32_t ROW_BUTTON_FLAGS = 0x44200;
// Once a row carries a button, it takes these flags in place of the list-item flag, so presses go
// to the button and not to the row.
const uint32_t ROW_SKIPPED = UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER;
const int TEX_OPAQUE = KELVOTEX_OPAQUE;
// Index into the pack visuals' texture list for the header strip drawn behind the page.
const int PACK_VISUAL_HEADER = 11;

float scale() { return uiGetScale(); }

// The header button rect is in logical units, and each edge is scaled to pixels. Its top (y) is
// where the tab strip starts, and its right edge (z) is the left limit for the tabs.
vec4 scaledBackRect() {
  const float s = scale();
  const vec4 b = kelvoGetHeaderButtonRect();
  return vec4(b.x * s, b.y * s, b.z * s, b.w * s);
}

}  // namespace

// The panel sits under the header, or under the back button when neither flag is set. Its bottom
// is 10 units above the screen's bottom, 20 units on PC or TV. Its width is capped at 1.73 times
// its height, and it is centred. Example with s=1, a 1280x720 screen, no tabs, no header and a
// back button bottom of 60: top=70, h=640, w=min(1260, 1107.2)=1107.2, x0=86.4.
void kelvoLayoutPagePanel(vec4& canvasRect, vec4& tabsRect, bool withTabs, bool belowHeader, float sideMargin) {
  const float s = scale();
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  const vec4 B = scaledBackRect();
  float top, tabH = 0.0f;
  if (withTabs) {
    top = kelvoHudHeaderHeight() + 5.0f * s;
    // The tab strip runs from the back button's top to 1 unit below the panel's top, so it
    // overlaps the panel's first unit. Without tabs, tabH stays 0 and the tabs rect is empty.
    tabH = top - B.y + 1.0f * s;
  } else if (belowHeader) {
    top = kelvoHudHeaderHeight() + 10.0f * s;
  } else {
    top = B.w + 10.0f * s;
  }
  float h = H - 10.0f * s - top;
  if (engineIsPcOrTv()) h -= 10.0f * s;
  const float w = std::min(W - 2.0f * sideMargin, 1.73f * h);
  const float x0 = W * 0.5f - w * 0.5f, x1 = W * 0.5f + w * 0.5f;
  // On screens 480 pixels wide or narrower, the gap after the back button is a fixed 5 pixels, not
  // 10 scaled units.
  const float t = W <= 480.0f ? 5.0f : 10.0f * s;
  // The tabs start right of the back button or 10 units inside the panel, whichever is further
  // right. They end 30 units short of the panel's right edge.
  const float tabLeft = std::max(B.z + t, x0 + 10.0f * s);
  canvasRect = vec4(x0, top, x1, top + h);
  tabsRect = vec4(tabLeft, B.y, x1 - 30.0f * s, B.y + tabH);
}

vec4 kelvoGetPagePanelRect(bool withTabs, bool belowHeader) {
  vec4 canvas, tabs;
  // Uses a 10-unit side margin and discards the tabs rect.
  kelvoLayoutPagePanel(canvas, tabs, withTabs, belowHeader, 10.0f * scale());
  return canvas;
}

void kelvoDrawPageBackground(bool notOutgoing) {
  if (!notOutgoing) return;
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  rlSetScissor(vec4(0, 0, W, H));
  rlSetBlendMode(KELVO_BLEND_OPAQUE);
  // The header strip ends at the header's current position, so it moves with the header as the
  // header slides.
  const float L = g_kelvoHud.headerCurrent;
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  // The strip is drawn only when the current pack has visuals with a header texture. The message
  // bar is drawn in every case.
  if (v && v->textures[PACK_VISUAL_HEADER] >= 0) {
    rlRenderRectFull(rlGetTexture(v->textures[PACK_VISUAL_HEADER]), vec4(0, L - kelvoHudHeaderHeight(), W, L),
                     COLOUR_PLAIN);
  }
  kelvoHudDrawMessageBar();
  // What the page draws next expects blending on.
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // Only when the submenu was opened from the game is the area below the header covered. It is
  // covered with half-transparent black if the stage view stays visible, or solid black otherwise.
  // Only the inner 0.1 to 0.9 of the opaque texture is sampled.
  if (!g_kelvoState.submenuFromGame) return;
  rlSetScissor(vec4(0, L, W, H));
  const bool dim = g_kelvoState.stageViewVisible;
  rlSetBlendMode(dim ? KELVO_BLEND_ALPHA : KELVO_BLEND_OPAQUE);
  rlRenderRect(rlGetTexture(TEX_OPAQUE), vec4(0, 0, W, H), vec4(0.1f, 0.1f, 0.9f, 0.9f),
               vec4(0, 0, 0, dim ? 0.5f : 1.0f));
  // Puts back the full-screen scissor and alpha blending, so whatever the page draws next is not
  // clipped to the area below the header.
  rlSetScissor(vec4(0, 0, W, H));
  rlSetBlendMode(KELVO_BLEND_ALPHA);
}

uiButton* kelvoAddLabelRow(int id, float y, float height) {
  // The row spans the full width of the content rect, from y to y plus height.
  uiButton* row = uiAddButtonCustom(id, ROW_FLAGS);
  const vec4 c = uiGetContentRect();
  uiButtonSetRectEdges(row, c.x, y, c.z, y + height);
  uiButtonSetFlags(row, UIBUTTON_FLAG_LIST_ITEM, true);
  return row;
}

uiButton* kelvoAddLabelRowWithButton(int id, float y, float height, bool withButton, int buttonId,
                                     int buttonStringId, bool withServiceLogo) {
  uiButton* row = kelvoAddLabelRow(id, y, height);
  if (withButton) kelvoAddRowButton(row, buttonId, buttonStringId, withServiceLogo);
  return row;
}

// A null row returns null and adds nothing. The button is 120x35 units, with its right edge 15
// units inside the content rect. It is centred on the row, so a row at y 100..144 with s=1 puts it
// at 104.5..139.5.
uiButton* kelvoAddRowButton(uiButton* row, int id, int stringId, bool withServiceLogo) {
  if (!row) return nullptr;
  const float s = scale();
  const vec4 R = uiButtonGetRect(row);
  const vec4 C = uiGetContentRect();
  uiButtonSetFlags(row, UIBUTTON_FLAG_LIST_ITEM, false);
  uiButtonSetFlags(row, ROW_SKIPPED, true);
  const float w = 120.0f * s, h = 35.0f * s;
  const float right = C.z - 15.0f * s;
  float cy = (R.y + R.w) * 0.5f;
  // If the row already has a linked button, the new one is centred halfway between that button's
  // bottom and the row's bottom, so it sits below the first. Only the first button becomes the
  // link.
  if (row->link) {
    const vec4 other = uiButtonGetRect(row->link);
    cy = (other.w + R.w) * 0.5f;
  }
  uiButton* b = uiAddButton(id, ROW_BUTTON_FLAGS, stringId);
  // The visible rect is set from the edges, and the hit rect is scaled by the ui's button hit
  // scale.
  uiButtonSetRectEdgesScaled(b, right - w, cy - h * 0.5f, right, cy + h * 0.5f, uiGetButtonHitScale());
  uiButtonSetFlags(b, UIBUTTON_FLAG_ALWAYS_CANDIDATE, true);
  if (withServiceLogo) {
    const int logo = kelvoGetOnlineServiceLogo();
    // The logo icon is added only when an online service logo exists; -1 means there is none.
    if (logo != -1) uiButtonMakeIcon(b, rlGetTexture(logo));
  }
  if (!row->link) uiButtonLink(row, b);
  return b;
}

void kelvoGrowRow(uiButton* row, float amount, bool moveButton) {
  // Growth must be greater than zero; the negated test also rejects NaN. Only the bottom edge
  // moves.
  if (!row || !(amount > 0.0f)) return;
  vec4 r = uiButtonGetRect(row);
  r.w += amount;
  uiButtonSetRect(row, r);
  // The linked button moves down by half the growth, so it stays centred on the taller row. Other
  // buttons stacked under it do not move.
  if (moveButton && row->link) {
    vec4 b = uiButtonGetRect(row->link);
    b.y += amount * 0.5f;
    b.w += amount * 0.5f;
    uiButtonSetRectScaled(row->link, b, uiGetButtonHitScale());
  }
}

void kelvoFitRowToText(uiButton* row, bool withIcon, const char* title, const char* subtitle, bool moveButton) {
  // A null subtitle measures 0, so only the title counts.
  kelvoGrowRowToTextHeight(
      row, kelvoMeasureRowText(row, withIcon, title) + kelvoMeasureRowText(row, withIcon, subtitle), moveButton);
}

void kelvoGrowRowToTextHeight(uiButton* row, float textHeight, bool moveButton) {
  // A row grows only by the text height beyond the 44-unit base height. With s=1, a text height of
  // 70 grows the row by 26, and a height of 30 leaves it unchanged.
  kelvoGrowRow(row, std::max(0.0f, textHeight - KELVO_ROW_BASE_HEIGHT * scale()), moveButton);
}

// Returns 0 for a null row, null text or a missing font. This sets the font height to 22 units as
// a side effect. Text that wraps past one line gets 4 units of padding, so two 22-unit lines
// measure 48.
float kelvoMeasureRowText(uiButton* row, bool withIcon, const char* text) {
  if (!text || !row) return 0.0f;
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font) return 0.0f;
  const float s = scale();
  fontSetHeight(font, KELVO_ROW_TEXT_HEIGHT * s);
  const float left = kelvoRowTextLeft(row, withIcon);
  float h = kelvoMeasureTextHeight(font, kelvoRowTextRight(row) - left, text);
  if (h > KELVO_ROW_TEXT_HEIGHT * s) h += 4.0f * s;
  return h;
}

float kelvoMeasureTextHeight(CFont* font, float width, const char* text) {
  if (!font || !text) return 0.0f;
  float w = 0.0f, h = 0.0f;
  fontMeasure(font, width, text, &w, &h);
  return h;
}

float kelvoRowTextLeft(uiButton* row, bool withIcon) {
  const vec4 r = uiButtonGetRect(row);
  // Text starts 70 units in when an icon is present, clear of the 40-unit icon drawn from 15 units
  // in, or 20 units in otherwise.
  return r.x + (withIcon ? 70.0f : 20.0f) * scale();
}

// The row must not be null here. Text stops 15 units before the linked button's left edge, or
// before the row's right edge when there is no button.
float kelvoRowTextRight(uiButton* row) {
  const float s = scale();
  if (row->link) return uiButtonGetRect(row->link).x - 15.0f * s;
  return uiButtonGetRect(row).z - 15.0f * s;
}

// Always returns true, even when row, title or font is missing. The box, divider and icon are
// still drawn before a missing title or font ends the call.
bool kelvoDrawRowText(uiButton* row, int iconTexture, const char* title, const char* subtitle, bool divider,
                      bool withIcon) {
  if (!row) return true;
  const vec4 D = row->drawHitRect;
  uiDrawBox(D);
  if (divider) uiDrawDivider(D.x, D.z, D.w);
  // Any icon texture other than -1 forces the icon indent, whatever withIcon says.
  if (iconTexture != -1) {
    kelvoDrawRowIcon(row, iconTexture);
    withIcon = true;
  }
  if (!title) return true;
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font) return true;
  const float s = scale();
  const float a = uiGetAlpha();
  const float x = kelvoRowTextLeft(row, withIcon);
  const float width = kelvoRowTextRight(row) - x;
  float y = (D.y + D.w) * 0.5f;
  // Uses the same 22-unit height as kelvoMeasureRowText, so the drawn text wraps where the
  // measured text did.
  fontSetHeight(font, KELVO_ROW_TEXT_HEIGHT * s);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const vec4 white(COLOUR_WHITE.x, COLOUR_WHITE.y, COLOUR_WHITE.z, a);
  const vec4 shadow(0, 0, 0, a);
  if (!subtitle) {
    fontSetAlign(font, 0, 1);
    fontPrintWrappedShadowed(font, x, y, width, title, white, shadow);
    return true;
  }
  fontSetAlign(font, 0, 4);
  const float th = kelvoMeasureTextHeight(font, width, title);
  const float sh = kelvoMeasureTextHeight(font, width, subtitle);
  // The title and subtitle are centred as one block of their two heights plus a 4-unit gap. With
  // s=1 and two single-line texts, y moves up by (22+22+4)/2 = 24.
  y -= (th + sh + 4.0f * s) * 0.5f;
  fontPrintWrappedShadowed(font, x, y, width, title, white, shadow);
  // The subtitle starts at least one line height below the title's top, and is drawn in beige.
  fontPrintWrappedShadowed(font, x, y + std::max(th, KELVO_ROW_TEXT_HEIGHT * s), width, subtitle,
                           vec4(COLOUR_BEIGE.x, COLOUR_BEIGE.y, COLOUR_BEIGE.z, a), shadow);
  return true;
}

void kelvoDrawRowIcon(uiButton* row, int texture) { kelvoDrawRowIconUV(row, texture, vec4(0, 0, 1, 1)); }

void kelvoDrawRowIconUV(uiButton* row, int texture, vec4 uv) {
  // Skips a null row or a negative texture. The icon is a 40-unit square, 15 units in from the
  // row's left edge and centred vertically.
  if (!row || texture < 0) return;
  const float s = scale();
  const vec4 D = row->drawHitRect;
  const float x0 = D.x + 15.0f * s, cy = (D.y + D.w) * 0.5f, side = 40.0f * s;
  rlRenderRect(rlGetTexture(texture), vec4(x0, cy - side * 0.5f, x0 + side, cy + side * 0.5f), uv,
               vec4(1, 1, 1, uiGetAlpha()));
}

void kelvoDrawRowSpinner(uiButton* row) {
  if (!row) return;
  const float s = scale();
  const vec4 D = row->drawHitRect;
  // Centred 35 units in, which is the middle of the icon slot (15 plus half of 40). This lets a
  // spinner take the icon's place.
  kelvoDrawSpinner(vec2(D.x + 35.0f * s, (D.y + D.w) * 0.5f), 40.0f * s, uiGetAlpha());
}

float kelvoSpinnerAngle(float clockSecs) {
  // Truncating to whole degrees and then dropping the remainder mod 45 snaps the angle down. For
  // example, 0.1 s gives 72 and then 45, while 0.05 s gives 36 and then 0. The angle keeps growing
  // with the clock and is never wrapped.
  const int a = (int)(720.0f * clockSecs);
  return (float)(a - a % 45);
}

void kelvoDrawSpinner(vec2 centre, float size, float alpha) {
  const float h = size * 0.5f;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // The angle comes from the shared app clock, so every spinner on screen turns in step.
  rlRenderRotated(rlGetTexture(KELVO_TEX_SPINNER), vec4(centre.x - h, centre.y - h, centre.x + h, centre.y + h),
                  vec4(0, 0, 1, 1), vec4(1, 1, 1, alpha), kelvoSpinnerAngle(g_kelvoState.appClock));
}
