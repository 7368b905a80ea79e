// Interface pages: page flow and history, transitions and input gating, the
// overlay slot and its popups, pool reuse over long sessions, and subtitles.
// Headless: scripted keys and pointer, fixed time steps, no drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"
#include "testsupport.h"

namespace {

// Page 0 is an unused row. Every other id has its own enter and tick hooks.
const int NUM_PAGES = 48;
const int PAGE_A = 1, PAGE_B = 2, PAGE_T1 = 3, PAGE_T2 = 4, PAGE_T3 = 5, PAGE_INSTANT = 6, PAGE_DIM = 7;
const int PAGE_LOOSE = 10;  // 10..47: plain pages for long walks

// A builder set here replaces the default three buttons of that page. g_ticks counts only live
// ticks per page.
std::function<void()> g_build[NUM_PAGES];
int g_ticks[NUM_PAGES];
// Ids collected by page-change hooks in call order.
std::vector<int> g_hookPages;

// A template gives each page id its own enter function, so one makeDefs expansion can fill all 48
// rows. The default buttons are 10, 11 and 12 at y 50, 100 and 150.
template <int N>
void enterPage() {
  // Every page lists three buttons in a column unless the test builds it.
  if (g_build[N]) {
    g_build[N]();
    return;
  }
  for (int i = 0; i < 3; i++) uiButtonSetRectEdges(uiAddButton(10 + i, 0, 0), 100, 50.0f + 50 * i, 300, 90.0f + 50 * i);
}
// Counts only live ticks, so a page freed or not running stops adding.
template <int N>
void tickPage(bool live) {
  if (live) g_ticks[N]++;
}
// Records the id of the page being entered.
void pageHook() { g_hookPages.push_back(uiThisPage()); }

// Expands one row per id. Row 0 gets null hooks, and the others get family -1 and a 1 s
// transition.
template <int... N>
std::vector<uiPageDef> makeDefs(std::integer_sequence<int, N...>) {
  return {uiPageDef{0, -1, N == 0 ? nullptr : enterPage<N>, 0, N == 0 ? nullptr : tickPage<N>, nullptr, nullptr, 1.0f}...};
}

// Tests replace tick hooks in these rows after registration and expect the change to act, so the
// vector must stay alive and unresized while pages run.
std::vector<uiPageDef> g_defs;

// Ids 1 to 3 are popup button labels, id 4 is 17 characters wide, and 7 and 8 are subtitle lines.
const char* STRINGS[] = {"", "OK", "Cancel", "Retry", "A very long label", "On", "Off", "Line A", "Line B"};

class UiPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessInputReset();
    enginePlatformCloseInputDevice();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.logicalWidth = 480;
    g_engine.logicalHeight = 320;
    g_engine.referenceWidth = 480;
    g_engine.logicalScaleX = g_engine.logicalScaleY = 1;
    g_engine.renderRotationType = 0;
    inputInit();
    inputSetup();
    inputSetSources(INPUT_SOURCE_KEYBOARD | INPUT_SOURCE_MOUSE);
    inputAddActionBind(INPUT_ACTION_ACCEPT, INPUT_DEVICE_KEYBOARD, INPUT_KEY_RETURN, 0, 0);
    inputAddActionBind(INPUT_ACTION_BACK, INPUT_DEVICE_KEYBOARD, INPUT_KEY_ESCAPE, 0, 0);
    inputAddActionBind(INPUT_ACTION_UP, INPUT_DEVICE_KEYBOARD, INPUT_KEY_UP, 0, 0);
    inputAddActionBind(INPUT_ACTION_DOWN, INPUT_DEVICE_KEYBOARD, INPUT_KEY_DOWN, 0, 0);
    touchClear();
    strSetTable(0, STRINGS, (int)(sizeof(STRINGS) / sizeof(STRINGS[0])));
    strSetLanguage(0);

