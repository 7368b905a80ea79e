// The whole game, headless, from the end of loading through the fade page to
// the main menu: the page trace, the fade into the menu, the save written on
// the way, the menu's buttons by window mode and the quit popup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audiodevice.h"
#include "engine/engine.h"
#include "file/file.h"
#include "input/inputdevice.h"
#include "platform/platform.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

const int DIK_ESCAPE = 1;
const int FRAME_MS = 16;

// One step of a scripted run: called once per frame after the game's update
// until it answers true.
struct scriptStep {
  const char* name;
  std::function<bool()> run;
};

struct scriptRun {
  std::vector<scriptStep> steps;
  size_t at = 0;
  int frames = 0;
  int stepFrames = 0;
  std::string failedStep;
  // Loading waits for pictures that decode on worker threads in real time,
  // and the headless frames take none: a run that gets stuck ends on the
  // wall clock, not after a number of frames.
  testDeadline giveUp;
  bool closed = false;
};
scriptRun g_run;

bool runInit(void* user) {
  bool ok = kelvoAppInit(user);
  fileAddSearchPath(testBinaryPath("game/resources/vedevizaro.dat").c_str());
  return ok;
}

bool runTick(void* user) {
  bool ok = kelvoTick(user);
  ++g_run.frames;
  if (g_run.at < g_run.steps.size()) {
    ++g_run.stepFrames;
    if (g_run.steps[g_run.at].run()) {
      ++g_run.at;
      g_run.stepFrames = 0;
    }
  }
  if (!g_run.closed && g_run.giveUp.passed()) {
    g_run.closed = true;
    platformHeadlessPostMessage(PLATFORM_MSG_CLOSE, 0, 0);
  }
  return ok;
}

void configureRun() {
  kelvoConfigureApp();
  engineInit_setCallback(ENGINE_CB_INIT, runInit);
  engineInit_setCallback(ENGINE_CB_UPDATE, runTick);
}

// The page numbers of the "Page N" lines, in order.
std::vector<int> pageTrace(const std::string& log) {
  std::vector<int> pages;
  size_t at = 0;
  while ((at = log.find("Page ", at)) != std::string::npos) {
    if (at == 0 || log[at - 1] == '\n') pages.push_back(atoi(log.c_str() + at + 5));
    at += 5;
  }
  return pages;
}

size_t countOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Logical point to the fake window's pixels.
void clickAt(float x, float y) {
  const int px = (int)(x * g_engine.screenWidth / g_engine.logicalWidth);
  const int py = (int)(y * g_engine.screenHeight / g_engine.logicalHeight);
  platformHeadlessMouseMove(px, py);
  platformHeadlessMouseDown(px, py);
}

void releaseAt(float x, float y) {
  const int px = (int)(x * g_engine.screenWidth / g_engine.logicalWidth);
  const int py = (int)(y * g_engine.screenHeight / g_engine.logicalHeight);
  platformHeadlessMouseUp(px, py);
}

vec2 buttonCentre(const uiButton* b) {
  const vec4 r = uiButtonGetDrawHitRect(b);
  return vec2((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
}

// A popup's button, pressed and released over two frames.
std::vector<scriptStep> pressPopupButton(int id) {
  auto centre = std::make_shared<vec2>();
  return {
      {"popup button down",
       [id, centre] {
         uiButton* b = uiFindButtonOnPage(id, UI_POPUP_PAGE_ID);
         if (!b) return false;
         *centre = buttonCentre(b);
         clickAt(centre->x, centre->y);
         return true;
       }},
      {"popup button up",
       [centre] {
         releaseAt(centre->x, centre->y);
         return true;
       }},
  };
}

bool soundPlaying(int sound) {
  const audioFakeState* fake = audioFakeGetState();
  for (const audioFakeRecord& r : fake->records)
    if (r.playing && r.slot == sound) return true;
  return false;
}

void silence() {
  for (audioFakeRecord& r : audioFakeGetState()->records) r.playing = false;
}

// The popup slot is past the part of its fade in which it ignores input.
bool popupLive() {
  if (!uiPopupIsOpen()) return false;
  const uiPage* overlay = uiGetPageSlot(UI_SLOT_OVERLAY);
  return overlay->transitionTime > overlay->transitionEnd * 0.75f;
}

bool mainMenuLive() { return uiGetCurrentPage() == KELVO_PAGE_MAINMENU && !uiPopupIsOpen() && uiTakesInput(); }

// A fresh run directory holding the level file and a settings file.
class MenuFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    ASSERT_EQ(stat(testBinaryPath("game/resources/vedevizaro.dat").c_str(), &st), 0) << "build the assets first";
    ASSERT_NE(getcwd(home, sizeof(home)), nullptr);
    const std::string dir = testMakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string levels;
    if (testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels)) {
      mkdir("assets", 0755);
      testWriteFile("assets/levels_jubix.txt", levels);
    }
    g_run = scriptRun();
    platformHeadlessReset();
    // An English desktop: a language the game does not offer would open the language page.
    platformHeadlessSetUserLocale("en_US");
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessSetFrameMs(FRAME_MS);
    platformHeadlessSetFrameLimit(0);
    audioDeviceUseBackend(audioGetFakeBackend());
    audioFakeReset();
  }
  void TearDown() override {
    audioDeviceUseBackend(nullptr);
    ASSERT_EQ(chdir(home), 0);
  }
  void writeConfig(bool fullscreen) {
    testWriteFile("config.txt", std::string("<settings fullscreen=\"") + (fullscreen ? "true" : "false") +
                                    "\" width=\"1280\" height=\"720\"/>");
  }
  // Runs the game with the script; the exit code of the main loop.
  int run(std::vector<scriptStep> steps) {
    g_run.steps = std::move(steps);
    return engineRunMain(configureRun);
  }
  std::string failureContext(const logCapture& log) const {
    std::string step = g_run.at < g_run.steps.size() ? g_run.steps[g_run.at].name : "(all done)";
    return "stopped at step: " + step + (g_run.closed ? " (out of time)" : "") + "\n" + log.text().substr(0, 3000);
  }
  char home[1024] = {};
};

