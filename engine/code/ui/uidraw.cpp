// Interface drawing and registries.
#include "ui/uidraw.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/debug.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uiAtlas.h"

// uiDrawPanel reads the uv of each of the first nine entries with the same index it uses for its
// own screen pieces, so their order must match that array; the second field is -1 in every entry
// and is not read in this file.
const uiFramePiece g_uiFrameUV[UI_NUM_FRAME_PIECES] = {
    {vec4(0.1171875f, 0.234375f, 0.8828125f, 0.765625f), -1},    // centre
    {vec4(0.0f, 0.0f, 0.1171875f, 0.234375f), -1},               // top-left
    {vec4(0.8828125f, 0.0f, 1.0f, 0.234375f), -1},               // top-right
    {vec4(0.0f, 0.765625f, 0.1171875f, 1.0f), -1},               // bottom-left
    {vec4(0.8828125f, 0.765625f, 1.0f, 1.0f), -1},               // bottom-right
    {vec4(0.0f, 0.234375f, 0.1171875f, 0.765625f), -1},          // left
    {vec4(0.1171875f, 0.0f, 0.8828125f, 0.234375f), -1},         // top
    {vec4(0.8828125f, 0.234375f, 1.0f, 0.765625f), -1},          // right
    {vec4(0.1171875f, 0.765625f, 0.8828125f, 1.0f), -1},         // bottom
    {vec4(0.30078125f, 0.0625f, 0.41796875f, 0.9375f), -1},      // scroll bar
};
// Border thickness in unscaled units; only x is read, and uiDrawPanel multiplies it by the UI
// scale.
const vec2 g_uiPanelBorder(15.0f, 15.0f);
// Only x and z are read, as the ratio x/z, which is 10/30, or one third, in uiGetBorderRect.
const vec4 g_uiPanelInsets(10.0f, 10.0f, 30.0f, 30.0f);

// Atlas cells of each look row (normal, pressed or selected tab, focus overlay).
static const int UI_CELLS_BODY[3][3] = {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}};
static const int UI_CELLS_TAB[3][3] = {{18, 19, 20}, {12, 13, 14}, {21, 22, 23}};
static const int UI_CELLS_TOGGLE[3][3] = {{29, 30, 31}, {32, 33, 34}, {35, 36, 37}};
// The slider knob has a single cell per look row, picked with the same wrapped row as the body
// tables.
static const int UI_CELLS_KNOB[3] = {26, 27, 28};
static const int UI_CELLS_ICON_BOX[3] = {38, 39, 40};
static const int UI_CELLS_FRAME[3] = {41, 42, 43};
// Drawn only under a selected tab (look row 1), as a strip below the bottom edge in three parts
// that line up with the cap columns.
static const int UI_CELLS_TAB_STRIP[3] = {15, 16, 17};
// The two track cells are split at the knob: BEFORE fills from the left end to the knob, AFTER
// from the knob to the right end.
static const int UI_CELL_TRACK_AFTER = 24;
static const int UI_CELL_TRACK_BEFORE = 25;

// A sub-rectangle covering the whole atlas cell, passed to uiAtlasCellRect when no part of a cell
// is cut out.
static const vec4 UI_WHOLE(0.0f, 0.0f, 1.0f, 1.0f);

// =============================================================================
// Registries
// =============================================================================

bool uiRegisterFont(int fontStyle, CFont* font) {
  // Out-of-range styles are caught only by the assert; a valid call always returns true and
  // replaces any font stored for the style.
  ENGINE_ASSERT(fontStyle>=0 && fontStyle<FONTSTYLE_NUM);
  g_ui.fonts[fontStyle] = font;
  return true;
}

CFont* uiGetFont(int fontStyle) {
  ENGINE_ASSERT(fontStyle>=0 && fontStyle<FONTSTYLE_NUM);
  return g_ui.fonts[fontStyle];
}

void uiRegisterSprite(int index, rlTexture* texture) {
  // Unlike fonts and sounds, an out-of-range sprite index is ignored without an assert.
  if (index < 0 || index >= UI_SPRITE_NUM) return;
  g_ui.sprites[index] = texture;
}

rlTexture* uiGetSprite(int index) {
  // Out-of-range indices give nullptr; the drawing code below checks each sprite for null and
  // skips drawing when it is missing.
  if (index < 0 || index >= UI_SPRITE_NUM) return nullptr;
  return g_ui.sprites[index];
}

void uiRegisterSound(int uiSound, int soundId) {
  ENGINE_ASSERT(uiSound>=0 && uiSound<UISOUND_NUM);
  g_ui.uiSounds[uiSound] = soundId;
}

