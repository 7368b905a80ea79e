// Interface input: the button press cycle and placement, pointer picking, focus
// navigation, sliders, scrolling, tabs and input-prompt text. Headless, with
// scripted keys and pointer and fixed time steps.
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
#include "testsupport.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

// Page ids index DEFS directly, so they must stay in step with its rows. Row 0 is an empty
// definition. The three tab pages are consecutive, so enterTabPage can address tab i's page as
// PAGE_TAB0 + i.
const int PAGE_MAIN = 1, PAGE_TAB0 = 2, PAGE_TAB1 = 3, PAGE_TAB2 = 4, NUM_PAGES = 5;
// One frame at 60 frames a second. Tests turn seconds into frame counts with it: 0.5 s is 30
// frames and 0.2 s is 12.
const float DT = 1.0f / 60.0f;

// Builder that the main page's enter hook runs. SetUp resets it to null, so a test that never
// calls show gets an empty main page.
std::function<void()> g_build;
// Counts calls of the tab-switch hook that the tab test registers. SetUp zeroes it.
int g_tabHooks;

// Enter hook of PAGE_MAIN. It calls whatever show stored; with no builder the page has no buttons.
void enterMain() {
  if (g_build) g_build();
}
// Shared enter hook of all three tab pages, so each builds the same bar with three tabs, tab i
// leading to PAGE_TAB0 + i. The bar starts at x 20, and the layout test expects the tabs at x 20,
// 75 and 130. Button 1 sits below the bar.
void enterTabPage() {
  uiSetTabBar(vec4(20, 10, 200, 50));
  uiMakeTabbed(true);
  for (int i = 0; i < 3; i++) uiAddTab(i, i, nullptr, PAGE_TAB0 + i);
  uiButtonSetRectEdges(uiAddButton(1, 0, 0), 50, 100, 200, 140);
}

// Rows are indexed by page id. The second field is the family (-1 for none; the tab pages share
// family 0), the third the enter hook, and the last the transition time. With zero transition the
// main page takes input after its first tick.
const uiPageDef DEFS[NUM_PAGES] = {
    {0, -1, nullptr, 0, nullptr, nullptr, nullptr, 0},
    {0, -1, enterMain, 0, nullptr, nullptr, nullptr, 0},
    {UI_PAGE_TABBED, 0, enterTabPage, 0, nullptr, nullptr, nullptr, 0},
    {UI_PAGE_TABBED, 0, enterTabPage, 0, nullptr, nullptr, nullptr, 0},
    {UI_PAGE_TABBED, 0, enterTabPage, 0, nullptr, nullptr, nullptr, 0},
};

// String 1 is the label text that uiButtonCreateText(..., 1) uses. Strings 2 and 3 become common
// strings 0 and 1 in SetUp, and the label test expects them as its "On" and "Off" suffixes.
const char* STRINGS[] = {"", "Text", "On", "Off"};

// Fixture that builds a fresh headless engine, input, UI and font for each test, so cases share no
// state.
class UiInputTest : public ::testing::Test {
 protected:
  // The order matters: the backend comes first, input is set up and bound before the UI, the
  // string table exists before any label is read, and pages are registered before any test enters
  // one. The screen is 480 by 320 logical units at scale 1, which the coordinates in every test
  // assume.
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
    // Keyboard bindings for the UI actions. The tab actions use raw key codes 16 and 18, which the
    // tab test taps as the same numbers.
    const int binds[][2] = {{INPUT_ACTION_ACCEPT, INPUT_KEY_RETURN}, {INPUT_ACTION_BACK, INPUT_KEY_ESCAPE},
                            {INPUT_ACTION_UP, INPUT_KEY_UP},         {INPUT_ACTION_DOWN, INPUT_KEY_DOWN},
                            {INPUT_ACTION_LEFT, INPUT_KEY_LEFT},     {INPUT_ACTION_RIGHT, INPUT_KEY_RIGHT},
                            {INPUT_ACTION_PREV_TAB, 16},             {INPUT_ACTION_NEXT_TAB, 18}};
    for (const auto& b : binds) inputAddActionBind(b[0], INPUT_DEVICE_KEYBOARD, b[1], 0, 0);
    // Only Back has a pad binding, so a pad prompt exists for Back but not for Up in the prompt
    // tests.
    inputAddActionBind(INPUT_ACTION_BACK, INPUT_DEVICE_GAMEPAD, INPUT_PAD_B, -1, 0);
    touchClear();
    // Four entries, matching the size of STRINGS.
    strSetTable(0, STRINGS, 4);
    strSetLanguage(0);
    // Common strings 0 and 1 are table entries 2 and 3, which the label test expects as its "On"
    // and "Off" suffixes.
    strSetCommon(0, 2);
    strSetCommon(1, 3);
    g_build = nullptr;
    g_tabHooks = 0;
    // Resets the UI state, then sets it up, before the pages are registered.
    uiInit();
    uiSetup();
    uiRegisterPages(DEFS, NUM_PAGES);
    glyphInit();
    glyphSetup();

