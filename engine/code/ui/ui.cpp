// Pages, transitions and history.
#include "ui/ui.h"

#include <algorithm>
#include <cfloat>

#include "base/debug.h"
#include "engine/engine.h"
#include "input/touch.h"
#include "render/rl.h"
#include "util/serialise.h"

uiState g_ui;

const uiPageDef g_uiPopupPageDef = {0, -1, uiWindowEnter, 0, uiWindowTick, nullptr, nullptr, 0.25f};

// =============================================================================
// Life cycle
// =============================================================================

void uiInit() {
  g_ui = uiState();
  uiButtonFreeAll();
}

bool uiSetup() {
  g_ui.outgoingPageId = 0;
  g_ui.currentPageId = 0;
  g_ui.thisPageId = 0;
  g_ui.pageTime = 0;
  g_ui.scale = 1.0f;
  g_ui.iconScale = 1.0f;
  g_ui.buttonStyleFlags = 0;
  g_ui.drawFilter = false;
  for (rlTexture*& sprite : g_ui.sprites) sprite = nullptr;
  g_ui.uiSounds[0] = -1;
  g_ui.activeSlot = UI_SLOT_MAIN;
  g_ui.usedSlots = 2;
  for (uiPage& page : g_ui.slots) uiResetPage(&page);
  g_ui.numQueuedPopups = 0;
  g_ui.overlayDim = 0;
  g_ui.backFlag = false;
  g_ui.hitScale = 1.0f;
  g_ui.numPendingFrees = 0;
  uiResetStateColours();
  return true;
}

void uiUnSetup() { g_ui = uiState(); }

// =============================================================================
// Registration
// =============================================================================

void uiRegisterPages(const uiPageDef* defs, int count) {
  g_ui.pageDefs = defs;
  g_ui.numPageDefs = defs ? std::max(count, 0) : 0;
}

void uiRegisterCallback(int index, uiHookFn hook) {
  if (index < 0 || index >= UI_NUM_PAGE_HOOKS) return;
  g_ui.pageHooks[index] = hook;
}

const uiPageDef* uiGetPageDef(int pageId) {
  if (pageId == UI_POPUP_PAGE_ID) return &g_uiPopupPageDef;
  if (pageId < 0 || pageId >= g_ui.numPageDefs) return nullptr;
  return &g_ui.pageDefs[pageId];
}

// =============================================================================
// Page changes
// =============================================================================

void uiResetPage(uiPage* page) {
  page->transitionTime = 0;
  page->transitionEnd = 0;
  page->flags = 0;
  page->selectedId = -1;
  page->focused = nullptr;
  page->lastTabFocus = nullptr;
  page->scrollAxis = UI_SCROLL_NONE;
  page->scrollFlags = 0;
  page->viewStart = page->viewEnd = 0;
  page->marginStart = page->marginEnd = 0;
  page->scrollPos = 0;
  page->scrollMin = FLT_MIN;
  page->scrollMax = FLT_MAX;
  page->scrollTarget = 0;
  page->dragOrigin = 0;
  page->scrollStep = 0;
  page->glideSpeed = 0;
  page->keySpeed = 0;
  page->numButtons = 0;
  page->numTabs = 0;
  page->selectedTab = 0;
  page->previousTab = 0;
  page->tabAnim = 0;
  page->alpha = 1.0f;
  page->panelSprite = g_ui.sprites[UI_SPRITE_PANEL];
}

// Page 0 (none) may always be entered; the popup page only into the overlay slot.
static bool uiIsEnterablePage(int pageId) {
  if (pageId == 0) return true;
  if (pageId == UI_POPUP_PAGE_ID) return g_ui.activeSlot == UI_SLOT_OVERLAY;
  return uiGetPageDef(pageId) != nullptr;
}

// A page whose buttons no slot shows any more gives them back to the pool.
static bool uiIsGroupShown(int pageId) {
  return pageId == g_ui.currentPageId || (g_ui.outgoingPageId != 0 && pageId == g_ui.outgoingPageId) ||
         (uiPopupIsOpen() && pageId == g_ui.overlayPageId);
}

