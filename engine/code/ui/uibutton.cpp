// Buttons: the pool, creation, placement, labels and the press cycle.
#include "ui/uibutton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

// The button pool. A slot counts as free only while its id is -1: uiButtonAlloc takes the first
// such slot, and every free call just writes -1, so a freed button keeps its other fields until
// the slot is handed out again.
uiButton g_uiButtons[UI_BUTTON_NUM];

// =============================================================================
// Creating buttons on the page being entered
// =============================================================================

uiButton* uiAddButton(int id, uint32_t flags, int stringId) {
  // The group is the id of the page being entered, so uiButtonFreeGroup and uiFindButtonOnPage can
  // reach the button by that page id; a null from a full pool is passed on and ignored by
  // uiAddButtonToPage.
  uiButton* b = uiButtonCreateText(id, uiThisPage(), flags, stringId);
  uiAddButtonToPage(b);
  return b;
}

uiButton* uiAddButtonCustom(int id, uint32_t flags) {
  uiButton* b = uiButtonCreateBlank(id, uiThisPage(), flags);
  uiAddButtonToPage(b);
  return b;
}

// Unlike the text and blank forms, a slider gets no layout pass at creation.
uiButton* uiAddSlider(int id, uint32_t flags) {
  uiButton* b = uiButtonCreateSlider(id, uiThisPage(), flags);
  uiAddButtonToPage(b);
  return b;
}

void uiAddButtonToPage(uiButton* b) {
  uiPage* page = uiGetPage();
  // When the active slot's list already holds UI_PAGE_MAX_BUTTONS the button is not listed, yet it
  // keeps its pool slot under its id and group.
  if (!b || page->numButtons >= UI_PAGE_MAX_BUTTONS) return;
  page->buttons[page->numButtons++] = b;
}

// =============================================================================
// Pool
// =============================================================================

uiButton* uiButtonAlloc(int kind, int id, int group, uint32_t flags) {
  // Linear scan in pool order, so the lowest free slot is reused first.
  for (uiButton& b : g_uiButtons) {
    if (b.id != -1) continue;
    // Padding is horizontal only and scaled; with a scale of 2 each side gets twice
    // UI_BUTTON_PADDING.
    const float pad = UI_BUTTON_PADDING * uiGetScale();
    b.kind = kind;
    b.id = id;
    b.group = group;
    b.flags = flags;
    b.stringId = 0;
    b.sliderValue = 0;
    // Resetting the state to NEW clears RECT_SET and HIT_SET, so layout will not grow the button
    // until a rect is placed.
    b.state = UIBUTTON_STATE_NEW;
    b.padding = vec4(pad, 0, pad, 0);
    b.fontStyle = 0;
    b.label[0] = '\0';
    b.sprite = b.pressedSprite = nullptr;
    std::fill(b.hooks, b.hooks + UI_BUTTON_NUM_HOOKS, nullptr);
    b.userValue = 0;
    b.link = nullptr;
    std::fill(b.neighbours, b.neighbours + 4, nullptr);
    return &b;
  }
  // Every slot is taken; the create functions return this null unchanged.
  return nullptr;
}

uiButton* uiButtonCreateImage(int id, int group, uint32_t flags, int stringId, rlTexture* sprite,
                              rlTexture* pressedSprite) {
  uiButton* b = uiButtonAlloc(UIBUTTON_IMAGE, id, group, flags);
  if (!b) return nullptr;
  b->stringId = stringId;
  b->sprite = sprite;
  b->pressedSprite = pressedSprite;
  // The rect is not placed yet, so this layout only applies the kind's padding and skips growth.
  uiButtonLayout(b);
  return b;
}

uiButton* uiButtonCreateBlank(int id, int group, uint32_t flags) {
  uiButton* b = uiButtonAlloc(UIBUTTON_IMAGE, id, group, flags);
  if (b) uiButtonLayout(b);
  return b;
}

uiButton* uiButtonCreateText(int id, int group, uint32_t flags, int stringId) {
  uiButton* b = uiButtonAlloc(UIBUTTON_TEXT, id, group, flags);
  if (!b) return nullptr;
  b->stringId = stringId;
  uiButtonLayout(b);
  return b;
}

uiButton* uiButtonCreateSlider(int id, int group, uint32_t flags) {
  return uiButtonAlloc(UIBUTTON_SLIDER, id, group, flags);
}

// Only marks the slot free; pointers to it in page button lists are left in place, and lookups
// skip it because its id is now -1.
void uiButtonFree(uiButton* b) {
  if (b) b->id = -1;
}

