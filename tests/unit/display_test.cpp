// The settings file, the mode lists, the mode-to-screen chain and the window-mode
// switch, on the headless back end's fake display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "allocationpeak.h"
#include "platform/platform.h"
#include "savefolder.h"
#include "testsupport.h"

namespace {

std::vector<std::string> g_calls;
std::vector<bool> g_backSeen;
std::vector<bool> g_returnSeen;
bool g_setupResult = true;

bool cbSetup(void*) { return g_setupResult; }
bool cbUpdate(void*) {
  g_backSeen.push_back(engineCheckFlag(ENGINE_FLAG_BACK));
  g_returnSeen.push_back(inputIsNewKeyPressed(INPUT_KEY_RETURN));
  return true;
}
bool cbResize(void*) { g_calls.push_back("resize"); return true; }
bool cbSave(void*) { g_calls.push_back("save"); return true; }
bool cbUnsetup(void*) { g_calls.push_back("unsetup"); return true; }
bool cbEvent(void* user) {
  g_calls.push_back("event " + std::to_string(static_cast<engineEvent*>(user)->type));
  return true;
}

void configureTestApp() {
  engineInit_setAppName("Display Test");
  engineInit_setShortName("displaytest");
  engineInit_setPreferredOrientation(ENGINE_ORIENTATION_LANDSCAPE);
  engineInit_setCallback(ENGINE_CB_SETUP, cbSetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, cbUpdate);
  engineInit_setCallback(ENGINE_CB_RESIZE, cbResize);
  engineInit_setCallback(ENGINE_CB_SAVE, cbSave);
  engineInit_setCallback(ENGINE_CB_UNSETUP, cbUnsetup);
  engineInit_setCallback(ENGINE_CB_EVENT, cbEvent);
}

std::string readConfig() {
  std::string text;
  testReadFile("config.txt", &text);
  return text;
}

std::string modeListText(bool fullscreen) {
  std::string text;
  for (int i = 0; i < engineGetNumVideoModes(fullscreen); i++) {
    engineResolution mode = engineGetVideoMode(fullscreen, i);
    text += (i ? " " : "") + std::to_string(mode.width) + "x" + std::to_string(mode.height);
  }
  return text;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_backSeen.clear();
    g_returnSeen.clear();
    g_setupResult = true;
    remove("config.txt");
    platformHeadlessReset();
    platformHeadlessInputReset();
    enginePlatformUseBackend(platformGetHeadlessBackend());
    engineInit(nullptr);
    configureTestApp();
  }
  void TearDown() override {
    engineUnSetup();
    remove("config.txt");
  }
  // One pass of the main loop without its end: messages, size re-apply, one frame.
  void frame() {
    enginePlatformGetBackend()->pumpMessages();
    if (engineCheckFlag(ENGINE_FLAG_WINDOW_MODE)) {
      engineClearFlag(ENGINE_FLAG_WINDOW_MODE);
      enginePlatformUpdateWindowSize();
    }
    engineDoUpdateAndRender();
  }
};

// ---- settings file ------------------------------------------------------------

struct ConfigCase {
  const char* name;
  const char* text;  // null: no file
  bool fullscreen;
  int width, height, aspect;
  bool logged;
};