void uiEnterPage(int pageId, bool restoreSelection) {
  if (!uiIsEnterablePage(pageId)) {
    engineLog("uiEnterPage: page %d is not registered, staying on page %d\n", pageId, uiGetSlotPageID());
    return;
  }
  uiPage* page = uiGetPage();
  if (g_ui.activeSlot == UI_SLOT_OVERLAY) {
    g_ui.overlayPageId = pageId;
  } else {
    if (g_ui.currentPageId != 0) uiPushHistory(g_ui.currentPageId, page->selectedId);
    if (pageId != g_ui.currentPageId) {
      // The copy in slot 0 is about to be overwritten: its page would otherwise keep
      // its buttons until it is entered again, and a long session runs the pool dry.
      const int superseded = g_ui.outgoingPageId;
      g_ui.outgoingPageId = g_ui.currentPageId;
      g_ui.slots[UI_SLOT_OUTGOING] = g_ui.slots[UI_SLOT_MAIN];
      if (superseded != 0 && superseded != pageId && superseded != g_ui.outgoingPageId &&
          !(uiPopupIsOpen() && superseded == g_ui.overlayPageId))
        uiButtonFreeGroup(superseded);
    }
    g_ui.currentPageId = pageId;
    g_ui.pageTime = 0;
  }

  uiResetPage(page);
  const uiPageDef* def = uiGetPageDef(pageId);
  if (pageId != 0 && def) page->transitionEnd = def->transitionSecs;
  touchClear();

  if (g_ui.pageHooks[UI_HOOK_PAGE_CHANGE]) {
    g_ui.thisPageId = pageId;
    g_ui.pageHooks[UI_HOOK_PAGE_CHANGE]();
    g_ui.thisPageId = 0;
  }
  if (pageId == 0) return;

  g_ui.thisPageId = pageId;
  uiButtonFreeGroup(pageId);
  page->flags = def ? def->flags : 0;
  uiAddScrollButtons();
  if (def && def->enter) def->enter();
  g_ui.thisPageId = 0;

  const int stored = uiPopHistory(g_ui.currentPageId);
  if (page->selectedId == -1) {
    if (restoreSelection && stored != -1) {
      uiButton* b = uiButtonFind(stored, g_ui.currentPageId);
      if (b) uiMoveFocus(b);
    }
    if (!page->focused) uiFocusFirstButton();
  }
  uiUpdateScrollArrows();
  uiUpdateTabs();
  uiUpdateButtonRects();
}

void uiEnterPageRestore(int pageId) { uiEnterPage(pageId, true); }

void uiEnterPreviousPage() {
  const int previous = uiGetPreviousPage();
  if (previous != 0)
    uiEnterPage(previous, true);
  else
    uiEnterPage(0, false);
}

void uiEnterWithoutTransition(int pageId, bool restoreSelection) {
  uiEnterPage(pageId, restoreSelection);
  if (g_ui.activeSlot == UI_SLOT_MAIN && g_ui.outgoingPageId != 0) uiFreeOutgoingPage();
  uiPage* page = uiGetPage();
  page->transitionTime = page->transitionEnd;
}

void uiSetTransitionTime(float secs) { uiGetPage()->transitionEnd = secs; }

void uiPageSetTransition(float time) {
  uiPage* page = uiGetPage();
  page->transitionEnd = 1.0f;
  page->transitionTime = time;
}

void uiFreeOutgoingPage() {
  if (g_ui.outgoingPageId == 0) return;
  const int outgoing = g_ui.outgoingPageId;
  g_ui.outgoingPageId = 0;
  // The same page may be current again (entered twice within one fade).
  if (!uiIsGroupShown(outgoing)) uiButtonFreeGroup(outgoing);
  uiResetPage(&g_ui.slots[UI_SLOT_OUTGOING]);
}

// =============================================================================
// Overlay slot
// =============================================================================

void uiPopupOpenPage(int pageId) {
  uiPopupClose();
  g_ui.activeSlot = g_ui.usedSlots;
  g_ui.usedSlots++;
  uiEnterPage(pageId, false);
}

