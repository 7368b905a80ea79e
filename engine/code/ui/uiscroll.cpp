// Scroll areas and tabs. No state of its own: both live in the page record.
#include "ui/uiscroll.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "ui/ui.h"

// Defaults that uiSetScrollable copies into a page. By index, as the header lists them: smoothing
// fraction, key start speed, key top speed, key acceleration (added once per tick, not scaled by
// time), glide start, glide target, and glide acceleration (per second).
const float UI_SCROLL_DEFAULT_PARAMS[UI_NUM_SCROLL_PARAMS] = {0.1f, 300.0f, 800.0f, 100.0f, 200.0f, 700.0f, 1000.0f};

// Any axis other than horizontal reads y, and that includes UI_SCROLL_NONE.
static float uiAxisOf(const uiPage* page, const vec2& v) { return page->scrollAxis == UI_SCROLL_HORIZONTAL ? v.x : v.y; }

// =============================================================================
// Set-up
// =============================================================================

void uiSetScrollable(int axis, uint32_t flags) {
  uiPage* page = uiGetPage();
  page->scrollAxis = axis;
  page->scrollFlags = flags;
  // Parameters are reset only for a real axis, so switching a page to UI_SCROLL_NONE keeps
  // whatever parameters it had.
  if (axis == UI_SCROLL_HORIZONTAL || axis == UI_SCROLL_VERTICAL)
    std::copy(UI_SCROLL_DEFAULT_PARAMS, UI_SCROLL_DEFAULT_PARAMS + UI_NUM_SCROLL_PARAMS, page->scrollParams);
}

void uiSetScrollView(float start, float end) {
  uiPage* page = uiGetPage();
  page->viewStart = start;
  page->viewEnd = end;
}

// The range runs from zero to content length minus view length. For example, a view from 100 to
// 500 (length 400) with content of 1000 gives 0..600, while content shorter than the view gives a
// negative maximum, so uiCanScroll is false.
void uiSetScrollContent(float length) {
  uiPage* page = uiGetPage();
  page->scrollMin = 0;
  page->scrollMax = length - (page->viewEnd - page->viewStart);
}

void uiSetScrollRange(float min, float max) {
  uiPage* page = uiGetPage();
  page->scrollMin = min;
  page->scrollMax = max;
}

void uiSetScrollMargins(float start, float end) {
  uiPage* page = uiGetPage();
  page->marginStart = start;
  page->marginEnd = end;
}

void uiSetScrollPos(float pos) {
  uiPage* page = uiGetPage();
  // Setting target and drag origin to the same value makes the next uiUpdateScroll see no
  // remaining distance, so the jump is not smoothed back; a zero step makes the velocity read 0.
  page->scrollPos = page->scrollTarget = page->dragOrigin = pos;
  page->scrollStep = 0;
}

void uiSetScrollViewOnFocusAt(float fraction) {
  // Rects are refreshed first so the focused button's drawRect reflects the current scroll
  // position before it is measured.
  uiUpdateButtonRects();
  uiPage* page = uiGetPage();
  if (page->scrollAxis != UI_SCROLL_VERTICAL || !page->focused) return;
  // Fraction 0 is the view's start and 1 its end. With a view of 100..500 and fraction 0.5, the
  // line is at 300; a focused centre at 420 then adds 120 to scrollPos before clamping.
  const float line = page->viewStart + (page->viewEnd - page->viewStart) * fraction;
  page->scrollPos += rectCentreY(page->focused->drawRect) - line;
  page->scrollPos = std::min(page->scrollPos, page->scrollMax);
  page->scrollPos = std::max(page->scrollPos, page->scrollMin);
  // The target is pinned to the new position so smoothing does not pull the view back.
  page->scrollTarget = page->scrollPos;
}

void uiSetScrollViewOnFocus() { uiSetScrollViewOnFocusAt(0.5f); }

void uiApplyScroll() {
  uiTickScroll();
  // Draw rects are rebuilt after the tick so they match the new position in the same frame.
  uiUpdateButtonRects();
}

