// The real game executable on a private X server, played with the keyboard
// only (XTest key events): from a first start through the menus to the first
// level, the level solved by its stored moves, the level-complete page shown;
// SIGTERM ends it with exit code 0 and a second start keeps the progress.
//
// The X server and the game are children that die with this process
// (PR_SET_PDEATHSIG) and are killed in tear-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "testsupport.h"
#include "xgame.h"
#include "xsession.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/keysym.h>

namespace {

// How long the game may take to answer a key: a page change and its fade, on
// a machine with every core busy.
const double INPUT_WAIT = 120.0;

class PlayKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    ASSERT_TRUE(xsessionStart(1280, 720)) << "Xvfb would not start";
    // A window that fills the private screen: the keyboard goes to it.
    ASSERT_TRUE(run.prepare("play", "<settings fullscreen=\"true\"/>"));
  }

  void TearDown() override {
    run.stop();
    xsessionStop();
  }

  void startGame() { ASSERT_TRUE(run.start()); }
  int stopGame() { return run.stop(); }
  std::string log() { return run.log(); }
  bool waitLog(const std::string& line, size_t* from, double seconds) { return run.waitLog(line, from, seconds); }
  void key(unsigned long sym) { xgameRun::key(sym); }
  static void pause(double seconds) { xgameRun::pause(seconds); }

  xgameRun run;
};

unsigned long keyOfMove(int direction) {
  switch (direction) {
    case KELVO_MOVE_UP: return XK_Up;
    case KELVO_MOVE_RIGHT: return XK_Right;
    case KELVO_MOVE_DOWN: return XK_Down;
    default: return XK_Left;
  }
}

// What the first level of this edition is and how it is solved, read from the
// game's own data in this process (a short headless run on the same archive).
struct firstLevel {
  int level = -1;
  std::vector<std::pair<int, int>> moves;
};

firstLevel readFirstLevel() {
  firstLevel out;
  e2eDriver d;
  if (!d.start()) return out;
  if (d.waitLoaded()) {
    out.level = g_stages[88].levels[0];
    out.moves = e2eSolutionOf(out.level);
  }
  d.stop();
  return out;
}

TEST_F(PlayKeyboard, FirstLevelByKeyboardThenSigtermKeepsTheProgress) {
  const firstLevel first = readFirstLevel();
  ASSERT_GE(first.level, 0);
  ASSERT_FALSE(first.moves.empty());

  startGame();
  size_t at = 0;
  ASSERT_TRUE(waitLog("Page 7\n", &at, 180)) << log().substr(0, 3000);
  // Play on the main menu, the first chapter, the first stage: each key once
  // the page takes input, however long its fade takes on this machine.
  ASSERT_TRUE(run.waitInput(7, &at, INPUT_WAIT)) << run.logNear(at);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 29\n", &at, INPUT_WAIT)) << run.logNear(at);
  ASSERT_TRUE(run.waitInput(29, &at, INPUT_WAIT)) << run.logNear(at);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 30\n", &at, INPUT_WAIT)) << run.logNear(at);
  ASSERT_TRUE(run.waitInput(30, &at, INPUT_WAIT)) << run.logNear(at);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 1\n", &at, INPUT_WAIT)) << run.logNear(at);
  ASSERT_TRUE(run.waitInput(1, &at, INPUT_WAIT)) << run.logNear(at);
  // The stage's intro ends before the level takes moves (5.5 s of the game's
  // clock from the page's start, which never runs ahead of the wall clock).
  pause(6.0);
  int hero = 0;
  for (const auto& move : first.moves) {
    // Another hero: the next-hero key until it is shown (they take turns in order).
    while (hero != move.first) {
      key(XK_space);
      pause(0.4);
      hero = (hero + 1) % 4;
    }
    key(keyOfMove(move.second));
    pause(1.5);
  }
  EXPECT_TRUE(waitLog("Page 3\n", &at, INPUT_WAIT)) << log().substr(at > 3000 ? at - 3000 : 0);
  pause(4.5);  // the result is saved 4 s into the page
  EXPECT_EQ(stopGame(), 0);

  // A second start reads the progress back.
  const int level = first.level;
  EXPECT_GE(e2eReadSaved(run.dir(), [level] { return g_currentProfile ? g_currentProfile->levelsCompleted[level] : -1; }),
            1);
}

}  // namespace