// A closed overlay's buttons go back to the pool at the next tick, not here: the
// press hook that closes a popup still holds its button.
static void uiQueueFreeGroup(int pageId) {
  if (g_ui.numPendingFrees == UI_MAX_PENDING_FREES) {
    const int oldest = g_ui.pendingFrees[0];
    if (!uiIsGroupShown(oldest)) uiButtonFreeGroup(oldest);
    std::copy(g_ui.pendingFrees + 1, g_ui.pendingFrees + UI_MAX_PENDING_FREES, g_ui.pendingFrees);
    g_ui.numPendingFrees--;
  }
  g_ui.pendingFrees[g_ui.numPendingFrees++] = pageId;
}

static void uiFreePendingGroups() {
  for (int i = 0; i < g_ui.numPendingFrees; i++)
    if (!uiIsGroupShown(g_ui.pendingFrees[i])) uiButtonFreeGroup(g_ui.pendingFrees[i]);
  g_ui.numPendingFrees = 0;
}

void uiPopupClose() {
  if (!uiPopupIsOpen()) return;
  // The back request that closed the overlay is used up, also for the page below.
  engineClearFlag(ENGINE_FLAG_BACK);
  g_ui.backFlag = false;
  g_ui.usedSlots--;
  g_ui.activeSlot = UI_SLOT_MAIN;
  uiQueueFreeGroup(g_ui.overlayPageId);
}

bool uiPopupIsOpen() { return g_ui.usedSlots > 2; }

int uiPopupCurrentPage() { return uiPopupIsOpen() ? g_ui.overlayPageId : 0; }

// =============================================================================
// Queries
// =============================================================================

int uiGetCurrentPage() { return g_ui.currentPageId; }
int uiGetOutgoingPage() { return g_ui.outgoingPageId; }
int uiThisPage() { return g_ui.thisPageId; }
int uiThisPageID() { return g_ui.thisPageId; }

int uiGetSlotPageID() {
  switch (g_ui.activeSlot) {
    case UI_SLOT_OUTGOING:
      return g_ui.outgoingPageId;
    case UI_SLOT_OVERLAY:
      return g_ui.overlayPageId;
    default:
      return g_ui.currentPageId;
  }
}

float uiGetPageTime() { return g_ui.pageTime; }
int uiGetSlot() { return g_ui.activeSlot; }

uiPage* uiSetSlot(int slot) {
  g_ui.activeSlot = std::min(std::max(slot, 0), UI_NUM_SLOTS - 1);
  return uiGetPage();
}

uiPage* uiGetPage() { return &g_ui.slots[g_ui.activeSlot]; }
uiPage* uiGetPageSlot(int slot) { return &g_ui.slots[std::min(std::max(slot, 0), UI_NUM_SLOTS - 1)]; }
uiPage* uiGetMainPage() { return &g_ui.slots[UI_SLOT_MAIN]; }

bool uiIsTopSlot() { return g_ui.usedSlots == g_ui.activeSlot + 1; }

bool uiTakesInput() {
  const uiPage* page = uiGetPage();
  return uiIsTopSlot() && page->transitionTime > page->transitionEnd * 0.75f;
}

static float uiSlotFade(int slot) {
  const uiPage* main = &g_ui.slots[UI_SLOT_MAIN];
  if (slot == UI_SLOT_OUTGOING && g_ui.currentPageId != 0 && main->transitionEnd > 0)
    return 1.0f - std::min(main->transitionTime / main->transitionEnd, 1.0f);
  const uiPage* page = &g_ui.slots[slot];
  if (page->transitionEnd <= 0) return 1.0f;
  return std::min(page->transitionTime / page->transitionEnd, 1.0f);
}

float uiGetTransitionFade() { return uiSlotFade(g_ui.activeSlot); }
float uiGetFade() { return uiGetTransitionFade(); }
float uiGetAlpha() { return uiGetPage()->alpha; }

float uiGetAfterTransition() {
  const uiPage* page = uiGetPage();
  return std::min(page->transitionTime - page->transitionEnd, 1.0f);
}