TEST_F(Display, ReadsTheSettingsFileAndSurvivesHostileOnes) {
  const ConfigCase cases[] = {
      {"missing", nullptr, false, 0, 0, 0, false},
      {"normal",
       "<settings fullscreen=\"true\" width=\"1280\" height=\"720\" aspectRatioWidth=\"16\" aspectRatioHeight=\"10\" />",
       true, 1280, 720, 1, false},
      {"upper-case TRUE, 4:3", "<settings fullscreen=\"xTRUE\" aspectRatioWidth=\"4\" aspectRatioHeight=\"3\"/>", true, 0,
       0, 2, false},
      {"unknown ratio", "<settings fullscreen=\"yes\" aspectRatioWidth=\"5\" aspectRatioHeight=\"4\"/>", false, 0, 0, 0,
       false},
      {"empty file", "", false, 0, 0, 0, false},
      {"not XML", "fullscreen=true width=1280", false, 0, 0, 0, true},
      {"truncated XML", "<settings fullscreen=\"true\" width=\"12", false, 0, 0, 0, true},
      {"no settings element", "<options fullscreen=\"true\"/>", false, 0, 0, 0, true},
      {"huge width", "<settings width=\"99999999999\" height=\"720\"/>", false, 0, 0, 0, true},
      {"beyond the limit", "<settings width=\"100000\" height=\"720\"/>", false, 0, 0, 0, true},
      {"negative size", "<settings width=\"-1280\" height=\"-720\"/>", false, 0, 0, 0, true},
      {"not a number", "<settings width=\"wide\" height=\"720\"/>", false, 0, 0, 0, true},
      {"trailing junk", "<settings width=\"1280px\" height=\"720\"/>", false, 0, 0, 0, true},
      {"width only", "<settings width=\"1280\"/>", false, 0, 0, 0, false},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    remove("config.txt");
    if (c.text) {
      ASSERT_TRUE(testWriteFile("config.txt", c.text));
    }
    logCapture log;
    engineLoadConfig();
    EXPECT_EQ(g_engine.configFullscreen, c.fullscreen);
    EXPECT_EQ(g_engine.configWidth, c.width);
    EXPECT_EQ(g_engine.configHeight, c.height);
    EXPECT_EQ(g_engine.aspectRatioIndex, c.aspect);
    EXPECT_EQ(log.contains("Settings file"), c.logged) << log.text();
  }
}