    // Every character 12 units wide at height 22.
    std::string fnt =
        "info face=\"T\" size=22\ncommon lineHeight=22 base=18 scaleW=256 scaleH=256 pages=1 packed=0\n"
        "page id=0 file=\"t_0.png\"\n";
    // Every printable ASCII character gets xadvance 12, so a label is 12 units per character:
    // "0123456789" is 120.
    for (int c = 32; c < 127; c++)
      fnt += "char id=" + std::to_string(c) +
             " x=0 y=0 width=10 height=18 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n";
    // LoadFromMemory returns 0 on success. ASSERT_EQ ends SetUp on failure, so no test runs with
    // no font.
    CFontLoaderTextFormat loader(&m_font, "font", "t.fnt");
    ASSERT_EQ(0, loader.LoadFromMemory(fnt.data(), (int)fnt.size()));
    uiRegisterFont(0, &m_font);
  }
  // uiUnSetup followed by uiInit leaves the global UI state reset for the next test.
  void TearDown() override {
    uiUnSetup();
    uiInit();
  }

  // One frame in the order the tests rely on: advance the clock, push the delta, poll the headless
  // platform, turn queued touch events into touch state, update actions, then glyphs and the UI.
  // Velocity is tracked after the UI has read the touch. Popping the delta keeps pushes from
  // piling up.
  void frame(float dt = DT) {
    g_engine.totalTime += dt;
    enginePushDeltaSecs(dt);
    enginePlatformPollInput();
    touchUpdate();
    inputUpdate();
    glyphTick();
    uiTick();
    touchTrackVelocity();
    enginePopDeltaSecs();
  }
  void frames(int n) {
    for (int i = 0; i < n; i++) frame();
  }
  // Enters the main page built by build and lets it take input.
  void show(std::function<void()> build) {
    // Must be stored before uiEnterPage, because entering the page runs enterMain, which calls the
    // builder at once. The frame that follows lets the zero-transition page begin taking input.
    g_build = std::move(build);
    uiEnterPage(PAGE_MAIN, false);
    frame();
  }
  // Returns the id the UI reports as pressed in the frame that read the tap, and -1 when none was
  // pressed.
  int tapKey(int key) {
    platformHeadlessKeyTap(key);
    frame();
    return uiGetPressedID();
  }
  // A 200 by 40 button from x 100 to 300 with its top at y. So (150, 70) lies inside the button
  // whose top is at 50, and columns placed 50 apart do not overlap.
  static uiButton* column(int id, float y) {
    uiButton* b = uiAddButton(id, 0, 0);
    uiButtonSetRectEdges(b, 100, y, 300, y + 40);
    return b;
  }
  // A fixture member, so it outlives uiRegisterFont for the whole test.
  CFont m_font;
};

// =============================================================================
// Buttons
// =============================================================================

TEST_F(UiInputTest, AcceptPressShowsPressedThenClickedForOneFrame) {
  // A single button, which the Return key below presses.
  show([] { column(1, 50); });
  // Accept acts on the focused button only when the keyboard is the last device.
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  EXPECT_EQ(tapKey(INPUT_KEY_RETURN), 1);
  uiButton* b = uiFindButton(1);
  EXPECT_TRUE(uiButtonHasState(b, UIBUTTON_STATE_PRESSED));
  // The pressed state lasts only the frame of the press. The frame after reads as clicked, and the
  // one after that no longer does.
  frame();
  EXPECT_FALSE(uiButtonHasState(b, UIBUTTON_STATE_PRESSED));
  EXPECT_TRUE(uiButtonWasClicked(b));
  frame();
  EXPECT_FALSE(uiButtonWasClicked(b));
}

TEST_F(UiInputTest, PlacementScalesHitRectsAndGrowsToTheLabel) {
  show([] {});
  uiButton* b = uiButtonCreateText(5, PAGE_MAIN, 0, 0);
  // Scaling by 1.5 about the centre (50, 20) turns the 100 by 40 rect into 150 by 60: edges -25,
  // -10, 125 and 50.
  uiButtonSetRectScaled(b, vec4(0, 0, 100, 40), 1.5f);
  const vec4 hit = uiButtonGetHitRect(b);
  EXPECT_EQ(hit.x, -25);
  EXPECT_EQ(hit.y, -10);
  EXPECT_EQ(hit.z, 125);
  EXPECT_EQ(hit.w, 50);

  // Ten characters are 120 units; with the two 15-unit paddings the label needs 150.
  const struct {
    uint32_t flags;
    vec4 expected;
  } cases[] = {
      {UIBUTTON_FLAG_GROW_RIGHT, vec4(10, 0, 160, 30)},
      {UIBUTTON_FLAG_GROW_LEFT, vec4(-50, 0, 100, 30)},
      {0, vec4(10, 0, 100, 30)},
  };
  for (const auto& c : cases) {
    uiButton* grow = uiButtonCreateText(6, PAGE_MAIN, c.flags, 0);
    uiButtonSetLabel(grow, "0123456789");
    uiButtonSetRectEdges(grow, 10, 0, 100, 30);
    const vec4 r = uiButtonGetRect(grow);
    EXPECT_EQ(r.x, c.expected.x) << c.flags;
    EXPECT_EQ(r.z, c.expected.z) << c.flags;
    EXPECT_EQ(uiButtonGetHitRect(grow).z, c.expected.z) << c.flags;  // the hit rectangle follows
    // Freed each round so id 6 can be created again in the next case.
    uiButtonFree(grow);
  }
}

TEST_F(UiInputTest, LabelTextRules) {
  show([] {});
  // String 1 supplies the text when the label is empty, and the setting flag appends the checked
  // state as ": On" or ": Off".
  uiButton* b = uiButtonCreateText(5, PAGE_MAIN, UIBUTTON_FLAG_SETTING_SUFFIX, 1);
  char text[128];
  const struct {
    bool checked;
    int device;
    uint32_t extraFlags;
    const char* label;
    const char* expected;
  } cases[] = {
      {true, INPUT_DEVICE_KEYBOARD, 0, "", "Text: On"},
      {false, INPUT_DEVICE_KEYBOARD, 0, "", "Text: Off"},
      {false, INPUT_DEVICE_KEYBOARD, 0, "Mine", "Mine: Off"},
      {false, INPUT_DEVICE_GAMEPAD, UIBUTTON_FLAG_BACK, "", "^99  Text: Off"},
      {false, INPUT_DEVICE_KEYBOARD, UIBUTTON_FLAG_BACK, "", "Text: Off"},
  };
  for (const auto& c : cases) {
    inputSetLastDevice(c.device);
    uiButtonSetChecked(b, c.checked);
    uiButtonSetLabel(b, c.label);
    // The last argument sets or clears BACK, so every case starts from a known flag state.
    uiButtonSetFlags(b, UIBUTTON_FLAG_BACK, c.extraFlags != 0);
    ASSERT_TRUE(uiButtonGetLabelText(b, text, sizeof(text)));
    EXPECT_STREQ(text, c.expected);
  }
  // A 1000-character label is cut to UI_BUTTON_LABEL_SIZE - 1 characters plus the terminator.
  std::string longLabel(1000, 'x');
  uiButtonSetLabel(b, longLabel.c_str());
  EXPECT_EQ(strlen(b->label), (size_t)UI_BUTTON_LABEL_SIZE - 1);
}

