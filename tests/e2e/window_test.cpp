// The real game executable on a private X server: its window, the settings file
// and the log beside the executable, the two window kinds and Alt-Enter, SIGTERM,
// and a set-up failure. The X server is our own Xvfb (so no other test's window
// can take the keyboard), read and driven through Xlib and XTest, loaded at run time.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "file/file.h"
#include "platform/platform.h"
#include "testsupport.h"

// Last: Xlib's macros (None, Bool, True...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

// ---- Xlib through dlopen -------------------------------------------------------------

struct xlibApi {
  void* x11 = nullptr;
  void* xtst = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFetchName) fetchName = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XGetWindowAttributes) getAttributes = nullptr;
  decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
  decltype(&XSetInputFocus) setInputFocus = nullptr;
  decltype(&XSync) sync = nullptr;
  int (*fakeKey)(Display*, unsigned int, int, unsigned long) = nullptr;
  int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;

  bool load() {
    x11 = dlopen("libX11.so.6", RTLD_NOW);
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    openDisplay = (decltype(openDisplay))dlsym(x11, "XOpenDisplay");
    closeDisplay = (decltype(closeDisplay))dlsym(x11, "XCloseDisplay");
    queryTree = (decltype(queryTree))dlsym(x11, "XQueryTree");
    fetchName = (decltype(fetchName))dlsym(x11, "XFetchName");
    free = (decltype(free))dlsym(x11, "XFree");
    getAttributes = (decltype(getAttributes))dlsym(x11, "XGetWindowAttributes");
    keysymToKeycode = (decltype(keysymToKeycode))dlsym(x11, "XKeysymToKeycode");
    setInputFocus = (decltype(setInputFocus))dlsym(x11, "XSetInputFocus");
    sync = (decltype(sync))dlsym(x11, "XSync");
    fakeKey = (decltype(fakeKey))dlsym(xtst, "XTestFakeKeyEvent");
    fakeMotion = (decltype(fakeMotion))dlsym(xtst, "XTestFakeMotionEvent");
    return openDisplay && queryTree && fetchName && getAttributes && fakeKey && fakeMotion && setInputFocus;
  }
};

xlibApi g_x;
pid_t g_xvfb = -1;
std::string g_display;
Display* g_dpy = nullptr;
bool g_xvfbFailed = false;