void uiUpdateScroll(float x) {
  uiPage* page = uiGetPage();
  // Drag scrolling needs the top slot, no arrow pressed, and a pointer mode that allows it.
  const bool dragging = touchIsDragging() && uiIsTopSlot() && !uiIsScrollArrowDown() && uiCanScrollWithPointer();
  if (dragging && touchWasPressed()) {
    // On the press frame only the origin is recorded; the incoming x is still used as the target.
    page->dragOrigin = page->scrollPos;
    page->scrollStep = 0;
  } else if (dragging) {
    const float travel = uiAxisOf(page, *touchGetPosition()) - uiAxisOf(page, *touchGetDragStart());
    // Content moves 1.5 times the finger's travel, in the opposite direction.
    x = page->dragOrigin - 1.5f * travel;
    // The dead band scales with screen height over reference width; for example, height 720 and
    // reference width 1280 give 2.25. For the first 0.1 s, moves smaller than that stay at the
    // origin, so a tap does not scroll.
    const float deadBand =
        g_engine.referenceWidth > 0 ? 4.0f * uiGetScreenHeight() / g_engine.referenceWidth : 0.0f;
    if (touchGetDragTime() < 0.1f && std::fabs(x - page->scrollPos) < deadBand) x = page->dragOrigin;
  }
  // Clamping and wrapping happen only when not dragging, so a drag can pull past the ends. With
  // wrap, the position jumps along with the target so there is no smoothed sweep across the whole
  // range.
  if (!dragging && !(page->scrollFlags & UI_SCROLL_MANUAL)) {
    const bool wrap = (page->scrollFlags & UI_SCROLL_WRAP) != 0;
    if (x > page->scrollMax) {
      x = wrap ? page->scrollMin : page->scrollMax;
      if (wrap) page->scrollPos = x;
    }
    if (x < page->scrollMin) {
      x = wrap ? page->scrollMax : page->scrollMin;
      if (wrap) page->scrollPos = x;
    }
  }
  // Each call covers the fraction p[0] of the remaining distance. With 0.1, position 0 and target
  // 100, the position goes to 10, then 19, and so on.
  const float step = (x - page->scrollPos) * page->scrollParams[0];
  page->scrollStep = step;
  page->scrollPos += step;
  if (page->scrollFlags & UI_SCROLL_WHOLE_UNITS) page->scrollPos = std::floor(page->scrollPos);
  page->scrollTarget = x;
}

// =============================================================================
// Queries
// =============================================================================

float uiGetScrollPos() { return uiGetPage()->scrollPos; }
// After clamping or wrapping, not the raw request.
float uiGetScrollTarget() { return uiGetPage()->scrollTarget; }
// The last per-call step, not a per-second speed.
float uiGetScrollVelocity() { return uiGetPage()->scrollStep; }
// The same offset that uiUpdateButtonRects adds to scrolling buttons.
float uiGetScrollOrigin() { return uiGetPage()->viewStart - uiGetPage()->scrollPos; }
// Undoes uiSetScrollContent, giving back the content length when the range was set that way.
float uiGetScrollExtent() { return uiGetPage()->scrollMax + (uiGetPage()->viewEnd - uiGetPage()->viewStart); }
bool uiCanScroll() { return uiGetPage()->scrollMax > uiGetPage()->scrollMin; }
bool uiCanScrollWithPointer() { return !inputIsMenuPointer(); }

// =============================================================================
// Scroll-area buttons
// =============================================================================