    // Rebuilt in every test, so a tick hook replaced by one test does not reach the next.
    g_defs = makeDefs(std::make_integer_sequence<int, NUM_PAGES>());
    // T1 to T3 form family 0, which previous-page lookups step over as one.
    g_defs[PAGE_T1].family = g_defs[PAGE_T2].family = g_defs[PAGE_T3].family = 0;
    g_defs[PAGE_INSTANT].transitionSecs = 0;
    g_defs[PAGE_DIM].flags = UI_PAGE_DIM_UNDER_OVERLAY;
    g_defs[PAGE_DIM].transitionSecs = 0;
    for (auto& b : g_build) b = nullptr;
    for (int& t : g_ticks) t = 0;
    g_hookPages.clear();

    uiInit();
    uiSetup();
    uiRegisterPages(g_defs.data(), NUM_PAGES);
    subtitleInit();
  }
  void TearDown() override {
    uiUnSetup();
    uiInit();
  }

  // Like the game loop, it clears BACK and PAUSE_REQUEST at the end, so a flag set in one frame
  // cannot reach the next.
  void frame(float dt = 1.0f / 60.0f) {
    g_engine.totalTime += dt;
    enginePushDeltaSecs(dt);
    enginePlatformPollInput();
    touchUpdate();
    inputUpdate();
    uiTick();
    subtitleTick();
    touchTrackVelocity();
    enginePopDeltaSecs();
    engineClearFlag(ENGINE_FLAG_BACK | ENGINE_FLAG_PAUSE_REQUEST);
  }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; i++) frame(dt);
  }
  void tapKey(int key) {
    platformHeadlessKeyTap(key);
    frame();
  }
  // The press and release get separate frames, as a normal tap would.
  void tap(float x, float y) {
    touchBegan(x, y, TOUCH_FLAG_LOGICAL);
    frame();
    touchEnded(x, y, TOUCH_FLAG_LOGICAL);
    frame();
  }
  // 90 frames is 1.5 s, longer than the 1 s transition, so the page has faded in and takes input.
  void settle() { frames(90); }
  int historySize() const { return g_ui.historyLength; }
};

// =============================================================================
// Page flow and history
// =============================================================================

TEST_F(UiPagesTest, EnteringTheCurrentPageAgainRebuildsItWithoutTouchingHistory) {
  // Entering B again rebuilds it in place. The history still holds only A, nothing fades out, the
  // transition starts at 0, userValue is back to 0, and the button count is unchanged because the
  // old buttons are freed.
  uiEnterPage(PAGE_A, false);
  settle();
  uiEnterPage(PAGE_B, false);
  settle();
  uiButton* before = uiFindButton(11);
  ASSERT_NE(before, nullptr);
  before->userValue = 77;
  const int used = uiButtonCountUsed();

  uiEnterPage(PAGE_B, false);
  EXPECT_EQ(historySize(), 1);
  EXPECT_EQ(g_ui.history[0].pageId, PAGE_A);
  EXPECT_EQ(uiGetOutgoingPage(), 0);  // no copy of itself fading out
  EXPECT_EQ(uiGetMainPage()->transitionTime, 0.0f);
  EXPECT_EQ(uiFindButton(11)->userValue, 0);  // built afresh
  EXPECT_EQ(uiButtonCountUsed(), used);
}

// Focus moves to 11 on A. Coming back to A restores 11, not the first button.
TEST_F(UiPagesTest, BackReturnsToThePreviousPageAndItsFocusedButton) {
  uiEnterPage(PAGE_A, false);
  settle();
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  tapKey(INPUT_KEY_DOWN);
  ASSERT_EQ(uiGetSelectedID(), 11);
  uiEnterPage(PAGE_B, false);
  settle();
  EXPECT_EQ(uiGetSelectedID(), 10);
  uiEnterPreviousPage();
  EXPECT_EQ(uiGetCurrentPage(), PAGE_A);
  EXPECT_EQ(historySize(), 0);
  EXPECT_EQ(uiGetSelectedID(), 11);
}