void uiButtonFreeGroup(int group) {
  for (uiButton& b : g_uiButtons)
    if (b.id != -1 && b.group == group) b.id = -1;
}

void uiButtonFreeAll() {
  for (uiButton& b : g_uiButtons) b.id = -1;
}

uiButton* uiButtonFind(int id, int group) {
  // -1 marks free slots, so searching for it would return an unused button.
  if (id == -1) return nullptr;
  for (uiButton& b : g_uiButtons)
    if (b.id == id && b.group == group) return &b;
  return nullptr;
}

uiButton* uiFindButton(int id) {
  if (id == -1) return nullptr;
  const uiPage* page = uiGetPage();
  // Only the active slot's list is searched, in the order buttons were added, so with duplicate
  // ids the first one added wins.
  for (int i = 0; i < page->numButtons; i++)
    if (page->buttons[i]->id == id) return page->buttons[i];
  return nullptr;
}

uiButton* uiFindButtonOnPage(int id, int pageId) { return uiButtonFind(id, pageId); }

int uiButtonCountUsed() {
  return (int)std::count_if(g_uiButtons, g_uiButtons + UI_BUTTON_NUM, [](const uiButton& b) { return b.id != -1; });
}

// =============================================================================
// Kind changes
// =============================================================================

void uiButtonMakeImage(uiButton* b, rlTexture* sprite, rlTexture* pressedSprite) {
  if (!b) return;
  b->kind = UIBUTTON_IMAGE;
  b->sprite = sprite;
  b->pressedSprite = pressedSprite;
}

// A sprite button drops both its string id and its label text, so it shows no label.
void uiButtonMakeSprite(uiButton* b, rlTexture* sprite) {
  if (!b) return;
  b->kind = UIBUTTON_SPRITE;
  b->sprite = sprite;
  b->stringId = 0;
  b->label[0] = '\0';
}

void uiButtonMakeIcon(uiButton* b, rlTexture* sprite) {
  if (!b) return;
  const float s = uiGetScale();
  b->kind = UIBUTTON_ICON;
  b->sprite = sprite;
  // This overwrites any padding set earlier: the left side becomes the icon gap and the right side
  // the normal padding, both scaled.
  b->padding = vec4(UI_BUTTON_ICON_PAD * s, 0, UI_BUTTON_PADDING * s, 0);
  uiButtonLayout(b);
}

void uiButtonMakeBoxedLeft(uiButton* b, rlTexture* sprite) {
  if (!b) return;
  b->kind = UIBUTTON_BOXED_LEFT;
  b->sprite = sprite;
}

void uiButtonMakeBoxedRight(uiButton* b, rlTexture* sprite) {
  if (!b) return;
  b->kind = UIBUTTON_BOXED_RIGHT;
  b->sprite = sprite;
}

void uiButtonMakeToggle(uiButton* b, int kind) {
  // Any kind other than the two toggle kinds is ignored and the button is left as it was.
  if (!b || (kind != UIBUTTON_TOGGLE && kind != UIBUTTON_TOGGLE_ALT)) return;
  b->kind = kind;
}

void uiButtonMakeTab(uiButton* b, rlTexture* sprite) {
  if (!b) return;
  b->kind = UIBUTTON_TAB;
  b->sprite = sprite;
}

// =============================================================================
// Placement
// =============================================================================

void uiButtonSetRect(uiButton* b, const vec4& rect) {
  if (!b) return;
  // Drawn, hit and view rects start out equal; both set flags go on so the layout below may grow
  // the rect and shift the hit edge with it.
  b->rect = b->hitRect = b->viewRect = rect;
  b->state |= UIBUTTON_STATE_RECT_SET | UIBUTTON_STATE_HIT_SET;
  uiButtonLayout(b);
}

void uiButtonSetRectEdges(uiButton* b, float x0, float y0, float x1, float y1) {
  uiButtonSetRect(b, vec4(x0, y0, x1, y1));
}

void uiButtonSetRects(uiButton* b, const vec4& rect, const vec4& hitRect) {
  // The explicit hit rect is written after SetRect's layout, so it replaces any shift growth made
  // to the hit edge.
  uiButtonSetRect(b, rect);
  uiButtonSetHitRect(b, hitRect);
}

void uiButtonSetRectScaled(uiButton* b, const vec4& rect, float hitScale) {
  if (!b) return;
  uiButtonSetRect(b, rect);
  const vec2 c = rectCentre(b->rect);
  // Uses the rect after any growth. Example: rect (0,0,100,40) and hitScale 1.5 give centre
  // (50,20) and half size (75,30), so the hit rect is (-25,-10,125,50).
  const vec2 half = rectSize(b->rect) * (0.5f * hitScale);
  uiButtonSetHitRect(b, vec4(c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y));
}