void uiPlayUISound(int uiSound) {
  ENGINE_ASSERT(uiSound>=0 && uiSound<UISOUND_NUM);
  // A negative id means no sound was registered for this slot, so nothing plays.
  if (g_ui.uiSounds[uiSound] < 0) return;
  audioPlaySound(g_ui.uiSounds[uiSound], 0, false);
}

void uiRegisterButtonStyle(int buttonStyle) {
  // The style index is only asserted: every style shares one flags word and one mirror setting,
  // and this call clears the mirror bit.
  ENGINE_ASSERT(buttonStyle>=0 && buttonStyle<BUTTONSTYLE_NUM);
  g_ui.buttonStyleFlags = 0;
}

void uiSetButtonStyleEffect(int buttonStyle, bool on, const vec4* settings) {
  ENGINE_ASSERT(buttonStyle>=0 && buttonStyle<BUTTONSTYLE_NUM);
  if (on)
    g_ui.buttonStyleFlags |= UI_BUTTONSTYLE_MIRROR;
  else
    g_ui.buttonStyleFlags &= ~UI_BUTTONSTYLE_MIRROR;
  // A null settings pointer keeps the mirror settings stored earlier and only switches the flag.
  if (settings) g_ui.mirrorSettings = *settings;
}

uint32_t uiGetButtonStyleFlags(int buttonStyle) {
  ENGINE_ASSERT(buttonStyle>=0 && buttonStyle<BUTTONSTYLE_NUM);
  // The same shared value is returned whatever style is asked for.
  return g_ui.buttonStyleFlags;
}

vec4 uiGetButtonStyleEffect(int buttonStyle) {
  ENGINE_ASSERT(buttonStyle>=0 && buttonStyle<BUTTONSTYLE_NUM);
  return g_ui.mirrorSettings;
}

void uiSetScale(float scale) { g_ui.scale = scale; }
float uiGetScale() { return g_ui.scale; }
float uiGetIconScale() { return g_ui.iconScale; }
// A constant, not multiplied by the scale; uiButtonPrintLabel multiplies it by uiGetScale itself.
float uiGetDefaultFontSize() { return UI_DEFAULT_FONT_SIZE; }

void uiResetStateColours() {
  const vec4 white(1, 1, 1, 1), grey(0.75f, 0.75f, 0.75f, 1), none(0, 0, 0, 0);
  // Every role starts white. Roles 3, 5, 7, 9 and 13 become transparent in all states, and roles
  // 2, 4, 6, 8 and 12 turn grey in states 3 to 5. Those are the disabled states from
  // uiButtonGetVisualState, so role 2 is white in state 1 but grey in state 4.
  for (int state = 0; state < UI_NUM_VISUAL_STATES; state++) {
    for (int role = 0; role < UI_NUM_COLOUR_ROLES; role++) {
      vec4 colour = white;
      if (role == 3 || role == 5 || role == 7 || role == 9 || role == 13)
        colour = none;
      else if ((role == 2 || role == 4 || role == 6 || role == 8 || role == 12) && state >= 3)
        colour = grey;
      g_ui.stateColours[state][role] = colour;
    }
  }
}

vec4 uiGetColour(int state, int role) {
  // An out-of-range pair gives a default-constructed vec4 rather than an assert.
  if (state < 0 || state >= UI_NUM_VISUAL_STATES || role < 0 || role >= UI_NUM_COLOUR_ROLES) return vec4();
  return g_ui.stateColours[state][role];
}

vec4 uiGetColourTinted(vec4* out, int state, int role, float alpha) {
  const vec4 colour = uiGetColour(state, role) * vec4(1, 1, 1, alpha);
  // out may be null; the tinted colour is returned either way.
  if (out) *out = colour;
  return colour;
}

void uiSetStateColour(int state, int role, const vec4& colour) {
  // Out-of-range pairs are ignored without a message.
  if (state < 0 || state >= UI_NUM_VISUAL_STATES || role < 0 || role >= UI_NUM_COLOUR_ROLES) return;
  g_ui.stateColours[state][role] = colour;
}

int uiButtonGetVisualState(const uiButton* b) {
  // Pressed, or a selected tab, wins over focus, and being disabled adds 3: an enabled pressed
  // button gives 1, a disabled focused one 5, and a disabled idle one 3. A null button gives 0.
  if (!b) return 0;
  const bool disabled = !uiButtonIsEnabled(b);
  if (uiTestPressedOrTab(b)) return disabled ? 4 : 1;
  if (uiTestFocused(b)) return disabled ? 5 : 2;
  return disabled ? 3 : 0;
}