// From T3 the previous page skips T1 to T3 and gives A. Reinitialising builds a history holding
// only family pages.
TEST_F(UiPagesTest, PreviousPageSkipsTheCurrentFamily) {
  uiEnterPage(PAGE_A, false);
  for (int page : {PAGE_T1, PAGE_T2, PAGE_T3}) uiEnterPage(page, false);
  EXPECT_EQ(uiGetPreviousPage(), PAGE_A);
  uiEnterPreviousPage();
  EXPECT_EQ(uiGetCurrentPage(), PAGE_A);

  // Only pages of the family in the history: back leaves to no page at all.
  uiInit();
  uiSetup();
  uiRegisterPages(g_defs.data(), NUM_PAGES);
  uiEnterPage(PAGE_T1, false);
  uiEnterPage(PAGE_T2, false);
  settle();
  uiEnterPreviousPage();
  // No page outside the family, so back leaves to page 0. The old page's buttons go at the next
  // tick and its tick stops counting.
  EXPECT_EQ(uiGetCurrentPage(), 0);
  frame();
  EXPECT_EQ(uiButtonCountUsed(), 0);  // the page left is freed at the next tick
  const int ticks = g_ticks[PAGE_T2];
  frames(3);
  EXPECT_EQ(g_ticks[PAGE_T2], ticks);
}

TEST_F(UiPagesTest, TheHookRunsForEveryEnterBeforeThePageIsBuilt) {
  // Id 5 is no hook, so this registration changes nothing.
  uiRegisterCallback(5, pageHook);  // ignored
  // Each entry is page × 1000 + buttons. The hook sees 0 buttons because it runs before the build,
  // and the popup page id is -1, giving -1000.
  uiRegisterCallback(UI_HOOK_PAGE_CHANGE, [] { g_hookPages.push_back(uiThisPage() * 1000 + uiGetPage()->numButtons); });
  uiEnterPage(PAGE_A, false);
  uiEnterPage(PAGE_B, false);
  uiPopup(0, "x", -1, 1, 1, 0, 0, nullptr);
  EXPECT_EQ(g_hookPages, (std::vector<int>{PAGE_A * 1000, PAGE_B * 1000, -1000}));
  EXPECT_EQ(uiThisPage(), 0);
}

// The first enter stores nothing. The next 34 each push the page they leave, LOOSE+0 to +33. With
// room for 30, the four oldest go and LOOSE+4 heads the history.
TEST_F(UiPagesTest, AFullHistoryDropsItsOldestEntryInsteadOfStopping) {
  logCapture log;
  for (int page = PAGE_LOOSE; page < PAGE_LOOSE + 35; page++) uiEnterPage(page, false);
  EXPECT_EQ(historySize(), UI_HISTORY_NUM);
  EXPECT_EQ(g_ui.history[0].pageId, PAGE_LOOSE + 4);
  EXPECT_EQ(uiGetPreviousPage(), PAGE_LOOSE + 33);
  EXPECT_TRUE(log.contains("Ran out of uiHistory space"));
  EXPECT_TRUE(log.contains("History index 29 = pageID"));
  log.clear();
  uiEnterPage(PAGE_LOOSE + 36, false);
  EXPECT_FALSE(log.contains("History index"));  // reported once
}

TEST_F(UiPagesTest, UnregisteredPagesAreRefused) {
  uiEnterPage(PAGE_A, false);
  logCapture log;
  // Ids at or past NUM_PAGES and negative ids are refused and leave A current. uiGetPageDef(-1)
  // still returns the popup's definition.
  for (int bad : {NUM_PAGES, 1000, -1, -7}) {
    uiEnterPage(bad, false);
    EXPECT_EQ(uiGetCurrentPage(), PAGE_A) << bad;
  }
  EXPECT_TRUE(log.contains("not registered"));
  EXPECT_EQ(uiGetPageDef(-1), &g_uiPopupPageDef);
  EXPECT_EQ(uiGetPageDef(NUM_PAGES), nullptr);
}

// =============================================================================
// Transitions
// =============================================================================