void uiButtonSetRectEdgesScaled(uiButton* b, float x0, float y0, float x1, float y1, float hitScale) {
  uiButtonSetRectScaled(b, vec4(x0, y0, x1, y1), hitScale);
}

void uiButtonSetCentredScaled(uiButton* b, const vec2& centre, const vec2& size, float hitScale) {
  uiButtonSetRectScaled(b, rectFromCentreSize(centre, size), hitScale);
}

void uiButtonSetCentred(uiButton* b, const vec2& centre, const vec2& size) {
  uiButtonSetCentredScaled(b, centre, size, 1.0f);
}

void uiButtonSetHitRect(uiButton* b, const vec4& rect) {
  if (!b) return;
  b->hitRect = rect;
  b->state |= UIBUTTON_STATE_HIT_SET;
}

void uiButtonSetHitRectEdges(uiButton* b, float x0, float y0, float x1, float y1) {
  uiButtonSetHitRect(b, vec4(x0, y0, x1, y1));
}

void uiButtonSetViewRect(uiButton* b, const vec4& rect) {
  if (b) b->viewRect = rect;
}

void uiButtonSetPadding(uiButton* b, float left, float top, float right, float bottom) {
  if (!b) return;
  b->padding = vec4(left, top, right, bottom);
  uiButtonLayout(b);
}

float uiGetButtonHitScale() { return g_ui.hitScale; }

// Kind padding is recomputed on every call; label growth only happens once a rect is placed and a
// grow flag is set.
void uiButtonLayout(uiButton* b) {
  if (!b) return;
  const float s = uiGetScale();
  const float height = rectHeight(b->rect);
  // Boxed kinds reserve a square box as tall as the button plus a scaled 10-unit gap; height 40 at
  // scale 1 gives padding 50 on that side.
  if (b->kind == UIBUTTON_BOXED_LEFT) b->padding.x = height + 10.0f * s;
  if (b->kind == UIBUTTON_BOXED_RIGHT) b->padding.z = height + 10.0f * s;
  if (b->kind == UIBUTTON_TAB) {
    // Screens 480 units wide or less shrink the tab's base padding by 15 percent before the height
    // is added.
    const float k = uiGetScreenWidth() <= 480.0f ? 0.85f : 1.0f;
    b->padding.x = UI_BUTTON_PADDING * s * k + height;
  }
  if (!(b->state & UIBUTTON_STATE_RECT_SET)) return;
  if (!(b->flags & (UIBUTTON_FLAG_GROW_RIGHT | UIBUTTON_FLAG_GROW_LEFT))) return;

  float width = 0, textHeight = 0;
  // Measures without drawing; the width returned already includes the room beside the label.
  uiButtonRenderLabel(b, b->rect, 1.0f, false, &width, &textHeight);
  if (b->flags & UIBUTTON_FLAG_GROW_RIGHT) {
    // Growth only widens: with the rect spanning x 100 to 200 and a measured width of 150, the
    // right edge moves to 250 and the hit rect's right edge moves by the same 50. A shorter label
    // later never shrinks the rect back.
    const float x1 = std::max(b->rect.z, b->rect.x + width);
    if (b->state & UIBUTTON_STATE_HIT_SET) b->hitRect.z += x1 - b->rect.z;
    b->rect.z = x1;
  } else {
    const float x0 = std::min(b->rect.x, b->rect.z - width);
    if (b->state & UIBUTTON_STATE_HIT_SET) b->hitRect.x += x0 - b->rect.x;
    b->rect.x = x0;
  }
}

// =============================================================================
// Text
// =============================================================================

void uiButtonSetLabel(uiButton* b, const char* text) {
  if (!b) return;
  // Text longer than the label buffer is truncated; a null text empties the label, so the string
  // id is shown again.
  snprintf(b->label, sizeof(b->label), "%s", text ? text : "");
  uiButtonLayout(b);
}

void uiButtonSetFontStyle(uiButton* b, int style) {
  if (b) b->fontStyle = style;
}