void uiUpdateButtonRects() {
  uiPage* page = uiGetPage();
  // For example, viewStart 100 and scrollPos 40 give an offset of 60, so a scrolling button laid
  // out at y 0 is drawn at 60.
  const float offset = page->viewStart - page->scrollPos;
  for (int i = 0; i < page->numButtons; i++) {
    uiButton* b = page->buttons[i];
    if (!(b->state & UIBUTTON_STATE_RECT_SET)) continue;
    // Draw rects are rebuilt from the layout rects on every call, so offsets never accumulate
    // across frames.
    b->drawRect = b->rect;
    b->drawHitRect = b->hitRect;
    b->drawViewRect = b->viewRect;
    if (b->flags & UIBUTTON_FLAG_SCROLLS) {
      // The rects hold edges as x, y, z, w: a vertical scroll shifts top and bottom (y, w), and a
      // horizontal scroll shifts left and right (x, z).
      for (vec4* r : {&b->drawRect, &b->drawHitRect, &b->drawViewRect}) {
        if (page->scrollAxis == UI_SCROLL_VERTICAL) {
          r->y += offset;
          r->w += offset;
        } else if (page->scrollAxis == UI_SCROLL_HORIZONTAL) {
          r->x += offset;
          r->z += offset;
        }
      }
    }
    // Non-scrolling buttons with a set rect also get the draw-rect bits, with unshifted copies.
    b->state |= UIBUTTON_STATE_DRAW_RECTS | UIBUTTON_STATE_DRAW_RECTS2;
  }
}

void uiGetScrolledCentre(const uiButton* b, vec2& out) {
  if (!b) {
    out = vec2();
    return;
  }
  // Only viewStart is added, not the scroll offset, so the result stays fixed as the page scrolls.
  // A null button gives the zero vector.
  out = rectCentre(b->rect);
  if (!(b->flags & UIBUTTON_FLAG_SCROLLS)) return;
  const uiPage* page = uiGetPage();
  if (page->scrollAxis == UI_SCROLL_VERTICAL) out.y += page->viewStart;
  if (page->scrollAxis == UI_SCROLL_HORIZONTAL) out.x += page->viewStart;
}

bool uiIsInScrollView(const uiButton* b, bool whole) {
  // All SHOWN bits must be set. Non-scrolling buttons and non-vertical pages always count as in
  // view.
  if (!b || (b->state & UIBUTTON_STATE_SHOWN) != UIBUTTON_STATE_SHOWN) return false;
  if (!(b->flags & UIBUTTON_FLAG_SCROLLS)) return true;
  const uiPage* page = uiGetPage();
  if (page->scrollAxis != UI_SCROLL_VERTICAL) return true;
  // With whole set, the button must fit inside the view, allowing 2 times the UI scale of slack at
  // each end; otherwise any overlap counts. This reads drawRect, so the rects must be current.
  if (whole) {
    const float tolerance = 2.0f * uiGetScale();
    return b->drawRect.y >= page->viewStart - tolerance && b->drawRect.w <= page->viewEnd + tolerance;
  }
  return b->drawRect.w > page->viewStart && b->drawRect.y < page->viewEnd;
}

bool uiOutsideScrollView(const vec2& point) {
  const uiPage* page = uiGetPage();
  if (page->scrollAxis != UI_SCROLL_VERTICAL) return false;
  // Points exactly on either view edge count as inside.
  return point.y < page->viewStart || point.y > page->viewEnd;
}

bool uiTestScrollItem(const uiButton* b) {
  // List items are left out, so uiShowButton never moves the view for them.
  return b && (b->state & UIBUTTON_STATE_RECT_SET) && (b->flags & UIBUTTON_FLAG_SCROLLS) &&
         !(b->flags & UIBUTTON_FLAG_LIST_ITEM);
}

float uiGetScrollDeltaToButton(const uiButton* b) {
  const uiPage* page = uiGetPage();
  if (!b || page->scrollAxis != UI_SCROLL_VERTICAL) return 0;
  // With a view of 100..500 and margins of 20 and 20, the band is 120..480. A button whose top is
  // at 90 gives -30; one whose bottom is at 500 gives 20.
  const float top = page->viewStart + page->marginStart;
  const float bottom = page->viewEnd - page->marginEnd;
  // The top is checked first, so a button taller than the band has its top aligned.
  if (b->drawViewRect.y < top) return b->drawViewRect.y - top;
  if (b->drawViewRect.w > bottom) return b->drawViewRect.w - bottom;
  return 0;
}