TEST_F(UiPagesTest, TransitionFadesOutThenInAndGatesInput) {
  // Over the 1 s transition the old page stays opaque for 0.25 s and fades out by 0.5. The new
  // page fades in by 0.75. Input opens only after 0.75, so at 0.75 it is still closed and at
  // 0.8125 open.
  uiEnterPage(PAGE_A, false);
  settle();
  uiEnterPage(PAGE_B, false);
  const struct {
    float time, outgoing, incoming;
    bool input;
  } cases[] = {
      {0.125f, 1, 0, false},    {0.25f, 1, 0, false},  {0.375f, 0.5f, 0, false}, {0.5f, 0, 0, false},
      {0.625f, 0, 0.5f, false}, {0.75f, 0, 1, false}, {0.8125f, 0, 1, true},
  };
  float now = 0;
  for (const auto& c : cases) {
    const float dt = c.time - now;
    frame(dt);
    now = c.time;
    // Alphas are computed on request, so both slots are updated before being read.
    uiSetAlphaForSlot(0);
    uiSetAlphaForSlot(1);
    EXPECT_NEAR(uiGetPageSlot(0)->alpha, c.outgoing, 1e-4) << c.time;
    EXPECT_NEAR(uiGetPageSlot(1)->alpha, c.incoming, 1e-4) << c.time;
    EXPECT_EQ(uiTakesInput(), c.input) << c.time;
  }
  EXPECT_EQ(uiGetOutgoingPage(), PAGE_A);
  frame(0.25f);
  EXPECT_EQ(uiGetOutgoingPage(), 0);
}

// The log tells when the top page begins to take input, once, in the frame it
// does: over a fade, at once without one, for a popup and for the page under
// it once the popup closed. Runs of the real game wait for these lines.
TEST_F(UiPagesTest, TheLogSaysWhenTheTopPageBeginsToTakeInput) {
  logCapture log;
  // Counts whole lines, so a page number that is the prefix of another page's number does not
  // match.
  const auto count = [&](int page) {
    const std::string line = "Input opens on page " + std::to_string(page) + "\n";
    int n = 0;
    for (size_t at = log.text().find(line); at != std::string::npos; at = log.text().find(line, at + 1)) ++n;
    return n;
  };
  uiEnterPage(PAGE_A, false);
  for (int i = 0; i < 90; ++i) {
    frame();
    // In each frame the count is 1 exactly when input is open: logged in the frame it opens and
    // never repeated.
    ASSERT_EQ(count(PAGE_A), uiTakesInput() ? 1 : 0) << "frame " << i;
  }
  uiEnterPage(PAGE_B, false);
  frame();
  EXPECT_FALSE(uiTakesInput());
  for (int i = 0; i < 90; ++i) {
    frame();
    ASSERT_EQ(count(PAGE_B), uiTakesInput() ? 1 : 0) << "frame " << i;
  }
  uiEnterWithoutTransition(PAGE_T1, false);
  frame();
  EXPECT_EQ(count(PAGE_T1), 1);

  uiPopupOpenPage(PAGE_T2);
  frame();
  EXPECT_EQ(count(PAGE_T2), 0) << "the popup fades in first";
  frames(60);  // three quarters of its second
  EXPECT_EQ(count(PAGE_T2), 1);
  EXPECT_EQ(count(PAGE_T1), 1);
  uiPopupClose();
  frame();
  EXPECT_EQ(count(PAGE_T1), 2) << "the page takes input again";
  frames(30);
  // A, B, T1 and T2 each log once, and T1 once more after the popup: 5 lines.
  EXPECT_EQ(count(PAGE_A) + count(PAGE_B) + count(PAGE_T1) + count(PAGE_T2), 5) << log.text();
}

// Both press (0.3 s) and release (0.6 s) fall before 0.75 of B's transition, so neither is picked.
TEST_F(UiPagesTest, NothingIsPickedBeforeThreeQuartersOfTheTransition) {
  uiEnterPage(PAGE_B, false);
  touchBegan(200, 70, TOUCH_FLAG_LOGICAL);
  frame(0.3f);
  touchEnded(200, 70, TOUCH_FLAG_LOGICAL);
  frame(0.3f);
  EXPECT_EQ(uiGetPressedID(), -1);
  EXPECT_EQ(uiGetMainPage()->pressedId, -1);
}

// Even with no transition, input opens only after the first tick.
TEST_F(UiPagesTest, AZeroTransitionTakesInputFromTheFirstTick) {
  uiEnterPage(PAGE_INSTANT, false);
  EXPECT_FALSE(uiTakesInput());
  frame();
  EXPECT_TRUE(uiTakesInput());
}

