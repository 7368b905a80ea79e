// The real game executable on a private X server, played with the keyboard
// only (XTest key events): from a first start through the menus to the first
// level, the level solved by its stored moves, the level-complete page shown;
// SIGTERM ends it with exit code 0 and a second start keeps the progress.
//
// The X server and the game are children that die with this process
// (PR_SET_PDEATHSIG) and are killed in tear-down.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2edriver.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"

// Last: Xlib's macros (None, Bool, True...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

struct xApi {
  void* x11 = nullptr;
  void* xtst = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  int (*fakeKey)(Display*, unsigned int, int, unsigned long) = nullptr;

  bool load() {
    x11 = dlopen("libX11.so.6", RTLD_NOW);
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    openDisplay = (decltype(openDisplay))dlsym(x11, "XOpenDisplay");
    closeDisplay = (decltype(closeDisplay))dlsym(x11, "XCloseDisplay");
    keysymToKeycode = (decltype(keysymToKeycode))dlsym(x11, "XKeysymToKeycode");
    sync = (decltype(sync))dlsym(x11, "XSync");
    setErrorHandler = (decltype(setErrorHandler))dlsym(x11, "XSetErrorHandler");
    fakeKey = (decltype(fakeKey))dlsym(xtst, "XTestFakeKeyEvent");
    return openDisplay && closeDisplay && keysymToKeycode && sync && setErrorHandler && fakeKey;
  }
};

xApi g_x;

// An X error must fail the test, not end the process.
int onXError(Display*, XErrorEvent* event) {
  ADD_FAILURE() << "X error " << (int)event->error_code;
  return 0;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env,
            int stdoutFd = -1) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  int devnull = open("/dev/null", O_WRONLY);
  dup2(stdoutFd >= 0 ? stdoutFd : devnull, 1);
  dup2(devnull, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Exit code, or 128 + signal; -1 when it did not end in time (it is then killed).
int waitExit(pid_t pid, double seconds) {
  int status = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class PlayKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || !g_x.load()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    g_x.setErrorHandler(onXError);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    for (int attempt = 0; attempt < 5 && !dpy; ++attempt) {
      xvfb = fork();
      if (xvfb == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
              (char*)nullptr);
        _exit(127);
      }
      char buffer[32] = {0};
      ssize_t got = read(fds[0], buffer, sizeof(buffer) - 1);
      if (got > 0) {
        display = ":" + std::to_string(atoi(buffer));
        dpy = g_x.openDisplay(display.c_str());
      }
      if (!dpy) {
        kill(xvfb, SIGKILL);
        waitpid(xvfb, nullptr, 0);
        xvfb = -1;
      }
    }
    close(fds[0]);
    close(fds[1]);
    ASSERT_NE(dpy, nullptr) << "Xvfb would not start";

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
    if (game > 0) {
      kill(game, SIGKILL);
      waitpid(game, nullptr, 0);
    }
    if (dpy) g_x.closeDisplay(dpy);
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      if (waitExit(xvfb, 5) < 0) xvfb = -1;
    }
  }

  void startGame() {
    game = spawn({dir + "/jubix-kelvo"}, dir,
                 {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
  }

  int stopGame() {
    kill(game, SIGTERM);
    int code = waitExit(game, 30);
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
      if (game > 0 && waitpid(game, nullptr, WNOHANG) == game) {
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

  void key(KeySym sym, int holdMs = 60) {
    unsigned int code = g_x.keysymToKeycode(dpy, sym);
    g_x.fakeKey(dpy, code, True, 0);
    g_x.sync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    g_x.fakeKey(dpy, code, False, 0);
    g_x.sync(dpy, False);
  }

  static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

  pid_t xvfb = -1, game = -1;
  Display* dpy = nullptr;
  std::string display, dir;
};

KeySym keyOfMove(int direction) {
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
  ASSERT_TRUE(waitLog("Page 7 ", &at, 180)) << log().substr(0, 3000);
  pause(1.7 + 0.5);
  // Play on the main menu, the first chapter, the first stage.
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 29 ", &at, 20)) << log().substr(at > 2000 ? at - 2000 : 0);
  pause(1.3 + 0.5);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 30 ", &at, 20)) << log().substr(at > 2000 ? at - 2000 : 0);
  pause(1.3 + 1.0);
  key(XK_Return);
  ASSERT_TRUE(waitLog("Page 1 ", &at, 30)) << log().substr(at > 2000 ? at - 2000 : 0);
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
  EXPECT_TRUE(waitLog("Page 3 ", &at, 20)) << log().substr(at > 3000 ? at - 3000 : 0);
  pause(4.5);  // the result is saved 4 s into the page
  EXPECT_EQ(stopGame(), 0);

  // A second start reads the progress back.
  EXPECT_GE(savedLevelState(dir, first.level), 1);
}

}  // namespace