// A settings file the game would never write is not read as one: nested far
// past what the game's files need (within a settings file's size, a parse
// that took seconds; deeper, one that overflowed the stack before the crash
// handler was there to log it), or far larger than a settings file is
// (sparse, so the test costs no disk). Either gives the defaults and a log
// line, and neither is read: the deep one never reaches the parser, and of the
// large one nothing more than a settings file's bound is asked for.
TEST_F(Display, ASettingsFileTooDeepOrTooLargeIsNotReadAndGivesTheDefaults) {
  const std::string wanted =
      "<settings fullscreen=\"true\" width=\"1280\" height=\"720\" aspectRatioWidth=\"16\" aspectRatioHeight=\"10\">";
  std::string deep = wanted;
  for (int i = 0; i < 20000; i++) deep += "<x>";
  struct Case {
    const char* name;
    std::string text;
    off_t size;  // the file made this large, sparse
    const char* told;
  } cases[] = {
      {"nested 20,000 deep", deep, 0,
       "Settings file config.txt is not valid XML (elements nested more than 64 levels deep), using the defaults\n"},
      {"2 GB", wanted + "</settings>", 2147483000,
       "Settings file config.txt cannot be read (config.txt is 2147483000 bytes, more than the 65536 a file of its "
       "kind may hold), using the defaults\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testWriteFile("config.txt", c.text));
    if (c.size) {
      ASSERT_EQ(truncate("config.txt", c.size), 0);
    }
    testDeadline deadline(30);
    logCapture log;
    allocationPeak peak;
    engineLoadConfig();
    EXPECT_FALSE(deadline.passed());
    EXPECT_FALSE(g_engine.configFullscreen);
    EXPECT_EQ(g_engine.configWidth, 0);
    EXPECT_EQ(g_engine.aspectRatioIndex, 0);
    EXPECT_TRUE(log.contains(c.told)) << log.text();
    if (c.size) {
      if (peak.measured()) {
        EXPECT_LE(peak.bytes(), (size_t)ENGINE_MAX_CONFIG_LENGTH);
      }
    } else {
      EXPECT_TRUE(log.contains("XML text not parsed: elements nested more than 64 levels deep\n")) << log.text();
    }
    remove("config.txt");
  }
}

TEST_F(Display, HostileSettingsStartWithTheDefaultWindow) {
  ASSERT_TRUE(testWriteFile("config.txt", "<settings fullscreen=\"true\" width=\"-5\" height=\"4294967297\"/>"));
  ASSERT_TRUE(engineSetup());
  // Fullscreen is honoured; the unusable size is not.
  EXPECT_TRUE(platformHeadlessIsFullscreen());
  EXPECT_EQ(engineGetScreenSizeX(), 1920);
  EXPECT_EQ(engineGetScreenSizeY(), 1080);
}

TEST_F(Display, WritesTheSettingsFileExactly) {
  ASSERT_TRUE(testWriteFile("config.txt", "<settings width=\"1280\" height=\"720\" aspectRatioWidth=\"16\" "
                                          "aspectRatioHeight=\"10\"/>"));
  ASSERT_TRUE(engineSetup());
  engineUnSetup();
  EXPECT_EQ(readConfig(),
            "<settings fullscreen=\"false\" width=\"1280\" height=\"720\" aspectRatioWidth=\"16\" "
            "aspectRatioHeight=\"10\" />\n");
  FILE* temp = fopen("config.txt.tmp", "r");
  EXPECT_EQ(temp, nullptr) << "the temporary file is renamed over the real one";
  if (temp) fclose(temp);
  // Written once per run: a second tear-down leaves it alone.
  remove("config.txt");
  engineUnSetup();
  EXPECT_EQ(readConfig(), "");
}

// The frame cap is the game's own key and on by default: only the "false" the
// game writes turns it off. Any other text keeps it on, is logged, and the
// file is written back without it.
TEST_F(Display, OnlyFalseTurnsTheFrameCapOff) {
  struct Case {
    const char* value;  // null: no frameCap attribute
    bool cap;
    bool logged;
  } cases[] = {
      {nullptr, true, false}, {"false", false, false}, {"true", true, false}, {"1", true, true},
      {"2", true, true},      {"0", true, true},       {"yes", true, true},   {"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "no attribute");
    std::string config = "<settings width=\"1280\" height=\"720\"";
    if (c.value) config += std::string(" frameCap=\"") + c.value + "\"";
    ASSERT_TRUE(testWriteFile("config.txt", config + "/>"));
    engineInit(nullptr);
    configureTestApp();
    logCapture log;
    ASSERT_TRUE(engineSetup());
    EXPECT_EQ(g_engine.configFrameCap, c.cap);
    EXPECT_EQ(log.contains("Settings file: frameCap=\""), c.logged) << log.text();
    engineUnSetup();
    const std::string written = readConfig();
    const bool capWritten = written.find("frameCap") != std::string::npos;
    EXPECT_EQ(capWritten, !c.cap) << written;
    if (!c.cap) {
      EXPECT_NE(written.find("frameCap=\"false\""), std::string::npos) << written;
    }
    EXPECT_NE(written.find("width=\"1280\" height=\"720\""), std::string::npos) << written;
  }
}

// A size larger than every mode (a settings file from a larger display, or a
// hand-edited one) opens the largest window the display holds, not the smallest.
TEST_F(Display, ASizeTooLargeForTheDisplayOpensTheLargestWindow) {
  struct Case {
    const char* config;
    int width, height;
  } cases[] = {
      {"<settings width=\"16000\" height=\"12000\"/>", 1920, 1080},
      {"<settings width=\"16384\" height=\"600\"/>", 1920, 1080},
      {"<settings width=\"1000\" height=\"9000\"/>", 1920, 1080},
      {"<settings width=\"1300\" height=\"700\"/>", 1408, 792},  // a size that fits keeps the nearest
      {"<settings fullscreen=\"true\" width=\"16000\" height=\"12000\"/>", 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    ASSERT_TRUE(testWriteFile("config.txt", c.config));
    platformHeadlessReset();
    engineInit(nullptr);
    configureTestApp();
    ASSERT_TRUE(engineSetup());
    EXPECT_EQ(engineGetScreenSizeX(), c.width);
    EXPECT_EQ(engineGetScreenSizeY(), c.height);
    engineUnSetup();
  }
}

// A settings file that cannot be written whole leaves the one on disk as it was:
// the write goes to a temporary file that replaces the real one only once every
// byte is on disk, and the log says what failed.
TEST_F(Display, AFailedSettingsWriteKeepsTheFileOnDisk) {
  const std::string kept = "<settings fullscreen=\"true\" width=\"1280\" height=\"720\" aspectRatioWidth=\"16\" "
                           "aspectRatioHeight=\"9\" />\n";
  struct Fault {
    const char* name;
    void (*arrange)();
    bool keptFile;       // a settings file is there to keep
    const char* reason;  // what the log names
    bool tempLeft;       // the temporary name still holds something (not ours to remove)
  };
  const Fault faults[] = {
      // The written bytes find no room once they leave the process.
      {"full disk", [] { testFillDiskAt("config.txt.tmp"); }, true,
       "cannot write config.txt.tmp (No space left on device)", false},
      {"temporary name taken by a folder", [] { ASSERT_EQ(mkdir("config.txt.tmp", 0755), 0); }, true,
       "cannot create config.txt.tmp (Is a directory)", true},
      {"settings name taken by a folder",
       [] {
         ASSERT_EQ(mkdir("config.txt", 0755), 0);
         ASSERT_TRUE(testWriteFile("config.txt/inside", "x"));
       },
       false, "cannot replace config.txt (Is a directory)", false},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    std::filesystem::remove_all("config.txt");
    std::filesystem::remove_all("config.txt.tmp");
    if (fault.keptFile) {
      ASSERT_TRUE(testWriteFile("config.txt", kept));
    }
    fault.arrange();
    engineInit(nullptr);
    configureTestApp();
    ASSERT_TRUE(engineSetup());
    // The window the file asked for is not the one that would be written now.
    engineSwitchToFullscreen(false);
    logCapture log;
    engineUnSetup();
    EXPECT_TRUE(log.contains(std::string("Could not write the settings file config.txt: ") + fault.reason + "\n"))
        << log.text();
    if (fault.keptFile) {
      EXPECT_EQ(readConfig(), kept);
    }
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("config.txt.tmp")), fault.tempLeft);
    testDiskHasRoomAgain();
  }
  std::filesystem::remove_all("config.txt");
  std::filesystem::remove_all("config.txt.tmp");

  // With the way clear again the same state is written.
  engineInit(nullptr);
  configureTestApp();
  ASSERT_TRUE(engineSetup());
  EXPECT_TRUE(engineSaveConfig());
  EXPECT_NE(readConfig().find("<settings fullscreen=\"false\""), std::string::npos) << readConfig();
}

// ---- mode lists -----------------------------------------------------------------

struct ModeListCase {
  const char* name;
  platformRect monitor, work, frame;  // frame: left, top, right, bottom
  const char* windowed;
  int bestWindowed;
};

TEST_F(Display, BuildsTheModeListsFromTheDisplay) {
  const ModeListCase cases[] = {
      {"bare 1920x1080", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 0, 0},
       "896x504 1024x576 1152x648 1280x720 1408x792 1536x864 1664x936 1792x1008 1920x1080", 8},
      {"task bar and frame", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {0, 23, 3, 3},
       "896x504 1024x576 1152x648 1280x720 1408x792 1536x864 1664x936 1792x1008 1917x1014", 8},
      // 1280x720 would fit the work area but not with its frame around it.
      {"framed window must fit", {0, 0, 1366, 768}, {0, 0, 1366, 728}, {2, 30, 2, 2},
       "896x504 1024x576 1152x648 1362x696", 3},
      {"narrow", {0, 0, 850, 600}, {0, 0, 850, 600}, {0, 0, 0, 0}, "768x432 850x600", 1},
      {"second display", {1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, {0, 0, 0, 0},
       "896x504 1024x576 1152x648 1280x720 1280x1024", 4},
      {"at most 19", {0, 0, 5120, 2880}, {0, 0, 5120, 2880}, {0, 0, 0, 0},
       "2816x1584 2944x1656 3072x1728 3200x1800 3328x1872 3456x1944 3584x2016 3712x2088 3840x2160 3968x2232 "
       "4096x2304 4224x2376 4352x2448 4480x2520 4608x2592 4736x2664 4864x2736 4992x2808 5120x2880",
       18},
  };
  for (const ModeListCase& c : cases) {
    SCOPED_TRACE(c.name);
    platformHeadlessSetDisplay(c.monitor, c.work);
    platformHeadlessSetFrame(c.frame);
    engineInit(nullptr);
    configureTestApp();
    ASSERT_TRUE(engineSetup());
    // The frame is measured once the window exists; the next frame re-reads it.
    frame();
    EXPECT_EQ(modeListText(false), c.windowed);
    EXPECT_EQ(modeListText(true),
              std::to_string(c.monitor.right - c.monitor.left) + "x" + std::to_string(c.monitor.bottom - c.monitor.top));
    EXPECT_EQ(engineChooseBestVideoMode(false), c.bestWindowed);
    engineUnSetup();
  }
}

TEST_F(Display, PicksModesForRequestedSizes) {
  ASSERT_TRUE(engineSetup());
  struct {
    int width, height, index;
  } cases[] = {
      {1280, 720, 3},   // exact
      {1300, 700, 4},   // the smallest that holds it: 1408x792
      {1, 1, 0},        // everything holds it; the closest is the smallest
      {5000, 5000, 8},  // nothing holds it: the largest comes nearest
      {1920, 1080, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engineGetResolutionIndex(false, c.width, c.height), c.index) << c.width << "x" << c.height;
  }
  EXPECT_EQ(engineGetVideoMode(false, -1).width, 0);
  EXPECT_EQ(engineGetVideoMode(false, 9).width, 0);
  engineSetVideoMode(false, 3);
  engineSetVideoMode(false, 99);  // past the end: no change
  EXPECT_EQ(g_engine.currentWindowedMode.width, 1280);
  engineSetVideoMode(false, -4);  // negative: the first
  EXPECT_EQ(g_engine.currentWindowedMode.width, 896);
}

// ---- screen, logical size and rotation ------------------------------------------

struct LogicalCase {
  int orientation, width, height;
  float logicalWidth, logicalHeight;
  int rotationType;
  float referenceWidth;
  int target;
};

TEST_F(Display, TurnsAScreenSizeIntoLayoutSizeAndRotation) {
  const LogicalCase cases[] = {
      {2, 1920, 1080, 1920, 1080, 0, 480, ENGINE_DEVICE_PC},
      {2, 720, 1280, 1280, 720, 3, 480, ENGINE_DEVICE_PC},  // landscape game in a tall window
      {3, 1280, 720, 1280, 720, 2, 480, ENGINE_DEVICE_PC},
      {1, 720, 1279, 720, 1279, 0, 320, ENGINE_DEVICE_PHONE},
      {1, 1024, 768, 768, 1024, 1, 320, ENGINE_DEVICE_PHONE},
      {0, 1279, 720, 1279, 720, 0, 480, ENGINE_DEVICE_PHONE},
  };
  for (const LogicalCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + ": " + std::to_string(c.width) + "x" + std::to_string(c.height));
    g_engine.preferredOrientation = c.orientation;
    engineSetScreenResolution(c.width, c.height);
    EXPECT_EQ(g_engine.logicalWidth, c.logicalWidth);
    EXPECT_EQ(g_engine.logicalHeight, c.logicalHeight);
    EXPECT_EQ(engineGetRenderRotationType(), c.rotationType);
    EXPECT_EQ(g_engine.referenceWidth, c.referenceWidth);
    EXPECT_EQ(engineGetTargetDeviceType(), c.target);
    EXPECT_FLOAT_EQ(g_engine.pixelScaleX * g_engine.logicalScaleX, 1.0f);
  }
}

