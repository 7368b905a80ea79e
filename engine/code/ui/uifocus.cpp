// Input routing and focus navigation. No state of its own: the focus lives in the
// page record, the slider drag in the pointer record.
#include "ui/uifocus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "ui/ui.h"

static bool uiPointInRect(const vec2& p, const vec4& r) { return p.x >= r.x && p.x <= r.z && p.y >= r.y && p.y <= r.w; }

static vec4 uiGrowRect(const vec4& r, float by) { return vec4(r.x - by, r.y - by, r.z + by, r.w + by); }

float uiGetDragTolerance() { return UI_DRAG_TOLERANCE * uiGetScreenWidth(); }

// =============================================================================
// The top page's input
// =============================================================================

// A move of the focus by a key or the pad is logged: an accept in the same
// frame presses the button focused before it, so what drives the game from
// outside waits for this line before it accepts.
static void uiMoveFocusByKey(uiButton* b) {
  uiMoveFocus(b);
  engineLog("Focus moves to button %d\n", b->id);
}

// Left and Right change the value of the focused control where it has one,
// and the focus stays: a linked slider moves while they are held, a choice
// steps once a press and once a key repeat. True when one did; the control's
// id is then this frame's press.
static bool uiChangeFocusedValue(uiPage* page, uiButton* focus) {
  uiButton* slider = focus->link;
  if (slider && slider->kind == UIBUTTON_SLIDER) {
    if (inputIsActionPressed(INPUT_ACTION_RIGHT))
      uiButtonNudgeSlider(slider, 1.0f);
    else if (inputIsActionPressed(INPUT_ACTION_LEFT))
      uiButtonNudgeSlider(slider, -1.0f);
    else
      return false;
    page->pressedId = slider->id;
    return true;
  }
  if (!(focus->flags & UIBUTTON_FLAG_CHOICE)) return false;
  if (inputIsNewActionPressedOrRepeated(INPUT_ACTION_RIGHT))
    page->pressedStep = 1;
  else if (inputIsNewActionPressedOrRepeated(INPUT_ACTION_LEFT))
    page->pressedStep = -1;
  else
    return false;
  page->pressedId = focus->id;
  uiButtonPress(focus);
  return true;
}