// The old page's buttons are gone before any frame runs.
TEST_F(UiPagesTest, WithoutTransitionTheOldPageIsFreedAtOnce) {
  uiEnterPage(PAGE_A, false);
  settle();
  uiEnterWithoutTransition(PAGE_B, false);
  EXPECT_EQ(uiGetOutgoingPage(), 0);
  EXPECT_EQ(uiButtonFind(10, PAGE_A), nullptr);
  frame();
  EXPECT_TRUE(uiTakesInput());
}

// =============================================================================
// Overlays and the pool
// =============================================================================

TEST_F(UiPagesTest, AnOverlayReplacesTheOpenOneAndDimsFlaggedPages) {
  // The second popup replaces the first in the one overlay slot. The dim page under it fades to 0
  // in 0.5 s and back to 1 in 0.5 s after the close.
  uiEnterPage(PAGE_DIM, false);
  frame();
  uiPopupOpenPage(PAGE_A);
  uiPopupOpenPage(PAGE_B);
  EXPECT_EQ(g_ui.usedSlots, 3);
  EXPECT_EQ(uiPopupCurrentPage(), PAGE_B);
  frames(30);  // 0.5 s
  uiSetAlphaForSlot(1);
  EXPECT_NEAR(uiGetPageSlot(1)->alpha, 0.0f, 1e-4);
  uiPopupClose();
  EXPECT_EQ(uiPopupCurrentPage(), 0);
  frames(30);
  uiSetAlphaForSlot(1);
  EXPECT_NEAR(uiGetPageSlot(1)->alpha, 1.0f, 1e-4);
}

TEST_F(UiPagesTest, ALongSessionNeverRunsThePoolDry) {
  // Pages superseded mid-fade and closed popups used to keep their buttons until
  // their id was entered again.
  uiEnterPage(PAGE_A, false);
  // Each round supersedes a page mid-fade and opens and closes a popup. 200 rounds would run the
  // pool dry if any of these kept its buttons.
  for (int i = 0; i < 200; i++) {
    uiEnterPage(PAGE_LOOSE + (i % 30), false);
    frame();
    uiPopup(0, "again", -1, 2, 1, 2, 0, nullptr);
    frame();
    uiPopupClose();
  }
  settle();
  // One page (3 scroll widgets + 3 buttons) is all that is left.
  EXPECT_EQ(uiButtonCountUsed(), 6);
}

// Fills the pool with buttons of page 99. The builder then gets null, and every setter must take
// it while the getters return 0.
TEST_F(UiPagesTest, AFullPoolGivesNullButtonsThatEverySetterAccepts) {
  std::vector<uiButton*> taken;
  while (uiButton* b = uiButtonAlloc(UIBUTTON_TEXT, 500, 99, 0)) taken.push_back(b);
  EXPECT_EQ((int)taken.size(), UI_BUTTON_NUM);
  g_build[PAGE_A] = [] {
    uiButton* b = uiAddButton(42, 0, 1);
    EXPECT_EQ(b, nullptr);
    uiButtonSetRectEdges(b, 0, 0, 10, 10);
    uiButtonSetLabel(b, "x");
    uiButtonSetSliderValue(b, 0.5f);
    EXPECT_EQ(uiButtonGetUserValue(b), 0);
    EXPECT_EQ(uiButtonGetRect(b).z, 0.0f);
  };
  uiEnterPage(PAGE_A, false);
  EXPECT_EQ(uiFindButton(42), nullptr);
  EXPECT_EQ(uiGetMainPage()->numButtons, 0);
  frame();
}

// =============================================================================
// Popups
// =============================================================================

class UiPopupTest : public UiPagesTest {
 protected:
  // Adds a font 12 units per character with 22-unit lines, then settles on page A so popups open
  // over a live page.
  void SetUp() override {
    UiPagesTest::SetUp();
    // Every character 12 units wide at height 22.
    std::string fnt =
        "info face=\"T\" size=22\ncommon lineHeight=22 base=18 scaleW=256 scaleH=256 pages=1 packed=0\n"
        "page id=0 file=\"t_0.png\"\n";
    for (int c = 32; c < 127; c++)
      fnt += "char id=" + std::to_string(c) +
             " x=0 y=0 width=10 height=18 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n";
    CFontLoaderTextFormat loader(&m_font, "font", "t.fnt");
    ASSERT_EQ(0, loader.LoadFromMemory(fnt.data(), (int)fnt.size()));
    m_font.SetLineSpacing(22);
    uiRegisterFont(0, &m_font);
    uiEnterPage(PAGE_A, false);
    settle();
  }
  CFont m_font;
};

