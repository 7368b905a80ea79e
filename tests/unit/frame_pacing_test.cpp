// Frame pacing on the headless back end: each frame's work and swap take a set
// time of the fake clock, and the waits the pacing asks for are read back from
// the back end (nothing sleeps for real).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "file/file.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoTextures.h"
#include "puzzle/rules/kelvoState.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "testsupport.h"

namespace {

uint64_t g_workUs = 0;        // each update step takes this long
bool g_markLoading = false;   // each update step uploads a loading texture
int g_updates = 0, g_renders = 0;
std::vector<float> g_steps;
bool g_drawInSetup = false;

bool cbSetup(void*) {
  if (g_drawInSetup) engineRender();
  return true;
}
bool cbUpdate(void*) {
  ++g_updates;
  g_steps.push_back(engineGetDeltaSecs());
  platformHeadlessAdvanceUs(g_workUs);
  if (g_markLoading) engineMarkLoadingFrame();
  return true;
}
bool cbRender(void*) {
  ++g_renders;
  return true;
}

void configurePacedApp() {
  engineInit_setAppName("Paced");
  engineInit_setShortName("paced");
  engineInit_setCallback(ENGINE_CB_SETUP, cbSetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, cbUpdate);
  engineInit_setCallback(ENGINE_CB_RENDER, cbRender);
}

// What one frame cost on the fake clock and what the pacing asked of it.
struct frameRecord {
  uint64_t frameUs;  // from the end of the frame before to the end of this one
  platformHeadlessWaits waits;
  int swaps;
};

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    remove("config.txt");
    g_workUs = 0;
    g_markLoading = false;
    g_updates = g_renders = 0;
    g_steps.clear();
    g_drawInSetup = false;
    platformHeadlessReset();
    enginePlatformUseBackend(platformGetHeadlessBackend());
  }
  void TearDown() override {
    engineUnSetup();
    remove("config.txt");
  }
  // Set up, then one frame that starts the first refresh period.
  void start(int refreshHz = 60, const char* config = nullptr) {
    if (config) {
      ASSERT_TRUE(testWriteFile("config.txt", config));
    }
    platformHeadlessSetRefreshRate(refreshHz);
    engineInit(nullptr);
    configurePacedApp();
    ASSERT_TRUE(engineSetup());
    engineDoUpdateAndRender();
    g_steps.clear();
  }
  frameRecord frame() {
    const platformHeadlessWaits before = platformHeadlessGetWaits();
    const uint64_t t0 = platformHeadlessGetTimeUs();
    const int swaps0 = platformHeadlessGetSwapCount();
    engineDoUpdateAndRender();
    const platformHeadlessWaits after = platformHeadlessGetWaits();
    frameRecord r;
    r.frameUs = platformHeadlessGetTimeUs() - t0;
    r.waits.sleeps = after.sleeps - before.sleeps;
    r.waits.sleptUs = after.sleptUs - before.sleptUs;
    r.waits.spins = after.spins - before.spins;
    r.waits.spunUs = after.spunUs - before.spunUs;
    r.waits.longestSpinUs = after.longestSpinUs;
    r.waits.messageWaits = after.messageWaits - before.messageWaits;
    r.waits.messageWaitUs = after.messageWaitUs - before.messageWaitUs;
    r.swaps = platformHeadlessGetSwapCount() - swaps0;
    return r;
  }
  static uint64_t waited(const frameRecord& r) { return r.waits.sleptUs + r.waits.spunUs; }
};

TEST_F(FramePacing, AShortFrameWaitsOutTheRestOfTheDisplaysRefreshInterval) {
  struct testCase {
    const char* name;
    int refreshHz;
    uint64_t workUs, swapUs;
    uint64_t intervalUs;  // what the frames must last
  };
  const testCase cases[] = {
      {"60 Hz", 60, 5000, 1000, 16667},
      {"144 Hz", 144, 2000, 500, 6945},
      {"30 Hz", 30, 3000, 0, 33334},
      {"no rate reported: 60 Hz", 0, 3000, 0, 16667},
      {"a frame longer than the interval", 60, 20000, 0, 20000},
      {"a frame of exactly the interval", 60, 16667, 0, 16667},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    platformHeadlessSetSwapUs(c.swapUs);
    g_workUs = c.workUs;
    start(c.refreshHz);
    const uint64_t rest = c.intervalUs - (c.workUs + c.swapUs);
    for (int i = 0; i < 5; ++i) {
      frameRecord r = frame();
      EXPECT_EQ(r.frameUs, c.intervalUs);
      EXPECT_EQ(waited(r), rest);
      EXPECT_EQ(r.swaps, 1);
      // Sleep most, spin at most the last half millisecond.
      EXPECT_LE(r.waits.spunUs, (uint64_t)PLATFORM_PACE_SPIN_US);
      if (rest > PLATFORM_PACE_SPIN_US) {
        EXPECT_EQ(r.waits.sleptUs, rest - PLATFORM_PACE_SPIN_US);
      }
    }
    // The time step is the paced frame, as measured by the millisecond clock.
    ASSERT_FALSE(g_steps.empty());
    for (size_t i = 1; i < g_steps.size(); ++i) EXPECT_NEAR(g_steps[i], c.intervalUs / 1e6, 0.001);
    TearDown();
  }
}