void uiShowButton(uiButton* b) {
  uiPage* page = uiGetPage();
  if (!b || (page->scrollFlags & (UI_SCROLL_MANUAL | UI_SCROLL_FROZEN))) return;
  // The linked button's delta replaces the button's own only when they point the same way and the
  // linked one is at least as large, or when the button needs no move. For example, d = 10 and d2
  // = 25 give 25, while d = -10 and d2 = 25 keep -10.
  float d = uiTestScrollItem(b) ? uiGetScrollDeltaToButton(b) : 0.0f;
  if (b->link && uiTestScrollItem(b->link)) {
    const float d2 = uiGetScrollDeltaToButton(b->link);
    if ((d2 > 0 && d >= 0 && d <= d2) || (d2 < 0 && d2 <= d && d <= 0)) d = d2;
  }
  // This goes through uiUpdateScroll, so the move is clamped and smoothed, not instant.
  if (d != 0) uiUpdateScroll(page->scrollPos + d);
}

bool uiIsScrollArrowDown() {
  for (int id : {UI_SCROLL_UP_ID, UI_SCROLL_DOWN_ID}) {
    const uiButton* b = uiFindButton(id);
    // Either arrow held or clicked this frame counts; a missing arrow button is skipped.
    if (b && (uiButtonIsHeld(b) || uiButtonWasClicked(b))) return true;
  }
  return false;
}

// =============================================================================
// Per frame
// =============================================================================

void uiTickScroll() {
  uiPage* page = uiGetPage();
  if (page->scrollAxis == UI_SCROLL_NONE || (page->scrollFlags & (UI_SCROLL_MANUAL | UI_SCROLL_FROZEN))) return;
  const float dt = engineGetBaseDeltaSecs();
  const float s = uiGetScale();
  const float* p = page->scrollParams;
  // Starting from the remaining distance means that, with no input, uiUpdateScroll keeps easing
  // toward the previous target.
  float delta = page->scrollTarget - page->scrollPos;
  const bool arrows = uiIsScrollArrowDown();

  // While a touch drag runs without arrows, both speeds are zeroed and uiUpdateScroll follows the
  // drag itself.
  if (!(touchIsDragging() && !arrows)) {
    bool backHeld = false, backReleased = false, forwardHeld = false, forwardReleased = false;
    if (arrows) {
      const uiButton* up = uiFindButton(UI_SCROLL_UP_ID);
      const uiButton* down = uiFindButton(UI_SCROLL_DOWN_ID);
      backHeld = uiButtonIsHeld(up);
      backReleased = uiButtonWasClicked(up);
      forwardHeld = uiButtonIsHeld(down);
      forwardReleased = uiButtonWasClicked(down);
    } else if ((page->scrollFlags & UI_SCROLL_HELD_DIRECTIONS) ||
               (page->focused && (page->focused->flags & UIBUTTON_FLAG_LIST_ITEM))) {
      const bool vertical = page->scrollAxis == UI_SCROLL_VERTICAL;
      const int back = vertical ? INPUT_ACTION_UP : INPUT_ACTION_LEFT;
      const int forward = vertical ? INPUT_ACTION_DOWN : INPUT_ACTION_RIGHT;
      backHeld = inputIsActionPressed(back);
      backReleased = inputIsActionReleased(back);
      forwardHeld = inputIsActionPressed(forward);
      forwardReleased = inputIsActionReleased(forward);
    }

    if (backHeld || forwardHeld) {
      // If both directions are held, back wins. The speed starts at the start speed and grows by
      // p[3] per tick up to the top speed. With the defaults it goes -300, then -400 on the first
      // tick, and stops at -800; at 60 frames and scale 1, -400 moves about 6.7 per frame.
      if (backHeld) {
        page->keySpeed = std::min(page->keySpeed, -p[1]);
        page->keySpeed = std::max(page->keySpeed - p[3], -p[2]);
        // A key pushing against the glide direction (the sign of p[5]) stops the glide.
        if (p[5] >= 0) page->glideSpeed = 0;
      } else {
        page->keySpeed = std::max(page->keySpeed, p[1]);
        page->keySpeed = std::min(page->keySpeed + p[3], p[2]);
        if (p[5] < 0) page->glideSpeed = 0;
      }
      delta += dt * page->keySpeed * s;
    } else {
      if (page->scrollFlags & UI_SCROLL_GLIDE) {
        if (p[5] >= 0) {
          // The glide starts at p[4] and grows by p[6] per second up to p[5]. With the defaults it
          // goes from 200 to 700 in half a second.
          page->glideSpeed = std::max(page->glideSpeed, p[4]);
          page->glideSpeed = std::min(page->glideSpeed + dt * p[6], p[5]);
        } else {
          page->glideSpeed = std::min(page->glideSpeed, -p[4]);
          page->glideSpeed = std::max(page->glideSpeed - dt * p[6], p[5]);
        }
      }
      const bool directionReleased = backReleased || forwardReleased;
      if ((touchIsReleased() && uiCanScrollWithPointer()) || directionReleased) {
        const float a = directionReleased ? page->keySpeed : 0.0f;
        const float b = uiCanScrollWithPointer() ? uiAxisOf(page, touchGetDragDelta()) : 0.0f;
        // The fling on release is an eighth of the key speed minus the drag delta along the axis.
        // For example, releasing a key at speed 800 gives a delta of 100.
        delta = (a - b) * 0.125f;
      }
      const float g = dt * page->glideSpeed * s;
      // A forward glide replaces the delta outright; a backward glide keeps whichever is further
      // back.
      if (g > 0) delta = g;
      if (g < 0) delta = std::min(delta, g);
      page->keySpeed = 0;
    }
  } else {
    page->glideSpeed = page->keySpeed = 0;
  }
  uiUpdateScroll(page->scrollPos + delta);
}

