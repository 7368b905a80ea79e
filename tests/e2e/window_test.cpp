// The real game executable on a private X server: its window, the settings file
// and the log beside the executable, the two window kinds and Alt-Enter, SIGTERM,
// and a set-up failure. The X server is our own Xvfb (so no other test's window
// can take the keyboard), read and driven through Xlib and XTest (tests/support).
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
#include "file/archive.h"
#include "file/file.h"
#include "platform/platform.h"
#include "childproc.h"
#include "testsupport.h"
#include "xsession.h"

#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

using windowGeometry = xsessionWindow;

bool g_xvfbFailed = false;

// Limits for waits that end as soon as their condition holds. They only bound
// a failing run: a machine with every core busy and a sanitizer build can
// take over a minute to show the game's first window.
const int WINDOW_WAIT_SECONDS = 120;
const int SWITCH_WAIT_SECONDS = 60;
const int EXIT_WAIT_SECONDS = 90;

windowGeometry findWindow(const char* title) { return xsessionFindWindow(title); }

template <typename Pred>
bool waitFor(Pred pred, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

windowGeometry waitForGeometry(int x, int y, int width, int height, int seconds = WINDOW_WAIT_SECONDS) {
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
  xsessionFakeMotion(window.x + window.width / 2, window.y + window.height / 2);
  xsessionFocus(window);
  unsigned int alt = xsessionKeycode(XK_Alt_L), enter = xsessionKeycode(XK_Return);
  xsessionFakeKey(alt, true);
  xsessionFakeKey(enter, true);
  xsessionSync();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xsessionFakeKey(enter, false);
  xsessionFakeKey(alt, false);
  xsessionSync();
}

// How many times the game's log (at `logPath`) says it saw Alt-Enter.
int altEntersSeen(const std::string& logPath) {
  std::string log;
  testReadFile(logPath, &log);
  int seen = 0;
  for (size_t at = log.find("Alt-Enter detected within input\n"); at != std::string::npos;
       at = log.find("Alt-Enter detected within input\n", at + 1)) {
    ++seen;
  }
  return seen;
}

// Alt-Enter, then the wait for the given geometry. A loaded machine can
// swallow a synthetic key press while the window is still settling after the
// last switch (it has no focus yet), so a press the game's log does not show
// is repeated a few times; a press it shows is never repeated, as a second one
// would switch back.
windowGeometry switchWithAltEnter(const windowGeometry& from, const std::string& logPath, int x, int y, int width,
                                  int height) {
  windowGeometry window = from;
  const int before = altEntersSeen(logPath);
  for (int attempt = 0; attempt < 3; attempt++) {
    pressAltEnter(window);
    if (waitFor([&] { return altEntersSeen(logPath) > before; }, SWITCH_WAIT_SECONDS)) break;
    window = findWindow("Jubix Kelvo");
  }
  return waitForGeometry(x, y, width, height);
}

// ---- the game process -------------------------------------------------------------

struct gameRun {
  pid_t pid = -1;
  std::string dir;     // where the executable (a copy) lives
  std::string output;  // its stdout and stderr
};

// Exit code, or 128 + signal, or -1 on time-out (the process is then killed).
int waitExit(pid_t pid, double seconds) {
  int code = childWait(pid, seconds);
  if (code < 0) childKill(pid);
  return code;
}

class GameWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!xsessionAvailable()) return;
    g_xvfbFailed = !xsessionStart(1920, 1080);
  }

  static void TearDownTestSuite() { xsessionStop(); }

  void SetUp() override {
    ASSERT_FALSE(g_xvfbFailed) << "Xvfb is installed but would not start";
    if (!xsessionConnection()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A private copy of the run directory, so that runs of other tests never
    // share its settings file or log.
    game.dir = fs::absolute(testMakeTempDir(name));
    game.output = fs::absolute("output_" + name + ".txt");
    fs::remove(game.output);
    fs::copy_file(testBinaryPath("game/jubix-kelvo"), game.dir + "/jubix-kelvo");
    const fs::path runDir = testBinaryPath("game");
    for (const fs::directory_entry& entry : fs::directory_iterator(runDir)) {
      const std::string entryName = entry.path().filename().string();
      if (entryName == "jubix-kelvo" || entryName == "config.txt" || entryName == "vedevIzaro.log" ||
          entryName == "savegame" || entryName == "CMakeFiles" || entryName == "Makefile" ||
          entryName == "cmake_install.cmake") {
        continue;
      }
      fs::create_symlink(entry.path(), game.dir + "/" + entryName);
    }
    // Without the packed archive the game reads loose files: the authored data.
    if (!fs::exists(runDir / "resources") && !fs::exists(runDir / "assets")) {
      fs::create_directory(game.dir + "/assets");
      fs::create_directory_symlink(testSourcePath("data"), game.dir + "/assets/data");
    }
    elsewhere = fs::absolute(testMakeTempDir("cwd_" + name));
  }

  void TearDown() override {
    childKill(game.pid);
    game.pid = -1;
  }

  // Started from another directory, as a player's launcher would.
  // Without a display: no usable video at all, and `display` (when given) the
  // display the game is told of all the same.
  void start(bool withDisplay = true, const std::string& display = "") {
    childOptions options;
    options.workDir = elsewhere;
    options.outputFile = game.output;
    if (withDisplay) {
      options.env.push_back({"DISPLAY", xsessionDisplayName()});
    } else {
      // SDL would otherwise fall back to an off-screen driver.
      options.env.push_back({"SDL_VIDEODRIVER", "none"});
      if (display.empty()) {
        options.unsetEnv.push_back("DISPLAY");
      } else {
        options.env.push_back({"DISPLAY", display});
        // Where its own box fails SDL tries a program's (zenity), which could
        // claim to have shown one on a display it cannot reach.
        options.env.push_back({"PATH", game.dir});
      }
    }
    // Leaks inside the system's GL driver are not the game's.
    options.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
    options.env.push_back({"SDL_AUDIODRIVER", "dummy"});
    options.unsetEnv.push_back("WAYLAND_DISPLAY");
    game.pid = childStart({game.dir + "/jubix-kelvo"}, options);
    ASSERT_GT(game.pid, 0);
  }

  std::string file(const std::string& name) {
    std::string text;
    testReadFile(game.dir + "/" + name, &text);
    return text;
  }

  // What the game printed, for failure messages.
  std::string output() {
    std::string text;
    testReadFile(game.output, &text);
    return "game output:\n" + text.substr(0, 4000);
  }

  int stop() {
    int code = childStop(game.pid, EXIT_WAIT_SECONDS);
    game.pid = -1;
    return code;
  }

  // A message box the game shows is photographed and answered, so no wait on the
  // game can hang on it. (The X server of these tests has none of the fonts SDL's
  // box asks for, so there the box fails at once and only its printed text is
  // seen; a server with them shows it.) True when there was one.
  bool answerBox(const std::string& shot) {
    xsessionWindow box = findWindow("Error");
    if (!box.viewable) return false;
    screenshot("box_" + shot);
    xsessionFocus(box);
    unsigned int enter = xsessionKeycode(XK_Return);
    xsessionFakeKey(enter, true);
    xsessionFakeKey(enter, false);
    xsessionSync();
    return true;
  }

  // The exit code (-1 when the game had to be killed), answering boxes meanwhile.
  int waitExitAnsweringBoxes(const std::string& shot, bool* answered = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(EXIT_WAIT_SECONDS);
    while (std::chrono::steady_clock::now() < end) {
      int code = childWait(game.pid, 0.2);
      if (code >= 0) {
        game.pid = -1;
        return code;
      }
      if (answerBox(shot) && answered) *answered = true;
    }
    childKill(game.pid);
    game.pid = -1;
    return -1;
  }

  // The whole screen, to look at.
  void screenshot(const std::string& name) {
    const std::string folder = testBinaryPath("tests/screenshots");
    fs::create_directories(folder);
    EXPECT_TRUE(xsessionSaveScreenshot(folder + "/window_" + name + ".png"));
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
  EXPECT_TRUE(window.viewable) << "no 1920x1080 window titled \"Jubix Kelvo\"\n" << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screenshot("default");
  EXPECT_EQ(stop(), 0) << output();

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
                               << window.height << "\n" << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  window = switchWithAltEnter(window, game.dir + "/vedevIzaro.log", 0, 0, 1920, 1080);
  EXPECT_TRUE(window.viewable && window.width == 1920 && window.height == 1080) << "fullscreen: " << window.x << "," << window.y << " " << window.width << "x"
                               << window.height;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  window = switchWithAltEnter(window, game.dir + "/vedevIzaro.log", 320, 180, 1280, 720);
  EXPECT_TRUE(window.viewable && window.width == 1280 && window.height == 720) << "windowed again: " << window.x << "," << window.y << " " << window.width << "x"
                               << window.height;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(stop(), 0) << output();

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
  EXPECT_EQ(stop(), 0) << output();
  EXPECT_EQ(file("config.txt"), settingsText(true, 1920, 1080));
}

// A window gone between listing the root's children and asking for its title
// (SDL's short-lived start-up window) must not end the test program.
TEST_F(GameWindow, AVanishedWindowIsSkipped) {
  const int errors = xsessionErrorCount();
  EXPECT_EQ(xsessionWindowTitle(0x7ffffff), "");  // no such window on this server
  EXPECT_GT(xsessionErrorCount(), errors);
  EXPECT_FALSE(findWindow("no window has this title").viewable);
}

// Set-up fails without video; the start ends with exit code 1, never a signal.
// With no display there is no box to try. Where a box cannot be shown (a
// display no server answers), stderr and the log say why, and it is tried
// once more.
TEST_F(GameWindow, ASetupFailureExitsWithOneAndNoBox) {
  const std::string reason = "The message box could not be shown (";
  const struct {
    const char* name;
    const char* display;
    int failedTries;
  } cases[] = {{"no display", "", 0}, {"a display no server answers", ":65535", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game.output);
    fs::remove(game.dir + "/vedevIzaro.log");
    start(false, c.display);
    EXPECT_EQ(waitExit(game.pid, EXIT_WAIT_SECONDS), 1) << output();
    game.pid = -1;
    std::string log = file("vedevIzaro.log");
    EXPECT_EQ(log.find("App setup done"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(game.dir + "/config.txt"));

    std::string printed;
    testReadFile(game.output, &printed);
    std::vector<std::string> told;
    for (size_t at = printed.find(reason); at != std::string::npos; at = printed.find(reason, at + 1)) {
      told.push_back(printed.substr(at, printed.find('\n', at) - at));
    }
    ASSERT_EQ((int)told.size(), c.failedTries) << output();
    // Each time with SDL's reason, in the log too; the first announces the second try.
    for (const std::string& line : told) {
      EXPECT_NE(line[reason.size()], ')') << line;
      EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    }
    if (!told.empty()) {
      EXPECT_NE(told[0].find("); trying once more"), std::string::npos) << told[0];
    }
  }
}

// ---- a missing or damaged data archive ------------------------------------------------

// The archive with one byte of an entry's stored data changed.
std::string flipOneByte(const std::string& archive, const std::string& entryName) {
  std::string bytes, error;
  EXPECT_TRUE(testReadFile(archive, &bytes));
  std::vector<archiveDirEntry> directory;
  EXPECT_TRUE(archiveReadDirectory(archive.c_str(), &directory, &error)) << error;
  for (const archiveDirEntry& entry : directory) {
    if (entry.name == entryName) bytes[(size_t)entry.localOffset + 30 + entry.name.size() + entry.packedSize / 2] ^= 0x10;
  }
  return bytes;
}

struct archiveCase {
  const char* name;
  const char* damagedEntry;  // null: the archive is left out or cut short
  bool cutShort;
  int exitCode;        // 0: the game runs on and is stopped
  const char* fault;   // the log line that names the file and the reason
  const char* printed; // the start of the message box's text, as the SDL back end prints it
};

// Every case ends with the player told, by a message box naming the file and
// the reason (the log has the same text), and with no file of theirs lost.
TEST_F(GameWindow, AMissingOrDamagedArchiveIsNamedToThePlayer) {
  const fs::path archive = testBinaryPath("game/resources/vedevizaro.dat");
  ASSERT_TRUE(fs::exists(archive)) << "the e2e tests run on the generated archive";
  const archiveCase cases[] = {
      {"missing", nullptr, false, 1,
       "A shader cannot be loaded: the data archive resources/vedevizaro.dat is missing, so "
       "assets/data/shaders/opengl/pos2d_1tex.vsh cannot be read. Reinstalling the game mends this.\n",
       "Error: Error initializing.\n\nA shader cannot be loaded: the data archive"},
      {"cut short", nullptr, true, 1,
       "A shader cannot be loaded: the data archive resources/vedevizaro.dat is damaged or unreadable (",
       "Error: Error initializing.\n\nA shader cannot be loaded: the data archive"},
      {"a shader damaged", "assets/data/shaders/opengl/pos2d_1tex.vsh", false, 1,
       "assets/data/shaders/opengl/pos2d_1tex.vsh is damaged in resources/vedevizaro.dat (checksum mismatch). "
       "Reinstalling the game mends this.\n",
       "Error: Error initializing.\n\nassets/data/shaders/opengl/pos2d_1tex.vsh is damaged in"},
      // A picture of the start: the start cannot go on without it.
      {"a picture damaged", "assets/textures/game/opaque.png", false, 1,
       "assets/textures/game/opaque.png is damaged in resources/vedevizaro.dat (checksum mismatch). "
       "Reinstalling the game mends this.\n",
       "Error: Error initializing.\n\nassets/textures/game/opaque.png is damaged in"},
  };
  for (const archiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.dir + "/resources");
    fs::remove(game.dir + "/vedevIzaro.log");
    fs::remove(game.dir + "/config.txt");
    fs::remove(game.output);
    fs::create_directory(game.dir + "/resources");
    fs::create_symlink(archive.parent_path() / "vedevizaro.ico", game.dir + "/resources/vedevizaro.ico");
    const std::string dat = game.dir + "/resources/vedevizaro.dat";
    if (c.damagedEntry) {
      ASSERT_TRUE(testWriteFile(dat, flipOneByte(archive.string(), c.damagedEntry)));
    } else if (c.cutShort) {
      std::string bytes;
      ASSERT_TRUE(testReadFile(archive.string(), &bytes));
      ASSERT_TRUE(testWriteFile(dat, bytes.substr(0, bytes.size() / 2)));
    }
    const std::string settings = settingsText(false, 1280, 720);
    ASSERT_TRUE(testWriteFile(game.dir + "/config.txt", settings));

    start();
    int code = -1;
    if (c.exitCode == 0) {
      // The box holds the game until the player closes it.
      EXPECT_TRUE(waitFor([&] { return answerBox(c.name); }, WINDOW_WAIT_SECONDS)) << "no message box\n" << output();
      EXPECT_TRUE(waitForGeometry(320, 180, 1280, 720).viewable) << "the game runs on\n" << output();
      code = stop();
    } else {
      bool answered = false;
      code = waitExitAnsweringBoxes(c.name, &answered);
      // The game waits for the player to close the box before it ends.
      EXPECT_TRUE(answered) << "no message box\n" << output();
    }
    EXPECT_EQ(code, c.exitCode) << output();
    const std::string log = file("vedevIzaro.log");
    // The log opens before anything is read, so its first lines are the start's.
    EXPECT_EQ(log.find("Engine Setup\n"), log.find("\n\n") + 2) << log.substr(0, 300);
    EXPECT_NE(log.find(c.fault), std::string::npos) << log;
    std::string printed;
    testReadFile(game.output, &printed);
    EXPECT_NE(printed.find(c.printed), std::string::npos) << output();
    if (c.exitCode != 0) {
      // The same text as the box, in the log.
      size_t box = printed.find("Error: Error initializing.");
      ASSERT_NE(box, std::string::npos);
      const std::string shown = printed.substr(box + 7, printed.find("\n", printed.find("\n\n", box) + 2) - box - 7);
      EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
    }
    // The player's settings are the ones they had, or the window they closed.
    EXPECT_EQ(file("config.txt"), settings);
  }
}

// ---- the SDL back end in this process ------------------------------------------------

std::vector<bool> g_backSeen;
bool recordBack(void*) {
  g_backSeen.push_back(engineCheckFlag(ENGINE_FLAG_BACK));
  return true;
}

TEST_F(GameWindow, EscapeIsBackInExactlyOneUpdate) {
  setenv("DISPLAY", xsessionDisplayName().c_str(), 1);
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