bool uiButtonGetLabelText(const uiButton* b, char* out, int outSize) {
  if (!b || outSize <= 0) return false;
  const char* text = nullptr;
  // Label text takes priority over the string id; a string id of 0 means none.
  if (b->label[0])
    text = b->label;
  else if (b->stringId != 0)
    text = strGet(b->stringId);
  if (!text) {
    out[0] = '\0';
    return false;
  }
  std::string built = text;
  if (b->flags & UIBUTTON_FLAG_SETTING_SUFFIX) {
    // Common string 0 is used while checked and 1 while unchecked, joined to the label by
    // strLabelValue.
    const char* state = strGetCommon((b->state & UIBUTTON_STATE_CHECKED) ? 0 : 1);
    built = strLabelValue(built.c_str(), state);
  }
  // The back prompt is put before the label, with two spaces, only while the last input came from
  // a gamepad.
  if ((b->flags & UIBUTTON_FLAG_BACK) && inputGetLastDevice() == INPUT_DEVICE_GAMEPAD) {
    const char* prompt = glyphGetActionText(INPUT_ACTION_BACK, "%s");
    if (prompt && prompt[0]) built = std::string(prompt) + "  " + built;
  }
  // The built text is cut to fit outSize.
  snprintf(out, (size_t)outSize, "%s", built.c_str());
  return true;
}

void uiButtonRenderLabel(uiButton* b, const vec4& rect, float alpha, bool draw, float* width, float* height) {
  float w = 0, h = 0;
  // Twice the label size leaves room for the setting suffix and the back prompt.
  char text[UI_BUTTON_LABEL_SIZE * 2];
  if (b && uiButtonGetLabelText(b, text, (int)sizeof(text))) {
    CFont* font = uiGetFont(b->fontStyle);
    if (font) {
      // The height is set before every measure or print, since the same font is shared by every
      // button of that style.
      fontSetHeight(font, UI_DEFAULT_FONT_SIZE * uiGetScale());
      fontMeasure(font, 0, text, &w, &h);
      if (draw) {
        uiButtonPrintLabel(b, font, text, rect, alpha, w);
      } else {
        // The room beside the label: the padding, or more where an icon reaches past it.
        const vec4 box = uiButtonGetLabelBox(b, rect);
        // Example: a rect spanning x 10 to 110 whose label box spans x 30 to 100 adds 20 + 10 = 30
        // to the text width.
        w += (box.x - rect.x) + (rect.z - box.z);
      }
    } else if (!draw) {
      // Without a font only the padding is counted.
      w = b->padding.x + b->padding.z;
    }
  }
  // Both outputs stay zero when the button has no text.
  if (width) *width = w;
  if (height) *height = h;
}

// =============================================================================
// State and values
// =============================================================================

void uiButtonSetState(uiButton* b, uint32_t mask, bool on) {
  if (!b) return;
  if (on)
    b->state |= mask;
  else
    b->state &= ~mask;
}

void uiButtonSetFlags(uiButton* b, uint32_t mask, bool on) {
  if (!b) return;
  if (on)
    b->flags |= mask;
  else
    b->flags &= ~mask;
}

// Every bit in the mask must be set; a null button gives false.
bool uiButtonHasState(const uiButton* b, uint32_t mask) { return b && (b->state & mask) == mask; }
bool uiButtonHasFlags(const uiButton* b, uint32_t mask) { return b && (b->flags & mask) == mask; }
void uiButtonSetEnabled(uiButton* b, bool on) { uiButtonSetState(b, UIBUTTON_STATE_ENABLED, on); }
void uiButtonSetVisible(uiButton* b, bool on) { uiButtonSetState(b, UIBUTTON_STATE_VISIBLE, on); }
void uiButtonSetFocused(uiButton* b, bool on) { uiButtonSetState(b, UIBUTTON_STATE_FOCUSED, on); }
void uiButtonHighlight(uiButton* b) { uiButtonSetState(b, UIBUTTON_STATE_HIGHLIGHTED, true); }

void uiButtonSetChecked(uiButton* b, bool on) {
  uiButtonSetState(b, UIBUTTON_STATE_CHECKED, on);
  uiButtonLayout(b);
}

bool uiButtonIsEnabled(const uiButton* b) { return uiButtonHasState(b, UIBUTTON_STATE_ENABLED); }
bool uiButtonIsVisible(const uiButton* b) { return uiButtonHasState(b, UIBUTTON_STATE_VISIBLE); }
bool uiButtonIsHighlighted(const uiButton* b) {
  // Either focus or highlight is enough.
  return b && (b->state & (UIBUTTON_STATE_FOCUSED | UIBUTTON_STATE_HIGHLIGHTED)) != 0;
}
bool uiButtonWasClicked(const uiButton* b) { return uiButtonHasState(b, UIBUTTON_STATE_CLICKED); }
// Held means pressed while a touch drag is under way.
bool uiButtonIsHeld(const uiButton* b) { return uiButtonHasState(b, UIBUTTON_STATE_PRESSED) && touchIsDragging(); }