// ---- the window and its two kinds ----------------------------------------------------

TEST_F(Display, OpensTheWindowTheSettingsAskFor) {
  struct {
    const char* config;
    bool fullscreen;
    platformRect rect;
  } cases[] = {
      {nullptr, false, {0, 0, 1920, 1080}},
      {"<settings fullscreen=\"false\" width=\"1280\" height=\"720\"/>", false, {320, 180, 1600, 900}},
      {"<settings fullscreen=\"false\" width=\"1000\" height=\"600\"/>", false, {384, 216, 1536, 864}},
      {"<settings fullscreen=\"true\"/>", true, {0, 0, 1920, 1080}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "no settings file");
    remove("config.txt");
    if (c.config) {
      ASSERT_TRUE(testWriteFile("config.txt", c.config));
    }
    platformHeadlessReset();
    engineInit(nullptr);
    configureTestApp();
    ASSERT_TRUE(engineSetup());
    EXPECT_TRUE(platformHeadlessIsWindowShown());
    EXPECT_STREQ(platformHeadlessGetWindowTitle(), "Display Test");
    EXPECT_EQ(platformHeadlessIsFullscreen(), c.fullscreen);
    EXPECT_EQ(engineIsFullscreen(), c.fullscreen);
    platformRect r = platformHeadlessGetWindowRect();
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    engineUnSetup();
  }
}

