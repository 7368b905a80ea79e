// The interface toolkit's page layer: the registered page table, the three page
// slots (0 the outgoing page while it fades out, 1 the current page, 2 an overlay),
// transitions, the history that back walks, and the per-frame tick.
//
// Every page query and button operation applies to the active slot. Including this
// header gives the whole toolkit: buttons, focus, scrolling and tabs, drawing and
// registries, popups, input prompts and subtitles.
#pragma once

#include <cstdint>

#include "ui/uibutton.h"
#include "ui/uiscroll.h"
#include "util/vector.h"

class serialiseBuffer;
struct rlTexture;

#define UI_PAGE_MAX_BUTTONS 200
#define UI_HISTORY_NUM 30
#define UI_NUM_SLOTS 3
#define UI_SPRITE_NUM 13
#define UISOUND_NUM 1
#define BUTTONSTYLE_NUM 1
#define FONTSTYLE_NUM 2
#define UI_NUM_VISUAL_STATES 6
#define UI_NUM_COLOUR_ROLES 16
#define UI_NUM_PAGE_HOOKS 2
// Closed overlays whose buttons wait for the next tick to be returned to the pool.
#define UI_MAX_PENDING_FREES 4

enum { UI_SLOT_OUTGOING = 0, UI_SLOT_MAIN = 1, UI_SLOT_OVERLAY = 2 };
enum { UI_HOOK_PAGE_CHANGE = 0, UI_HOOK_TAB_SWITCH = 1 };

// uiPageDef::flags and uiPage::flags
enum : uint32_t {
  UI_PAGE_WRAP_H = 0x1,
  UI_PAGE_WRAP_V = 0x2,
  UI_PAGE_PANEL = 0x4,
  UI_PAGE_TABBED = 0x8,
  UI_PAGE_PANEL_OPAQUE = 0x10,
  UI_PAGE_DIM_UNDER_OVERLAY = 0x20,
  UI_PAGE_STICK_DEAD_ZONE = 0x40,
};

class CFont;

typedef void (*uiPageEnterFn)();
typedef void (*uiPageFn)(bool live);
typedef void (*uiHookFn)();

// One row of a page table; the page id is the row index.
struct uiPageDef {
  uint32_t flags;
  int family;  // -1 none
  uiPageEnterFn enter;
  int reserved;
  uiPageFn tick;
  uiPageFn paintBack;
  uiPageFn paintFront;
  float transitionSecs;
};

// The record of one page slot.
struct uiPage {
  uint32_t flags;
  uiButton* buttons[UI_PAGE_MAX_BUTTONS];
  int numButtons;
  int selectedId;
  uiButton* focused;
  bool focusVisible;
  int pressedId;
  int pressedStep;  // -1 when Left stepped a choice back, else 1
  uiButton* lastTabFocus;
  float scrollParams[UI_NUM_SCROLL_PARAMS];
  int scrollAxis;
  uint32_t scrollFlags;
  float viewStart, viewEnd;
  float marginStart, marginEnd;
  float scrollMin, scrollMax;
  float scrollPos;
  float scrollTarget;
  float dragOrigin;
  float scrollStep;
  float glideSpeed;
  float keySpeed;
  rlTexture* panelSprite;
  vec4 panelRect;
  vec4 tabBarRect;
  vec4 scrollBarRect;
  int numTabs;
  int selectedTab;
  int previousTab;
  float tabAnim;
  uiTab tabs[UI_MAX_TABS];
  float transitionTime;
  float transitionEnd;
  float alpha;
};

struct uiHistoryEntry {
  int pageId;
  int selectedId;
};

