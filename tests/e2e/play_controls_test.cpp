// The real game executable on a private X server, driven as a player drives
// it (XTest keys and buttons, pointer moves): the clue of the first level
// uncovered by one key and, on other runs, by rubbing the box with the mouse
// (as a mouse moves, in relative steps, at full speed and in long frames);
// in a window smaller than the screen, a click whose press and release reach
// the game together presses the credits' Back, and Escape on the main menu
// opens the quit popup, whose Close ends the game.
//
// Where things are on the screen is read from a short headless run of the same
// game at the same size. The X server and the game are children that die with
// this process and are killed in tear-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

#include "e2edriver.h"
#include "fx/rubReveal.h"
#include "mouseplayer.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "testsupport.h"
#include "ui/uipopup.h"
#include "xgame.h"
#include "xsession.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/keysym.h>

namespace {

const int SCREEN_W = 1280, SCREEN_H = 720;
const int FIRST_STAGE = 88;
// How long the game may take to answer a key or a click: a page change and its
// fade, on a machine with every core busy.
const double INPUT_WAIT = 120.0;

// ---- where things are, from a headless run ------------------------------------------

struct windowLayout {
  bool ok = false;
  float infoX = 0, infoY = 0;  // the main menu's Information button
  float backX = 0, backY = 0;  // the credits' Back
};

windowLayout readWindowLayout(int width, int height) {
  windowLayout out;
  e2eDriver d;
  e2eOptions options;
  options.width = width;
  options.height = height;
  if (d.start(options) && d.waitLoaded() && d.waitPage(KELVO_PAGE_MAINMENU, 10) &&
      d.buttonCentre(KELVO_MAINMENU_INFO, &out.infoX, &out.infoY) && d.click(KELVO_MAINMENU_INFO) &&
      d.waitPage(KELVO_PAGE_CREDITS, 10))
    out.ok = d.buttonCentre(KELVO_BACK_BUTTON, &out.backX, &out.backY);
  d.stop();
  return out;
}

// A picture of the whole private screen, under the build tree for review.
void saveScreen(const std::string& name) {
  const std::string folder = testBinaryPath("e2e-shots/PlayControls");
  std::filesystem::create_directories(folder);
  xsessionSaveScreenshot(folder + "/" + name + ".png");
}

// The clue box as the screen shows it: covered, it is light grey and says
// in white how to uncover it; uncovered, it is dark and its clue is written
// in gold. Rubbed-clean spots show dark too, so both must hold: a dark left
// end and no white writing left.
bool boxLooksUncovered(const vec4& box) {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
  if (!xsessionReadScreen(&rgb, &width, &height)) return false;
  const int bx0 = std::max(0, (int)box.x), bx1 = std::min(width, (int)box.z);
  const int by0 = std::max(0, (int)box.y), by1 = std::min(height, (int)box.w);
  const int endX = bx0 + (bx1 - bx0) / 8;
  double sum = 0;
  int n = 0, white = 0;
  for (int y = by0 + (by1 - by0) / 4; y < by1 - (by1 - by0) / 4; ++y)
    for (int x = bx0; x < bx1; ++x) {
      const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
      white += p[0] > 225 && p[1] > 225 && p[2] > 225;
      if (x < endX) {
        sum += (p[0] + p[1] + p[2]) / (3.0 * 255.0);
        ++n;
      }
    }
  return n > 0 && sum / n < 0.3 && white < 20;
}

int savedClueState(const std::string& folder, int level) {
  return e2eReadSaved(folder, [level] { return g_currentProfile ? g_currentProfile->clueRevealed[level] : -1; });
}

// ---- the runs ---------------------------------------------------------------------

class PlayControls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    ASSERT_TRUE(xsessionStart(SCREEN_W, SCREEN_H)) << "Xvfb would not start";
  }

  void TearDown() override {
    run.stop();
    xsessionStop();
  }

  // From a first start to the clue page of the first level, by keys only; the
  // page has had the time to open.
  void openFirstClue() {
    // A window that fills the private screen: screen and game units agree.
    ASSERT_TRUE(run.prepare("clue", "<settings fullscreen=\"true\"/>"));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitLog("Page 7\n", &at, 180)) << run.logNear(at);
    ASSERT_TRUE(run.waitInput(7, &at, INPUT_WAIT)) << run.logNear(at);
    xgameRun::key(XK_Return);  // Play
    ASSERT_TRUE(run.waitLog("Page 29\n", &at, INPUT_WAIT)) << run.logNear(at);
    ASSERT_TRUE(run.waitInput(29, &at, INPUT_WAIT)) << run.logNear(at);
    xgameRun::key(XK_Return);  // the first chapter
    ASSERT_TRUE(run.waitLog("Page 30\n", &at, INPUT_WAIT)) << run.logNear(at);
    ASSERT_TRUE(run.waitInput(30, &at, INPUT_WAIT)) << run.logNear(at);
    xgameRun::key(XK_Return);  // its first stage
    ASSERT_TRUE(run.waitLog("Page 1\n", &at, INPUT_WAIT)) << run.logNear(at);
    ASSERT_TRUE(run.waitInput(1, &at, INPUT_WAIT)) << run.logNear(at);
    // The stage's intro runs 5.5 s of the game's clock, which a busy machine
    // stretches far beyond the wall clock's: the clue key is pressed until the
    // clue page opens. A press that comes late reaches the clue page, where
    // the key does nothing.
    bool clue = false;
    for (const testDeadline giveUp(INPUT_WAIT); !clue && !giveUp.passed();) {
      xgameRun::key(XK_c);
      clue = run.waitLog("Page 54\n", &at, 3.0);
    }
    ASSERT_TRUE(clue) << run.logNear(at);
    ASSERT_TRUE(run.waitInput(54, &at, INPUT_WAIT)) << run.logNear(at);
  }

  // The same, with the clue box's place read first: a box wide enough to rub.
  void openFirstClueBox(mouseClueLayout* layout) {
    *layout = mouseReadClueLayout(SCREEN_W, SCREEN_H, FIRST_STAGE);
    ASSERT_GE(layout->level, 0);
    ASSERT_GT(layout->box.z - layout->box.x, 100.0f);
    openFirstClue();
  }

  // Back to the level, then the game's own quit: the result is saved.
  void leaveAndStop() {
    xgameRun::key(XK_Escape);
    EXPECT_TRUE(run.waitLog("Page 1\n", &at, INPUT_WAIT)) << run.logNear(at);
    EXPECT_TRUE(run.waitInput(1, &at, INPUT_WAIT)) << run.logNear(at);
    EXPECT_EQ(run.stop(), 0);
  }

  xgameRun run;
  size_t at = 0;
};