// While on, uiButtonMatches skips every button that lacks UIBUTTON_FLAG_DRAW_FILTERED, in every
// pass.
void uiHideUnflaggedButtons(bool on) { g_ui.drawFilter = on; }

void uiAtlasCellRect(int cell, const vec4& sub, bool mirror, vec4* out) {
  if (cell < 0 || cell >= UI_NUM_ATLAS_CELLS || !out) return;
  const vec4& c = g_uiAtlasCells[cell];
  // Maps the 0..1 sub-rectangle linearly into the cell's uv range: a cell of (0.5,0,0.75,0.25)
  // with sub (0,0.25,1,0.75) gives (0.5,0.0625,0.75,0.1875). Mirroring swaps the x edges to flip
  // it horizontally.
  vec4 uv(c.x + sub.x * (c.z - c.x), c.y + sub.y * (c.w - c.y), c.x + sub.z * (c.z - c.x), c.y + sub.w * (c.w - c.y));
  if (mirror) std::swap(uv.x, uv.z);
  *out = uv;
}

// =============================================================================
// Paint passes
// =============================================================================

void uiPaintBack(const vec4& clip) {
  if (g_ui.currentPageId == 0) return;
  // Slots are painted in index order, so later slots cover earlier ones. uiSetSlot makes each one
  // current for uiGetPage and uiDrawButtons, and thisPageId is cleared after the loop.
  for (int i = 0; i < g_ui.usedSlots; i++) {
    uiPage* page = uiSetSlot(i);
    g_ui.thisPageId = uiGetSlotPageID();
    uiSetAlphaForSlot(i);
    // Buttons that scroll are clipped to the page's view band, from viewStart to viewEnd, across
    // the whole screen width.
    const vec4 scrollClip(0, page->viewStart, uiGetScreenWidth(), page->viewEnd);
    const uiPageDef* def = uiGetPageDef(g_ui.thisPageId);
    rlSetScissor(clip);
    if (def && def->paintBack) def->paintBack(i != UI_SLOT_OUTGOING);
    // Mask bit 1 selects back-pass buttons, bit 2 scrolling ones, and bit 4 limits the outgoing
    // slot to buttons flagged DRAW_OUTGOING. So the outgoing slot draws with 5 and then 7, and the
    // others with 1 and then 3.
    const uint32_t mask = i == UI_SLOT_OUTGOING ? 5u : 1u;
    // The scissor is set again after the page callback, which may have moved it.
    rlSetScissor(clip);
    uiDrawButtons(mask);
    rlSetScissor(scrollClip);
    uiDrawButtons(mask | 2u);
  }
  g_ui.thisPageId = 0;
}

void uiPaintFront(const vec4& clip) {
  if (g_ui.currentPageId == 0) return;
  for (int i = 0; i < g_ui.usedSlots; i++) {
    uiPage* page = uiSetSlot(i);
    g_ui.thisPageId = uiGetSlotPageID();
    const vec4 scrollClip(0, page->viewStart, uiGetScreenWidth(), page->viewEnd);
    const uiPageDef* def = uiGetPageDef(g_ui.thisPageId);
    rlSetScissor(clip);
    if (def && def->paintFront) def->paintFront(i != UI_SLOT_OUTGOING);
    // The front pass uses no bit 1, so it draws the buttons without BACK_PASS: the panel first,
    // then the scrolling buttons, then the fixed ones on top.
    const uint32_t mask = i == UI_SLOT_OUTGOING ? 4u : 0u;
    rlSetScissor(clip);
    uiDrawPanel();
    rlSetScissor(scrollClip);
    uiDrawButtons(mask | 2u);
    rlSetScissor(clip);
    uiDrawButtons(mask);
  }
  g_ui.thisPageId = 0;
}

static bool uiButtonMatches(const uiButton* b, uint32_t mask) {
  // Bits 1 and 2 must equal their flags exactly, so each button falls in just one of the four
  // back/front and scroll/fixed calls per slot. Bit 4 and the draw filter only remove buttons.
  if (((mask & 1u) != 0) != ((b->flags & UIBUTTON_FLAG_BACK_PASS) != 0)) return false;
  if (((mask & 2u) != 0) != ((b->flags & UIBUTTON_FLAG_SCROLLS) != 0)) return false;
  if ((mask & 4u) && !(b->flags & UIBUTTON_FLAG_DRAW_OUTGOING)) return false;
  if (g_ui.drawFilter && !(b->flags & UIBUTTON_FLAG_DRAW_FILTERED)) return false;
  return true;
}