// Slot 2 holds the popup. Two short buttons stand side by side, and one stands centred. A 204-unit
// label needs 224, which is too wide for a row, so the buttons stack, centred and 224 wide, with
// the panel growing to match.
TEST_F(UiPopupTest, LayoutDependsOnButtonCountAndLabelWidth) {
  const struct {
    const char* name;
    int numButtons;
    int ids[3];
    float panelW, panelH;
    bool stacked;
  } cases[] = {
      // 2 x 140 + 3 x 10 + 30 wide; 2 gaps, a button and the border high.
      {"one", 1, {1, 0, 0}, 340, 85, false},
      {"two", 2, {1, 2, 0}, 340, 85, false},
      {"three", 3, {1, 2, 3}, 340, 130, false},
      // 17 characters are 204 units, wider than 120: every button grows to 224.
      {"wide", 2, {4, 1, 0}, 2 * 224 + 30 + 30, 130, true},
  };
  for (const auto& c : cases) {
    uiPopup(0, "", -1, c.numButtons, c.ids[0], c.ids[1], c.ids[2], nullptr);
    const uiPage* page = uiGetPageSlot(2);
    EXPECT_NEAR(rectWidth(page->panelRect), c.panelW, 1e-3) << c.name;
    EXPECT_NEAR(rectHeight(page->panelRect), c.panelH, 1e-3) << c.name;
    const uiButton* first = uiFindButton(1);
    ASSERT_NE(first, nullptr) << c.name;
    const bool centred = std::fabs(rectCentreX(first->rect) - 240) < 1e-3;
    EXPECT_EQ(centred, c.numButtons == 1 || c.stacked) << c.name;
    if (c.stacked) {
      EXPECT_NEAR(rectWidth(first->rect), 224, 1e-3) << c.name;
    }
    EXPECT_EQ(uiGetSelectedID(), 1) << c.name;  // the text area is not navigable
  }
}

// The store returns how many popups are queued, capped at 5, so the sixth is dropped. They show
// newest first, one at a time.
TEST_F(UiPopupTest, QueuedPopupsShowNewestFirstAndASixthIsDropped) {
  const char* texts[] = {"A", "B", "C", "D", "E", "F"};
  int counts[6];
  for (int i = 0; i < 6; i++) counts[i] = uiPopupStore(0, texts[i], -1, 1, 1, 0, 0, nullptr);
  EXPECT_EQ(counts[4], 5);
  EXPECT_EQ(counts[5], 5);
  std::string shown;
  while (uiPopupShowNext()) {
    EXPECT_FALSE(uiPopupShowNext());  // never over an open overlay
    shown += g_uiPopup.text;
    uiPopupClose();
  }
  EXPECT_EQ(shown, "EDCBA");
  EXPECT_FALSE(uiPopupStored());
}

// Changing the caller's buffer after the store does not change the popup. 5000 characters are cut
// to UI_POPUP_TEXT_SIZE - 1, and 9 buttons to 3.
TEST_F(UiPopupTest, TheTextIsCopiedNotKept) {
  char text[16] = "first";
  uiPopupStore(0, text, -1, 1, 1, 0, 0, nullptr);
  text[0] = 'X';
  uiPopupShowNext();
  EXPECT_STREQ(g_uiPopup.text, "first");
  std::string huge(5000, 'w');
  uiPopup(0, huge.c_str(), -1, 9, 1, 2, 3, nullptr);
  EXPECT_EQ(strlen(g_uiPopup.text), (size_t)UI_POPUP_TEXT_SIZE - 1);
  EXPECT_EQ(g_uiPopup.numButtons, 3);
}

// Adds the id of each button passed, so a tap on button 2 gives 2.
int g_callbackHits;
bool countingCallback(uiButton* b) {
  g_callbackHits += b->id;
  return true;
}