void uiUpdateScrollArrows() {
  uiPage* page = uiGetPage();
  const float s = uiGetScale();
  uiButton* up = uiFindButton(UI_SCROLL_UP_ID);
  uiButton* down = uiFindButton(UI_SCROLL_DOWN_ID);
  if (page->scrollAxis == UI_SCROLL_VERTICAL && !(page->scrollFlags & UI_SCROLL_FROZEN)) {
    const float size = 30.0f * s;
    float x = uiGetScreenWidth() - 20.0f * s;
    // On panel pages the arrows sit halfway between the right edges of the content rect and the
    // border rect.
    if (page->flags & UI_PAGE_PANEL) x = (uiGetContentRect().z + uiGetBorderRect().z) * 0.5f;
    // Only unplaced arrows are positioned here, so a page that sets their rects keeps its own
    // layout. Each is a 30-by-30 square, scaled, centred 5 units inside each end of the view.
    if (up && !(up->state & UIBUTTON_STATE_RECT_SET))
      uiButtonSetCentredScaled(up, vec2(x, page->viewStart + 5.0f * s), vec2(size, size), g_ui.hitScale);
    if (down && !(down->state & UIBUTTON_STATE_RECT_SET))
      uiButtonSetCentredScaled(down, vec2(x, page->viewEnd - 5.0f * s), vec2(size, size), g_ui.hitScale);
  }
  // Visibility is set regardless of axis or freezing, and it checks scrollMax > 0 rather than the
  // range.
  const bool visible = inputIsMenuPointer() && page->scrollMax > 0 && !(page->scrollFlags & UI_SCROLL_NO_ARROWS);
  uiButtonSetVisible(up, visible);
  uiButtonSetVisible(down, visible);
}

void uiAddScrollButtons() {
  // The bar and both arrows join the current page's group, under the ids that uiIsScrollArrowDown
  // and uiUpdateScrollArrows look up.
  const int group = uiThisPage();
  uiAddButtonToPage(uiButtonCreateBlank(UI_SCROLL_BAR_ID, group, UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER));
  const int arrows[2][2] = {{UI_SCROLL_UP_ID, UI_SPRITE_ARROW_UP}, {UI_SCROLL_DOWN_ID, UI_SPRITE_ARROW_DOWN}};
  for (const auto& arrow : arrows) {
    uiButton* b = uiButtonCreateText(arrow[0], group, UIBUTTON_FLAG_HIGHLIGHT_ONLY, 0);
    uiButtonMakeSprite(b, uiGetSprite(arrow[1]));
    uiAddButtonToPage(b);
  }
}

// =============================================================================
// Tabs
// =============================================================================