void uiDrawButtons(uint32_t mask) {
  const uiPage* page = uiGetPage();
  // All bodies are drawn before any foreground, so a later button's body never covers an earlier
  // button's icon or label.
  for (int i = 0; i < page->numButtons; i++)
    if (uiButtonMatches(page->buttons[i], mask)) uiButtonDrawBody(page->buttons[i], page->alpha);
  for (int i = 0; i < page->numButtons; i++)
    if (uiButtonMatches(page->buttons[i], mask)) uiButtonDrawForeground(page->buttons[i], page->alpha);
}

// =============================================================================
// Panels
// =============================================================================

void uiSetPanel(const vec4& rect) {
  uiPage* page = uiGetPage();
  page->panelRect = rect;
  // uiDrawPanel draws only pages with this flag, so a rect set without it would not show.
  page->flags |= UI_PAGE_PANEL;
}

void uiSetPanelSprite(rlTexture* texture) { uiGetPage()->panelSprite = texture; }

vec2 uiGetBorderSize() { return g_uiPanelBorder; }

vec4 uiGetBorderRect() {
  // grow is 15 × scale × (10/30), which is 5 × scale: at scale 2 the border rect reaches 10 units
  // past the panel rect on each side.
  const float grow = g_uiPanelBorder.x * uiGetScale() * (g_uiPanelInsets.x / g_uiPanelInsets.z);
  const vec4& r = uiGetPage()->panelRect;
  return vec4(r.x - grow, r.y - grow, r.z + grow, r.w + grow);
}

vec4 uiGetContentRect() {
  // shrink is 15 × scale × 0.8666667, which is 13 × scale, giving 8 × scale inside the panel rect.
  // At scale 1, a panel of (100,100,300,200) has a border of (95,95,305,205) and content of
  // (108,108,292,192).
  const float shrink = g_uiPanelBorder.x * uiGetScale() * 0.8666667f;
  const vec4 r = uiGetBorderRect();
  return vec4(r.x + shrink, r.y + shrink, r.z - shrink, r.w - shrink);
}

void uiDrawPanel() {
  const uiPage* page = uiGetPage();
  if (!(page->flags & UI_PAGE_PANEL) || !page->panelSprite) return;
  // UI_PAGE_PANEL_OPAQUE draws the frame at full alpha even while the page is fading.
  const vec4 colour(1, 1, 1, (page->flags & UI_PAGE_PANEL_OPAQUE) ? 1.0f : page->alpha);
  const float b = g_uiPanelBorder.x * uiGetScale();
  const vec4 r = uiGetBorderRect();
  // The border rect is cut into nine pieces with square corners of side b (15 × scale); only the
  // centre and the edge strips stretch.
  const vec4 pieces[9] = {
      vec4(r.x + b, r.y + b, r.z - b, r.w - b),  // centre
      vec4(r.x, r.y, r.x + b, r.y + b),          // top-left
      vec4(r.z - b, r.y, r.z, r.y + b),          // top-right
      vec4(r.x, r.w - b, r.x + b, r.w),          // bottom-left
      vec4(r.z - b, r.w - b, r.z, r.w),          // bottom-right
      vec4(r.x, r.y + b, r.x + b, r.w - b),      // left
      vec4(r.x + b, r.y, r.z - b, r.y + b),      // top
      vec4(r.z - b, r.y + b, r.z, r.w - b),      // right
      vec4(r.x + b, r.w - b, r.z - b, r.w),      // bottom
  };
  rlSetBlendMode(2);
  for (int i = 0; i < 9; i++) rlRenderRect(page->panelSprite, pieces[i], g_uiFrameUV[i].uv, colour);
}

// =============================================================================
// Drawing services for pages
// =============================================================================

void uiDrawBox(const vec4& rect) {
  rlTexture* t = uiGetSprite(UI_SPRITE_BOX);
  if (t) rlRenderRectFull(t, rect, vec4(1, 1, 1, uiGetAlpha()));
}

void uiDrawDivider(float x0, float x1, float y) {
  rlTexture* t = uiGetSprite(UI_SPRITE_DIVIDER);
  // The band runs from y−4 to y+3 in screen units and is not multiplied by the UI scale.
  if (t) rlRenderUV(t, x0, y - 4.0f, x1, y + 3.0f, 0.09375f, 0.0f, 0.90625f, 1.0f, vec4(1, 1, 1, uiGetAlpha()));
}

