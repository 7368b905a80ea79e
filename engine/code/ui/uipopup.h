// Popup message boxes: a panel with a wrapped text, an optional icon and one to
// three buttons, shown as page -1 in the overlay slot, at once or from a queue.
#pragma once

#include <cstdint>

#include "ui/uibutton.h"

#define UI_POPUP_QUEUE_NUM 5
#define UI_POPUP_TEXT_SIZE 1024
#define UI_POPUP_PAGE_ID (-1)
#define UI_POPUP_LARGE_ICON 0x1

struct uiPopupInfo {
  uint32_t flags;
  // Copied: callers often pass a rotating format buffer.
  char text[UI_POPUP_TEXT_SIZE];
  int iconTextureId;
  int numButtons;
  int buttonStringIds[3];
  uiButtonHook callback;
};

extern uiPopupInfo g_uiPopup;
extern uiPopupInfo g_uiPopupQueue[UI_POPUP_QUEUE_NUM];

void uiPopup(uint32_t flags, const char* text, int iconTextureId, int numButtons, int stringId1, int stringId2,
             int stringId3, uiButtonHook callback);
int uiPopupStore(uint32_t flags, const char* text, int iconTextureId, int numButtons, int stringId1, int stringId2,
                 int stringId3, uiButtonHook callback);
bool uiPopupStored();
bool uiPopupShowNext();
float uiPopupIconSize();
void uiWindowEnter();
void uiWindowTick(bool live);
bool uiPopupDraw(uiButton* b);