// First start to the main menu, its buttons, and the quit popup both ways.
TEST_F(MenuFlow, FirstStartFadesIntoTheMenuAndQuitsThroughThePopup) {
  writeConfig(false);
  logCapture log;
  bool savedBeforeMenu = false;
  int toastAwardAtMenu = 0;
  float fadeEndAtEntry = -1.0f, fadeAtEntry = -1.0f, fadeHalfWay = -1.0f;
  std::vector<int> buttonsOnMenu;
  bool popupFromEscape = false, backSoundOnCancel = false, menuAfterCancel = false;
  size_t savesBeforeQuit = 0;
  std::vector<scriptStep> steps = {
      {"page 7 current",
       [&] {
         if (uiGetCurrentPage() != KELVO_PAGE_MAINMENU) return false;
         savedBeforeMenu = log.contains("Saving state to");
         toastAwardAtMenu = g_kelvoHud.lastToastAward;
         fadeEndAtEntry = uiGetPage()->transitionEnd;
         fadeAtEntry = uiGetTransitionFade();
         return true;
       }},
      {"half a second into the menu",
       [&] {
         if (g_run.stepFrames < 500 / FRAME_MS) return false;
         fadeHalfWay = uiGetTransitionFade();
         return true;
       }},
      {"menu takes input",
       [&] {
         if (!mainMenuLive()) return false;
         for (int id : {0, 1, 2, 3, 7, 15, 18})
           if (uiFindButtonOnPage(id, KELVO_PAGE_MAINMENU)) buttonsOnMenu.push_back(id);
         platformHeadlessKeyTap(DIK_ESCAPE);
         return true;
       }},
      {"quit popup open",
       [&] {
         if (!popupLive()) return false;
         popupFromEscape = uiPopupCurrentPage() == UI_POPUP_PAGE_ID;
         silence();
         return true;
       }},
  };
  for (scriptStep& s : pressPopupButton(1)) steps.push_back(s);
  steps.push_back({"popup closed, still on the menu", [&] {
                     if (uiPopupIsOpen()) return false;
                     backSoundOnCancel = soundPlaying(KELVO_SOUND_MENU_BACK);
                     menuAfterCancel = uiGetCurrentPage() == KELVO_PAGE_MAINMENU;
                     return true;
                   }});
  steps.push_back({"menu live again", [&] {
                     if (!mainMenuLive()) return false;
                     platformHeadlessKeyTap(DIK_ESCAPE);
                     return true;
                   }});
  steps.push_back({"quit popup open again", [&] {
                     if (!popupLive()) return false;
                     savesBeforeQuit = countOf(log.text(), "Saving state to");
                     return true;
                   }});
  for (scriptStep& s : pressPopupButton(2)) steps.push_back(s);

  const int code = run(steps);
  const std::string text = log.text();
  ASSERT_EQ(g_run.at, g_run.steps.size()) << failureContext(log);
  EXPECT_EQ(code, 0);

  // The start: loading hands over to page 6, which hands over to the menu.
  const std::vector<int> trace = pageTrace(text);
  ASSERT_GE(trace.size(), 2u) << text.substr(0, 2000);
  EXPECT_EQ(trace[0], KELVO_PAGE_FADE);
  EXPECT_EQ(trace[1], KELVO_PAGE_MAINMENU);
  EXPECT_EQ(trace.size(), 2u) << "the popups are no pages";
  EXPECT_TRUE(savedBeforeMenu) << "page 6 writes the state at once";
  EXPECT_EQ(toastAwardAtMenu, -1) << "no award's toast counts as shown before any was";
  EXPECT_LT(text.find("Saving state to"), text.find("Page 7\n"));
  // The menu fades in over one second from its start.
  EXPECT_FLOAT_EQ(fadeEndAtEntry, 1.0f);
  EXPECT_LT(fadeAtEntry, 0.1f);
  EXPECT_GT(fadeHalfWay, 0.3f);
  EXPECT_LT(fadeHalfWay, 0.7f);

  // Windowed: the four menu buttons, no quit button.
  EXPECT_EQ(buttonsOnMenu, (std::vector<int>{0, 1, 2, 3}));

  EXPECT_TRUE(popupFromEscape);
  EXPECT_TRUE(backSoundOnCancel) << "the first popup button is the way back";
  EXPECT_TRUE(menuAfterCancel);
  // The second button quits; tearing down writes the state once more.
  EXPECT_GT(countOf(text, "Saving state to"), savesBeforeQuit);
  EXPECT_GT(text.rfind("Saving state to"), text.rfind("EngineUnSetup"));
}

}  // namespace