void uiOutlineRect(rlTexture* t, float x0, float y0, float x1, float y1, const vec4& colour) {
  // Without a loaded texture there is no texel size to cut the corners from.
  if (!t || t->width <= 0) return;
  // The outline is drawn outside the rect, as a band e units thick, with four corner squares and
  // four edge strips.
  const float e = 5.0f;
  // b is the uv width of 5 texels, capped at one half so the two corners never overlap: a 64-wide
  // texture gives 0.078125, and an 8-wide one gives 0.625, capped to 0.5.
  const float b = std::min(e / (float)t->width, 0.5f);
  const struct {
    vec4 rect, uv;
  } pieces[8] = {
      {vec4(x0 - e, y0 - e, x0, y0), vec4(0, 0, b, b)},
      {vec4(x1, y0 - e, x1 + e, y0), vec4(1 - b, 0, 1, b)},
      {vec4(x0 - e, y1, x0, y1 + e), vec4(0, 1 - b, b, 1)},
      {vec4(x1, y1, x1 + e, y1 + e), vec4(1 - b, 1 - b, 1, 1)},
      {vec4(x0, y0 - e, x1, y0), vec4(b, 0, 1 - b, b)},
      {vec4(x0, y1, x1, y1 + e), vec4(b, 1 - b, 1 - b, 1)},
      {vec4(x0 - e, y0, x0, y1), vec4(0, b, b, 1 - b)},
      {vec4(x1, y0, x1 + e, y1), vec4(1 - b, b, 1, 1 - b)},
  };
  for (const auto& piece : pieces) rlRenderRect(t, piece.rect, piece.uv, colour);
}

// =============================================================================
// Button drawing
// =============================================================================

void uiButtonDrawBody(uiButton* b, float alpha) {
  // Drawn only when both VISIBLE and DRAW_RECTS are set; hook 0 returning false skips the whole
  // body.
  if (!b || (b->state & UIBUTTON_STATE_SHOWN) != UIBUTTON_STATE_SHOWN) return;
  rlSetBlendMode(2);
  if (b->hooks[0] && !b->hooks[0](b)) return;
  // A disabled button is tinted grey and drawn at three quarters of the page alpha.
  const vec4 colour = uiButtonIsEnabled(b) ? vec4(1, 1, 1, alpha) : vec4(0.75f, 0.75f, 0.75f, 0.75f * alpha);
  uiButtonDraw(b, uiTestPressedOrTab(b) ? 1 : 0, colour);
  // Focus adds look row 2 as an overlay, drawn over the normal or pressed body.
  if (uiTestFocused(b)) uiButtonDraw(b, 2, colour);
}

// Draws one column of a three-part body as its top, middle and bottom strips.
static void uiDrawColumn(rlTexture* t, float x0, float x1, float y0, float y1, float edge, int cell, bool mirror,
                         const vec4& colour) {
  // The top and bottom strips keep the fixed height edge and only the middle strip stretches: with
  // y0 0, y1 40 and edge 8, the strips run 0–8, 8–32 and 32–40.
  const float rows[3][4] = {
      {y0, y0 + edge, 0.0625f, 0.3125f},
      {y0 + edge, y1 - edge, 0.3125f, 0.6875f},
      {y1 - edge, y1, 0.6875f, 0.9375f},
  };
  for (const auto& row : rows) {
    vec4 uv;
    uiAtlasCellRect(cell, vec4(0, row[2], 1, row[3]), mirror, &uv);
    rlRenderRect(t, vec4(x0, row[0], x1, row[1]), uv, colour);
  }
}

static void uiDrawCell(rlTexture* t, const vec4& rect, int cell, const vec4& sub, bool mirror, const vec4& colour) {
  vec4 uv;
  uiAtlasCellRect(cell, sub, mirror, &uv);
  rlRenderRect(t, rect, uv, colour);
}