TEST_F(UiPopupTest, ButtonsCloseThePopupUnlessItHasACallback) {
  for (bool withCallback : {false, true}) {
    g_callbackHits = 0;
    // Without a callback a tap closes the popup. With one, the callback gets the button and the
    // popup stays open.
    uiPopup(0, "Sure?", -1, 2, 1, 2, 0, withCallback ? countingCallback : nullptr);
    frames(30);
    const vec2 c = rectCentre(uiButtonFind(2, UI_POPUP_PAGE_ID)->drawHitRect);
    tap(c.x, c.y);
    EXPECT_EQ(uiPopupIsOpen(), withCallback);
    EXPECT_EQ(g_callbackHits, withCallback ? 2 : 0);
    // Closes whatever is left so the next round starts with no popup.
    uiPopupClose();
  }
}

// The frame is run by hand to check, after uiTick and before the flag is cleared, that the popup
// used up Back. Page A still ticks live in that frame.
TEST_F(UiPopupTest, BackClosesThePopupAndIsUsedUp) {
  uiPopup(0, "Sure?", -1, 1, 1, 0, 0, nullptr);
  frames(30);
  const int ticksBefore = g_ticks[PAGE_A];
  bool pageSawBack = false;
  platformHeadlessKeyTap(INPUT_KEY_ESCAPE);
  engineSetFlag(ENGINE_FLAG_BACK);
  g_engine.totalTime += 1.0f / 60;
  enginePushDeltaSecs(1.0f / 60);
  enginePlatformPollInput();
  touchUpdate();
  inputUpdate();
  uiTick();
  // What the game's update runs after the toolkit in the same frame.
  pageSawBack = uiBackPressed() || engineCheckFlag(ENGINE_FLAG_BACK);
  enginePopDeltaSecs();
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_FALSE(pageSawBack);
  EXPECT_GT(g_ticks[PAGE_A], ticksBefore);
}

// A key that opens a popup is not heard by the popup too: on a busy machine a
// frame lasts longer than the popup's fade to input, and the popup would close
// (Escape) or press its first button (Return) in the frame that opened it.
TEST_F(UiPopupTest, TheKeyThatOpensAPopupInALongFrameLeavesItOpen) {
  // The replacement tick opens a popup on Back or on a press of button 10. The 0.3 s frame is
  // longer than the popup's fade to input.
  g_defs[PAGE_A].tick = [](bool live) {
    if (!live || !uiTakesInput()) return;
    if (uiBackPressed() || uiGetPressedID() == 10) {
      engineClearFlag(ENGINE_FLAG_BACK);
      uiPopup(0, "Quit?", -1, 2, 1, 2, 0, nullptr);
    }
  };
  for (int key : {INPUT_KEY_ESCAPE, INPUT_KEY_RETURN}) {
    ASSERT_EQ(uiGetSelectedID(), 10);
    platformHeadlessKeyTap(key);
    // What the platform does for Escape as it reads the key.
    if (key == INPUT_KEY_ESCAPE) engineSetFlag(ENGINE_FLAG_BACK);
    frame(0.3f);
    EXPECT_TRUE(uiPopupIsOpen()) << "key " << key;
    frames(30);
    EXPECT_TRUE(uiPopupIsOpen()) << "key " << key;
    // A later press is the popup's.
    engineSetFlag(ENGINE_FLAG_BACK);
    tapKey(INPUT_KEY_ESCAPE);
    EXPECT_FALSE(uiPopupIsOpen()) << "key " << key;
    frames(30);
  }
}

TEST_F(UiPopupTest, TheUnderlyingPageDoesNotHearBackWhileAPopupIsOpen) {
  bool heard = false;
  // Static, because a captureless lambda is needed to fit the tick pointer and cannot capture
  // heard.
  static bool* s_heard;
  s_heard = &heard;
  g_defs[PAGE_A].tick = [](bool live) {
    if (live && uiBackPressed()) *s_heard = true;
  };
  uiPopup(0, "Sure?", -1, 1, 1, 0, 0, nullptr);
  frames(30);
  engineSetFlag(ENGINE_FLAG_BACK);
  tapKey(INPUT_KEY_ESCAPE);
  EXPECT_FALSE(heard);
  EXPECT_FALSE(uiPopupIsOpen());
}

