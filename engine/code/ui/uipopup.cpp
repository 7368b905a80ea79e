// Popup message boxes.
#include "ui/uipopup.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "input/input.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

// The popup being shown: `uiPopup` and `uiPopupShowNext` overwrite it, and `uiWindowEnter` and
// `uiPopupDraw` lay it out and draw it from here.
uiPopupInfo g_uiPopup;
// Used as a stack: `uiPopupStore` appends at `numQueuedPopups` and `uiPopupShowNext` takes from
// the top, so after storing A then B, B is shown first.
uiPopupInfo g_uiPopupQueue[UI_POPUP_QUEUE_NUM];

// A null text becomes empty, a longer one is cut to the buffer, and the button count is clamped to
// 1..3 (0 gives 1, 5 gives 3); all three string ids are kept whatever the count.
static void uiPopupFill(uiPopupInfo* info, uint32_t flags, const char* text, int iconTextureId, int numButtons,
                        int stringId1, int stringId2, int stringId3, uiButtonHook callback) {
  info->flags = flags;
  snprintf(info->text, sizeof(info->text), "%s", text ? text : "");
  info->iconTextureId = iconTextureId;
  info->numButtons = std::min(std::max(numButtons, 1), 3);
  info->buttonStringIds[0] = stringId1;
  info->buttonStringIds[1] = stringId2;
  info->buttonStringIds[2] = stringId3;
  info->callback = callback;
}

void uiPopup(uint32_t flags, const char* text, int iconTextureId, int numButtons, int stringId1, int stringId2,
             int stringId3, uiButtonHook callback) {
  uiPopupFill(&g_uiPopup, flags, text, iconTextureId, numButtons, stringId1, stringId2, stringId3, callback);
  // Opens at once, overwriting `g_uiPopup` even when a popup is already showing.
  uiPopupOpenPage(UI_POPUP_PAGE_ID);
}

int uiPopupStore(uint32_t flags, const char* text, int iconTextureId, int numButtons, int stringId1, int stringId2,
                 int stringId3, uiButtonHook callback) {
  // When full, the popup is dropped and the unchanged count (5) comes back; otherwise the new
  // count does.
  if (g_ui.numQueuedPopups >= UI_POPUP_QUEUE_NUM) {
    engineLog("uiPopupStore: the popup queue is full, popup dropped\n");
    return g_ui.numQueuedPopups;
  }
  uiPopupFill(&g_uiPopupQueue[g_ui.numQueuedPopups], flags, text, iconTextureId, numButtons, stringId1, stringId2,
              stringId3, callback);
  return ++g_ui.numQueuedPopups;
}

bool uiPopupStored() { return g_ui.numQueuedPopups > 0; }

bool uiPopupShowNext() {
  // Shows one popup at a time: nothing happens while a popup is open, so callers call this again
  // to empty the queue.
  if (uiPopupIsOpen() || g_ui.numQueuedPopups <= 0) return false;
  g_uiPopup = g_uiPopupQueue[--g_ui.numQueuedPopups];
  uiPopupOpenPage(UI_POPUP_PAGE_ID);
  return true;
}

// Side in units before the scale.
float uiPopupIconSize() { return (g_uiPopup.flags & UI_POPUP_LARGE_ICON) ? 70.0f : 40.0f; }

// =============================================================================
// The popup page
// =============================================================================