// =============================================================================
// Pointer picking
// =============================================================================

TEST_F(UiInputTest, PointerGesturesActivateOnlyWhereTheyShould) {
  // Buttons 1 and 2 share one rect. Picking gives it to button 1 unless its flags make it refuse.
  // Down is checked after the press frame and up after the release frame.
  const struct {
    const char* name;
    uint32_t flags;
    std::vector<vec2> path;  // press at the first point, release at the last
    int downId, upId;
  } cases[] = {
      {"tap", 0, {vec2(150, 70), vec2(152, 72)}, -1, 1},
      {"press on down", UIBUTTON_FLAG_PRESS_ON_DOWN, {vec2(150, 70), vec2(150, 70)}, 1, -1},
      {"drift out and back", 0, {vec2(150, 70), vec2(150, 130), vec2(150, 70)}, -1, -1},
      {"long drag inside", 0, {vec2(110, 70), vec2(290, 70)}, -1, 1},
      {"long drag passes a no-drag button", UIBUTTON_FLAG_NO_DRAG_ACTIVATE, {vec2(110, 70), vec2(290, 70)}, -1, 2},
      {"miss", 0, {vec2(10, 10), vec2(10, 10)}, -1, -1},
  };
  for (const auto& c : cases) {
    const uint32_t flags = c.flags;
    // Copies flags into the lambda because the builder runs inside show, within this iteration.
    show([flags] {
      uiButtonSetRectEdges(uiAddButton(1, flags, 0), 100, 50, 300, 90);
      uiButtonSetRectEdges(uiAddButton(2, 0, 0), 100, 50, 300, 90);  // listed second: never wins
    });
    // Logical coordinates, so the points match the button rects unscaled.
    touchBegan(c.path[0].x, c.path[0].y, TOUCH_FLAG_LOGICAL);
    frame();
    EXPECT_EQ(uiGetPressedID(), c.downId) << c.name;
    for (size_t i = 1; i < c.path.size(); i++) {
      touchMoved(c.path[i].x, c.path[i].y, TOUCH_FLAG_LOGICAL);
      frame();
    }
    touchEnded(c.path.back().x, c.path.back().y, TOUCH_FLAG_LOGICAL);
    frame();
    EXPECT_EQ(uiGetPressedID(), c.upId) << c.name;
    // The extra frame and touchClear end the gesture, so the next case starts with no touch down.
    frame();
    touchClear();
  }
}

