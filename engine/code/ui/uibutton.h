// Buttons: the fixed pool of 400 records every page takes its buttons from,
// their kinds, flags and states, creation and freeing, placement with automatic
// growth to the label, the label text and the per-frame press cycle.
#pragma once

#include <cstdint>

#include "util/vector.h"

struct rlTexture;
struct uiButton;

// Hooks 0 and 1 run before the body and before the icon and label are drawn (false
// skips that drawing); hook 2 runs in the frame the button was activated.
typedef bool (*uiButtonHook)(uiButton* button);

#define UI_BUTTON_NUM 400
#define UI_BUTTON_LABEL_SIZE 256
#define UI_BUTTON_NUM_HOOKS 3
#define UI_BUTTON_PADDING 15.0f
#define UI_BUTTON_ICON_PAD 39.0f

enum uiButtonKind {
  UIBUTTON_IMAGE = 0,
  UIBUTTON_TEXT = 1,
  UIBUTTON_ICON = 2,
  UIBUTTON_BOXED_LEFT = 3,
  UIBUTTON_BOXED_RIGHT = 4,
  UIBUTTON_SLIDER = 5,
  UIBUTTON_TOGGLE = 6,
  UIBUTTON_TOGGLE_ALT = 7,
  UIBUTTON_SPRITE = 8,
  UIBUTTON_TAB = 9,
};

// uiButton::flags: configuration chosen by the page.
enum : uint32_t {
  UIBUTTON_FLAG_ALIGN_LEFT = 0x2,
  UIBUTTON_FLAG_ALIGN_RIGHT = 0x4,
  UIBUTTON_FLAG_SETTING_SUFFIX = 0x10,
  UIBUTTON_FLAG_BACK = 0x20,
  UIBUTTON_FLAG_PRESS_ON_DOWN = 0x40,
  UIBUTTON_FLAG_TEXT_OFFSET = 0x100,
  UIBUTTON_FLAG_GROW_LEFT = 0x200,
  UIBUTTON_FLAG_GROW_RIGHT = 0x400,
  UIBUTTON_FLAG_NO_ACCEPT = 0x1000,
  UIBUTTON_FLAG_FOCUS_LINK = 0x2000,
  UIBUTTON_FLAG_SCROLLS = 0x4000,
  UIBUTTON_FLAG_BACK_PASS = 0x8000,
  UIBUTTON_FLAG_HIGHLIGHT_ONLY = 0x10000,
  UIBUTTON_FLAG_NO_POINTER = 0x20000,
  UIBUTTON_FLAG_LABEL_INSIDE = 0x40000,
  UIBUTTON_FLAG_LIST_ITEM = 0x80000,
  UIBUTTON_FLAG_ALWAYS_CANDIDATE = 0x100000,
  UIBUTTON_FLAG_DRAW_OUTGOING = 0x200000,
  UIBUTTON_FLAG_PRESSED_GREY = 0x400000,
  UIBUTTON_FLAG_SNAP_POINTER = 0x800000,
  UIBUTTON_FLAG_DRAW_FILTERED = 0x1000000,
  UIBUTTON_FLAG_NO_POINTER_FOCUS = 0x2000000,
  UIBUTTON_FLAG_NO_DRAG_ACTIVATE = 0x4000000,
  // A choice of several values: while it has the focus Left and Right step
  // through them, each press or key repeat once, and the page reads the way
  // of the step from uiGetPressedStep.
  UIBUTTON_FLAG_CHOICE = 0x8000000,
};