TEST_F(UiPopupTest, AReleaseOutsideThePanelCloses) {
  uiPopup(0, "Sure?", -1, 1, 1, 0, 0, nullptr);
  frames(30);
  // (5, 5) is outside the panel and closes it. The screen centre is inside on no button and leaves
  // it open.
  tap(5, 5);
  EXPECT_FALSE(uiPopupIsOpen());
  uiPopup(0, "Sure?", -1, 1, 1, 0, 0, nullptr);
  frames(30);
  tap(240, 160);  // inside the panel, on no button
  EXPECT_TRUE(uiPopupIsOpen());
}

TEST_F(UiPopupTest, ANarrowScreenStillWrapsAtALineHeight) {
  // At 60 units wide the panel is 50, and its height must stay finite and positive.
  g_engine.logicalWidth = 60;
  uiPopup(0, "some words that wrap", 5, 1, 1, 0, 0, nullptr);
  const uiPage* page = uiGetPageSlot(2);
  EXPECT_NEAR(rectWidth(page->panelRect), 50, 1e-3);
  EXPECT_TRUE(std::isfinite(page->panelRect.w));
  EXPECT_GT(rectHeight(page->panelRect), 0);
}

// =============================================================================
// Subtitles
// =============================================================================

TEST_F(UiPagesTest, SubtitleLinesFadeInAndOutInTurn) {
  static const subtitleSequence seq = {2, {{0.5f, 7, 2.0f}, {0.5f, 8, 2.5f}}};
  const struct {
    float clock;
    int line;
    float fade;
  } cases[] = {
      {0.25f, -1, 0}, {0.75f, 0, 0.5f}, {1.5f, 0, 1}, {2.25f, 0, 0.5f},
      {2.75f, -1, 0}, {3.25f, 1, 0.5f}, {4.5f, 1, 1}, {5.25f, 1, 0.5f},
  };
  subtitleStart(&seq);
  for (const auto& c : cases) {
    g_subtitle.clock = c.clock;
    float fade = -1;
    EXPECT_EQ(subtitleGetCurrentLine(&fade), c.line) << c.clock;
    if (c.line >= 0) {
      EXPECT_NEAR(fade, c.fade, 1e-4) << c.clock;
    }
  }
  EXPECT_TRUE(subtitleIsRunning());
  g_subtitle.clock = 5.6f;
  EXPECT_EQ(subtitleGetCurrentLine(nullptr), -1);
  EXPECT_FALSE(subtitleIsRunning());
}

TEST_F(UiPagesTest, AShortSubtitleLineNeverJumps) {
  // A 0.8 s line with 0.5 s ramps: the ramps meet at 0.4 s, where both give 0.8. The fade must
  // peak there and change little between 0.01 s steps.
  static const subtitleSequence seq = {1, {{0.0f, 7, 0.8f}}};
  subtitleStart(&seq);
  float previous = 0;
  for (float t = 0.01f; t < 0.8f; t += 0.01f) {
    g_subtitle.clock = t;
    float fade = 0;
    ASSERT_EQ(subtitleGetCurrentLine(&fade), 0);
    EXPECT_LT(std::fabs(fade - previous), 0.05f) << t;
    EXPECT_LE(fade, 0.8001f);
    previous = fade;
  }
}

// The clock runs with no sequence: 6 frames give 0.1 s. Starting b sets it to 0, inside b's 1 s
// opening gap.
TEST_F(UiPagesTest, StartingASequenceRestartsTheClockAndTheClockAlwaysRuns) {
  static const subtitleSequence a = {1, {{0.0f, 7, 10.0f}}};
  static const subtitleSequence b = {1, {{1.0f, 8, 10.0f}}};
  g_subtitle.clock = 0;
  frames(6);
  EXPECT_NEAR(g_subtitle.clock, 0.1f, 1e-4);  // also without a sequence
  subtitleStart(&a);
  frames(60);
  subtitleStart(&b);
  EXPECT_EQ(g_subtitle.clock, 0.0f);
  EXPECT_EQ(subtitleGetCurrentLine(nullptr), -1);  // in b's opening gap
}

}  // namespace