void uiSetAlphaForSlot(int slot) {
  uiPage* page = uiGetPageSlot(slot);
  float alpha = std::min(std::max((uiSlotFade(slot) - 0.5f) * 4.0f, 0.0f), 1.0f);
  if (page->flags & UI_PAGE_DIM_UNDER_OVERLAY) alpha *= 1.0f - g_ui.overlayDim;
  page->alpha = alpha;
}

int uiGetPressedID() { return uiTakesInput() ? uiGetPage()->pressedId : -1; }
int uiGetPressedStep() {
  if (uiGetPressedID() == -1) return 0;
  return uiGetPage()->pressedStep < 0 ? -1 : 1;
}
int uiGetSelectedID() { return uiGetPage()->selectedId; }
int uiGetStoredSelection() { return uiViewHistory(g_ui.thisPageId); }

float uiGetScreenWidth() {
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  if (target && target->getLogicalWidth() > 0) return target->getLogicalWidth();
  return g_engine.logicalWidth;
}

float uiGetScreenHeight() {
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  if (target && target->getLogicalHeight() > 0) return target->getLogicalHeight();
  return g_engine.logicalHeight;
}

// =============================================================================
// History
// =============================================================================

void uiPushHistory(int pageId, int selectedId) {
  if (g_ui.historyLength >= UI_HISTORY_NUM) {
    // A long forward walk through distinct pages can fill the history; the oldest
    // entry is the least likely back target, so it makes room.
    if (!g_ui.historyOverflowLogged) {
      for (int i = 0; i < g_ui.historyLength; i++) engineLog("History index %d = pageID %d\n", i, g_ui.history[i].pageId);
      engineLog("Ran out of uiHistory space. Too much menu depth\n");
      g_ui.historyOverflowLogged = true;
    }
    std::copy(g_ui.history + 1, g_ui.history + UI_HISTORY_NUM, g_ui.history);
    g_ui.historyLength = UI_HISTORY_NUM - 1;
  }
  g_ui.history[g_ui.historyLength].pageId = pageId;
  g_ui.history[g_ui.historyLength].selectedId = selectedId;
  g_ui.historyLength++;
}

int uiPopHistory(int pageId) {
  for (int i = 0; i < g_ui.historyLength; i++) {
    if (g_ui.history[i].pageId == pageId) {
      g_ui.historyLength = i;
      return g_ui.history[i].selectedId;
    }
  }
  return -1;
}

int uiViewHistory(int pageId) {
  for (int i = 0; i < g_ui.historyLength; i++)
    if (g_ui.history[i].pageId == pageId) return g_ui.history[i].selectedId;
  return -1;
}

static int uiPageFamily(int pageId) {
  const uiPageDef* def = uiGetPageDef(pageId);
  return def ? def->family : -1;
}

int uiGetPreviousPage() {
  if (g_ui.historyLength == 0) return 0;
  const int family = g_ui.currentPageId != 0 ? uiPageFamily(g_ui.currentPageId) : -1;
  if (family == -1) return g_ui.history[g_ui.historyLength - 1].pageId;
  for (int i = g_ui.historyLength - 1; i >= 0; i--)
    if (uiPageFamily(g_ui.history[i].pageId) != family) return g_ui.history[i].pageId;
  return 0;
}

// =============================================================================
// Back and pause
// =============================================================================

// Only the top page past 75 % of its transition hears back, like the pressed id:
// otherwise the page under an open popup would act on the press that closes it.
bool uiBackPressed() { return (engineCheckFlag(ENGINE_FLAG_BACK) || g_ui.backFlag) && uiTakesInput(); }
bool uiBackKeyPressed() { return engineCheckFlag(ENGINE_FLAG_BACK); }
bool uiPauseRequested() { return engineCheckFlag(ENGINE_FLAG_PAUSE_REQUEST); }

// =============================================================================
// Per frame
// =============================================================================