TEST_F(Display, SwitchesKindsAndKeepsTheExactWindowedSize) {
  ASSERT_TRUE(testWriteFile("config.txt", "<settings width=\"1152\" height=\"648\"/>"));
  ASSERT_TRUE(engineSetup());
  frame();
  EXPECT_EQ(engineGetTargetDeviceType(), ENGINE_DEVICE_PHONE);
  EXPECT_EQ(engineGetPlatformDeviceType(), ENGINE_DEVICE_TABLET);
  g_calls.clear();

  logCapture log;
  engineSwitchToFullscreen(true);
  EXPECT_TRUE(platformHeadlessIsFullscreen());
  EXPECT_TRUE(log.contains("Changing to fullscreen\n"));
  EXPECT_EQ(engineGetScreenSizeX(), 1920);
  EXPECT_EQ(engineGetPlatformDeviceType(), ENGINE_DEVICE_PC);
  // The art class changed with the size: the game is told, after the resize.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"resize", "event 5"}));
  for (int i = 0; i < 3; i++) frame();

  engineSwitchToFullscreen(false);
  EXPECT_TRUE(log.contains("Changing to windowed\n"));
  for (int i = 0; i < 3; i++) frame();  // the size messages and the re-apply come back
  EXPECT_FALSE(platformHeadlessIsFullscreen());
  platformRect r = platformHeadlessGetWindowRect();
  EXPECT_EQ(r.right - r.left, 1152);
  EXPECT_EQ(r.bottom - r.top, 648);
  EXPECT_EQ(r.left, 384);  // back where it was before
  EXPECT_EQ(engineGetScreenSizeX(), 1152);
  EXPECT_EQ(engineGetScreenSizeY(), 648);
  engineUnSetup();
  EXPECT_EQ(readConfig(),
            "<settings fullscreen=\"false\" width=\"1152\" height=\"648\" aspectRatioWidth=\"16\" "
            "aspectRatioHeight=\"9\" />\n");
}

