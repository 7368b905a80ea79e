// The real game executable on a private X server, played with the keyboard
// only (XTest key events): from a first start through the menus to the first
// level, the level solved by its stored moves, the level-complete page shown;
// SIGTERM ends it with exit code 0 and a second start keeps the progress; a
// SIGKILL while the page is shown keeps it too.
//
// The X server and the game are children that die with this process
// (PR_SET_PDEATHSIG) and are killed in tear-down.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "puzzle/rules/kelvoProgress.h"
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

  int stopGame() { return run.stop(); }
  std::string log() { return run.log(); }
  bool waitLog(const std::string& line, size_t* from, double seconds) { return run.waitLog(line, from, seconds); }
  void key(unsigned long sym) { xgameRun::key(sym); }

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

// From the start to the last move of the first level, by keyboard: each key
// once the page takes input, however long its fade takes on this machine.
void playFirstLevel(xgameRun& run, const firstLevel& first, size_t* at) {
  ASSERT_TRUE(run.waitLog("Page 7\n", at, 180)) << run.log().substr(0, 3000);
  // Play on the main menu, the first chapter, the first stage.
  ASSERT_TRUE(run.waitInput(7, at, INPUT_WAIT)) << run.logNear(*at);
  xgameRun::key(XK_Return);
  ASSERT_TRUE(run.waitLog("Page 29\n", at, INPUT_WAIT)) << run.logNear(*at);
  ASSERT_TRUE(run.waitInput(29, at, INPUT_WAIT)) << run.logNear(*at);
  xgameRun::key(XK_Return);
  ASSERT_TRUE(run.waitLog("Page 30\n", at, INPUT_WAIT)) << run.logNear(*at);
  ASSERT_TRUE(run.waitInput(30, at, INPUT_WAIT)) << run.logNear(*at);
  xgameRun::key(XK_Return);
  ASSERT_TRUE(run.waitLog("Page 1\n", at, INPUT_WAIT)) << run.logNear(*at);
  ASSERT_TRUE(run.waitInput(1, at, INPUT_WAIT)) << run.logNear(*at);
  // The level takes moves once its board is at rest with none made (the
  // stage's intro has ended); each move is made once the one before has
  // come to rest, as the log says.
  const std::string prefix = "Level " + std::to_string(first.level) + ": ";
  ASSERT_TRUE(run.waitLog(prefix + "0 moves, the board at rest\n", at, INPUT_WAIT)) << run.logNear(*at);
  int hero = 0, made = 0;
  for (const auto& move : first.moves) {
    // Another hero: the next-hero key until the log shows it chosen.
    for (int tries = 0; hero != move.first; ++tries) {
      ASSERT_LT(tries, 4) << "hero " << move.first << " was never chosen\n" << run.logNear(*at);
      xgameRun::key(XK_space);
      ASSERT_TRUE(run.waitLog(prefix + "hero ", at, INPUT_WAIT)) << run.logNear(*at);
      const size_t number = *at;
      ASSERT_TRUE(run.waitLog(" chosen\n", at, INPUT_WAIT)) << run.logNear(*at);
      hero = atoi(run.log().c_str() + number);
    }
    xgameRun::key(keyOfMove(move.second));
    ++made;
    if (made == (int)first.moves.size()) break;  // the last move ends the level
    ASSERT_TRUE(run.waitLog(prefix + std::to_string(made) + " moves, the board at rest\n", at, INPUT_WAIT))
        << run.logNear(*at);
  }
}

// Starts the game and plays the first level (told in *first) by keyboard.
void startAndPlayFirstLevel(xgameRun& run, firstLevel* first, size_t* at) {
  *first = readFirstLevel();
  ASSERT_GE(first->level, 0);
  ASSERT_FALSE(first->moves.empty());
  ASSERT_TRUE(run.start());
  playFirstLevel(run, *first, at);
}

TEST_F(PlayKeyboard, FirstLevelByKeyboardThenSigtermKeepsTheProgress) {
  firstLevel first;
  size_t at = 0;
  startAndPlayFirstLevel(run, &first, &at);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitLog("Page 3\n", &at, INPUT_WAIT)) << run.logNear(at);
  // The result is saved as the page opens; the game's own quit saves it too.
  EXPECT_EQ(stopGame(), 0);

  // A second start reads the progress back.
  const int level = first.level;
  EXPECT_GE(e2eReadSaved(run.dir(), [level] { return g_currentProfile ? g_currentProfile->levelsCompleted[level] : -1; }),
            1);
}

// A game killed (a crash, a power cut) while the page after a first win is
// shown keeps the win. The page hands the win to the storage as it opens,
// before it takes a key; the kill comes as soon as that save is on the disk
// (the storage logs it), or at once when the page takes input without a save
// on its way, as a player's kill could. How long the page has been shown
// plays no part.
TEST_F(PlayKeyboard, AKillWhileTheWinIsShownKeepsTheWin) {
  firstLevel first;
  size_t at = 0;
  startAndPlayFirstLevel(run, &first, &at);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitLog("Page 3\n", &at, INPUT_WAIT)) << run.logNear(at);
  const size_t pageOpened = at;
  ASSERT_TRUE(run.waitInput(3, &at, INPUT_WAIT)) << run.logNear(at);
  const std::string text = log();
  const std::string saving = "Saving state to ";
  const size_t asked = text.find(saving, pageOpened);
  const bool askedBeforeInput = asked != std::string::npos && asked < at;
  EXPECT_TRUE(askedBeforeInput) << "the page took input with no save of the win on its way\n" << run.logNear(at);
  if (askedBeforeInput) {
    // The state file that save writes, then the storage's word that it is on the disk.
    const size_t nameAt = asked + saving.size();
    const std::string file = text.substr(nameAt, text.find('\n', nameAt) - nameAt);
    size_t written = asked;
    ASSERT_TRUE(waitLog("localStorageManager save " + file + ", length ", &written, INPUT_WAIT))
        << run.logNear(written);
    ASSERT_TRUE(waitLog("localStorageManager save success\n", &written, INPUT_WAIT)) << run.logNear(written);
  }
  ASSERT_EQ(kill(run.pid(), SIGKILL), 0);
  EXPECT_EQ(run.waitExit(INPUT_WAIT), 128 + SIGKILL);
  // The next start writes a log of its own over this one.
  const std::string played = log().substr(pageOpened);

  // The next start has the level solved, and the pack's pearls count it.
  const int level = first.level;
  int pearls = -1;
  const int solved = e2eReadSaved(run.dir(), [level, &pearls] {
    if (!g_currentProfile) return -1;
    pearls = kelvoGetCurrentPackPearls(false);
    return g_currentProfile->levelsCompleted[level];
  });
  EXPECT_GE(solved, 1) << played;
  EXPECT_GE(pearls, 1) << played;
}

}  // namespace