// uiButton::state: kept by the toolkit.
enum : uint32_t {
  UIBUTTON_STATE_PRESSED = 0x1,
  UIBUTTON_STATE_RECT_SET = 0x2,
  UIBUTTON_STATE_DRAW_RECTS = 0x4,
  UIBUTTON_STATE_HIT_SET = 0x8,
  UIBUTTON_STATE_DRAW_RECTS2 = 0x10,
  UIBUTTON_STATE_CHECKED = 0x20,
  UIBUTTON_STATE_VISIBLE = 0x40,
  UIBUTTON_STATE_ENABLED = 0x80,
  UIBUTTON_STATE_FOCUSED = 0x100,
  UIBUTTON_STATE_HIGHLIGHTED = 0x200,
  UIBUTTON_STATE_HOVER = 0x800,
  UIBUTTON_STATE_CLICKED = 0x1000,
};
// Drawn, picked and navigated to only with both.
#define UIBUTTON_STATE_SHOWN (UIBUTTON_STATE_VISIBLE | UIBUTTON_STATE_DRAW_RECTS)
#define UIBUTTON_STATE_NEW (UIBUTTON_STATE_VISIBLE | UIBUTTON_STATE_ENABLED)

enum { UIBUTTON_UP = 0, UIBUTTON_DOWN = 1, UIBUTTON_LEFT = 2, UIBUTTON_RIGHT = 3 };

struct uiButton {
  int kind = 0;
  int id = -1;  // -1: a free pool record
  int group = 0;
  int stringId = 0;
  // Copied with a bounded copy: labels come from string tables and pages.
  char label[UI_BUTTON_LABEL_SIZE] = {};
  uint32_t flags = 0;
  uint32_t state = 0;
  int fontStyle = 0;
  vec4 rect, hitRect, viewRect;
  vec4 drawRect, drawHitRect, drawViewRect;
  float textOffset = 0;
  vec4 padding;
  rlTexture* sprite = nullptr;
  rlTexture* pressedSprite = nullptr;
  float sliderValue = 0;
  uiButtonHook hooks[UI_BUTTON_NUM_HOOKS] = {};
  int userValue = 0;
  uiButton* link = nullptr;
  uiButton* neighbours[4] = {};
};

extern uiButton g_uiButtons[UI_BUTTON_NUM];

// ---- creating buttons on the page being entered -----------------------------
uiButton* uiAddButton(int id, uint32_t flags, int stringId);
uiButton* uiAddButtonCustom(int id, uint32_t flags);
uiButton* uiAddSlider(int id, uint32_t flags);
void uiAddButtonToPage(uiButton* b);

// ---- pool ---------------------------------------------------------------------
uiButton* uiButtonAlloc(int kind, int id, int group, uint32_t flags);
uiButton* uiButtonCreateImage(int id, int group, uint32_t flags, int stringId, rlTexture* sprite,
                              rlTexture* pressedSprite);
uiButton* uiButtonCreateBlank(int id, int group, uint32_t flags);
uiButton* uiButtonCreateText(int id, int group, uint32_t flags, int stringId);
uiButton* uiButtonCreateSlider(int id, int group, uint32_t flags);
void uiButtonFree(uiButton* b);
void uiButtonFreeGroup(int group);
void uiButtonFreeAll();
uiButton* uiButtonFind(int id, int group);
uiButton* uiFindButton(int id);
uiButton* uiFindButtonOnPage(int id, int pageId);
int uiButtonCountUsed();

// ---- kind changes ---------------------------------------------------------------
void uiButtonMakeImage(uiButton* b, rlTexture* sprite, rlTexture* pressedSprite);
void uiButtonMakeSprite(uiButton* b, rlTexture* sprite);
void uiButtonMakeIcon(uiButton* b, rlTexture* sprite);
void uiButtonMakeBoxedLeft(uiButton* b, rlTexture* sprite);
void uiButtonMakeBoxedRight(uiButton* b, rlTexture* sprite);
void uiButtonMakeToggle(uiButton* b, int kind);
void uiButtonMakeTab(uiButton* b, rlTexture* sprite);

