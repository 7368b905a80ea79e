// The engine's life cycle and frame loop on the headless back end with a fake clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"
#include "testsupport.h"

namespace {

std::vector<std::string> g_calls;
bool g_ready = true;
bool g_renderResult = true;
int g_quitAfterUpdates = -1;
std::vector<float> g_updateSteps;
std::vector<bool> g_backSeen;

bool cbInit(void*) { g_calls.push_back("init"); return true; }
bool cbSetup(void*) { g_calls.push_back("setup"); return true; }
bool cbUnsetup(void*) { g_calls.push_back("unsetup"); return true; }
bool cbUpdate(void*) {
  g_calls.push_back("update");
  g_updateSteps.push_back(engineGetDeltaSecs());
  g_backSeen.push_back(engineCheckFlag(ENGINE_FLAG_BACK));
  if (g_quitAfterUpdates > 0 && --g_quitAfterUpdates == 0) engineWantQuit(true);
  return true;
}
bool cbRender(void*) { g_calls.push_back("render"); return g_renderResult; }
bool cbReady(void*) { return g_ready; }
bool cbSave(void*) { g_calls.push_back("save"); return true; }

void configureTestApp() {
  engineInit_setAppName("Test App");
  engineInit_setShortName("testapp");
  engineInit_setCallback(ENGINE_CB_INIT, cbInit);
  engineInit_setCallback(ENGINE_CB_SETUP, cbSetup);
  engineInit_setCallback(ENGINE_CB_UNSETUP, cbUnsetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, cbUpdate);
  engineInit_setCallback(ENGINE_CB_RENDER, cbRender);
  engineInit_setCallback(ENGINE_CB_READY, cbReady);
  engineInit_setCallback(ENGINE_CB_SAVE, cbSave);
}

class EngineLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_updateSteps.clear();
    g_backSeen.clear();
    g_ready = true;
    g_renderResult = true;
    g_quitAfterUpdates = -1;
    platformHeadlessReset();
    enginePlatformUseBackend(platformGetHeadlessBackend());
  }
  // Init, configure and set up, as the entry point does.
  void start() {
    engineInit(nullptr);
    configureTestApp();
    ASSERT_TRUE(engineSetup());
  }
};

TEST_F(EngineLoop, StartUpAndTearDownLogInOrder) {
  logCapture log;
  platformHeadlessSetFrameLimit(2);
  int code = engineRunMain(configureTestApp);
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = {"Engine Setup\n", "Engine Init Done\n", "App init done\n",
                                          "Engine SetupSubsystems done\n", "App setup done\n",
                                          "EngineSetupHW done\n", "EngineUnSetup\n"};
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = log.text().find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
    at = found + line.size();
  }
  std::vector<std::string> expected = {"init", "setup", "update", "render", "update", "render", "save", "unsetup"};
  EXPECT_EQ(g_calls, expected);
  EXPECT_TRUE(engineCheckFlag(ENGINE_FLAG_STOPPED));
}

// Whatever goes wrong at start lands in the log file, settings file included;
// faults the player has to hear about reach a message box: the first one under
// "Error initializing." when start-up fails (the log holds the same text), in a
// box of its own once the window is up when it does not, and at once during the
// run, where only the first of a run is shown.
struct faultRun {
  const char* name;
  std::vector<const char*> atSetup;   // reported by the set-up callback
  bool setupFails;
  std::vector<const char*> inUpdate;  // reported by the first update
  int exitCode;
  const char* box;  // the last message box, "" for none
};

std::vector<const char*> g_setupFaults, g_updateFaults;
bool g_setupFails = false;

void configureFaultApp() {
  configureTestApp();
  engineInit_setCallback(ENGINE_CB_SETUP, [](void*) {
    for (const char* fault : g_setupFaults) engineReportFault("%s", fault);
    return !g_setupFails;
  });
  engineInit_setCallback(ENGINE_CB_UPDATE, [](void*) {
    for (const char* fault : g_updateFaults) engineReportFault("%s", fault);
    g_updateFaults.clear();
    return true;
  });
}