// A press and its release that reach the same frame (a quick tap on a touchpad,
// a slow frame) are a click on any button: on a page that scrolls by itself
// (the credits), in its scroll area, and on a button that acts on the press.
TEST_F(UiInputTest, AClickWithinOneFrameActivatesEveryKindOfButton) {
  // One case per kind of button. Each must give exactly one activation and take focus when press
  // and release arrive in one frame.
  const struct {
    const char* name;
    uint32_t flags;
    bool gliding;  // the page scrolls by itself, as the credits roll
  } cases[] = {
      {"plain", 0, false},
      {"on a page that scrolls by itself", 0, true},
      {"in the scroll area of such a page", UIBUTTON_FLAG_SCROLLS, true},
      {"acting on the press", UIBUTTON_FLAG_PRESS_ON_DOWN, false},
      {"acting on the press on a scrolling page", UIBUTTON_FLAG_PRESS_ON_DOWN, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t flags = c.flags;
    const bool gliding = c.gliding;
    show([flags, gliding] {
      if (gliding) {
        // GLIDE makes the page scroll by itself, and NO_ARROWS adds no arrow buttons. With content
        // 100000 against a 320 view it never reaches its end in this test.
        uiSetScrollable(UI_SCROLL_VERTICAL, UI_SCROLL_GLIDE | UI_SCROLL_NO_ARROWS);
        uiSetScrollView(0, 320);
        uiSetScrollContent(100000);
      }
      uiButtonSetRectEdges(uiAddButton(1, flags, 0), 100, 50, 300, 90);
    });
    // Long enough for a gliding page to have moved well past the drag tolerance
    // (4.5 % of the 480 wide screen).
    frames(90);
    if (gliding) {
      ASSERT_GT(uiGetScrollPos(), 3 * 0.045f * 480);
    }
    if (flags & UIBUTTON_FLAG_SCROLLS) {
      // Keep it in the view: the content has rolled on past where it was put.
      const float y = uiGetScrollPos() + 50;
      uiButtonSetRectEdges(uiFindButton(1), 100, y, 300, y + 40);
      frame();
    }
    // The draw hit rect is where the button is shown after scrolling. Tapping its centre hits the
    // button on a page that has moved.
    const vec4 r = uiButtonGetDrawHitRect(uiFindButton(1));
    const vec2 at((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
    // Both events are queued before one frame, so the UI sees the press and release together.
    touchBegan(at.x, at.y, TOUCH_FLAG_LOGICAL);
    touchEnded(at.x, at.y, TOUCH_FLAG_LOGICAL);
    frame();
    EXPECT_EQ(uiGetPressedID(), 1);
    EXPECT_EQ(uiGetSelectedID(), 1) << "the clicked button takes the focus, as on a slower click";
    frame();
    EXPECT_EQ(uiGetPressedID(), -1) << "one click, one activation";
    EXPECT_TRUE(uiButtonWasClicked(uiFindButton(1))) << "the frame after the click reads it as clicked";
    touchClear();
  }
}

// Escape is tapped in the frame the pointer release is read. The pointer activation wins, and Back
// is not reported in that frame.
TEST_F(UiInputTest, BackInTheFrameOfAPointerActivationIsIgnored) {
  show([] { column(1, 50); });
  touchBegan(150, 70, TOUCH_FLAG_LOGICAL);
  frame();
  touchEnded(150, 70, TOUCH_FLAG_LOGICAL);
  platformHeadlessKeyTap(INPUT_KEY_ESCAPE);
  frame();
  EXPECT_EQ(uiGetPressedID(), 1);
  EXPECT_FALSE(uiBackPressed());
  frame();
  // In a later frame Escape is Back again and presses no button.
  EXPECT_EQ(tapKey(INPUT_KEY_ESCAPE), -1);
  EXPECT_TRUE(uiBackPressed());
}

// Focus starts on button 2 by key. A touch anywhere, even on no button, hides the focus highlight.
// The next direction key shows it again where it was.
TEST_F(UiInputTest, TouchHidesTheFocusHighlightAndAKeyShowsItAgain) {
  show([] {
    column(1, 50);
    column(2, 100);
  });
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  tapKey(INPUT_KEY_DOWN);
  uiButton* second = uiFindButton(2);
  EXPECT_TRUE(uiButtonHasState(second, UIBUTTON_STATE_FOCUSED));
  // Pointer input must be an enabled source for the touch to count.
  inputSetSources(INPUT_SOURCE_KEYBOARD | INPUT_SOURCE_POINTER);
  touchBegan(10, 300, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_FALSE(uiGetPage()->focusVisible);
  EXPECT_FALSE(uiButtonHasState(second, UIBUTTON_STATE_FOCUSED));
  touchEnded(10, 300, TOUCH_FLAG_LOGICAL);
  frame();
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  platformHeadlessKeyTap(INPUT_KEY_LEFT);  // no button to the left: the focus stays
  frame();
  EXPECT_TRUE(uiButtonHasState(second, UIBUTTON_STATE_FOCUSED));
}

// Slider from x 100 to 300, 200 wide. The value follows the finger: x 250 gives (250 - 100) / 200
// = 0.75, and x 500 is clamped to 1.
TEST_F(UiInputTest, DraggingASliderSetsItsValue) {
  show([] { uiButtonSetRectEdges(uiAddSlider(7, 0), 100, 50, 300, 90); });
  touchBegan(150, 70, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_EQ(uiGetPressedID(), 7);
  touchMoved(250, 75, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_NEAR(uiButtonGetSliderValue(uiFindButton(7)), 0.75f, 1e-4);
  touchMoved(500, 75, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_EQ(uiButtonGetSliderValue(uiFindButton(7)), 1.0f);
}

// A slow frame can bring a whole drag at once: pressed on the slider, moved
// and let go. The value is where it went up, even past the slider's end; a
// press that began off the slider leaves it alone.
TEST_F(UiInputTest, ADragOfASliderWithinOneFrameSetsItsValue) {
  // Each case queues the press, the move and the release before a single frame.
  const struct {
    const char* name;
    float fromX, toX;
    float value;  // -1: unchanged
  } cases[] = {
      {"along it", 150, 250, 0.75f},
      {"past its end", 150, 400, 1.0f},
      {"from off the slider onto it", 50, 250, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show([] { uiButtonSetRectEdges(uiAddSlider(7, 0), 100, 50, 300, 90); });
    // Starting from 0.5 makes an unchanged value detectable in the off-slider case.
    uiButtonSetSliderValue(uiFindButton(7), 0.5f);
    touchBegan(c.fromX, 70, TOUCH_FLAG_LOGICAL);
    touchMoved(c.toX, 72, TOUCH_FLAG_LOGICAL);
    touchEnded(c.toX, 72, TOUCH_FLAG_LOGICAL);
    frame();
    // x 50 is left of the slider's 100, so the press misses. Neither the id nor the value may
    // change.
    if (c.value < 0) {
      EXPECT_NE(uiGetPressedID(), 7);
      EXPECT_EQ(uiButtonGetSliderValue(uiFindButton(7)), 0.5f);
    } else {
      EXPECT_EQ(uiGetPressedID(), 7);
      EXPECT_NEAR(uiButtonGetSliderValue(uiFindButton(7)), c.value, 1e-4);
    }
    frame();
    touchClear();
  }
}

// The slider is zero wide (100..100). The drag state is set by hand before each event so both
// frames take the slider-drag path. The check v >= 0 && v <= 1 also fails for NaN, since every
// comparison with NaN is false.
TEST_F(UiInputTest, ASliderWithNoWidthCannotBreakTheValue) {
  show([] { uiButtonSetRectEdges(uiAddSlider(7, 0), 100, 50, 100, 90); });
  g_touch.sliderDragActive = true;
  g_touch.sliderDragId = 7;
  g_touch.sliderDragPage = PAGE_MAIN;
  touchBegan(100, 70, TOUCH_FLAG_LOGICAL);
  frame();
  // Set again before the move, so the move is read as a slider drag whatever the first frame did
  // to this state.
  g_touch.sliderDragActive = true;
  g_touch.sliderDragId = 7;
  g_touch.sliderDragPage = PAGE_MAIN;
  touchMoved(100, 72, TOUCH_FLAG_LOGICAL);
  frame();
  const float v = uiButtonGetSliderValue(uiFindButton(7));
  EXPECT_TRUE(v >= 0 && v <= 1);
}

// =============================================================================
// Focus navigation
// =============================================================================

TEST_F(UiInputTest, DirectionKeysFollowGeometryWrapAndExplicitNeighbours) {
  // Buttons 1 to 3 stand in a column at y 50, 100 and 150. Button 4 is level with 2 at x 350..450
  // and has button 1 set as its Down neighbour, which overrides the geometry below it.
  const struct {
    const char* name;
    uint32_t pageFlags;
    int startId;
    int key;
    int expected;
  } cases[] = {
      {"down", 0, 1, INPUT_KEY_DOWN, 2},
      {"up from the top stays", 0, 1, INPUT_KEY_UP, 1},
      {"down from the bottom stays", 0, 3, INPUT_KEY_DOWN, 3},
      {"down from the bottom wraps", UI_PAGE_WRAP_V, 3, INPUT_KEY_DOWN, 1},
      {"up from the top wraps", UI_PAGE_WRAP_V, 1, INPUT_KEY_UP, 3},
      {"right to the side button", 0, 2, INPUT_KEY_RIGHT, 4},
      {"explicit neighbour wins", 0, 4, INPUT_KEY_DOWN, 1},
  };
  for (const auto& c : cases) {
    // Capturing c by reference is sound because show runs the builder within this iteration.
    show([&c] {
      uiGetPage()->flags |= c.pageFlags;
      column(1, 50);
      column(2, 100);
      column(3, 150);
      uiButton* side = uiAddButton(4, 0, 0);
      uiButtonSetRectEdges(side, 350, 100, 450, 140);
      uiButtonSetNeighbour(side, UIBUTTON_DOWN, uiFindButton(1));
      // Moving the focus inside the builder sets each case's starting button.
      uiMoveFocus(uiFindButton(c.startId));
    });
    inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
    // Collects log lines from here on, so only the key's effect is compared.
    logCapture log;
    tapKey(c.key);
    EXPECT_EQ(uiGetSelectedID(), c.expected) << c.name;
    // A move is logged (what drives the game from outside waits for it before
    // it accepts); staying put is not.
    const std::string moved = c.expected == c.startId ? "" : "Focus moves to button " + std::to_string(c.expected) + "\n";
    EXPECT_EQ(log.text(), moved) << c.name;
  }
}

// Button 1 refuses Accept, so Return presses nothing. Button 2 is highlight-only, so Down skips it
// and the focus stays on 1. Focused directly, button 2 shows as highlighted, not focused.
TEST_F(UiInputTest, HighlightOnlyAndNoAcceptButtonsAreSkipped) {
  show([] {
    uiButton* a = column(1, 50);
    uiButtonSetFlags(a, UIBUTTON_FLAG_NO_ACCEPT, true);
    uiButtonSetFlags(column(2, 100), UIBUTTON_FLAG_HIGHLIGHT_ONLY, true);
    uiMoveFocus(a);
  });
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  EXPECT_EQ(tapKey(INPUT_KEY_RETURN), -1);
  tapKey(INPUT_KEY_DOWN);
  EXPECT_EQ(uiGetSelectedID(), 1);

  uiMoveFocus(uiFindButton(2));
  EXPECT_TRUE(uiButtonHasState(uiFindButton(2), UIBUTTON_STATE_HIGHLIGHTED));
  EXPECT_FALSE(uiButtonHasState(uiFindButton(2), UIBUTTON_STATE_FOCUSED));
}

// The label is linked to a slider on its right. Holding Right presses the slider every frame. 30
// frames is 0.5 s, so at one unit a second it moves 0.5 while the focus stays on the label.
TEST_F(UiInputTest, HoldingRightMovesALinkedSliderAtOneUnitPerSecond) {
  show([] {
    uiButton* label = column(1, 50);
    uiButton* slider = uiAddSlider(2, 0);
    uiButtonSetRectEdges(slider, 320, 50, 450, 90);
    uiButtonLink(label, slider);
    uiMoveFocus(label);
  });
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  platformHeadlessKeyDown(INPUT_KEY_RIGHT);
  for (int i = 0; i < 30; i++) {
    frame();
    EXPECT_EQ(uiGetPressedID(), 2);
  }
  platformHeadlessKeyUp(INPUT_KEY_RIGHT);
  EXPECT_NEAR(uiButtonGetSliderValue(uiFindButton(2)), 0.5f, 1e-3);
  EXPECT_EQ(uiGetSelectedID(), 1);
}

// A focused choice takes Left and Right as steps of its own value, back and
// forward, where a plain button hands the focus to its neighbour; Enter steps
// it forward as a click does.
TEST_F(UiInputTest, LeftAndRightStepAFocusedChoiceAndKeepTheFocus) {
  // pressed is the expected id, step the expected pressed step (0 for none) and focus the expected
  // selection. Button 4 stands right of button 1 and button 2 below it.
  const struct {
    const char* name;
    bool choice;
    int key;
    int pressed, step, focus;
  } cases[] = {
      {"right steps forward", true, INPUT_KEY_RIGHT, 1, 1, 1},
      {"left steps back", true, INPUT_KEY_LEFT, 1, -1, 1},
      {"enter steps forward", true, INPUT_KEY_RETURN, 1, 1, 1},
      {"down still moves on", true, INPUT_KEY_DOWN, -1, 0, 2},
      {"right from a plain button moves on", false, INPUT_KEY_RIGHT, -1, 0, 4},
      {"left from a plain button stays", false, INPUT_KEY_LEFT, -1, 0, 1},
  };
  for (const auto& c : cases) {
    show([&c] {
      uiButton* b = column(1, 50);
      uiButtonSetFlags(b, UIBUTTON_FLAG_CHOICE, c.choice);
      column(2, 100);
      uiButtonSetRectEdges(uiAddButton(4, 0, 0), 350, 50, 450, 90);
      uiMoveFocus(b);
    });
    inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(tapKey(c.key), c.pressed) << c.name;
    EXPECT_EQ(uiGetPressedStep(), c.step) << c.name;
    EXPECT_EQ(uiGetSelectedID(), c.focus) << c.name;
  }
}

// Held, a choice steps once, then at the keys' repeat pace: a first repeat
// after the delay, then one each repeat period; not a value that runs on every
// frame as a slider's does, nor one that stops after the press.
TEST_F(UiInputTest, AHeldKeyStepsAChoiceAtTheRepeatPace) {
  // With delay 0.5 s and rate 0.2 s, delayFrames is 30 and rateFrames is 12. Over 90 held frames
  // that gives 2 + (90 - 1 - 30) / 12 = 2 + 4 = 6 steps, for example near frames 0, 30, 42, 54, 66
  // and 78.
  const float delay = 0.5f, rate = 0.2f;
  inputSetRepeat(true, delay, rate);
  show([] {
    uiButton* b = column(1, 50);
    uiButtonSetFlags(b, UIBUTTON_FLAG_CHOICE, true);
    uiMoveFocus(b);
  });
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  platformHeadlessKeyDown(INPUT_KEY_LEFT);
  std::vector<int> stepFrames;
  const int held = 90;
  for (int i = 0; i < held; i++) {
    frame();
    // Only frames in which the choice was pressed are recorded. Left must step it by -1 each time.
    if (uiGetPressedID() != 1) continue;
    EXPECT_EQ(uiGetPressedStep(), -1);
    stepFrames.push_back(i);
  }
  platformHeadlessKeyUp(INPUT_KEY_LEFT);
  // The press, the first repeat and then one a period up to the release.
  const int delayFrames = (int)std::lround(delay / DT), rateFrames = (int)std::lround(rate / DT);
  const int expected = 2 + (held - 1 - delayFrames) / rateFrames;
  ASSERT_GE(stepFrames.size(), 2u) << "no repeat while the key is held";
  EXPECT_LT(stepFrames[0], 5) << "the press steps at once";
  EXPECT_NEAR(stepFrames[1] - stepFrames[0], delayFrames, 1) << "the first repeat comes after the delay";
  for (size_t k = 2; k < stepFrames.size(); k++)
    EXPECT_NEAR(stepFrames[k] - stepFrames[k - 1], rateFrames, 1) << "repeat " << k;
  EXPECT_NEAR((int)stepFrames.size(), expected, 1);
  // Released, it steps no more.
  for (int i = 0; i < 30; i++) {
    frame();
    EXPECT_NE(uiGetPressedID(), 1) << "frame " << i << " after the release";
  }
}

// The label carries FOCUS_LINK and is linked to the slider. Focusing either one lands on the other
// once; the test expects selections 2 and then 1, not an endless hand-over.
TEST_F(UiInputTest, AFocusLinkPairDoesNotForwardForever) {
  show([] {
    uiButton* label = column(1, 50);
    uiButtonSetFlags(label, UIBUTTON_FLAG_FOCUS_LINK, true);
    uiButton* slider = uiAddSlider(2, 0);
    uiButtonSetRectEdges(slider, 320, 50, 450, 90);
    uiButtonLink(label, slider);
  });
  uiMoveFocus(uiFindButton(1));
  EXPECT_EQ(uiGetSelectedID(), 2);
  uiMoveFocus(uiFindButton(2));
  EXPECT_EQ(uiGetSelectedID(), 1);
}

// The pulse is 1 at focus time 0, and sampled every 0.05 s over 3 s it stays between 0.4 and 1.
TEST_F(UiInputTest, FocusPulseStartsBrightAndStaysInRange) {
  show([] { column(1, 50); });
  g_ui.focusTime = 0;
  EXPECT_NEAR(uiGetFocusPulse(), 1.0f, 1e-4);
  for (float t = 0; t < 3; t += 0.05f) {
    g_ui.focusTime = t;
    EXPECT_GE(uiGetFocusPulse(), 0.4f - 1e-4);
    EXPECT_LE(uiGetFocusPulse(), 1.0f);
  }
}

// =============================================================================
// Scrolling
// =============================================================================

TEST_F(UiInputTest, DraggingAListScrollsAndReleaseClampsToTheLimit) {
  // View 100..300 is 200 high and the content 500, so scrollMax is 500 - 200 = 300. A 100-unit
  // upward drag is expected to move the target to dragOrigin + 150.
  show([] {
    uiSetScrollable(UI_SCROLL_VERTICAL, 0);
    uiSetScrollView(100, 300);
    uiSetScrollContent(500);
  });
  EXPECT_EQ(uiGetPage()->scrollMax, 300);
  touchBegan(200, 250, TOUCH_FLAG_LOGICAL);
  frame();
  frames(10);  // past the touch dead band
  touchMoved(200, 150, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_NEAR(uiGetScrollTarget(), uiGetPage()->dragOrigin + 150, 1e-3);
  // Pull far past the end, then let go: the target comes back to the limit.
  touchMoved(200, -200, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_GT(uiGetScrollTarget(), 300);
  frames(120);  // the content catches up with the finger
  touchEnded(200, -200, TOUCH_FLAG_LOGICAL);
  frame();
  frame();
  EXPECT_EQ(uiGetScrollTarget(), 300);
}

// Holding Down adds 400 units a second to the target in the first frame, 100 more each frame up to
// 800. The position closes 10% of its gap to the target each frame.
TEST_F(UiInputTest, HeldKeysAccelerateAndFlingOnRelease) {
  show([] {
    uiSetScrollable(UI_SCROLL_VERTICAL, UI_SCROLL_HELD_DIRECTIONS);
    uiSetScrollView(0, 100);
    uiSetScrollContent(100000);
  });
  platformHeadlessKeyDown(INPUT_KEY_DOWN);
  float target = uiGetScrollTarget();
  for (float speed : {400.0f, 500.0f, 600.0f, 700.0f, 800.0f, 800.0f}) {
    const float pos = uiGetPage()->scrollPos;
    frame();
    EXPECT_NEAR(uiGetScrollTarget() - target, speed * DT, 0.02f) << speed;
    EXPECT_NEAR(uiGetPage()->scrollPos - pos, (uiGetScrollTarget() - pos) * 0.1f, 0.02f) << speed;
    target = uiGetScrollTarget();
  }
  // The release flings the target to the position plus 800 × 0.125 = 100.
  platformHeadlessKeyUp(INPUT_KEY_DOWN);
  const float pos = uiGetPage()->scrollPos;
  frame();
  EXPECT_NEAR(uiGetScrollTarget(), pos + 800.0f * 0.125f, 1e-2);
}

// With WRAP and WHOLE_UNITS over 0..200, the positions are expected to come out at the whole
// values 0 and then 5.
TEST_F(UiInputTest, WrapAndWholeUnitFlags) {
  show([] {
    uiSetScrollable(UI_SCROLL_VERTICAL, UI_SCROLL_WRAP | UI_SCROLL_WHOLE_UNITS);
    uiSetScrollRange(0, 200);
  });
  uiSetScrollPos(190);
  uiUpdateScroll(215.3f);
  EXPECT_EQ(uiGetScrollTarget(), 0);
  EXPECT_EQ(uiGetScrollPos(), 0);
  uiUpdateScroll(57.0f);
  EXPECT_EQ(uiGetScrollPos(), std::floor(uiGetScrollPos()));
  EXPECT_EQ(uiGetScrollPos(), 5);
}

// Ten buttons are placed 100 apart in a 200-high view. The frames after each key let the scroll
// follow the focus.
TEST_F(UiInputTest, MovingTheFocusScrollsTheButtonIntoView) {
  show([] {
    uiSetScrollable(UI_SCROLL_VERTICAL, 0);
    uiSetScrollView(0, 200);
    uiSetScrollContent(1000);
    for (int i = 0; i < 10; i++) uiButtonSetFlags(column(i + 1, 100.0f * i), UIBUTTON_FLAG_SCROLLS, true);
  });
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  for (int i = 0; i < 3; i++) {
    tapKey(INPUT_KEY_DOWN);
    frames(5);
  }
  EXPECT_EQ(uiGetSelectedID(), 4);
  // Button 4 spans 300..340. Its bottom fits in the view only once the target passes 340 - 200 =
  // 140.
  EXPECT_GT(uiGetScrollTarget(), 100);  // 300..340 must come into 0..200
  EXPECT_FALSE(uiOutsideScrollView(vec2(0, 150)));
  EXPECT_TRUE(uiOutsideScrollView(vec2(0, 250)));
}

// With the mouse as last device the arrows get a rect but are never shown.
TEST_F(UiInputTest, ScrollArrowsNeverShowForTheMouse) {
  show([] {
    uiSetScrollable(UI_SCROLL_VERTICAL, 0);
    uiSetScrollView(0, 200);
    uiSetScrollContent(1000);
  });
  inputSetLastDevice(INPUT_DEVICE_MOUSE);
  frame();
  EXPECT_TRUE(uiButtonHasState(uiFindButton(UI_SCROLL_UP_ID), UIBUTTON_STATE_RECT_SET));
  EXPECT_FALSE(uiButtonIsVisible(uiFindButton(UI_SCROLL_UP_ID)));
  EXPECT_FALSE(uiButtonIsVisible(uiFindButton(UI_SCROLL_DOWN_ID)));
}

// =============================================================================
// Tabs
// =============================================================================

TEST_F(UiInputTest, TabsLayOutInStepsAndSwitchPagesAtOnce) {
  // The main page is entered first so the history holds a page outside the tab family.
  uiRegisterCallback(UI_HOOK_TAB_SWITCH, [] { g_tabHooks++; });
  uiEnterPage(PAGE_MAIN, false);
  uiEnterPage(PAGE_TAB0, false);
  frame();
  // Tabs stand 55 apart from the bar's left edge: 20, 75 and 130.
  for (int i = 0; i < 3; i++) EXPECT_EQ(uiButtonGetRect(uiTabButton(i)).x, 20.0f + 55.0f * i) << i;
  // A fourth tab on the page is refused with null, and the count stays 3.
  EXPECT_EQ(uiAddTab(8, 0, nullptr, PAGE_TAB0), nullptr);
  EXPECT_EQ(uiGetPage()->numTabs, 3);

  // Switching to the tab already selected runs no hook.
  uiSwitchTab(uiTabID(0));  // already selected
  EXPECT_EQ(g_tabHooks, 0);
  uiSwitchTab(uiTabID(2));
  EXPECT_EQ(g_tabHooks, 1);
  EXPECT_EQ(uiGetCurrentPage(), PAGE_TAB2);
  // A tab switch happens at once, with no outgoing page fading.
  EXPECT_EQ(uiGetOutgoingPage(), 0);
  EXPECT_EQ(uiGetPage()->selectedTab, 2);
  EXPECT_EQ(uiGetPage()->previousTab, 0);
  EXPECT_EQ(uiGetSelectedID(), uiTabID(2));
  EXPECT_TRUE(uiIsSelectedTab(uiTabID(2)));
  // Back leaves the whole tab family.
  EXPECT_EQ(uiGetPreviousPage(), PAGE_MAIN);
}

// Keys 18 and 16 are the raw codes bound to next and previous tab in SetUp.
TEST_F(UiInputTest, TabActionsAndTappingATabSwitch) {
  uiEnterPage(PAGE_TAB0, false);
  frame();
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  tapKey(18);  // next tab
  EXPECT_EQ(uiGetCurrentPage(), PAGE_TAB1);
  tapKey(16);  // previous tab
  EXPECT_EQ(uiGetCurrentPage(), PAGE_TAB0);
  frame();
  // Tapping the centre of tab 2's drawn hit rect, over two frames, switches straight to its page.
  const vec2 c = rectCentre(uiTabButton(2)->drawHitRect);
  touchBegan(c.x, c.y, TOUCH_FLAG_LOGICAL);
  frame();
  touchEnded(c.x, c.y, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_EQ(uiGetCurrentPage(), PAGE_TAB2);
}

// =============================================================================
// Input prompts
// =============================================================================

TEST_F(UiInputTest, ActionPromptsByDevice) {
  // A pad Accept binding is added, so pad prompts exist for Accept and Back but not for Up.
  inputAddActionBind(INPUT_ACTION_ACCEPT, INPUT_DEVICE_GAMEPAD, INPUT_PAD_A, -1, 0);
  const struct {
    int device, action;
    const char* format;
    const char* expected;
  } cases[] = {
      {INPUT_DEVICE_GAMEPAD, INPUT_ACTION_BACK, "%s", "^99"},
      {INPUT_DEVICE_GAMEPAD, INPUT_ACTION_UP, "%s", ""},  // no pad binding
      {INPUT_DEVICE_KEYBOARD, INPUT_ACTION_BACK, "[%s]", "[Esc]"},
      {INPUT_DEVICE_MOUSE, INPUT_ACTION_BACK, "%s", ""},
      {INPUT_DEVICE_POINTER, INPUT_ACTION_BACK, "%s", ""},
      // Formats come from translated strings: only the first %s is filled in.
      {INPUT_DEVICE_KEYBOARD, INPUT_ACTION_BACK, "%d %s %s %n 100%%", "%d Esc %s %n 100%"},
  };
  for (const auto& c : cases) {
    inputSetLastDevice(c.device);
    EXPECT_STREQ(glyphGetActionText(c.action, c.format), c.expected) << c.format;
  }
  inputSetLastDevice(INPUT_DEVICE_MOUSE);
  // With no prompt for the mouse, the fallback text is returned.
  EXPECT_STREQ(glyphGetActionTextOr(INPUT_ACTION_BACK, "%s", "tap"), "tap");
}

// Asking for a pad prompt sets up control code 99 in the registered font with the expected texture
// coordinates, size and glow.
TEST_F(UiInputTest, PadPromptBindsControlCode99ToTheButtonPicture) {
  inputSetLastDevice(INPUT_DEVICE_GAMEPAD);
  ASSERT_STREQ(glyphGetActionText(INPUT_ACTION_BACK, "%s"), "^99");
  const SControlCode& code = m_font.controlCodes[GLYPH_CONTROL_CODE];
  EXPECT_TRUE(code.used);
  EXPECT_EQ(code.uMin, 0.0f);
  EXPECT_EQ(code.vMin, 0.5f);
  EXPECT_EQ(code.uMax, 0.25f);
  EXPECT_EQ(code.vMax, 1.0f);
  EXPECT_NEAR(code.width, 0.9f, 1e-5);
  EXPECT_NEAR(code.height, 0.81f, 1e-5);
  EXPECT_EQ(code.glowColour.w, 0.0f);
}

// Idle time is 0 while the key is held and then grows with each frame's delta: 0.125, then 0.25. A
// key never pressed reports GLYPH_IDLE_SECS.
TEST_F(UiInputTest, PromptFlashFadesOverAQuarterSecondAfterRelease) {
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  platformHeadlessKeyDown(INPUT_KEY_ESCAPE);
  frame();
  EXPECT_EQ(glyphGetKeyIdleTime(INPUT_DEVICE_KEYBOARD, INPUT_KEY_ESCAPE), 0.0f);
  platformHeadlessKeyUp(INPUT_KEY_ESCAPE);
  frame(0.125f);
  EXPECT_NEAR(glyphGetKeyIdleTime(INPUT_DEVICE_KEYBOARD, INPUT_KEY_ESCAPE), 0.125f, 1e-5);
  frame(0.125f);
  EXPECT_NEAR(glyphGetKeyIdleTime(INPUT_DEVICE_KEYBOARD, INPUT_KEY_ESCAPE), 0.25f, 1e-5);
  EXPECT_EQ(glyphGetKeyIdleTime(INPUT_DEVICE_KEYBOARD, INPUT_KEY_RETURN), GLYPH_IDLE_SECS);
}

// The glyph set depends on the device and, for the mouse, on g_engine.systemVariant. The variant
// is restored to 0 so the calls after it see the default.
TEST_F(UiInputTest, GlyphSetsByDeviceAndLayout) {
  EXPECT_EQ(glyphGetSetForDevice(INPUT_DEVICE_GAMEPAD), 4);
  EXPECT_EQ(glyphGetSetForDevice(INPUT_DEVICE_KEYBOARD), 0);
  EXPECT_EQ(glyphGetSetForDevice(INPUT_DEVICE_MOUSE), -1);
  g_engine.systemVariant = 2;
  EXPECT_EQ(glyphGetSetForDevice(INPUT_DEVICE_MOUSE), 6);
  g_engine.systemVariant = 0;
  EXPECT_EQ(glyphGetSet(8), nullptr);
  const inputGlyph& start = glyphGetSet(4)->glyphs[1];
  EXPECT_TRUE(start.used);
  EXPECT_EQ(start.size, 1.3f);
  EXPECT_FALSE(glyphGetSet(4)->glyphs[3].used);  // no D-pad pictures in this set
  EXPECT_EQ(glyphGetSet(0)->glyphs[0].size, 1.2f);
}

}  // namespace