TEST_F(Display, AWindowPushedOffTheDisplayComesBack) {
  ASSERT_TRUE(testWriteFile("config.txt", "<settings width=\"1280\" height=\"720\"/>"));
  ASSERT_TRUE(engineSetup());
  frame();
  // The player dragged the window half off the right edge, far from the centre.
  enginePlatformGetBackend()->setWindowClientRect(1500, 100, 1280, 720, true);
  frame();
  engineSwitchToFullscreen(false);
  platformRect r = platformHeadlessGetWindowRect();
  EXPECT_EQ(r.right, 1920);  // moved left by the excess, not re-centred
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 1280);
}

TEST_F(Display, AltEnterSwitchesOnceAndSwallowsTheReturn) {
  ASSERT_TRUE(testWriteFile("config.txt", "<settings width=\"1280\" height=\"720\"/>"));
  ASSERT_TRUE(engineSetup());
  frame();
  logCapture log;
  platformHeadlessKeyDown(INPUT_KEY_LEFT_ALT);
  platformHeadlessKeyDown(INPUT_KEY_RETURN);
  for (int i = 0; i < 5; i++) frame();  // both held: one switch only
  EXPECT_TRUE(platformHeadlessIsFullscreen());
  platformHeadlessKeyUp(INPUT_KEY_RETURN);
  frame();
  platformHeadlessKeyDown(INPUT_KEY_RETURN);
  platformHeadlessKeyUp(INPUT_KEY_LEFT_ALT);
  platformHeadlessKeyDown(INPUT_KEY_RIGHT_ALT);
  frame();
  EXPECT_FALSE(platformHeadlessIsFullscreen());
  size_t count = 0;
  for (size_t at = log.text().find("Alt-Enter detected"); at != std::string::npos;
       at = log.text().find("Alt-Enter detected", at + 1)) {
    count++;
  }
  EXPECT_EQ(count, 2u);
  for (bool seen : g_returnSeen) EXPECT_FALSE(seen) << "the game saw the Return of an Alt-Enter";
}

// A window manager that will not go fullscreen: the headless display with the
// fullscreen request ignored.
platformBackend g_refusingBackend;
void refuseFullscreen(bool fullscreen, const platformRect& monitor) {
  if (!fullscreen) platformGetHeadlessBackend()->setWindowFullscreen(false, monitor);
}

struct ApplyCase {
  const char* name;
  bool refuse;      // the window manager ignores a fullscreen request
  bool fullscreen;  // the kind asked for
  int index;        // the mode asked for
  int aspect;
  bool applied;
  const char* logged;
};