TEST_F(PlayControls, OneKeyUncoversTheClue) {
  const mouseClueLayout layout = mouseReadClueLayout(SCREEN_W, SCREEN_H, FIRST_STAGE);
  ASSERT_GE(layout.level, 0);
  openFirstClue();
  // "Press a key to reveal the clue."
  const size_t keyAt = at;
  xgameRun::key(XK_Return);
  const bool seen = run.waitLog("Clue of level " + std::to_string(layout.level) + " seen\n", &at, INPUT_WAIT);
  saveScreen("clue_by_key");
  ASSERT_EQ(run.log().find("Page 15\n", keyAt), std::string::npos) << "the key went to the hints instead";
  ASSERT_TRUE(seen) << run.logNear(keyAt);
  leaveAndStop();
  EXPECT_EQ(savedClueState(run.dir(), layout.level), 1);
}

TEST_F(PlayControls, RubbingTheBoxWithTheMouseUncoversTheClue) {
  mouseClueLayout layout;
  openFirstClueBox(&layout);
  if (HasFatalFailure()) return;
  const vec4 r = layout.box;
  // "Rub the box to reveal the clue": pressed inside it, then back and forth
  // across it with the button held. The pointer is moved as desktop tools and
  // remote desktops move it (the server warps it; no device motion comes with
  // it), which is also the way the rubbing used to stop at the press point.
  const int left = (int)r.x + 10, right = (int)r.z - 10;
  const int y0 = (int)r.y + 10, y1 = (int)r.w - 10;
  xsessionFakeMotion(left, (y0 + y1) / 2);
  xsessionSync();
  xgameRun::pause(0.3);
  xsessionFakeButton(1, true);
  xsessionSync();
  // As a player does, until the box shows its clue: how many strokes that
  // takes depends on how many frames the game draws meanwhile (a busy machine
  // draws few), so the screen says when to stop, within a generous time.
  const int steps = 24;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool uncovered = false;
  for (int pass = 0; !uncovered && std::chrono::steady_clock::now() < end; ++pass) {
    const int y = y0 + (y1 - y0) * (pass % 5) / 4;
    for (int i = 0; i <= steps; ++i) {
      const int x = pass % 2 == 0 ? left + (right - left) * i / steps : right - (right - left) * i / steps;
      xsessionWarpPointer(x, y);
      xsessionSync();
      xgameRun::pause(0.025);
    }
    if (pass % 4 == 3) uncovered = boxLooksUncovered(r);
  }
  // A few more strokes, in case the look came early: they do no harm to an uncovered box.
  for (int i = 0; i <= steps * 8; ++i) {
    xsessionWarpPointer(left + (right - left) * (i % (steps + 1)) / steps, y0 + (y1 - y0) * (i / (steps + 1) % 5) / 4);
    xsessionSync();
    xgameRun::pause(0.025);
  }
  EXPECT_TRUE(uncovered) << "the box still looks covered";
  xsessionFakeButton(1, false);
  xsessionSync();
  // The dust left over fades on the game's clock before the clue counts as
  // seen; a busy machine's long frames stretch that.
  EXPECT_TRUE(run.waitLog("Clue of level " + std::to_string(layout.level) + " seen\n", &at, INPUT_WAIT))
      << run.logNear(at);
  saveScreen("clue_by_rubbing");
  leaveAndStop();
  EXPECT_EQ(savedClueState(run.dir(), layout.level), 1);
}