TEST_F(EngineLoop, StartUpFaultsReachTheLogFileAndThePlayer) {
  const faultRun runs[] = {
      {"plain failure", {}, true, {}, 1, "Error: Error initializing."},
      {"failure with its reason", {"a.png is damaged in data.dat (checksum mismatch)."}, true, {}, 1,
       "Error: Error initializing.\n\na.png is damaged in data.dat (checksum mismatch)."},
      {"failure with several", {"first.", "second.", "third."}, true, {}, 1,
       "Error: Error initializing.\n\nfirst.\n\n2 more in testapp.log."},
      // A message box does not wrap: long lines are broken between words.
      {"long reason",
       {"the data archive resources/vedevizaro.dat is missing, so assets/data/shaders/opengl/pos2d_1tex.vsh cannot be "
        "read."},
       true, {}, 1,
       "Error: Error initializing.\n\nthe data archive resources/vedevizaro.dat is missing, so\n"
       "assets/data/shaders/opengl/pos2d_1tex.vsh cannot be read."},
      {"start that goes on", {"a sound is damaged."}, false, {}, 0, "Error: a sound is damaged."},
      {"clean start", {}, false, {}, 0, ""},
      {"faults while running", {}, false, {"shown.", "only logged."}, 0, "Error: shown."},
  };
  for (const faultRun& run : runs) {
    SCOPED_TRACE(run.name);
    platformHeadlessReset();
    platformHeadlessSetFrameLimit(2);
    g_setupFaults = run.atSetup;
    g_updateFaults = run.inUpdate;
    g_setupFails = run.setupFails;
    remove("testapp.log");
    ASSERT_TRUE(testWriteFile("config.txt", "<settings width=\"12"));
    {
      logCapture quiet;
      EXPECT_EQ(engineRunMain(configureFaultApp), run.exitCode);
    }
    EXPECT_STREQ(platformHeadlessGetLastMessageBox(), run.box);
    std::string log;
    ASSERT_TRUE(testReadFile("testapp.log", &log));
    size_t at = 0;
    std::vector<std::string> lines = {"Log created by Test App on: ", "Engine Setup\n",
                                      "Settings file config.txt is not valid XML", "App init done\n"};
    for (const char* fault : run.atSetup) lines.push_back(std::string(fault) + "\n");
    for (const char* fault : run.inUpdate) lines.push_back(std::string(fault) + "\n");
    if (run.setupFails) lines.push_back(std::string(run.box).substr(strlen("Error: ")) + "\n");
    for (const std::string& line : lines) {
      size_t found = log.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
      at = found + line.size();
    }
  }
  remove("config.txt");
}

// A start that goes on after set-up (loading steps in the first frames) holds
// its faults back as set-up does: they are shown once the start is complete.
// A start that cannot go on runs no further frame, tears down in order
// (progress saved) and only then shows its box under "Error initializing.",
// the same text as the log has, before the exit with code 1.
struct extendedStart {
  const char* name;
  int failAt;  // the update that finds the start cannot go on; 0: the set-up; -1: none
  int endAt;   // the update that completes the start; -1: none
  std::vector<std::string> calls;
  int exitCode;
  const char* box;
};

extendedStart g_start;
int g_startUpdates = 0;
std::string g_boxAtSave;

void configureExtendedStart() {
  configureTestApp();
  engineInit_setCallback(ENGINE_CB_SETUP, [](void*) {
    g_calls.push_back("setup");
    engineExtendStart();
    if (g_start.failAt == 0) {
      engineReportFault("splash.png does not decode.");
      engineFailStart();
    }
    return true;
  });
  engineInit_setCallback(ENGINE_CB_UPDATE, [](void*) {
    g_calls.push_back("update");
    ++g_startUpdates;
    if (g_startUpdates == 1) engineReportFault("pictures/a.png does not decode.");
    if (g_startUpdates == g_start.failAt) engineFailStart();
    if (g_startUpdates == g_start.endAt) engineEndStart();
    return true;
  });
  engineInit_setCallback(ENGINE_CB_SAVE, [](void*) {
    g_calls.push_back("save");
    g_boxAtSave = platformHeadlessGetLastMessageBox();
    return true;
  });
}