TEST_F(Display, AnAppliedModeThatDoesNotComeGoesBackToTheOneBefore) {
  const ApplyCase cases[] = {
      {"a listed windowed mode", false, false, 0, 2, true, "Setting screen resolution 896 504"},
      {"fullscreen at another ratio", false, true, 0, 1, true, "Changing to fullscreen"},
      {"a mode no longer listed", false, false, 40, 0, false, "Display mode 40 is not listed"},
      {"fullscreen refused", true, true, 0, 2, false, "could not be set: going back"},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_TRUE(testWriteFile("config.txt", "<settings width=\"1280\" height=\"720\"/>"));
    ASSERT_TRUE(engineSetup());
    frame();
    g_refusingBackend = *platformGetHeadlessBackend();
    g_refusingBackend.setWindowFullscreen = refuseFullscreen;
    if (c.refuse) enginePlatformUseBackend(&g_refusingBackend);
    const engineResolution windowed = g_engine.currentWindowedMode;
    const engineResolution fullscreen = g_engine.currentFullscreenMode;
    const int aspect = engineGetAspectRatio();
    ASSERT_EQ(windowed.width, 1280);

    logCapture log;
    EXPECT_EQ(engineApplyVideoMode(c.fullscreen, c.index, c.aspect), c.applied);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    for (int i = 0; i < 3; i++) frame();
    if (c.applied) {
      EXPECT_EQ(engineIsFullscreen(), c.fullscreen);
      const engineResolution wanted = engineGetVideoMode(c.fullscreen, c.index);
      EXPECT_EQ(engineGetScreenSizeX(), wanted.width);
      EXPECT_EQ(engineGetScreenSizeY(), wanted.height);
      EXPECT_EQ(engineGetAspectRatio(), c.fullscreen ? c.aspect : aspect);
    } else {
      // Everything as before: the window, its kind, both current modes and the ratio.
      EXPECT_FALSE(engineIsFullscreen());
      EXPECT_FALSE(platformHeadlessIsFullscreen());
      EXPECT_EQ(engineGetScreenSizeX(), 1280);
      EXPECT_EQ(engineGetScreenSizeY(), 720);
      EXPECT_EQ(g_engine.currentWindowedMode.width, windowed.width);
      EXPECT_EQ(g_engine.currentFullscreenMode.width, fullscreen.width);
      EXPECT_EQ(engineGetAspectRatio(), aspect);
    }
    TearDown();
  }
}

TEST_F(Display, EscapeIsBackInExactlyOneUpdate) {
  ASSERT_TRUE(engineSetup());
  frame();
  g_backSeen.clear();
  platformHeadlessPostMessage(PLATFORM_MSG_KEYDOWN, PLATFORM_KEY_ESCAPE, 0);
  for (int i = 0; i < 4; i++) frame();
  EXPECT_EQ(g_backSeen, (std::vector<bool>{true, false, false, false}));
}

TEST_F(Display, ClosingTheWindowTearsDownOnceAndExitsWithZero) {
  platformHeadlessPostMessage(PLATFORM_MSG_CLOSE, 0, 0);
  platformHeadlessPostMessage(PLATFORM_MSG_CLOSE, 0, 0);
  logCapture log;
  EXPECT_EQ(engineRunMain(configureTestApp), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"save", "unsetup"}));
  EXPECT_FALSE(platformHeadlessHasWindow());
  EXPECT_NE(readConfig().find("width=\"1920\""), std::string::npos);
  EXPECT_EQ(log.text().find("EngineUnSetup\n"), log.text().rfind("EngineUnSetup\n"));
}

TEST_F(Display, ASetupFailureNeverShowsTheWindow) {
  g_setupResult = false;
  logCapture log;
  EXPECT_EQ(engineRunMain(configureTestApp), 1);
  EXPECT_STREQ(platformHeadlessGetLastMessageBox(), "Error: Error initializing.");
  EXPECT_FALSE(platformHeadlessIsWindowShown());
  EXPECT_FALSE(log.contains("App setup done"));
}

TEST_F(Display, CancelStopsThroughTheNormalTearDown) {
  platformHeadlessSetMessageAskAnswer(false);
  platformHeadlessSetFrameLimit(50);
  EXPECT_EQ(engineRunMain([] {
              configureTestApp();
              engineInit_setCallback(ENGINE_CB_UPDATE, [](void*) {
                engineShowMessageBoxOkCancel("Question", "Go on?");
                return true;
              });
            }),
            1);
  EXPECT_LT(platformHeadlessGetFramesRun(), 3);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"save", "unsetup"}));
  EXPECT_NE(readConfig(), "");
}

}  // namespace