// How the game's frames fall while the mouse rubs.
enum rubFrames {
  RUB_STEADY,       // the game draws as fast as it can meanwhile
  RUB_LONG_FRAMES,  // each stroke, there and back, reaches the game in one long frame
  RUB_UNEVEN,       // the game stalls now and then, for random moments
};

class PlayControlsRub : public PlayControls, public ::testing::WithParamInterface<rubFrames> {};

// "Rub the box to reveal the clue", with a mouse: pressed inside the box, then
// strokes across it and back with the button held, in relative steps as a
// mouse moves the pointer. The strokes rub about three times the way the
// clue needs, and so much rubbing uncovers it however the game's frames fall:
// a loaded machine that gets a whole stroke in one frame sees the pointer end
// where it began, and must still count the way it went.
TEST_P(PlayControlsRub, RubbingTheBoxWithRelativeMouseStepsUncoversTheClue) {
  mouseClueLayout layout;
  openFirstClueBox(&layout);
  if (HasFatalFailure()) return;
  const vec4 r = layout.box;
  mousePlayer mouse(run);
  ASSERT_TRUE(mouse.begin());
  const float left = r.x + 12.0f, across = (r.z - r.x) - 24.0f;
  const float top = r.y + 12.0f, down = (r.w - r.y) - 24.0f;
  mouse.moveTo(left, top);
  mouse.press();

  const int STROKES = 9, STEP = 16;
  const int steps = std::max(1, (int)(across / STEP));
  std::unique_ptr<mouseStutter> stutter;
  if (GetParam() == RUB_UNEVEN) stutter = std::make_unique<mouseStutter>(run.pid(), 40u);
  for (int stroke = 0; stroke < STROKES; ++stroke) {
    // Each stroke a little lower, as a hand drifts.
    const int dy = (int)(down * ((stroke + 1) % 4) / 3.0f) - (int)(down * (stroke % 4) / 3.0f);
    if (GetParam() == RUB_LONG_FRAMES) kill(run.pid(), SIGSTOP);
    for (int i = 0; i < steps; ++i) {
      xsessionFakeRelativeMotion(STEP, 0);
      if (GetParam() != RUB_LONG_FRAMES) xgameRun::pause(0.012);
    }
    for (int i = 0; i < steps; ++i) {
      xsessionFakeRelativeMotion(-STEP, 0);
      if (GetParam() != RUB_LONG_FRAMES) xgameRun::pause(0.012);
    }
    xsessionFakeRelativeMotion(0, dy);
    xsessionSync();
    if (GetParam() == RUB_LONG_FRAMES) {
      kill(run.pid(), SIGCONT);
      xgameRun::pause(0.05);
    }
  }
  stutter.reset();
  mouse.release();
  // The dust left over fades on the game's clock before the clue counts as
  // seen; a busy machine's long frames stretch that.
  EXPECT_TRUE(run.waitLog("Clue of level " + std::to_string(layout.level) + " seen\n", &at, INPUT_WAIT))
      << run.logNear(at);
  bool uncovered = false;
  for (const testDeadline giveUp(INPUT_WAIT); !uncovered && !giveUp.passed();) uncovered = boxLooksUncovered(r);
  const char* const shots[] = {"steady", "long_frames", "uneven"};
  saveScreen(std::string("clue_by_mouse_") + shots[GetParam()]);
  EXPECT_TRUE(uncovered) << "the box still looks covered";
  leaveAndStop();
  EXPECT_EQ(savedClueState(run.dir(), layout.level), 1);
}