void uiHandleInput() {
  uiPage* page = uiGetPage();
  page->pressedId = -1;
  page->pressedStep = 1;
  inputSetAnalogDeadZoneX(false);
  if ((page->flags & UI_PAGE_STICK_DEAD_ZONE) && !uiIsTabID(page->selectedId)) inputSetAnalogDeadZoneX(true, 0.7f);
  if (!uiTakesInput()) return;

  const int picked = uiFindPointerButton(false);
  for (int i = 0; i < page->numButtons; i++) {
    uiButton* b = page->buttons[i];
    if ((b->state & UIBUTTON_STATE_PRESSED) && !(b->flags & UIBUTTON_FLAG_NO_POINTER_FOCUS)) uiMoveFocus(b);
  }
  if (uiIsTabID(picked)) {
    uiSwitchTab(picked);
    page = uiGetPage();
  }
  if (picked != -1) {
    page->pressedId = picked;
    return;
  }
  if (inputIsNewActionPressed(INPUT_ACTION_BACK)) {
    g_ui.backFlag = true;
    return;
  }
  if (!page->focused) return;
  uiSetFocusVisible(inputGetLastDevice() != INPUT_DEVICE_POINTER);
  uiButton* focus = page->focused;

  if (inputIsNewActionPressed(INPUT_ACTION_ACCEPT) && !(focus->flags & UIBUTTON_FLAG_NO_ACCEPT)) {
    page->pressedId = page->selectedId;
    uiButtonPress(focus);
    if (uiIsTabID(page->pressedId)) {
      const int tabId = page->pressedId;
      uiSwitchTab(tabId);
      uiGetPage()->pressedId = tabId;
    }
    return;
  }

  if (uiChangeFocusedValue(page, focus)) return;

  const bool listItem = (focus->flags & UIBUTTON_FLAG_LIST_ITEM) != 0;
  float dy = 0, dx = 0;
  if (listItem) {
    if (inputIsActionPressed(INPUT_ACTION_UP)) dy = -1;
    if (inputIsActionPressed(INPUT_ACTION_DOWN)) dy = 1;
  } else {
    if (inputIsNewActionPressedOrRepeated(INPUT_ACTION_UP)) dy = -1;
    if (inputIsNewActionPressedOrRepeated(INPUT_ACTION_DOWN)) dy = 1;
  }
  if (inputIsNewActionPressedOrRepeated(INPUT_ACTION_RIGHT))
    dx = 1;
  else if (inputIsNewActionPressedOrRepeated(INPUT_ACTION_LEFT))
    dx = -1;

  if (listItem && dy != 0) {
    uiButton* next = uiFindNextListButton(focus, dy);
    if (next) {
      if (next != focus) uiMoveFocusByKey(next);
      focus = next;
    }
    dy = 0;
  }

  const bool wrapH = (page->flags & UI_PAGE_WRAP_H) != 0;
  const bool wrapV = (page->flags & UI_PAGE_WRAP_V) != 0;
  if (dx != 0 || dy != 0) {
    uiButton* next = uiFindNearestButton(focus, dx, dy, wrapH, wrapV);
    if (!next && (page->flags & UI_PAGE_TABBED) && page->numTabs > 0 && dx != 0 &&
        (inputIsActionPressed(INPUT_ACTION_LEFT, 0.5f) || inputIsActionPressed(INPUT_ACTION_RIGHT, 0.5f)))
      next = uiFindNearestButton(uiTabButton(page->selectedTab), dx, 0, wrapH, wrapV);
    if (next && next != focus) {
      uiMoveFocusByKey(next);
      if (uiIsTabID(page->selectedId)) {
        if (uiIsSelectedTab(page->selectedId))
          uiPlayUISound(0);
        else
          uiSwitchTab(page->selectedId);
      } else {
        uiPlayUISound(0);
      }
      page = uiGetPage();
      focus = page->focused;
    }
  }

  if (page->numTabs > 0 && (inputIsNewActionPressed(INPUT_ACTION_PREV_TAB) || inputIsNewActionPressed(INPUT_ACTION_NEXT_TAB))) {
    const float dir = inputIsNewActionPressed(INPUT_ACTION_PREV_TAB) ? -1.0f : 1.0f;
    uiButton* next = uiFindNearestButton(uiTabButton(page->selectedTab), dir, 0, wrapH, false);
    if (next && next != focus && uiIsTabID(next->id)) {
      const int tabId = next->id;
      uiMoveFocus(next);
      uiSwitchTab(tabId);
      page = uiGetPage();
    }
  }

  if (inputGetLastDevice() == INPUT_DEVICE_MOUSE && touchHasMoved() && std::fabs(page->scrollStep) < 2.0f) {
    const int hovered = uiFindHoveredButton();
    if (hovered == -1) return;
    uiButton* b = uiFindButton(hovered);
    if (b && !(b->flags & (UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER_FOCUS))) uiMoveFocus(b);
  }
}

// =============================================================================
// Pointer picking
// =============================================================================

static bool uiSliderTakesPointer(const uiButton* b) {
  return (b->state & UIBUTTON_STATE_SHOWN) == UIBUTTON_STATE_SHOWN && !(b->flags & UIBUTTON_FLAG_NO_POINTER);
}

// The slider's value where the pointer is along it. A slider squeezed to no
// width cannot be dragged along it.
static void uiSliderFollow(uiButton* b, const vec2& pointer) {
  const float width = b->drawHitRect.z - b->drawHitRect.x;
  uiButtonSetSliderValue(b, width > 0 ? (pointer.x - b->drawHitRect.x) / width : 0.0f);
}