// The toolkit's state; no other toolkit state persists between calls except the
// button pool, the popup records, the glyph sets and the subtitle player.
struct uiState {
  CFont* fonts[FONTSTYLE_NUM];
  rlTexture* sprites[UI_SPRITE_NUM];
  int uiSounds[UISOUND_NUM];
  uint32_t buttonStyleFlags;
  vec4 mirrorSettings;
  float hitScale;
  bool drawFilter;
  const uiPageDef* pageDefs;
  int numPageDefs;
  float scale;
  float iconScale;
  int outgoingPageId;
  int currentPageId;
  int overlayPageId;
  int thisPageId;
  float pageTime;
  int activeSlot;
  int usedSlots;
  int numQueuedPopups;
  int historyLength;
  float focusTime;
  float overlayDim;
  uiHistoryEntry history[UI_HISTORY_NUM];
  uiPage slots[UI_NUM_SLOTS];
  uiHookFn pageHooks[UI_NUM_PAGE_HOOKS];
  vec4 stateColours[UI_NUM_VISUAL_STATES][UI_NUM_COLOUR_ROLES];
  bool backFlag;
  // The page id a save of an older format named; validated, never entered here.
  int loadedPageId;
  // A full history is reported once per run, not on every further page change.
  bool historyOverflowLogged;
  // The slot and page whose opening to input the log last told, slot -1 while
  // the top page takes none.
  int inputLogSlot;
  int inputLogPage;
  int numPendingFrees;
  int pendingFrees[UI_MAX_PENDING_FREES];
};

extern uiState g_ui;
extern const uiPageDef g_uiPopupPageDef;

// ---- life cycle (the engine's) ---------------------------------------------------
void uiInit();
bool uiSetup();
void uiUnSetup();

// ---- registration ---------------------------------------------------------------
void uiRegisterPages(const uiPageDef* defs, int count);
void uiRegisterCallback(int index, uiHookFn hook);
const uiPageDef* uiGetPageDef(int pageId);

// ---- page changes -----------------------------------------------------------------
void uiEnterPage(int pageId, bool restoreSelection);
void uiEnterPageRestore(int pageId);
void uiEnterPreviousPage();
void uiEnterWithoutTransition(int pageId, bool restoreSelection);
void uiSetTransitionTime(float secs);
void uiPageSetTransition(float time);
void uiFreeOutgoingPage();
void uiResetPage(uiPage* page);

// ---- overlay slot -----------------------------------------------------------------
void uiPopupOpenPage(int pageId);
void uiPopupClose();
bool uiPopupIsOpen();
int uiPopupCurrentPage();

// ---- queries ----------------------------------------------------------------------
int uiGetCurrentPage();
int uiGetOutgoingPage();
int uiThisPage();
int uiThisPageID();
int uiGetSlotPageID();
float uiGetPageTime();
int uiGetSlot();
uiPage* uiSetSlot(int slot);
uiPage* uiGetPage();
uiPage* uiGetPageSlot(int slot);
uiPage* uiGetMainPage();
bool uiIsTopSlot();
bool uiTakesInput();
float uiGetTransitionFade();
float uiGetFade();
float uiGetAlpha();
float uiGetAfterTransition();
void uiSetAlphaForSlot(int slot);
int uiGetPressedID();
// The way this frame's press steps a choice: 1 forward (a click, the accept
// action, Right), -1 back (Left); 0 when nothing was pressed.
int uiGetPressedStep();
int uiGetSelectedID();
int uiGetStoredSelection();
// The logical screen size every layout is built on.
float uiGetScreenWidth();
float uiGetScreenHeight();

// ---- history ----------------------------------------------------------------------
void uiPushHistory(int pageId, int selectedId);
int uiPopHistory(int pageId);
int uiViewHistory(int pageId);
int uiGetPreviousPage();

// ---- back and pause -----------------------------------------------------------------
bool uiBackPressed();
bool uiBackKeyPressed();
bool uiPauseRequested();

// ---- per frame and saving -------------------------------------------------------------
void uiTick();
void uiSerialiseCurrentPage(serialiseBuffer& buffer);
int uiGetSerialisedPage();

#include "ui/glyph.h"
#include "ui/subtitle.h"
#include "ui/uidraw.h"
#include "ui/uifocus.h"
#include "ui/uipopup.h"