uiButton* uiAddTab(int index, int value, rlTexture* sprite, int targetPage) {
  // An index outside 0..UI_MAX_TABS-1 returns null and changes nothing. numTabs grows to the
  // highest index plus one, so skipped indices still count as tabs.
  if (index < 0 || index >= UI_MAX_TABS) return nullptr;
  uiPage* page = uiGetPage();
  page->tabs[index] = uiTab{value, sprite, targetPage, false};
  page->numTabs = std::max(page->numTabs, index + 1);
  uiButton* b = uiButtonCreateText(uiTabID(index), uiThisPage(), UIBUTTON_FLAG_ALIGN_LEFT | UIBUTTON_FLAG_GROW_RIGHT, 0);
  uiButtonMakeTab(b, sprite);
  uiAddButtonToPage(b);
  // The tab is selected and focused when it stands for the current page, or for the overlay page
  // while a popup is open.
  if (targetPage == g_ui.currentPageId || (uiPopupIsOpen() && targetPage == g_ui.overlayPageId)) {
    page->selectedTab = index;
    if (b) uiMoveFocus(b);
  }
  return b;
}

void uiSetTabBar(const vec4& rect) { uiGetPage()->tabBarRect = rect; }

void uiSwitchTab(int tabButtonId) {
  uiPage* page = uiGetPage();
  // Inverse of uiTabID: id -7 gives index 2.
  const int index = -tabButtonId - 5;
  if (index < 0 || index >= page->numTabs || index == page->selectedTab) return;
  const int target = page->tabs[index].targetPage;
  const int old = page->selectedTab;
  if (g_ui.pageHooks[UI_HOOK_TAB_SWITCH]) {
    // The hook runs with thisPageId temporarily set to the target page, then restored.
    const int thisPage = g_ui.thisPageId;
    g_ui.thisPageId = target;
    g_ui.pageHooks[UI_HOOK_TAB_SWITCH]();
    g_ui.thisPageId = thisPage;
  }
  uiEnterWithoutTransition(target, true);
  // The page record is fetched again because entering the target changes the current page;
  // selection and animation are written to the new page's record.
  page = uiGetPage();
  page->selectedTab = index;
  page->previousTab = old;
  // The animation decays in uiUpdateTabs at 2 per second, so it lasts half a second.
  page->tabAnim = 1.0f;
  uiButton* b = uiTabButton(index);
  if (b) uiMoveFocus(b);
}

uiButton* uiTabButton(int index) { return uiFindButton(-index - 5); }
// Index 0 gives -5 and 1 gives -6. The mapping is its own inverse, and it stays clear of the
// scroll bar and arrow ids, -2 to -4.
int uiTabID(int x) { return -x - 5; }
bool uiIsTabID(int id) { return id < -4; }

bool uiIsSelectedTab(int id) { return uiIsTabID(id) && id == uiTabID(uiGetPage()->selectedTab); }

void uiMakeTabbed(bool on) {
  uiPage* page = uiGetPage();
  if (on)
    page->flags |= UI_PAGE_TABBED;
  else
    page->flags &= ~UI_PAGE_TABBED;
}

void uiUpdateTabs() {
  uiPage* page = uiGetPage();
  // The animation is clamped at zero.
  page->tabAnim = std::max(page->tabAnim - 2.0f * engineGetDeltaSecs(), 0.0f);
  const float k = uiGetScreenWidth() <= 480.0f ? 1.0f : 1.5f;
  const vec4& bar = page->tabBarRect;
  // Each tab cell is the bar's height plus 15 units, scaled, times k. For example, bar height 40,
  // scale 1 and screen width 800 give a step of 62.5.
  const float step = rectHeight(bar) + 15.0f * uiGetScale() * k;
  float x = bar.x;
  for (int i = 0; i < page->numTabs; i++) {
    // Tabs with manual layout are skipped without taking up a slot, so the next tab moves into
    // their place.
    if (page->tabs[i].manualLayout) continue;
    uiButtonSetRectEdges(uiTabButton(i), x, bar.y, x + step, bar.w);
    x += step;
  }
}