void uiButtonDraw(uiButton* b, int lookRow, const vec4& colour) {
  if (!b) return;
  // Wraps any row into 0..2, negatives included: −1 gives ((−1 % 3) + 3) % 3, which is 2.
  const int row = ((lookRow % 3) + 3) % 3;
  const vec4& d = b->drawRect;
  const float s = uiGetScale();

  switch (b->kind) {
    case UIBUTTON_SLIDER: {
      rlTexture* t = uiGetSprite(UI_SPRITE_SLIDER);
      if (!t) return;
      const float cy = (d.y + d.w) * 0.5f;
      // The knob sits at sliderValue across the rect: from 100 to 300 with a value of 0.25 it is
      // at 150. The track uv is cut at the same fraction, so the texture is not squeezed.
      const float kx = d.x + (d.z - d.x) * b->sliderValue;
      // The focus overlay row draws only the knob, because the track was already drawn in the
      // body's first call.
      if (row != 2) {
        const float half = 2.5f * s;
        uiDrawCell(t, vec4(d.x, cy - half, kx, cy + half), UI_CELL_TRACK_BEFORE, vec4(0, 0, b->sliderValue, 1), false,
                   colour);
        uiDrawCell(t, vec4(kx, cy - half, d.z, cy + half), UI_CELL_TRACK_AFTER, vec4(b->sliderValue, 0, 1, 1), false,
                   colour);
      }
      uiDrawCell(t, rectFromCentreRadius(vec2(kx, cy), 25.0f * s), UI_CELLS_KNOB[row], UI_WHOLE, false, colour);
      return;
    }
    case UIBUTTON_SPRITE: {
      rlTexture* t = uiGetSprite(UI_SPRITE_FRAME);
      if (!t) return;
      vec4 box;
      uiButtonGetIconRect(b, box);
      uiDrawCell(t, rectFromCentreRadius(rectCentre(d), rectHeight(box)), UI_CELLS_FRAME[row], UI_WHOLE, false, colour);
      return;
    }
    case UIBUTTON_IMAGE:
      // Every row but 0 draws the pressed sprite, including the focus overlay. With PRESSED_GREY,
      // a fixed grey replaces the tint, the disabled alpha included.
      if (row != 0) {
        if (b->pressedSprite)
          rlRenderRectFull(b->pressedSprite, d,
                           (b->flags & UIBUTTON_FLAG_PRESSED_GREY) ? vec4(0.5f, 0.5f, 0.5f, 1) : colour);
      } else if (b->sprite) {
        rlRenderRectFull(b->sprite, d, colour);
      }
      return;
    default:
      break;
  }

  // All other kinds use the shared body cells and sprite; toggles and tabs swap in their own
  // tables.
  const int (*cells)[3] = UI_CELLS_BODY;
  int spriteIndex = UI_SPRITE_BUTTON;
  if (b->kind == UIBUTTON_TOGGLE || b->kind == UIBUTTON_TOGGLE_ALT) {
    cells = UI_CELLS_TOGGLE;
    spriteIndex = UI_SPRITE_TOGGLE;
  } else if (b->kind == UIBUTTON_TAB) {
    cells = UI_CELLS_TAB;
    spriteIndex = UI_SPRITE_TAB;
  }
  rlTexture* t = uiGetSprite(spriteIndex);
  if (!t) return;
  // TOGGLE_ALT swaps the left and right cap cells and flips every uv horizontally.
  const bool mirror = b->kind == UIBUTTON_TOGGLE_ALT;
  const int left = mirror ? cells[row][2] : cells[row][0];
  const int middle = cells[row][1];
  const int right = mirror ? cells[row][0] : cells[row][2];
  // Caps are 16 × scale wide: at scale 1, a rect from 0 to 200 has its middle from 16 to 184.
  const float cap = 16.0f * s, edge = 8.0f * s;
  float l = d.x + cap, r = d.z - cap;
  vec4 box;
  const float inset = uiButtonGetIconRect(b, box);
  // For boxed kinds the middle column runs under the icon box, ending inset short of its outer
  // edge.
  if (b->kind == UIBUTTON_BOXED_LEFT) l = box.z - inset;
  if (b->kind == UIBUTTON_BOXED_RIGHT) r = box.x + inset;
  rlTexture* boxTexture = uiGetSprite(UI_SPRITE_ICON_BOX);

  uiDrawColumn(t, l, r, d.y, d.w, edge, middle, mirror, colour);
  // The icon box takes the place of the cap on its side; on the right it is drawn mirrored.
  if (b->kind == UIBUTTON_BOXED_LEFT) {
    if (boxTexture) uiDrawCell(boxTexture, box, UI_CELLS_ICON_BOX[row], UI_WHOLE, false, colour);
  } else {
    uiDrawColumn(t, d.x, l, d.y, d.w, edge, left, mirror, colour);
  }
  if (b->kind == UIBUTTON_BOXED_RIGHT) {
    if (boxTexture) uiDrawCell(boxTexture, box, UI_CELLS_ICON_BOX[row], UI_WHOLE, true, colour);
  } else {
    uiDrawColumn(t, r, d.z, d.y, d.w, edge, right, mirror, colour);
  }
  if (b->kind == UIBUTTON_TAB && row == 1) {
    uiDrawCell(t, vec4(d.x, d.w, l, d.w + edge), UI_CELLS_TAB_STRIP[0], UI_WHOLE, false, colour);
    uiDrawCell(t, vec4(l, d.w, r, d.w + edge), UI_CELLS_TAB_STRIP[1], UI_WHOLE, false, colour);
    uiDrawCell(t, vec4(r, d.w, d.z, d.w + edge), UI_CELLS_TAB_STRIP[2], UI_WHOLE, false, colour);
  }
}