TEST_F(FramePacing, SleepsThatEndLateSpinLessAndKeepTheRate) {
  struct testCase {
    const char* name;
    uint64_t lateUs;
    uint64_t spunPerFrameUs;
  };
  const testCase cases[] = {
      {"on time: the last half millisecond spun", 0, 500},
      {"a little late: only the rest spun", 200, 300},
      {"past the end of the interval: nothing spun", 800, 0},
      {"more than a whole interval late", 20000, 0},
  };
  const uint64_t interval = 16667;
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    g_workUs = 4000;
    platformHeadlessSetSleepLateUs(c.lateUs);
    start();
    uint64_t total = 0;
    const int frames = 8;
    for (int i = 0; i < frames; ++i) {
      frameRecord r = frame();
      total += r.frameUs;
      EXPECT_EQ(r.waits.spunUs, c.spunPerFrameUs);
      EXPECT_LE(r.waits.longestSpinUs, (uint64_t)PLATFORM_PACE_SPIN_US);
      EXPECT_EQ(r.waits.sleeps, 1);
    }
    // Never faster than the display on average, and a late sleep is not made
    // up for by frames shorter than the work allows.
    EXPECT_GE(total, frames * interval);
    uint64_t expected = frames * interval;
    if (c.lateUs >= interval) {
      expected = frames * (interval + c.lateUs - PLATFORM_PACE_SPIN_US);
    } else if (c.lateUs > PLATFORM_PACE_SPIN_US) {
      expected += c.lateUs - PLATFORM_PACE_SPIN_US;
    }
    EXPECT_EQ(total, expected);
    TearDown();
  }
}

TEST_F(FramePacing, NoWaitWhenTheSwapWaitedForTheDisplay) {
  struct testCase {
    const char* name;
    uint64_t workUs, swapUs;
    uint64_t waitUs;
  };
  const testCase cases[] = {
      {"vsync: the swap ends the interval", 4000, 12600, 0},
      {"vsync on a display a little slower than reported", 4000, 12800, 0},
      {"vsync after a missed refresh", 17000, 16300, 0},
      {"a slow swap that did not wait", 4000, 3000, 9667},
      {"a quick swap late in the interval", 16000, 200, 467},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    g_workUs = c.workUs;
    platformHeadlessSetSwapUs(c.swapUs);
    start();
    for (int i = 0; i < 4; ++i) {
      frameRecord r = frame();
      EXPECT_EQ(waited(r), c.waitUs);
      if (c.waitUs == 0) {
        EXPECT_EQ(r.waits.sleeps + r.waits.spins, 0);
      }
    }
    TearDown();
  }
}

TEST_F(FramePacing, TheSettingTurnsTheCapOffAndIsKept) {
  g_workUs = 1000;
  start(60, "<settings frameCap=\"false\"/>");
  for (int i = 0; i < 5; ++i) {
    frameRecord r = frame();
    EXPECT_EQ(r.frameUs, 1000u);
    EXPECT_EQ(r.waits.sleeps + r.waits.spins + r.waits.messageWaits, 0);
  }
  engineUnSetup();
  std::string text;
  ASSERT_TRUE(testReadFile("config.txt", &text));
  EXPECT_NE(text.find("frameCap=\"false\""), std::string::npos) << text;

  // The default is on, and the file then keeps its usual shape.
  SetUp();
  g_workUs = 1000;
  start(60, "<settings width=\"1280\" height=\"720\"/>");
  EXPECT_EQ(frame().frameUs, 16667u);
  engineUnSetup();
  ASSERT_TRUE(testReadFile("config.txt", &text));
  EXPECT_EQ(text.find("frameCap"), std::string::npos) << text;
}

TEST_F(FramePacing, LoadingFramesGoOnAtOnceWhileThePeriodLasts) {
  struct testCase {
    const char* name;
    uint64_t loadingWorkUs;
    int loadingFrames;
    uint64_t waitAfterUs;  // of the first frame that loads nothing (1 ms of work)
  };
  const testCase cases[] = {
      // 5 x 3 ms inside the period, then 1 ms: the rest of the period is waited.
      {"loading inside one period", 3000, 5, 16667 - 16000},
      // 6, 12, then 18 ms: past the period, which starts again there.
      {"loading past the period", 6000, 3, 16667 - 1000},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    start();
    g_markLoading = true;
    g_workUs = c.loadingWorkUs;
    for (int i = 0; i < c.loadingFrames; ++i) {
      frameRecord r = frame();
      EXPECT_EQ(r.frameUs, c.loadingWorkUs) << "loading frame " << i;
      EXPECT_EQ(r.swaps, 1);
    }
    g_markLoading = false;
    g_workUs = 1000;
    EXPECT_EQ(waited(frame()), c.waitAfterUs);
    EXPECT_EQ(waited(frame()), 16667u - 1000u);
    TearDown();
  }
}

