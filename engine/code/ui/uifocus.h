// Input routing and focus navigation: turns pointer, keyboard and pad input into
// the activated button id, the back request and the focused button of the top page.
#pragma once

#include "util/vector.h"

struct uiButton;

// A gesture longer than this fraction of the logical width is a drag, not a tap.
#define UI_DRAG_TOLERANCE 0.045f
#define UI_POINTER_OVER_MARGIN 25.0f

void uiHandleInput();
int uiFindPointerButton(bool hover);
int uiFindHoveredButton();
void uiMoveFocus(uiButton* b);
void uiSetFocusVisible(bool on);
void uiFocusFirstButton();
void uiHighlightButton(uiButton* b);
uiButton* uiFindNearestButton(uiButton* from, float dx, float dy, bool wrapH, bool wrapV);
uiButton* uiFindNextListButton(uiButton* from, float dy);
uiButton* uiGetSelectedButton();
bool uiIsLastButton(const uiButton* b, bool orLinked);
bool uiIsTapOutside();
bool uiIsPressedOutside();
bool uiIsReleasedOutside();
bool uiTestFocusVisible(const uiButton* b);
bool uiTestFocused(const uiButton* b);
bool uiTestPressed(const uiButton* b);
bool uiTestPressedOrTab(const uiButton* b);
float uiGetFocusPulse();
float uiGetDragTolerance();