float uiButtonGetIconRect(const uiButton* b, vec4& out) {
  if (!b) {
    out = vec4();
    return 0;
  }
  const vec4& d = b->drawRect;
  // The box is 1.333 times the button height, centred vertically, 0.8611 of that wide and set in
  // by 0.1111 of it. For a height of 30 this gives a box about 40 tall, an inset near 4.4 and a
  // width near 34.4. BOXED_LEFT and SPRITE put it on the left and every other kind on the right.
  // The inset is returned for uiButtonDraw.
  const float box = 1.333f * rectHeight(d);
  const float cy = rectCentreY(d);
  const float inset = box * 0.11111111f;
  const float width = box * 0.8611111f;
  if (b->kind == UIBUTTON_BOXED_LEFT || b->kind == UIBUTTON_SPRITE)
    out = vec4(d.x + inset, cy - box * 0.5f, d.x + inset + width, cy + box * 0.5f);
  else
    out = vec4(d.z - inset - width, cy - box * 0.5f, d.z - inset, cy + box * 0.5f);
  return inset;
}

void uiButtonDrawIcon(uiButton* b, float alpha) {
  if (!b || !b->sprite) return;
  // The colour comes from the visual state and the icon role; kinds without a case below draw no
  // icon.
  const vec4 colour = uiGetColourTinted(nullptr, uiButtonGetVisualState(b), UI_COLOUR_ICON, alpha);
  const vec4& d = b->drawRect;
  const float s = uiGetScale();
  float side = 0;
  vec2 c;
  switch (b->kind) {
    case UIBUTTON_BOXED_LEFT:
    case UIBUTTON_BOXED_RIGHT: {
      vec4 box;
      uiButtonGetIconRect(b, box);
      side = rectHeight(box) * 0.75f * uiGetIconScale();
      // The two centre fractions add up to 1, so left and right boxes place the icon as mirror
      // images of each other.
      c = vec2(box.x + rectWidth(box) * (b->kind == UIBUTTON_BOXED_LEFT ? 0.5967742f : 0.40322578f), rectCentreY(box));
      break;
    }
    case UIBUTTON_SPRITE: {
      vec4 box;
      uiButtonGetIconRect(b, box);
      side = rectHeight(box) * 0.78f * uiGetIconScale();
      c = rectCentre(d) + vec2(0, 1.0f * s);
      break;
    }
    case UIBUTTON_TAB: {
      side = rectHeight(d) * 0.8f * uiGetIconScale();
      // Screens 480 wide or narrower use 0.66 of the left margin.
      const float k = uiGetScreenWidth() <= 480.0f ? 0.66f : 1.0f;
      c = vec2(d.x + 15.0f * s * k + side * 0.5f, rectCentreY(d));
      break;
    }
    case UIBUTTON_ICON:
      // Unlike tabs, plain icons are not multiplied by the icon scale.
      side = rectHeight(d) * 0.8f;
      c = vec2(d.x + 15.0f * s * 0.6f + side * 0.5f, rectCentreY(d));
      break;
    default:
      return;
  }
  rlRenderRectFull(b->sprite, rectFromCentreRadius(c, side), colour);
}

void uiButtonDrawForeground(uiButton* b, float alpha) {
  if (!b || (b->state & UIBUTTON_STATE_SHOWN) != UIBUTTON_STATE_SHOWN) return;
  rlSetBlendMode(2);
  // Hook 1 returning false skips both the icon and the label.
  if (b->hooks[1] && !b->hooks[1](b)) return;
  uiButtonDrawIcon(b, alpha);
  uiButtonRenderLabel(b, b->drawRect, alpha, true, nullptr, nullptr);
}