int uiFindPointerButton(bool hover) {
  if (!touchIsDown()) return -1;
  if (!touchIsReleased() && !touchIsDragging() && !hover) return -1;
  uiPage* page = uiGetPage();
  // A click, and a slider's drag, end where the button went up, even when the
  // pointer moved on in the same frame.
  const vec2 pointer = *touchGetPickPosition();
  const float tolerance = uiGetDragTolerance();

  // A slider follows the pointer only while the press that began on it is
  // held: its release sets the last value and ends the drag, and a later
  // press is a press of its own.
  if (g_touch.sliderDragActive && (touchWasPressed() || (!touchIsDragging() && !touchIsReleased())))
    g_touch.sliderDragActive = false;
  if (g_touch.sliderDragActive && g_touch.sliderDragPage == uiGetSlotPageID()) {
    for (int i = 0; i < page->numButtons; i++) {
      uiButton* b = page->buttons[i];
      if (b->id != g_touch.sliderDragId || !uiSliderTakesPointer(b)) continue;
      uiSliderFollow(b, pointer);
      if (touchIsDragging()) {
        uiButtonPress(b);
      } else {
        g_touch.sliderDragActive = false;
      }
      return b->id;
    }
    g_touch.sliderDragActive = false;
  }
  // A press and its release can reach one slow frame together: on a slider
  // that is a whole drag, begun where it was pressed and ended where it went up.
  if (!hover && touchWasPressed() && touchIsReleased()) {
    const vec2 start = *touchGetDragStart();
    for (int i = 0; i < page->numButtons; i++) {
      uiButton* b = page->buttons[i];
      if (b->kind != UIBUTTON_SLIDER || !uiSliderTakesPointer(b) || !uiPointInRect(start, b->drawHitRect)) continue;
      if ((b->flags & UIBUTTON_FLAG_SCROLLS) && uiOutsideScrollView(start)) continue;
      uiSliderFollow(b, pointer);
      uiButtonPress(b);
      return b->id;
    }
  }

  for (int i = 0; i < page->numButtons; i++) {
    uiButton* b = page->buttons[i];
    if ((b->flags & UIBUTTON_FLAG_SCROLLS) && uiOutsideScrollView(pointer)) continue;
    if ((b->state & UIBUTTON_STATE_SHOWN) != UIBUTTON_STATE_SHOWN) continue;
    if (b->flags & UIBUTTON_FLAG_NO_POINTER) continue;
    if (hover && (b->flags & UIBUTTON_FLAG_LIST_ITEM)) continue;

    if (uiPointInRect(pointer, uiGrowRect(b->drawHitRect, UI_POINTER_OVER_MARGIN * uiGetScale()))) {
      b->state |= UIBUTTON_STATE_HOVER;
      if ((b->flags & UIBUTTON_FLAG_SNAP_POINTER) && touchIsSynthetic() && touchWasPressed()) {
        const vec2 c = rectCentre(b->drawRect);
        touchBegan(c.x, c.y, TOUCH_FLAG_LOGICAL | TOUCH_FLAG_RELATIVE | TOUCH_FLAG_KEEP_RAW);
      }
    }
    if (!uiPointInRect(pointer, b->drawHitRect)) continue;

    if (b->kind == UIBUTTON_SLIDER && touchIsDragging()) {
      g_touch.sliderDragActive = true;
      g_touch.sliderDragId = b->id;
      g_touch.sliderDragPage = uiGetSlotPageID();
      uiButtonPress(b);
      return b->id;
    }

    // A press and its release can reach one frame together (a quick tap on a
    // touchpad, or a slow frame): that is still a click, so such a press counts
    // as pressed in that frame, and the page cannot have scrolled since it began
    // (the scroll's record of where the drag began is only updated after the
    // picking, and a page that scrolls by itself has moved on from the last one).
    const bool pressedNow = touchWasPressed();
    bool accept = true;
    if (!hover) {
      if (touchGetMaxDragLength() > tolerance && (b->flags & UIBUTTON_FLAG_NO_DRAG_ACTIVATE)) accept = false;
      if (!touchIsSynthetic()) {
        const vec2 lo = touchGetDragMin(), hi = touchGetDragMax();
        if (!uiPointInRect(lo, b->drawHitRect) || !uiPointInRect(hi, b->drawHitRect)) accept = false;
        if (!pressedNow && std::fabs(page->scrollPos - page->dragOrigin) > tolerance) accept = false;
      }
    }
    if (!accept) continue;

    if (!hover && (touchIsDragging() || pressedNow)) uiButtonPress(b);
    if (b->flags & UIBUTTON_FLAG_PRESS_ON_DOWN) return pressedNow ? b->id : -1;
    return touchIsDragging() ? -1 : b->id;
  }
  return -1;
}

int uiFindHoveredButton() { return uiFindPointerButton(true); }

// =============================================================================
// Focus
// =============================================================================