std::string rubFramesName(const ::testing::TestParamInfo<rubFrames>& info) {
  static const char* const names[] = {"Steady", "LongFrames", "Uneven"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Frames, PlayControlsRub, ::testing::Values(RUB_STEADY, RUB_LONG_FRAMES, RUB_UNEVEN),
                         rubFramesName);

TEST_F(PlayControls, InAWindowAOneFrameClickPressesTheCreditsBackAndEscapeOpensTheQuitPopup) {
  const int W = 1024, H = 576;
  const windowLayout layout = readWindowLayout(W, H);
  ASSERT_TRUE(layout.ok);
  ASSERT_TRUE(run.prepare("window", "<settings fullscreen=\"false\" width=\"" + std::to_string(W) +
                                        "\" height=\"" + std::to_string(H) + "\"/>"));
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.waitLog("Page 7\n", &at, 180)) << run.logNear(at);
  ASSERT_TRUE(run.waitInput(7, &at, INPUT_WAIT)) << run.logNear(at);
  const xsessionWindow window = run.window();
  ASSERT_TRUE(window.viewable);
  ASSERT_EQ(window.width, W);
  ASSERT_LT(window.width, SCREEN_W) << "a window, not the whole screen";

  xgameRun::click(window.x + (int)layout.infoX, window.y + (int)layout.infoY);
  ASSERT_TRUE(run.waitLog("Page 17\n", &at, INPUT_WAIT)) << run.logNear(at);
  ASSERT_TRUE(run.waitInput(17, &at, INPUT_WAIT)) << run.logNear(at);
  // Press and release sent together: a quick tap on a touchpad.
  xgameRun::click(window.x + (int)layout.backX, window.y + (int)layout.backY, 0);
  ASSERT_TRUE(run.waitLog("Page 7\n", &at, INPUT_WAIT)) << "the credits' Back ignored the click\n" << run.logNear(at);
  ASSERT_TRUE(run.waitInput(7, &at, INPUT_WAIT)) << run.logNear(at);

  // The keyboard belongs to the window wherever the pointer is.
  xsessionFakeMotion(2, 2);
  xsessionSync();
  xgameRun::pause(0.3);
  xgameRun::key(XK_Escape);
  ASSERT_TRUE(run.waitInput(UI_POPUP_PAGE_ID, &at, INPUT_WAIT)) << "Escape did not open the quit popup\n"
                                                                << run.logNear(at);
  saveScreen("quit_popup_in_a_window");
  // Down to Close, then accept: only the popup's Close ends the game. An
  // accept read in the same frame as the Down would press the button focused
  // before it, so the accept waits for the game to tell the focus moved.
  xgameRun::key(XK_Down);
  ASSERT_TRUE(run.waitLog("Focus moves to button ", &at, INPUT_WAIT)) << run.logNear(at);
  xgameRun::key(XK_Return);
  EXPECT_EQ(run.waitExit(30), 0) << "Escape did not open the quit popup\n" << run.logNear(at);
}

}  // namespace