TEST_F(EngineLoop, AStartThatGoesOnHoldsItsFaultsAndEndsInOrderWhenItFails) {
  const extendedStart starts[] = {
      {"fails in a frame", 1, -1, {"init", "setup", "update", "save", "unsetup"}, 1,
       "Error: Error initializing.\n\npictures/a.png does not decode."},
      {"fails in the set-up", 0, -1, {"init", "setup", "save", "unsetup"}, 1,
       "Error: Error initializing.\n\nsplash.png does not decode."},
      {"completes", -1, 2,
       {"init", "setup", "update", "render", "update", "render", "update", "render", "save", "unsetup"}, 0,
       "Error: pictures/a.png does not decode."},
  };
  for (const extendedStart& start : starts) {
    SCOPED_TRACE(start.name);
    g_start = start;
    g_startUpdates = 0;
    g_calls.clear();
    g_boxAtSave.clear();
    platformHeadlessReset();
    platformHeadlessSetFrameLimit(3);
    remove("testapp.log");
    {
      logCapture quiet;
      EXPECT_EQ(engineRunMain(configureExtendedStart), start.exitCode);
    }
    EXPECT_EQ(g_calls, start.calls);
    EXPECT_STREQ(platformHeadlessGetLastMessageBox(), start.box);
    // A failed start is told after tear-down; a completed one before.
    EXPECT_EQ(g_boxAtSave, start.exitCode == 0 ? start.box : "");
    std::string log;
    ASSERT_TRUE(testReadFile("testapp.log", &log));
    const size_t told = log.find(std::string(start.box).substr(strlen("Error: ")) + "\n");
    EXPECT_NE(told, std::string::npos) << log;
    if (start.exitCode != 0) {
      EXPECT_LT(told, log.find("EngineUnSetup\n")) << log;
    }
  }
}

// The box of a failed start comes after tear-down; what the box has to say
// for itself (one that cannot be shown says why) still reaches the log file,
// however far the start came.
TEST_F(EngineLoop, WhatTheBoxOfAFailedStartLogsReachesTheLogFile) {
  static platformBackend unshown;
  unshown = *platformGetHeadlessBackend();
  unshown.showMessageBox = [](const char*, const char*) { engineLog("The box could not be shown (no reason)\n"); };
  enginePlatformUseBackend(&unshown);
  const extendedStart starts[] = {
      {"fails in a frame", 1, -1, {}, 1, ""},
      {"fails in the set-up", 0, -1, {}, 1, ""},
  };
  for (const extendedStart& start : starts) {
    SCOPED_TRACE(start.name);
    g_start = start;
    g_startUpdates = 0;
    platformHeadlessReset();
    platformHeadlessSetFrameLimit(3);
    remove("testapp.log");
    {
      logCapture quiet;
      EXPECT_EQ(engineRunMain(configureExtendedStart), 1);
    }
    std::string log;
    ASSERT_TRUE(testReadFile("testapp.log", &log));
    const size_t tornDown = log.find("EngineUnSetup\n");
    ASSERT_NE(tornDown, std::string::npos) << log;
    EXPECT_NE(log.find("The box could not be shown (no reason)\n", tornDown), std::string::npos) << log;
  }
  enginePlatformUseBackend(platformGetHeadlessBackend());
}

TEST_F(EngineLoop, UnSetupTwiceSavesOnce) {
  start();
  engineUnSetup();
  engineUnSetup();
  int saves = 0;
  for (auto& c : g_calls) saves += c == "save";
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(engineCheckFlag(ENGINE_FLAG_STOPPED));
  EXPECT_FALSE(engineCheckFlag(ENGINE_FLAG_SETUP));
}

TEST_F(EngineLoop, FrameStepsFollowTheMeasuredPreviousFrame) {
  start();
  platformHeadlessSetTimeMs(1000);
  engineResetTimers();
  engineDoUpdateAndRender();          // first frame: step 0
  platformHeadlessAdvanceMs(3000);    // took 3 s ...
  engineHandleFrameTiming();          // (timing is per frame; measure this one)
  engineDoUpdateAndRender();          // ... so this one is capped at 1 s, measured 0 s
  engineLimitFrameDelta();            // ignored: the frame clears it at its start
  platformHeadlessAdvanceMs(500);
  engineDoUpdate();
  engineLimitFrameDelta();            // a slow frame (save): next step is 1/60 s
  engineHandleFrameTiming();
  engineDoUpdate();
  ASSERT_EQ(g_updateSteps.size(), 4u);
  EXPECT_FLOAT_EQ(g_updateSteps[0], 0.0f);
  EXPECT_FLOAT_EQ(g_updateSteps[1], 1.0f);
  EXPECT_FLOAT_EQ(g_updateSteps[3], 0.016666668f);
  engineUnSetup();
}