static void uiMoveFocusTo(uiButton* b, int forwards) {
  // A label linked to a slider forwards to the slider and the slider back to the
  // label; one step of forwarding is all a link pair can mean.
  if (b && forwards < 1 && b->link &&
      ((b->flags & UIBUTTON_FLAG_FOCUS_LINK) || b->kind == UIBUTTON_SLIDER)) {
    uiMoveFocusTo(b->link, forwards + 1);
    return;
  }
  uiPage* page = uiGetPage();
  const bool changed = b != page->focused;
  if (changed) g_ui.focusTime = 0;
  page->focused = b;
  page->selectedId = b ? b->id : -1;
  if (changed && b) uiShowButton(b);
  if (b && uiIsTabID(b->id)) page->lastTabFocus = b;

  for (int i = 0; i < page->numButtons; i++) {
    uiButton* q = page->buttons[i];
    const bool on = q == b && page->focusVisible;
    if (on && (q->flags & UIBUTTON_FLAG_HIGHLIGHT_ONLY))
      q->state |= UIBUTTON_STATE_HIGHLIGHTED;
    else
      uiButtonSetState(q, UIBUTTON_STATE_FOCUSED, on);
  }
  if (b && page->focusVisible && b->link && b->link->kind == UIBUTTON_SLIDER)
    b->link->state |= UIBUTTON_STATE_FOCUSED;
}

void uiMoveFocus(uiButton* b) { uiMoveFocusTo(b, 0); }

void uiSetFocusVisible(bool on) {
  uiPage* page = uiGetPage();
  if (page->focusVisible == on) return;
  page->focusVisible = on;
  if (page->focused) uiMoveFocus(page->focused);
}

void uiFocusFirstButton() {
  uiPage* page = uiGetPage();
  for (int i = 0; i < page->numButtons; i++) {
    uiButton* b = page->buttons[i];
    if ((b->state & UIBUTTON_STATE_VISIBLE) && !(b->flags & 0x13020u)) {
      uiMoveFocus(b);
      return;
    }
  }
  if (!page->focused && page->numButtons > 0 && !(page->buttons[0]->flags & 0x13000u)) uiMoveFocus(page->buttons[0]);
}

void uiHighlightButton(uiButton* b) { uiButtonHighlight(b); }

// =============================================================================
// Navigation
// =============================================================================

static uiButton* uiNearestFrom(const uiPage* page, const uiButton* from, float px, float py, float dx, float dy) {
  const vec2 fromHalf = rectSize(from->drawRect) * 0.5f;
  uiButton* best = nullptr;
  float bestX = FLT_MAX, bestY = FLT_MAX;
  const bool fromTab = uiIsTabID(from->id);
  for (int i = 0; i < page->numButtons; i++) {
    uiButton* c = page->buttons[i];
    if (c == from || !(c->state & UIBUTTON_STATE_DRAW_RECTS) || !(c->state & UIBUTTON_STATE_VISIBLE)) continue;
    if (c->flags & (UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_ACCEPT)) continue;
    if (uiIsTabID(c->id) && !fromTab && c != page->lastTabFocus) continue;
    if ((c->flags & UIBUTTON_FLAG_BACK) && page->numTabs > 0 && !fromTab) continue;
    vec2 centre;
    uiGetScrolledCentre(c, centre);
    const vec2 half = rectSize(c->drawRect) * 0.5f;
    const float ax = std::fabs(centre.x - px), ay = std::fabs(centre.y - py);
    if (dy > 0 && !(centre.y - 0.75f * half.y > py + 0.75f * fromHalf.y)) continue;
    if (dy < 0 && !(centre.y + 0.75f * half.y < py - 0.75f * fromHalf.y)) continue;
    if (dx > 0 && !(centre.x - 0.75f * half.x > px + 0.75f * fromHalf.x)) continue;
    if (dx < 0 && !(centre.x + 0.75f * half.x < px - 0.75f * fromHalf.x)) continue;
    const bool outOfBand =
        (dy <= 0 && centre.y - half.y > py + fromHalf.y) || (dy >= 0 && py - fromHalf.y > centre.y + half.y);
    const bool forced = (from->flags & UIBUTTON_FLAG_LIST_ITEM) || (c->flags & UIBUTTON_FLAG_ALWAYS_CANDIDATE);
    if ((forced || !outOfBand) && (bestX >= ax || forced) && bestY >= ay) {
      best = c;
      bestX = ax;
      bestY = ay;
    }
  }
  return best;
}