// PRESSED is turned into CLICKED by the next uiButtonBeginFrame, so a press is reported as a click
// for one frame.
void uiButtonPress(uiButton* b) {
  if (!b) return;
  b->state |= UIBUTTON_STATE_PRESSED;
  b->state &= ~UIBUTTON_STATE_CLICKED;
}

void uiButtonSetUserValue(uiButton* b, int value) {
  if (b) b->userValue = value;
}
int uiButtonGetUserValue(const uiButton* b) { return b ? b->userValue : 0; }

void uiButtonSetSliderValue(uiButton* b, float value) {
  // The value is clamped to the range 0 to 1.
  if (b) b->sliderValue = std::min(std::max(value, 0.0f), 1.0f);
}
float uiButtonGetSliderValue(const uiButton* b) { return b ? b->sliderValue : 0.0f; }

void uiButtonNudgeSlider(uiButton* b, float speed) {
  // Speed is per second of base frame time: speed 0.5 over a 0.1 second frame adds 0.05, clamped.
  if (b) uiButtonSetSliderValue(b, b->sliderValue + speed * engineGetBaseDeltaSecs());
}

void uiButtonSetCallback(uiButton* b, int index, uiButtonHook hook) {
  if (!b || index < 0 || index >= UI_BUTTON_NUM_HOOKS) return;
  b->hooks[index] = hook;
}

// The link is two-way; a null b unlinks a only, and buttons a or b were linked to before keep
// their links.
void uiButtonLink(uiButton* a, uiButton* b) {
  if (!a) return;
  a->link = b;
  if (b) b->link = a;
}

uiButton* uiButtonGetLinked(const uiButton* b) { return b ? b->link : nullptr; }

void uiButtonSetNeighbour(uiButton* b, int dir, uiButton* other) {
  // Only directions 0 to 3 are stored; others are ignored.
  if (!b || dir < 0 || dir > 3) return;
  b->neighbours[dir] = other;
}

uiButton* uiButtonGetNeighbour(const uiButton* b, int dir) {
  if (!b || dir < 0 || dir > 3) return nullptr;
  return b->neighbours[dir];
}

// =============================================================================
// Geometry
// =============================================================================

vec4 uiButtonGetRect(const uiButton* b) { return b ? b->rect : vec4(); }
vec4 uiButtonGetHitRect(const uiButton* b) { return b ? b->hitRect : vec4(); }
vec4 uiButtonGetViewRect(const uiButton* b) { return b ? b->viewRect : vec4(); }
vec4 uiButtonGetDrawRect(const uiButton* b) { return b ? b->drawRect : vec4(); }
vec4 uiButtonGetDrawHitRect(const uiButton* b) { return b ? b->drawHitRect : vec4(); }
vec4 uiButtonGetDrawViewRect(const uiButton* b) { return b ? b->drawViewRect : vec4(); }

void uiButtonGetRectEdges(const uiButton* b, float* x0, float* y0, float* x1, float* y1) {
  const vec4 r = uiButtonGetRect(b);
  if (x0) *x0 = r.x;
  if (y0) *y0 = r.y;
  if (x1) *x1 = r.z;
  if (y1) *y1 = r.w;
}

float uiButtonGetHeight(const uiButton* b) { return b ? rectHeight(b->rect) : 0.0f; }
// Centre and size come from the draw rect, while uiButtonGetHeight uses the layout rect.
vec2 uiButtonGetCentre(const uiButton* b) { return b ? rectCentre(b->drawRect) : vec2(); }
vec2 uiButtonGetSize(const uiButton* b) { return b ? rectSize(b->drawRect) : vec2(); }
float uiButtonGetPadding() { return UI_BUTTON_PADDING * uiGetScale(); }
// Returned unscaled, unlike uiButtonGetPadding.
float uiButtonGetIconPad() { return UI_BUTTON_ICON_PAD; }

// =============================================================================
// Per frame
// =============================================================================

void uiButtonBeginFrame() {
  // Clears the per-frame states of every button in use and turns last frame's press into this
  // frame's click, so CLICKED lasts from one call to the next.
  for (uiButton& b : g_uiButtons) {
    if (b.id == -1) continue;
    b.state &= ~(UIBUTTON_STATE_HIGHLIGHTED | UIBUTTON_STATE_HOVER | UIBUTTON_STATE_CLICKED);
    if (b.state & UIBUTTON_STATE_PRESSED) {
      b.state &= ~UIBUTTON_STATE_PRESSED;
      b.state |= UIBUTTON_STATE_CLICKED;
    }
  }
}
