// Scroll areas and tabs: one scroll area per page along one axis (drag with
// smoothing and fling, held keys and arrows with acceleration, glide, clamping or
// wrapping) and one tab bar of up to eight tab buttons, each standing for a page.
#pragma once

#include <cstdint>

#include "util/vector.h"

struct rlTexture;
struct uiButton;

#define UI_MAX_TABS 8
#define UI_TAB_ID_BASE (-5)
#define UI_SCROLL_BAR_ID (-2)
#define UI_SCROLL_UP_ID (-3)
#define UI_SCROLL_DOWN_ID (-4)
#define UI_NUM_SCROLL_PARAMS 7

enum { UI_SCROLL_NONE = -1, UI_SCROLL_HORIZONTAL = 0, UI_SCROLL_VERTICAL = 1 };

// uiPage::scrollFlags
enum : uint32_t {
  UI_SCROLL_MANUAL = 0x1,
  UI_SCROLL_HELD_DIRECTIONS = 0x2,
  UI_SCROLL_WHOLE_UNITS = 0x4,
  UI_SCROLL_WRAP = 0x8,
  UI_SCROLL_GLIDE = 0x10,
  UI_SCROLL_FROZEN = 0x40,
  UI_SCROLL_NO_ARROWS = 0x80,
};

// Default scroll parameters: smoothing, key start, key top, key acceleration,
// glide start, glide target, glide acceleration.
extern const float UI_SCROLL_DEFAULT_PARAMS[UI_NUM_SCROLL_PARAMS];

struct uiTab {
  int value;  // kept for the page
  rlTexture* sprite;
  int targetPage;
  bool manualLayout;
};

// ---- set-up -------------------------------------------------------------------
void uiSetScrollable(int axis, uint32_t flags);
void uiSetScrollView(float start, float end);
void uiSetScrollContent(float length);
void uiSetScrollRange(float min, float max);
void uiSetScrollMargins(float start, float end);
void uiSetScrollPos(float pos);
void uiSetScrollViewOnFocusAt(float fraction);
void uiSetScrollViewOnFocus();
void uiApplyScroll();
void uiUpdateScroll(float target);

// ---- queries ------------------------------------------------------------------
float uiGetScrollPos();
float uiGetScrollTarget();
float uiGetScrollVelocity();
float uiGetScrollOrigin();
float uiGetScrollExtent();
bool uiCanScroll();
bool uiCanScrollWithPointer();

// ---- used by the rest of the toolkit --------------------------------------------
void uiUpdateButtonRects();
void uiGetScrolledCentre(const uiButton* b, vec2& out);
bool uiIsInScrollView(const uiButton* b, bool whole);
bool uiOutsideScrollView(const vec2& point);
bool uiTestScrollItem(const uiButton* b);
float uiGetScrollDeltaToButton(const uiButton* b);
void uiShowButton(uiButton* b);
bool uiIsScrollArrowDown();
void uiTickScroll();
void uiUpdateScrollArrows();
void uiAddScrollButtons();

// ---- tabs ---------------------------------------------------------------------
uiButton* uiAddTab(int index, int value, rlTexture* sprite, int targetPage);
void uiSetTabBar(const vec4& rect);
void uiSwitchTab(int tabButtonId);
uiButton* uiTabButton(int index);
int uiTabID(int x);
bool uiIsTabID(int id);
bool uiIsSelectedTab(int id);
void uiMakeTabbed(bool on);
void uiUpdateTabs();