uiButton* uiFindNearestButton(uiButton* from, float dx, float dy, bool wrapH, bool wrapV) {
  if (!from) return nullptr;
  if (dy < 0 && from->neighbours[UIBUTTON_UP]) return from->neighbours[UIBUTTON_UP];
  if (dy > 0 && from->neighbours[UIBUTTON_DOWN]) return from->neighbours[UIBUTTON_DOWN];
  if (dx < 0 && from->neighbours[UIBUTTON_LEFT]) return from->neighbours[UIBUTTON_LEFT];
  if (dx > 0 && from->neighbours[UIBUTTON_RIGHT]) return from->neighbours[UIBUTTON_RIGHT];

  const uiPage* page = uiGetPage();
  vec2 origin;
  uiGetScrolledCentre(from, origin);
  const float FAR = 100000.0f;
  const struct {
    bool applies;
    float x, y;
  } passes[5] = {
      {true, origin.x, origin.y},
      {dy != 0 && wrapV, origin.x, -FAR},
      {dy != 0 && wrapV, origin.x, FAR},
      {dx != 0 && wrapH, -FAR, origin.y},
      {dx != 0 && wrapH, FAR, origin.y},
  };
  for (const auto& pass : passes) {
    if (!pass.applies) continue;
    uiButton* found = uiNearestFrom(page, from, pass.x, pass.y, dx, dy);
    if (found) return found;
  }
  return nullptr;
}

uiButton* uiFindNextListButton(uiButton* from, float dy) {
  uiButton* result = nullptr;
  uiButton* p = from;
  for (int n = 0; n < 10 && p; n++) {
    uiButton* q = uiFindNearestButton(p, 0, dy, false, false);
    if (!q || !uiIsInScrollView(q, false)) break;
    result = q;
    if (q == p || !(q->flags & UIBUTTON_FLAG_LIST_ITEM) || !uiIsInScrollView(q, true)) break;
    p = q;
  }
  if (result && uiIsTabID(result->id) && !uiIsInScrollView(from, true)) uiGetPage()->scrollTarget = 0;
  return result;
}

uiButton* uiGetSelectedButton() { return uiGetPage()->focused; }

bool uiIsLastButton(const uiButton* b, bool orLinked) {
  const uiPage* page = uiGetPage();
  if (!b || page->numButtons == 0) return false;
  const uiButton* last = page->buttons[page->numButtons - 1];
  return b == last || (orLinked && b->link == last);
}

// =============================================================================
// Taps outside and focus tests
// =============================================================================

bool uiIsTapOutside() {
  if (!(touchGetMaxDragLength() < uiGetDragTolerance())) return false;
  const uiPage* page = uiGetPage();
  if ((page->flags & UI_PAGE_PANEL) &&
      uiPointInRect(*touchGetPosition(), uiGrowRect(uiGetBorderRect(), 10.0f * uiGetScale())))
    return false;
  for (int i = 0; i < page->numButtons; i++)
    if (page->buttons[i]->state & (UIBUTTON_STATE_PRESSED | UIBUTTON_STATE_HOVER)) return false;
  return true;
}

bool uiIsPressedOutside() { return touchWasPressed() && uiIsTapOutside(); }
bool uiIsReleasedOutside() { return touchIsReleased() && uiIsTapOutside(); }

bool uiTestFocusVisible(const uiButton* b) {
  if (!b || !uiIsTopSlot() || b->group != uiGetSlotPageID()) return false;
  if (uiButtonIsHeld(b)) return true;
  return (b->state & (UIBUTTON_STATE_FOCUSED | UIBUTTON_STATE_HIGHLIGHTED)) && uiGetPage()->focusVisible;
}

bool uiTestFocused(const uiButton* b) {
  return b && (b->state & (UIBUTTON_STATE_FOCUSED | UIBUTTON_STATE_HIGHLIGHTED)) && uiTestFocusVisible(b);
}

bool uiTestPressed(const uiButton* b) { return uiButtonIsHeld(b); }

bool uiTestPressedOrTab(const uiButton* b) {
  if (!b) return false;
  if (b->state & UIBUTTON_STATE_PRESSED) return true;
  const uiPage* page = uiGetPage();
  return page->numTabs > 0 && b->id == uiTabID(page->selectedTab);
}

float uiGetFocusPulse() {
  const float pulse = (std::cos(g_ui.focusTime * 0.75f * 2.0f * 3.14159265f) * 0.5f + 0.5f) * 0.8f + 0.4f;
  return std::min(std::max(pulse * uiGetAlpha(), 0.0f), 1.0f);
}