struct windowGeometry {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// The top-level window with that title (no window manager: a child of the root).
windowGeometry findWindow(const char* title) {
  windowGeometry found;
  Window root = DefaultRootWindow(g_dpy), parent, *children = nullptr;
  unsigned int count = 0;
  g_x.sync(g_dpy, False);
  if (!g_x.queryTree(g_dpy, root, &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; i++) {
    char* name = nullptr;
    if (g_x.fetchName(g_dpy, children[i], &name) && name) {
      bool match = strcmp(name, title) == 0;
      g_x.free(name);
      XWindowAttributes attributes;
      if (match && g_x.getAttributes(g_dpy, children[i], &attributes)) {
        found = {children[i], attributes.x, attributes.y, attributes.width, attributes.height,
                 attributes.map_state == IsViewable};
      }
    }
  }
  if (children) g_x.free(children);
  return found;
}

template <typename Pred>
bool waitFor(Pred pred, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

windowGeometry waitForGeometry(int x, int y, int width, int height, int seconds = 10) {
  windowGeometry g;
  waitFor(
      [&] {
        g = findWindow("Jubix Kelvo");
        return g.viewable && g.x == x && g.y == y && g.width == width && g.height == height;
      },
      seconds);
  return g;
}

void pressAltEnter(const windowGeometry& window) {
  g_x.fakeMotion(g_dpy, -1, window.x + window.width / 2, window.y + window.height / 2, 0);
  g_x.setInputFocus(g_dpy, window.id, RevertToParent, CurrentTime);
  unsigned int alt = g_x.keysymToKeycode(g_dpy, XK_Alt_L), enter = g_x.keysymToKeycode(g_dpy, XK_Return);
  g_x.fakeKey(g_dpy, alt, True, 0);
  g_x.fakeKey(g_dpy, enter, True, 0);
  g_x.sync(g_dpy, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g_x.fakeKey(g_dpy, enter, False, 0);
  g_x.fakeKey(g_dpy, alt, False, 0);
  g_x.sync(g_dpy, False);
}

// Alt-Enter until the window has the given geometry. A loaded machine can swallow
// a synthetic key press while the window is still settling after the last switch
// (it has no focus yet), so the press is repeated a few times before giving up.
windowGeometry switchWithAltEnter(const windowGeometry& from, int x, int y, int width, int height) {
  windowGeometry window = from;
  for (int attempt = 0; attempt < 3; attempt++) {
    pressAltEnter(window);
    window = waitForGeometry(x, y, width, height, 5);
    if (window.viewable && window.x == x && window.y == y && window.width == width && window.height == height) break;
    window = findWindow("Jubix Kelvo");
  }
  return window;
}

// ---- the game process -------------------------------------------------------------

struct gameRun {
  pid_t pid = -1;
  std::string dir;  // where the executable (a copy) lives
};

// Exit code, or 128 + signal, or -1 on time-out (the process is then killed).
int waitExit(pid_t pid, double seconds) {
  int status = 0;
  bool done = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class GameWindow : public ::testing::Test {
 protected:
  // Xvfb picks a free display itself (-displayfd); another server starting at
  // the same moment can take it first, so try a few times.
  static bool startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_xvfb = fork();
    if (g_xvfb == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
            (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {0};
    ssize_t got = read(fds[0], buffer, sizeof(buffer) - 1);
    close(fds[0]);
    if (got > 0) {
      g_display = ":" + std::to_string(atoi(buffer));
      g_dpy = g_x.openDisplay(g_display.c_str());
    }
    if (g_dpy) return true;
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
    g_xvfb = -1;
    return false;
  }

  static void SetUpTestSuite() {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || !g_x.load()) return;
    for (int attempt = 0; attempt < 5 && !startXvfb(); attempt++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    g_xvfbFailed = !g_dpy;
  }

  static void TearDownTestSuite() {
    if (g_dpy) g_x.closeDisplay(g_dpy);
    g_dpy = nullptr;
    if (g_xvfb > 0) {
      kill(g_xvfb, SIGTERM);
      waitpid(g_xvfb, nullptr, 0);
    }
    g_xvfb = -1;
  }

  void SetUp() override {
    ASSERT_FALSE(g_xvfbFailed) << "Xvfb is installed but would not start";
    if (!g_dpy) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    // A private copy of the run directory, so that runs of other tests never
    // share its settings file or log.
    game.dir = fs::absolute(testMakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::copy_file(testBinaryPath("game/jubix-kelvo"), game.dir + "/jubix-kelvo");
    const fs::path runDir = testBinaryPath("game");
    for (const fs::directory_entry& entry : fs::directory_iterator(runDir)) {
      const std::string name = entry.path().filename().string();
      if (name == "jubix-kelvo" || name == "config.txt" || name == "vedevIzaro.log" || name == "savegame" ||
          name == "CMakeFiles" || name == "Makefile" || name == "cmake_install.cmake") {
        continue;
      }
      fs::create_symlink(entry.path(), game.dir + "/" + name);
    }
    // Without the packed archive the game reads loose files: the authored data.
    if (!fs::exists(runDir / "resources") && !fs::exists(runDir / "assets")) {
      fs::create_directory(game.dir + "/assets");
      fs::create_directory_symlink(testSourcePath("data"), game.dir + "/assets/data");
    }
    elsewhere = fs::absolute(testMakeTempDir(std::string("cwd_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }

  void TearDown() override {
    if (game.pid > 0 && waitpid(game.pid, nullptr, WNOHANG) == 0) {
      kill(game.pid, SIGKILL);
      waitpid(game.pid, nullptr, 0);
    }
  }

  // Started from another directory, as a player's launcher would.
  void start(bool withDisplay = true) {
    game.pid = fork();
    if (game.pid == 0) {
      if (chdir(elsewhere.c_str()) != 0) _exit(126);
      if (withDisplay) {
        setenv("DISPLAY", g_display.c_str(), 1);
      } else {
        // No usable video at all (SDL would otherwise fall back to an off-screen driver).
        unsetenv("DISPLAY");
        setenv("SDL_VIDEODRIVER", "none", 1);
      }
      // Leaks inside the system's GL driver are not the game's.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      std::string exe = game.dir + "/jubix-kelvo";
      execl(exe.c_str(), exe.c_str(), (char*)nullptr);
      _exit(127);
    }
  }

  std::string file(const std::string& name) {
    std::string text;
    testReadFile(game.dir + "/" + name, &text);
    return text;
  }

  int stop() {
    kill(game.pid, SIGTERM);
    int code = waitExit(game.pid, 20);
    game.pid = -1;
    return code;
  }

  gameRun game;
  std::string elsewhere;
};

std::string settingsText(bool fullscreen, int width, int height) {
  return std::string("<settings fullscreen=\"") + (fullscreen ? "true" : "false") + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" aspectRatioWidth=\"16\" aspectRatioHeight=\"9\" />\n";
}

TEST_F(GameWindow, StartsBesideItselfAndEndsCleanlyOnSigterm) {
  start();
  windowGeometry window = waitForGeometry(0, 0, 1920, 1080);
  EXPECT_TRUE(window.viewable) << "no 1920x1080 window titled \"Jubix Kelvo\"";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(stop(), 0);

  EXPECT_EQ(file("config.txt"), settingsText(false, 1920, 1080));
  EXPECT_FALSE(fs::exists(elsewhere + "/config.txt"));
  EXPECT_FALSE(fs::exists(elsewhere + "/vedevIzaro.log"));
  std::string log = file("vedevIzaro.log");
  EXPECT_EQ(log.rfind("Log created by Jubix Kelvo on: ", 0), 0u) << log;
  size_t at = 0;
  // Tear-down saves the game after "EngineUnSetup", then closes the log.
  for (const char* line : {"\n\n", "Setting screen resolution 1920 1080\n", "Engine SetupSubsystems done\n",
                           "App setup done\n", "EngineSetupHW done\n", "EngineUnSetup\n", "Saving state to "}) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found + strlen(line);
  }
  EXPECT_EQ(log.find("EngineSetupHW done\n", at), std::string::npos) << "one run in the log";
}

TEST_F(GameWindow, OpensAtTheConfiguredSizeAndAltEnterSwitchesBothWays) {
  ASSERT_TRUE(testWriteFile(game.dir + "/config.txt", settingsText(false, 1280, 720)));
  start();
  windowGeometry window = waitForGeometry(320, 180, 1280, 720);
  ASSERT_TRUE(window.viewable) << "window at " << window.x << "," << window.y << " " << window.width << "x"
                               << window.height;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  window = switchWithAltEnter(window, 0, 0, 1920, 1080);
  EXPECT_TRUE(window.viewable && window.width == 1920 && window.height == 1080) << "fullscreen: " << window.x << "," << window.y << " " << window.width << "x"
                               << window.height;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  window = switchWithAltEnter(window, 320, 180, 1280, 720);
  EXPECT_TRUE(window.viewable && window.width == 1280 && window.height == 720) << "windowed again: " << window.x << "," << window.y << " " << window.width << "x"
                               << window.height;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(stop(), 0);

  EXPECT_EQ(file("config.txt"), settingsText(false, 1280, 720));
  std::string log = file("vedevIzaro.log");
  size_t at = 0;
  for (const char* line : {"Alt-Enter detected within input\n", "Changing to fullscreen\n",
                           "Alt-Enter detected within input\n", "Changing to windowed\n"}) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found + strlen(line);
  }
}

TEST_F(GameWindow, AFullscreenStartCoversTheScreen) {
  ASSERT_TRUE(testWriteFile(game.dir + "/config.txt", "<settings fullscreen=\"true\"/>"));
  start();
  windowGeometry window = waitForGeometry(0, 0, 1920, 1080);
  EXPECT_TRUE(window.viewable);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(file("config.txt"), settingsText(true, 1920, 1080));
}

TEST_F(GameWindow, ASetupFailureExitsWithOneAndNoBox) {
  start(false);
  EXPECT_EQ(waitExit(game.pid, 20), 1);
  game.pid = -1;
  std::string log = file("vedevIzaro.log");
  EXPECT_EQ(log.find("App setup done"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(game.dir + "/config.txt"));
}

// ---- the SDL back end in this process ------------------------------------------------

std::vector<bool> g_backSeen;
bool recordBack(void*) {
  g_backSeen.push_back(engineCheckFlag(ENGINE_FLAG_BACK));
  return true;
}

TEST_F(GameWindow, EscapeIsBackInExactlyOneUpdate) {
  setenv("DISPLAY", g_display.c_str(), 1);
  const fs::path before = fs::current_path();
  fs::current_path(game.dir);  // where the data is
  enginePlatformUseBackend(platformGetSdlBackend());
  engineInit(nullptr);
  engineInit_setAppName("Escape Test");
  engineInit_setShortName("escapetest");
  engineInit_setCallback(ENGINE_CB_UPDATE, recordBack);
  fileAddSearchPath("resources/vedevizaro.dat");  // the shaders, as the game mounts them
  ASSERT_TRUE(engineSetup());
  auto pass = [] {
    enginePlatformGetBackend()->pumpMessages();
    engineDoUpdateAndRender();
  };
  pass();
  g_backSeen.clear();
  SDL_Event event;
  memset(&event, 0, sizeof(event));
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(enginePlatformGetSdlWindow()));
  SDL_PushEvent(&event);
  for (int i = 0; i < 4; i++) pass();
  EXPECT_EQ(g_backSeen, (std::vector<bool>{true, false, false, false}));

  // A close request tears down through the window procedure.
  SDL_Event quit;
  memset(&quit, 0, sizeof(quit));
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  enginePlatformGetBackend()->pumpMessages();
  EXPECT_TRUE(engineCheckFlag(ENGINE_FLAG_STOPPED));
  EXPECT_TRUE(g_platform.quitMessage);
  fs::current_path(before);
}

}  // namespace