vec4 uiButtonGetLabelBox(const uiButton* b, const vec4& d) {
  if (!b) return vec4();
  const vec4& pad = b->padding;
  const float s = uiGetScale();
  const float gap = UI_LABEL_ICON_GAP * s;
  const float h = rectHeight(d);
  // Starts from the draw rect less padding; TEXT_OFFSET replaces the left edge, and each kind then
  // pushes the box clear of its icon.
  vec4 box(d.x + pad.x, d.y + pad.y, d.z - pad.z, d.w - pad.w);
  if (b->flags & UIBUTTON_FLAG_TEXT_OFFSET) box.x = d.x + b->textOffset;
  // The icon boxes reach past the padding their kinds are given (the box is a
  // third taller than the button): a label must not run into them.
  const float iconBox = 1.333f * h * (0.11111111f + 0.8611111f);
  switch (b->kind) {
    case UIBUTTON_BOXED_LEFT: box.x = std::max(box.x, d.x + iconBox + gap); break;
    case UIBUTTON_BOXED_RIGHT: box.z = std::min(box.z, d.z - iconBox - gap); break;
    case UIBUTTON_ICON:
      // Matches uiButtonDrawIcon's right icon edge: the margin plus the full 0.8h side, because
      // the icon is centred half a side in.
      if (b->sprite) box.x = std::max(box.x, d.x + 15.0f * s * 0.6f + 0.8f * h + gap);
      break;
    case UIBUTTON_TAB:
      if (b->sprite) {
        const float k = uiGetScreenWidth() <= 480.0f ? 0.66f : 1.0f;
        box.x = std::max(box.x, d.x + 15.0f * s * k + 0.8f * h * uiGetIconScale() + gap);
      }
      break;
    default: break;
  }
  return box;
}

void uiButtonPrintLabel(uiButton* b, CFont* font, const char* text, const vec4& d, float alpha, float textWidth) {
  const int state = uiButtonGetVisualState(b);
  const bool boxed = b->kind == UIBUTTON_BOXED_LEFT || b->kind == UIBUTTON_BOXED_RIGHT;
  const vec4 colour = uiGetColourTinted(nullptr, state, boxed ? UI_COLOUR_BOXED_LABEL : UI_COLOUR_LABEL, alpha);
  const vec4 shadow = uiGetColourTinted(nullptr, state, boxed ? UI_COLOUR_BOXED_SHADOW : UI_COLOUR_LABEL_SHADOW, alpha);
  const vec4& pad = b->padding;
  // A label longer than its button is drawn smaller, never across its icon or edge.
  const vec4 box = uiButtonGetLabelBox(b, d);
  const float requested = UI_DEFAULT_FONT_SIZE * uiGetScale();
  const float fitted = fontFitHeight(font, requested, rectWidth(box), rectHeight(box), text);
  // When the text must shrink to fit, its width is measured again from the font, replacing the
  // caller's value.
  if (fitted < requested) textWidth = fontTextWidth(font, text);
  // Left-aligned cases use 0, right-aligned 2, and all others 1.
  int align = 1;
  float x;
  if (b->flags & UIBUTTON_FLAG_TEXT_OFFSET) {
    align = 0;
    x = d.x + b->textOffset;
  } else if (b->flags & UIBUTTON_FLAG_ALIGN_LEFT) {
    align = 0;
    x = std::max(d.x + pad.x, box.x);
  } else if (b->flags & UIBUTTON_FLAG_ALIGN_RIGHT) {
    align = 2;
    x = std::min(d.z - pad.z, box.z);
  } else {
    const float centre = (d.x + d.z) * 0.5f;
    float shift = (pad.x - pad.z) * 0.5f;
    // LABEL_INSIDE pushes the text back inside the padded area. With d from 0 to 100, pad.x 30,
    // pad.z 0 and a width of 60, the left overflow is 10 and the right is 0, so x moves from 50 to
    // 60 and the text spans 30 to 90.
    if (b->flags & UIBUTTON_FLAG_LABEL_INSIDE)
      shift = std::max(d.x + pad.x - (centre - textWidth * 0.5f), 0.0f) -
              std::max(centre + textWidth * 0.5f - (d.z - pad.z), 0.0f);
    x = centre + shift;
    // Kept inside the label's box where the padding alone would let it touch the icon.
    x += std::max(box.x - (x - textWidth * 0.5f), 0.0f) - std::max(x + textWidth * 0.5f - box.z, 0.0f);
  }
  // The vertical centre of the padded rect, drawn with vertical alignment 1.
  const float y = (d.y + pad.y + d.w - pad.w) * 0.5f;
  const bool mirror = (g_ui.buttonStyleFlags & UI_BUTTONSTYLE_MIRROR) != 0;
  if (mirror) fontMirrorOn(font, g_ui.mirrorSettings);
  fontSetAlign(font, align, 1);
  // Text is limited to the label box at the requested size; clearing it afterwards keeps later
  // prints unlimited, and mirroring is switched off the same way.
  fontSetPrintBox(&box, requested);
  fontPrintShadowed(font, x, y, text, colour, shadow);
  fontSetPrintBox(nullptr, 0.0f);
  if (mirror) fontMirrorOff(font);
}