// One log line when the top page begins to take input (or takes it again once
// a popup over it closed): what drives the game from outside, as the tests of
// the real executable do, waits for it instead of for a guess of the fade.
static void logInputOpening() {
  const int slot = uiPopupIsOpen() ? UI_SLOT_OVERLAY : UI_SLOT_MAIN;
  const int pageId = slot == UI_SLOT_OVERLAY ? g_ui.overlayPageId : g_ui.currentPageId;
  const uiPage* page = &g_ui.slots[slot];
  if (pageId == 0 || page->transitionTime <= page->transitionEnd * 0.75f) {
    g_ui.inputLogSlot = -1;
  } else if (g_ui.inputLogSlot != slot || g_ui.inputLogPage != pageId) {
    g_ui.inputLogSlot = slot;
    g_ui.inputLogPage = pageId;
    engineLog("Input opens on page %d\n", pageId);
  }
}

void uiTick() {
  const float dt = engineGetBaseDeltaSecs();
  g_ui.backFlag = false;
  g_ui.hitScale = 1.0f;
  uiFreePendingGroups();
  uiButtonBeginFrame();
  g_ui.focusTime += dt;
  g_ui.pageTime += dt;

  uiPage* main = uiSetSlot(UI_SLOT_MAIN);
  main->transitionTime += dt;
  // The overlay's clock moves here too, before any page ticks: a popup opened
  // in this tick starts at nought, as a page entered now does. Moved on in its
  // own turn, a frame longer than its fade to input (a busy machine) let it
  // take input at once and hear the very key that opened it: Escape closed
  // the quit popup, Return pressed its first button.
  if (uiPopupIsOpen()) g_ui.slots[UI_SLOT_OVERLAY].transitionTime += dt;
  if (g_ui.outgoingPageId != 0 && main->transitionTime >= main->transitionEnd) uiFreeOutgoingPage();

  if (uiPopupIsOpen())
    g_ui.overlayDim = std::min(g_ui.overlayDim + 2.0f * dt, 1.0f);
  else
    g_ui.overlayDim = std::max(g_ui.overlayDim - 2.0f * dt, 0.0f);

  if (g_ui.currentPageId != 0) {
    for (int i = 0; i < g_ui.usedSlots; i++) {
      uiPage* page = uiSetSlot(i);
      const int pageId = uiGetSlotPageID();
      g_ui.thisPageId = pageId;
      if (uiIsTopSlot()) {
        uiHandleInput();
        uiButton* pressed = page->pressedId != -1 ? uiFindButton(page->pressedId) : nullptr;
        if (pressed && pressed->hooks[2]) pressed->hooks[2](pressed);
        // A press hook may close the overlay or change the page of this slot.
        if (i >= g_ui.usedSlots) break;
        page = uiSetSlot(i);
        uiTickScroll();
      }
      uiUpdateScrollArrows();
      uiUpdateTabs();
      uiUpdateButtonRects();
      const uiPageDef* def = uiGetPageDef(uiGetSlotPageID());
      g_ui.thisPageId = uiGetSlotPageID();
      if (def && def->tick && (i != UI_SLOT_OUTGOING || g_ui.outgoingPageId != 0)) def->tick(i != UI_SLOT_OUTGOING);
      if (g_ui.currentPageId == 0) break;
    }
    uiSetSlot(UI_SLOT_MAIN);
  }
  g_ui.thisPageId = 0;
  logInputOpening();
}

// =============================================================================
// Saving
// =============================================================================

// Only old saves hold the page; it is checked and kept for the game to look at,
// never made current without its enter running.
void uiSerialiseCurrentPage(serialiseBuffer& buffer) {
  int pageId = g_ui.currentPageId;
  buffer.serialiseInt(&pageId, "uiCurrentPage");
  if (buffer.isLoading()) {
    if (pageId < 0 || pageId >= g_ui.numPageDefs) {
      if (pageId != 0) engineLog("uiSerialiseCurrentPage: page %d is not registered, ignored\n", pageId);
      pageId = 0;
    }
    g_ui.loadedPageId = pageId;
  }
}

int uiGetSerialisedPage() { return g_ui.loadedPageId; }
