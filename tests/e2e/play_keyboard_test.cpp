// The real game executable on a private X server, played with the keyboard
// only (XTest key events): from a first start through the menus to the first
// level, the level solved by its stored moves, the level-complete page shown;
// SIGTERM ends it with exit code 0 and a second start keeps the progress.
//
// The X server and the game are children that die with this process
// (PR_SET_PDEATHSIG) and are killed in tear-down.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "childproc.h"
#include "e2edriver.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "testsupport.h"
#include "xsession.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

class PlayKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    ASSERT_TRUE(xsessionStart(1280, 720)) << "Xvfb would not start";
    dir = fs::absolute(testMakeTempDir("play")).string();
    fs::copy_file(testBinaryPath("game/jubix-kelvo"), dir + "/jubix-kelvo");
    fs::create_directory_symlink(testBinaryPath("game/resources"), dir + "/resources");
    std::string levels;
    if (testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels)) {
      fs::create_directory(dir + "/assets");
      testWriteFile(dir + "/assets/levels_jubix.txt", levels);
    }
    // A window that fills the private screen: the keyboard goes to it.
    testWriteFile(dir + "/config.txt", "<settings fullscreen=\"true\"/>\n");
  }

  void TearDown() override {
    if (game > 0) childKill(game);
    game = -1;
    xsessionStop();
  }

  void startGame() {
    childOptions options;
    options.workDir = dir;
    options.env = {{"DISPLAY", xsessionDisplayName()}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"},
                   // An English desktop: a language the game does not offer would open the language page.
                   {"LANGUAGE", "en_US"}, {"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}};
    options.unsetEnv = {"WAYLAND_DISPLAY", "LC_MESSAGES"};
    game = childStart({dir + "/jubix-kelvo"}, options);
  }

  int stopGame() {
    int code = childStop(game, 30);
    game = -1;
    return code;
  }

  std::string log() {
    std::string text;
    testReadFile(dir + "/vedevIzaro.log", &text);
    return text;
  }

  // Waits (real time) for a line after the given offset of the log.
  bool waitLog(const std::string& line, size_t* from, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (game > 0 && childWait(game, 0) >= 0) {
        game = -1;
        return false;
      }
      std::string text = log();
      size_t at = text.find(line, *from);
      if (at != std::string::npos) {
        *from = at + line.size();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void key(unsigned long sym, int holdMs = 60) {
    unsigned int code = xsessionKeycode(sym);
    xsessionFakeKey(code, true);
    xsessionSync();
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    xsessionFakeKey(code, false);
    xsessionSync();
  }

  static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

  pid_t game = -1;
  std::string dir;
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

int savedLevelState(const std::string& folder, int level) {
  e2eDriver d;
  e2eOptions options;
  options.folder = folder;
  options.keepFolder = true;
  int state = -1;
  if (d.start(options) && d.waitLoaded() && g_currentProfile) state = g_currentProfile->levelsCompleted[level];
  d.stop();
  return state;
}

TEST_F(PlayKeyboard, FirstLevelByKeyboardThenSigtermKeepsTheProgress) {
  const firstLevel first = readFirstLevel();
  ASSERT_GE(first.level, 0);
  ASSERT_FALSE(first.moves.empty());

  startGame();
  size_t at = 0;
  ASSERT_TRUE(waitLog("Page 7\n", &at, 180)) << log().substr(0, 3000);
  pause(1.7 + 0.5);
  // Play on the main menu, the first chapter, the first stage.
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 29\n", &at, 20)) << log().substr(at > 2000 ? at - 2000 : 0);
  pause(1.3 + 0.5);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 30\n", &at, 20)) << log().substr(at > 2000 ? at - 2000 : 0);
  pause(1.3 + 1.0);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 1\n", &at, 30)) << log().substr(at > 2000 ? at - 2000 : 0);
  // The stage's intro ends before the level takes moves.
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
  EXPECT_TRUE(waitLog("Page 3\n", &at, 20)) << log().substr(at > 3000 ? at - 3000 : 0);
  pause(4.5);  // the result is saved 4 s into the page
  EXPECT_EQ(stopGame(), 0);

  // A second start reads the progress back.
  EXPECT_GE(savedLevelState(dir, first.level), 1);
}

}  // namespace