TEST_F(EngineLoop, BackFlagSeenByExactlyOneUpdate) {
  start();
  engineSetFlag(ENGINE_FLAG_BACK);
  engineDoUpdateAndRender();
  engineDoUpdateAndRender();
  ASSERT_EQ(g_backSeen.size(), 2u);
  EXPECT_TRUE(g_backSeen[0]);
  EXPECT_FALSE(g_backSeen[1]);
  engineUnSetup();
}

TEST_F(EngineLoop, QuitSkipsThatFramesRenderAndExitsZero) {
  g_quitAfterUpdates = 2;
  int code = engineRunMain(configureTestApp);
  EXPECT_EQ(code, 0);
  std::vector<std::string> expected = {"init", "setup", "update", "render", "update", "save", "unsetup"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(EngineLoop, RenderFalsePresentsNothing) {
  start();
  g_renderResult = false;
  engineDoUpdateAndRender();
  EXPECT_EQ(platformHeadlessGetSwapCount(), 0);
  g_renderResult = true;
  engineDoUpdateAndRender();
  EXPECT_EQ(platformHeadlessGetSwapCount(), 1);
  engineUnSetup();
}

TEST_F(EngineLoop, PreRollRunsUpdatesUntilReadyWithZeroStep) {
  start();
  g_ready = false;
  // Becomes ready after three updates.
  static int updates;
  updates = 0;
  enginePopCallback(ENGINE_CB_READY);
  enginePushCallback(ENGINE_CB_READY, [](void*) { return ++updates > 3; });
  platformHeadlessAdvanceMs(250);
  engineDoUpdatesUntilReady();
  EXPECT_EQ(g_updateSteps.size(), 3u);
  for (float s : g_updateSteps) EXPECT_EQ(s, 0.0f);
  engineUnSetup();
}

TEST_F(EngineLoop, CallbackStacksAndEvents) {
  engineInit(nullptr);
  // Nothing registered: a call counts as success, but an event is not handled.
  EXPECT_TRUE(engineExecuteCallback(engineGetCallback(ENGINE_CB_UPDATE), nullptr));
  EXPECT_FALSE(engineHandleEvent(1, 0));
  for (int i = 0; i < 6; i++) enginePushCallback(ENGINE_CB_EVENT, (i == 5) ? cbInit : cbSave);
  EXPECT_EQ(engineGetCallback(ENGINE_CB_EVENT), cbSave);  // the sixth push was ignored
  EXPECT_EQ(engineGetPreviousCallback(ENGINE_CB_EVENT), cbSave);
  EXPECT_TRUE(engineHandleEvent(1, 0));
  for (int i = 0; i < 7; i++) enginePopCallback(ENGINE_CB_EVENT);
  EXPECT_EQ(engineGetCallback(ENGINE_CB_EVENT), nullptr);
  // An out-of-range type is refused rather than written past the table.
  engineInit_setCallback(ENGINE_CB_NUM, cbInit);
  engineInit_setCallback(-1, cbInit);
}

TEST(EngineTime, DeltaStack) {
  engineInit(nullptr);
  enginePushDeltaMultiplier(0.5f);  // ignored on an empty stack
  EXPECT_EQ(engineGetDeltaStackSize(), 0);
  enginePushDeltaSecs(0.04f);
  enginePushDeltaMultiplier(0.5f);
  EXPECT_FLOAT_EQ(engineGetDeltaSecs(), 0.02f);
  enginePopDeltaSecs();
  enginePopDeltaSecs();
  enginePopDeltaSecs();  // ignored
  EXPECT_EQ(engineGetDeltaSecs(), 0.0f);
  EXPECT_FLOAT_EQ(engineGetBaseDeltaSecs(), 0.04f);
}

TEST(EngineTimeDeath, EleventhPushAsserts) {
  EXPECT_DEATH(
      {
        engineInit(nullptr);
        for (int i = 0; i < 11; i++) enginePushDeltaSecs(0.01f);
      },
      "Error: DT Stack size exceeded limit");
}

}  // namespace