void uiWindowEnter() {
  const float s = uiGetScale();
  const float screenW = uiGetScreenWidth(), screenH = uiGetScreenHeight();
  const float border = UI_PANEL_BORDER;
  CFont* font = uiGetFont(0);
  const float textSize = UI_DEFAULT_FONT_SIZE * s;
  if (font) fontSetHeight(font, textSize);
  const bool hasIcon = g_uiPopup.iconTextureId >= 0;
  const int numButtons = g_uiPopup.numButtons;

  // Buttons start 140 wide; any label wider than that less 20 of padding widens every button and
  // stacks them one per row (label 150 at scale 1 gives width 170, stacked).
  float w = 140.0f * s;
  const float h = 35.0f * s, g = 10.0f * s;
  bool stacked = false;
  for (int i = 0; i < numButtons; i++) {
    const float labelW = font ? fontTextWidth(font, strGet(g_uiPopup.buttonStringIds[i])) : 0.0f;
    if (labelW > w - 20.0f * s) {
      stacked = true;
      w = labelW + 20.0f * s;
    }
  }
  // Side by side, two buttons take three gaps; a panel that would not fit the screen less 10 is
  // stacked and clamped to that width.
  float contentW = 2.0f * w + 3.0f * g;
  float panelW = contentW + 2.0f * border;
  if (!stacked && panelW >= screenW - 10.0f * s) {
    stacked = true;
    panelW = screenW - 10.0f * s;
    contentW = panelW - 2.0f * border;
  }
  float textW = contentW - 3.0f * g;
  if (hasIcon) textW -= uiPopupIconSize() * s + g;
  // A window narrower than the buttons still wraps at one line height, never at
  // nothing.
  textW = std::max(textW, textSize);
  float textWidth = 0, th = 0;
  if (font && g_uiPopup.text[0]) fontMeasure(font, textW, g_uiPopup.text, &textWidth, &th);
  float textH = 0;
  // The text row is as tall as the taller of text and icon, plus a gap, and has no height when
  // there is neither.
  if (g_uiPopup.text[0] || hasIcon) textH = std::max(g + th, uiPopupIconSize() * s + g);
  // Rows above the bottom one: stacked, one per extra button (3 gives 2); side by side, buttons 0
  // and 1 share a row and a third sits alone below (3 gives 1, 2 gives 0).
  const int rows = std::max(stacked ? numButtons - 1 : numButtons - 2, 0);
  const float panelH = rows * (h + g) + 2.0f * g + h + textH + 2.0f * border;

  uiSetPanel(vec4(screenW * 0.5f - panelW * 0.5f, screenH * 0.5f - panelH * 0.5f, screenW * 0.5f + panelW * 0.5f,
                  screenH * 0.5f + panelH * 0.5f));
  uiSetPanelSprite(uiGetSprite(UI_SPRITE_POPUP_PANEL));
  const vec4 c = uiGetContentRect();

  // The message is a highlight-only button the pointer ignores, drawn through hook 1 by
  // `uiPopupDraw`.
  uiButton* text = uiAddButtonCustom(0, UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER);
  uiButtonSetCallback(text, 1, uiPopupDraw);
  uiButtonSetRectEdges(text, c.x, c.y + g, c.z, c.y + textH + 0.5f * g);

  uiButton* buttons[3] = {};
  for (int i = 0; i < numButtons; i++) {
    // Ids start at 1 so `uiWindowTick`'s `pressed > 0` never matches the text button's id 0; the
    // caller's callback is hook 2.
    buttons[i] = uiAddButton(i + 1, 0, g_uiPopup.buttonStringIds[i]);
    uiButtonSetCallback(buttons[i], 2, g_uiPopup.callback);
  }
  const float bottom = c.w - h - g;
  float y = bottom - rows * (g + h);
  const float mid = screenW * 0.5f;
  if (numButtons == 1 || stacked)
    uiButtonSetRectEdges(buttons[0], mid - w * 0.5f, y, mid + w * 0.5f, y + h);
  else
    uiButtonSetRectEdges(buttons[0], c.x + g, y, c.x + g + w, y + h);
  // When stacked, the second button goes one row down; with three, the last lands on the bottom
  // row.
  if (stacked) y += g + h;
  if (numButtons >= 2) {
    if (stacked)
      uiButtonSetRectEdges(buttons[1], mid - w * 0.5f, y, mid + w * 0.5f, y + h);
    else
      uiButtonSetRectEdges(buttons[1], c.z - g - w, y, c.z - g, y + h);
  }
  if (numButtons == 3) uiButtonSetRectEdges(buttons[2], mid - w * 0.5f, bottom, mid + w * 0.5f, bottom + h);
}

void uiWindowTick(bool live) {
  if (!live || !uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  if (pressed > 0) {
    const uiButton* b = uiFindButton(pressed);
    // A popup with a callback stays open until the callback closes it.
    if (!(b && b->hooks[2])) uiPopupClose();
    return;
  }
  // With nothing pressed, a release outside the panel, the back action or a back request closes
  // the popup.
  if (uiIsReleasedOutside() || inputIsNewActionPressed(INPUT_ACTION_BACK) || uiBackPressed()) uiPopupClose();
}

bool uiPopupDraw(uiButton* b) {
  CFont* font = uiGetFont(0);
  if (!b || !font) return true;
  const float s = uiGetScale();
  const vec4 r = b->drawHitRect;
  const float a = uiGetAlpha();
  const bool hasIcon = g_uiPopup.iconTextureId >= 0;
  const float iconSide = uiPopupIconSize() * s;
  // The text is centred in the room right of the icon; the icon then sits 10 units left of the
  // measured text, centred vertically.
  const float textX0 = hasIcon ? r.x + iconSide + 10.0f * s : r.x;
  const float cx = (textX0 + r.z) * 0.5f, cy = rectCentreY(r);
  // Keeps at least one line height, as `uiWindowEnter` does, so wrapping never runs at zero width.
  const float wrap = std::max(r.z - textX0 - 20.0f * s, UI_DEFAULT_FONT_SIZE * s);
  fontSetHeight(font, UI_DEFAULT_FONT_SIZE * s);
  fontSetAlign(font, 1, 1);
  fontPrintWrappedShadowed(font, cx, cy, wrap, g_uiPopup.text, vec4(1, 1, 1, a), vec4(0, 0, 0, a));
  if (hasIcon) {
    float textWidth = 0, textHeight = 0;
    fontMeasure(font, wrap, g_uiPopup.text, &textWidth, &textHeight);
    const float x1 = cx - textWidth * 0.5f - 10.0f * s;
    rlTexture* icon = rlGetTexture(g_uiPopup.iconTextureId);
    if (icon) {
      rlSetBlendMode(2);
      rlRenderRectFull(icon, vec4(x1 - iconSide, cy - iconSide * 0.5f, x1, cy + iconSide * 0.5f), vec4(1, 1, 1, a));
    }
  }
  return true;
}