// ---- placement ------------------------------------------------------------------
void uiButtonSetRect(uiButton* b, const vec4& rect);
void uiButtonSetRectEdges(uiButton* b, float x0, float y0, float x1, float y1);
void uiButtonSetRects(uiButton* b, const vec4& rect, const vec4& hitRect);
void uiButtonSetRectScaled(uiButton* b, const vec4& rect, float hitScale);
void uiButtonSetRectEdgesScaled(uiButton* b, float x0, float y0, float x1, float y1, float hitScale);
void uiButtonSetCentredScaled(uiButton* b, const vec2& centre, const vec2& size, float hitScale);
void uiButtonSetCentred(uiButton* b, const vec2& centre, const vec2& size);
void uiButtonSetHitRect(uiButton* b, const vec4& rect);
void uiButtonSetHitRectEdges(uiButton* b, float x0, float y0, float x1, float y1);
void uiButtonSetViewRect(uiButton* b, const vec4& rect);
void uiButtonSetPadding(uiButton* b, float left, float top, float right, float bottom);
float uiGetButtonHitScale();
void uiButtonLayout(uiButton* b);

// ---- text ---------------------------------------------------------------------
void uiButtonSetLabel(uiButton* b, const char* text);
void uiButtonSetFontStyle(uiButton* b, int style);
// Builds the label text into out (at most outSize bytes); false when there is none.
bool uiButtonGetLabelText(const uiButton* b, char* out, int outSize);
void uiButtonRenderLabel(uiButton* b, const vec4& rect, float alpha, bool draw, float* width, float* height);

// ---- state and values -----------------------------------------------------------
void uiButtonSetState(uiButton* b, uint32_t mask, bool on);
void uiButtonSetFlags(uiButton* b, uint32_t mask, bool on);
bool uiButtonHasState(const uiButton* b, uint32_t mask);
bool uiButtonHasFlags(const uiButton* b, uint32_t mask);
void uiButtonSetEnabled(uiButton* b, bool on);
void uiButtonSetVisible(uiButton* b, bool on);
void uiButtonSetFocused(uiButton* b, bool on);
void uiButtonHighlight(uiButton* b);
void uiButtonSetChecked(uiButton* b, bool on);
bool uiButtonIsEnabled(const uiButton* b);
bool uiButtonIsVisible(const uiButton* b);
bool uiButtonIsHighlighted(const uiButton* b);
bool uiButtonWasClicked(const uiButton* b);
bool uiButtonIsHeld(const uiButton* b);
void uiButtonPress(uiButton* b);
void uiButtonSetUserValue(uiButton* b, int value);
int uiButtonGetUserValue(const uiButton* b);
void uiButtonSetSliderValue(uiButton* b, float value);
float uiButtonGetSliderValue(const uiButton* b);
void uiButtonNudgeSlider(uiButton* b, float speed);
void uiButtonSetCallback(uiButton* b, int index, uiButtonHook hook);
void uiButtonLink(uiButton* a, uiButton* b);
uiButton* uiButtonGetLinked(const uiButton* b);
void uiButtonSetNeighbour(uiButton* b, int dir, uiButton* other);
uiButton* uiButtonGetNeighbour(const uiButton* b, int dir);

// ---- geometry -----------------------------------------------------------------
vec4 uiButtonGetRect(const uiButton* b);
vec4 uiButtonGetHitRect(const uiButton* b);
vec4 uiButtonGetViewRect(const uiButton* b);
vec4 uiButtonGetDrawRect(const uiButton* b);
vec4 uiButtonGetDrawHitRect(const uiButton* b);
vec4 uiButtonGetDrawViewRect(const uiButton* b);
void uiButtonGetRectEdges(const uiButton* b, float* x0, float* y0, float* x1, float* y1);
float uiButtonGetHeight(const uiButton* b);
vec2 uiButtonGetCentre(const uiButton* b);
vec2 uiButtonGetSize(const uiButton* b);
float uiButtonGetPadding();
float uiButtonGetIconPad();

// ---- per frame ------------------------------------------------------------------
void uiButtonBeginFrame();