namespace {

// Full screen: the menu has its quit button, and it opens the same popup.
TEST_F(MenuFlow, FullScreenMenuHasTheQuitButton) {
  writeConfig(true);
  logCapture log;
  std::vector<int> buttonsOnMenu;
  bool popupFromButton = false;
  auto quitCentre = std::make_shared<vec2>();
  std::vector<scriptStep> steps = {
      {"menu takes input",
       [&] {
         if (!mainMenuLive()) return false;
         for (int id : {0, 1, 2, 3, 7, 15, 18})
           if (uiFindButtonOnPage(id, KELVO_PAGE_MAINMENU)) buttonsOnMenu.push_back(id);
         uiButton* quit = uiFindButtonOnPage(KELVO_MAINMENU_QUIT, KELVO_PAGE_MAINMENU);
         if (!quit) return true;
         *quitCentre = buttonCentre(quit);
         clickAt(quitCentre->x, quitCentre->y);
         return true;
       }},
      {"release on the quit button",
       [&] {
         releaseAt(quitCentre->x, quitCentre->y);
         return true;
       }},
      {"quit popup open",
       [&] {
         if (g_run.stepFrames > 120) return true;
         if (!popupLive()) return false;
         popupFromButton = true;
         return true;
       }},
  };
  for (scriptStep& s : pressPopupButton(2)) steps.push_back(s);
  const int code = run(steps);
  ASSERT_EQ(g_run.at, g_run.steps.size()) << failureContext(log);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(platformHeadlessIsFullscreen());
  EXPECT_EQ(buttonsOnMenu, (std::vector<int>{0, 1, 2, 3, 18}));
  EXPECT_TRUE(popupFromButton);
}

}  // namespace

namespace {

// Both copies damaged: the game starts as on a first start, and the fade page's
// save (and the next one) must not destroy what may still be mended.
TEST_F(MenuFlow, DamagedSavesAreKeptAsideBeforeTheFirstSave) {
  writeConfig(false);
  mkdir("savegame", 0755);
  const std::string damaged[2] = {"not a save, copy zero", "not a save, copy one"};
  for (int slot = 0; slot < 2; ++slot)
    testWriteFile("savegame/vedevIzaro18_" + std::to_string(slot) + ".sav", damaged[slot]);
  logCapture log;
  std::vector<scriptStep> steps = {{"menu takes input", [] { return mainMenuLive(); }},
                                   {"quit", [] {
                                      engineWantQuit(true);
                                      return true;
                                    }}};
  const int code = run(steps);
  ASSERT_EQ(g_run.at, g_run.steps.size()) << failureContext(log);
  EXPECT_EQ(code, 0);
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    std::string kept;
    ASSERT_TRUE(testReadFile("savegame/vedevIzaro18_" + std::to_string(slot) + ".sav.bad", &kept));
    EXPECT_EQ(kept, damaged[slot]);
  }
  // The run itself still saved: on the fade page and at the end.
  EXPECT_GE(countOf(log.text(), "Saving state to"), 2u);
  std::string fresh;
  EXPECT_TRUE(testReadFile("savegame/vedevIzaro18_1.sav", &fresh));
  EXPECT_NE(fresh, damaged[1]);
}

}  // namespace

namespace {

// A display change shows its notice until the textures are loaded again, then
// the notice goes.
TEST_F(MenuFlow, DisplayChangeNoticeGoesOnceTheTexturesAreBack) {
  writeConfig(false);
  logCapture log;
  int noticeAtChange = -1;
  std::vector<scriptStep> steps = {
      {"menu takes input",
       [] {
         if (!mainMenuLive()) return false;
         engineHandleEvent(KELVO_EVENT_DISPLAY_CHANGED, 0);
         return true;
       }},
      {"notice shown", [&] {
         noticeAtChange = g_kelvoState.noticeState;
         return true;
       }},
      // The textures load again on worker threads: the wait is the run's own wall-clock bound.
      {"notice gone", [] { return g_kelvoState.noticeState == KELVO_NOTICE_HIDDEN; }},
      {"quit", [] {
         engineWantQuit(true);
         return true;
       }}};
  const int code = run(steps);
  ASSERT_EQ(g_run.at, g_run.steps.size()) << failureContext(log);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(noticeAtChange, KELVO_NOTICE_SHOWN_EVENT);
  EXPECT_TRUE(log.contains("Textures reloaded after a display change\n"));
  EXPECT_EQ(g_kelvoState.noticeState, KELVO_NOTICE_HIDDEN);
}

}  // namespace