TEST_F(FramePacing, AHiddenWindowDrawsNothingAndWaitsForMessages) {
  for (const char* config : {"<settings/>", "<settings frameCap=\"false\"/>"}) {
    SCOPED_TRACE(config);
    SetUp();
    g_workUs = 1000;
    start(60, config);
    platformHeadlessSetWindowHidden(true);
    const int renders = g_renders;
    for (int i = 0; i < 5; ++i) {
      frameRecord r = frame();
      EXPECT_EQ(r.swaps, 0);
      EXPECT_EQ(r.waits.messageWaits, 1);
      EXPECT_EQ(r.waits.sleeps + r.waits.spins, 0) << "no sleeping or spinning while hidden";
      EXPECT_EQ(r.frameUs, 16667u) << "wakes at the display's rate, no faster";
    }
    EXPECT_EQ(g_renders, renders);
    // The game goes on: updates with the measured steps.
    EXPECT_EQ(g_updates, 6);
    for (size_t i = 1; i < g_steps.size(); ++i) EXPECT_NEAR(g_steps[i], 0.0167f, 0.001f);

    // A message (the window shown again) ends the wait at once.
    platformHeadlessPostMessage(PLATFORM_MSG_MOVE, 0, 0);
    EXPECT_EQ(frame().frameUs, 1000u);
    platformHeadlessSetWindowHidden(false);
    frameRecord shown = frame();
    EXPECT_EQ(shown.swaps, 1);
    EXPECT_EQ(g_renders, renders + 1);
    TearDown();
  }
}

TEST_F(FramePacing, AWindowNotShownYetStillDrawsTheSetUpsFrame) {
  // The game draws its splash from its set-up, before the window is shown.
  g_drawInSetup = true;
  start();
  EXPECT_EQ(g_renders, 2);  // the set-up's frame and the first frame of the loop
  EXPECT_EQ(platformHeadlessGetSwapCount(), 2);
}

// The staged loading on the generated archive, each frame 1 ms of the fake
// clock plus what it waited: a frame that uploaded a texture must not wait, or
// the cap would slow loading down, while the fades still take their time in
// frames that do.
struct loadingFrame {
  bool uploaded;
  uint64_t startUs;
};
std::vector<loadingFrame> g_loadingFrames;
// The pictures decode on worker threads in real time and the headless frames
// take none: the loading is bounded on the wall clock, not in frames.
testDeadline g_loadingGiveUp;
bool g_loadingDone = false;

int loadedTextures() {
  int n = 0;
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; ++id) n += rlTextureIsLoaded(rlGetTexture(id)) ? 1 : 0;
  return n;
}

bool loadingTick(void* user) {
  const bool loading = g_kelvoState.loadingStage != KELVO_LOADING_DONE;
  const int before = loadedTextures();
  const uint64_t start = platformHeadlessGetTimeUs();
  bool ok = kelvoTick(user);
  if (loading) g_loadingFrames.push_back({loadedTextures() > before, start});
  if (!loading) g_loadingDone = true;
  if (!loading || g_loadingGiveUp.passed()) engineWantQuit(true);
  return ok;
}

bool loadingInit(void* user) {
  bool ok = kelvoAppInit(user);
  fileAddSearchPath(testBinaryPath("game/resources/vedevizaro.dat").c_str());
  return ok;
}

void configureLoading() {
  kelvoConfigureApp();
  engineInit_setCallback(ENGINE_CB_INIT, loadingInit);
  engineInit_setCallback(ENGINE_CB_UPDATE, loadingTick);
}

TEST(FramePacingGame, TheStagedLoadingIsNotHeldByTheCap) {
  struct stat st;
  ASSERT_EQ(stat(testBinaryPath("game/resources/vedevizaro.dat").c_str(), &st), 0) << "build the assets first";
  remove("config.txt");
  std::string levels;
  if (testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels)) {
    mkdir("assets", 0755);
    testWriteFile("assets/levels_jubix.txt", levels);
  }
  logCapture log;
  g_loadingFrames.clear();
  platformHeadlessReset();
  enginePlatformUseBackend(platformGetHeadlessBackend());
  platformHeadlessSetFrameMs(1);
  platformHeadlessSetFrameLimit(0);
  g_loadingGiveUp = testDeadline();
  g_loadingDone = false;
  ASSERT_EQ(engineRunMain(configureLoading), 0) << log.text().substr(0, 3000);
  remove("config.txt");
  ASSERT_TRUE(g_loadingDone) << "loading did not end within " << g_loadingGiveUp.seconds() << " s\n" << log.text().substr(0, 3000);

  int uploads = 0, uploadsThatWaited = 0, waits = 0;
  for (size_t i = 1; i + 1 < g_loadingFrames.size(); ++i) {
    const bool waited = g_loadingFrames[i + 1].startUs - g_loadingFrames[i].startUs > 1000u;
    if (g_loadingFrames[i].uploaded) {
      ++uploads;
      uploadsThatWaited += waited ? 1 : 0;
    } else {
      waits += waited ? 1 : 0;
    }
  }
  EXPECT_GT(uploads, 20);
  EXPECT_EQ(uploadsThatWaited, 0);
  // The fades take their time in waited frames: 0.75 s at least.
  EXPECT_GE(waits, 45);
}

}  // namespace
