// The option pages in the whole game, headless: the toggles persist across a
// restart, a dragged volume slider plays its sample at most once per interval,
// a release outside the buttons over a level returns to it, the controls pages
// open and leave, and the display page copes with empty, single and longer
// mode lists.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesOptions.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

uiButton* topButton(int id) { return uiFindButton(id); }

bool buttonEnabled(int id) {
  uiButton* b = topButton(id);
  return b && uiButtonIsEnabled(b);
}

class OptionPages : public ::testing::Test {
 protected:
  void startAtMainMenu(e2eOptions options = e2eOptions()) {
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  // Opens an option page from the settings menu, as its button does.
  void open(int page) {
    d.inFrame([] {
      g_kelvoState.submenuFromGame = false;
      uiEnterPage(KELVO_PAGE_SETTINGMENU, false);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 5));
    d.inFrame([page] { uiEnterPage(page, false); });
    enteredAt = d.simSeconds();
    ASSERT_TRUE(d.waitPage(page, 5));
  }

  // On the settings page, by keys as a player opens a page: down to its
  // entry, then Enter.
  ::testing::AssertionResult openByKeys(int entry, int page) {
    for (int downs = 0; selectedId() != entry; ++downs) {
      if (downs == 6) return ::testing::AssertionFailure() << "no way down to entry " << entry;
      d.tapKey(E2E_KEY_DOWN);
      d.step(1);  // let go before the next press
    }
    d.tapKey(E2E_KEY_RETURN);
    return d.waitPage(page, 5);
  }

  static int selectedId() { return uiGetPageSlot(UI_SLOT_MAIN)->selectedId; }

  e2eDriver d;
  float enteredAt = 0.0f;  // simulated time of the last open()
};

TEST_F(OptionPages, TutorialMusicAndSoundTogglesPersistAcrossARestart) {
  startAtMainMenu();
  ASSERT_TRUE(g_currentProfile->tutorialOn);
  ASSERT_TRUE(g_kelvoState.musicOn);
  ASSERT_TRUE(g_kelvoState.soundOn);

  open(KELVO_PAGE_GAMEOPTIONS);
  ASSERT_TRUE(d.click(KELVO_GAMEOPT_TUTORIAL));
  d.step(2);
  EXPECT_FALSE(g_currentProfile->tutorialOn);
  EXPECT_FALSE(uiButtonHasState(topButton(KELVO_GAMEOPT_TUTORIAL), UIBUTTON_STATE_CHECKED));
  // Back goes where the page was opened from.
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 5));

  d.inFrame([] { uiEnterPage(KELVO_PAGE_AUDIOOPTIONS, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_AUDIOOPTIONS, 5));
  ASSERT_TRUE(d.click(KELVO_AUDIOOPT_MUSIC));
  d.step(2);
  EXPECT_FALSE(g_kelvoState.musicOn);
  EXPECT_FLOAT_EQ(audioGetMusicVolume(), 0.0f);
  // The volume slider of a switched-off channel cannot be moved.
  EXPECT_FALSE(buttonEnabled(KELVO_AUDIOOPT_MUSIC_VOLUME));
  ASSERT_TRUE(d.click(KELVO_AUDIOOPT_SOUND));
  d.step(2);
  EXPECT_FALSE(g_kelvoState.soundOn);
  EXPECT_FALSE(buttonEnabled(KELVO_AUDIOOPT_SOUND_VOLUME));
  // A release outside the buttons leaves the menu for the main menu.
  ASSERT_TRUE(d.clickOutside());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  EXPECT_EQ(d.stop(), 0);

  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  EXPECT_FALSE(g_currentProfile->tutorialOn);
  EXPECT_FALSE(g_kelvoState.musicOn);
  EXPECT_FALSE(g_kelvoState.soundOn);
  EXPECT_EQ(second.stop(), 0);
}

// The game options' toggle shows the profile's setting as the page opens and
// after every press that changes it; the reset shows the default again.
TEST_F(OptionPages, GameOptionTogglesShowTheirSettingOnEntryAndAfterEachPress) {
  startAtMainMenu();
  auto checked = [](int id) { return uiButtonHasState(topButton(id), UIBUTTON_STATE_CHECKED); };
  for (bool tutorialOn : {true, false}) {
    SCOPED_TRACE(tutorialOn);
    g_currentProfile->tutorialOn = tutorialOn;
    open(KELVO_PAGE_GAMEOPTIONS);
    ASSERT_NE(topButton(KELVO_GAMEOPT_TUTORIAL), nullptr);
    ASSERT_NE(topButton(KELVO_GAMEOPT_RESET), nullptr);
    EXPECT_EQ(checked(KELVO_GAMEOPT_TUTORIAL), tutorialOn);
    for (int press = 1; press <= 2; ++press) {
      ASSERT_TRUE(d.click(KELVO_GAMEOPT_TUTORIAL));
      d.step(2);
      const bool now = press % 2 == 1 ? !tutorialOn : tutorialOn;
      EXPECT_EQ(g_currentProfile->tutorialOn, now) << press;
      EXPECT_EQ(checked(KELVO_GAMEOPT_TUTORIAL), now) << press;
    }
    g_currentProfile->tutorialOn = false;
    ASSERT_TRUE(d.click(KELVO_GAMEOPT_RESET));
    d.step(2);
    EXPECT_TRUE(g_currentProfile->tutorialOn);
    EXPECT_TRUE(checked(KELVO_GAMEOPT_TUTORIAL));
    EXPECT_FALSE(checked(KELVO_GAMEOPT_RESET));
  }
}

TEST_F(OptionPages, DraggingTheSoundSliderPlaysAtMostOneSamplePerInterval) {
  startAtMainMenu();
  open(KELVO_PAGE_AUDIOOPTIONS);
  const float entered = enteredAt;
  uiButton* slider = topButton(KELVO_AUDIOOPT_SOUND_VOLUME);
  ASSERT_NE(slider, nullptr);
  const vec4 r = uiButtonGetDrawHitRect(slider);
  float cx = 0, cy = 0;
  ASSERT_TRUE(d.buttonCentre(KELVO_AUDIOOPT_SOUND_VOLUME, &cx, &cy));
  d.clearSoundCounts();

  // Back and forth along the slider for four seconds, one step a frame.
  const float left = r.x + 2.0f, right = r.z - 2.0f;
  d.pointerDown(cx, cy);
  float x = cx, dir = 1.0f;
  const float stepX = (right - left) / 40.0f;
  const int frames = (int)(4.0f * 1000.0f / E2E_FRAME_MS);
  std::vector<float> sampleTimes;  // seconds since the page was entered
  for (int i = 0; i < frames; ++i) {
    x += dir * stepX;
    if (x > right || x < left) {
      dir = -dir;
      x += 2.0f * dir * stepX;
    }
    d.pointerMove(x, cy);
    while ((int)sampleTimes.size() < d.soundCount(KELVO_SOUND_VOLUME_SAMPLE))
      sampleTimes.push_back(d.simSeconds() - entered);
  }
  d.pointerUp(x, cy);
  const float elapsed = d.simSeconds() - entered;

  const int samples = d.soundCount(KELVO_SOUND_VOLUME_SAMPLE);
  EXPECT_GE(samples, 1);
  EXPECT_LE(samples, (int)std::floor(elapsed / KELVO_VOLUME_SAMPLE_INTERVAL));
  // The first change after entering is silent until the interval has passed,
  // and no two samples come closer than the interval.
  const float frame = E2E_FRAME_MS / 1000.0f;
  for (size_t i = 0; i < sampleTimes.size(); ++i) {
    const float since = i == 0 ? sampleTimes[0] : sampleTimes[i] - sampleTimes[i - 1];
    EXPECT_GE(since + frame, KELVO_VOLUME_SAMPLE_INTERVAL) << "sample " << i;
  }
  EXPECT_TRUE(g_kelvoState.soundOn);
  EXPECT_NEAR(g_kelvoState.soundVolume, uiButtonGetSliderValue(topButton(KELVO_AUDIOOPT_SOUND_VOLUME)), 1e-6f);
}

// Options opened over a level in play: a release outside the buttons goes
// straight back to the level, the level dimmed under the page until then.
TEST_F(OptionPages, OverALevelAReleaseOutsideReturnsToTheLevel) {
  startAtMainMenu();
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 15));
  for (int page : {KELVO_PAGE_GAMEOPTIONS, KELVO_PAGE_AUDIOOPTIONS}) {
    SCOPED_TRACE(page);
    d.inFrame([page] {
      g_kelvoState.submenuFromGame = true;
      uiEnterPage(page, false);
    });
    ASSERT_TRUE(d.waitPage(page, 5));
    d.clearSoundCounts();
    ASSERT_TRUE(d.clickOutside());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
    EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);
  }
}

// The controls pages no button of this platform leads to still open and
// leave cleanly: controls options with only its reset, an empty controls
// list, and the controller picture, which closes by itself without a pad
// scheme.
TEST_F(OptionPages, ControlPagesOpenAndLeave) {
  startAtMainMenu();
  open(KELVO_PAGE_CONTROLOPTIONS);
  EXPECT_EQ(topButton(KELVO_CONTROLOPT_REAR_TOUCHPAD), nullptr);
  EXPECT_EQ(topButton(KELVO_CONTROLOPT_KEYS), nullptr);
  g_kelvoState.enableRearTouchpad = true;
  ASSERT_TRUE(d.click(KELVO_CONTROLOPT_RESET));
  d.step(2);
  EXPECT_FALSE(g_kelvoState.enableRearTouchpad);
  d.inFrame([] { uiEnterPage(KELVO_PAGE_CONTROLLIST, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CONTROLLIST, 5));
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CONTROLOPTIONS, 5));
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 5));

  d.inFrame([] { uiEnterPage(KELVO_PAGE_OPTIONSSUB, false); });
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_SETTINGMENU; }, 5,
                          "the controller picture to close"));
}

struct modeCase {
  const char* name;
  std::vector<engineResolution> modes;
  int shownMode;                 // the pending mode on entering, -1 none
  std::vector<int> afterClicks;  // the pending mode after each press of the resolution button
};

TEST_F(OptionPages, DisplayPageWithEmptySingleAndLongerModeLists) {
  startAtMainMenu();
  const int width = engineGetScreenSizeX(), height = engineGetScreenSizeY();
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 720);
  const modeCase cases[] = {
      {"empty", {}, -1, {}},
      {"the window's size only", {engineResolution(1280, 720)}, 0, {0, 0}},
      {"several, the window's among them",
       {engineResolution(800, 450), engineResolution(1280, 720), engineResolution(1600, 900)},
       1,
       {2, 0, 1}},
      // A window size the list does not hold shows the closest mode.
      {"several, the window's missing", {engineResolution(1024, 576), engineResolution(1600, 900)}, 0, {1, 0}},
  };
  const std::vector<engineResolution> realModes = g_engine.windowedModes;
  for (const modeCase& c : cases) {
    SCOPED_TRACE(c.name);
    d.inFrame([&c] {
      g_engine.windowedModes = c.modes;
      g_engine.currentWindowedMode = engineResolution(1280, 720);
      uiEnterPage(KELVO_PAGE_DISPLAYOPTIONS, false);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_DISPLAYOPTIONS, 5));
    const kelvoDisplayChoice& p = kelvoGetOptionsState().pending;
    EXPECT_FALSE(p.fullscreen);
    EXPECT_EQ(p.mode, c.shownMode);
    EXPECT_EQ(buttonEnabled(KELVO_DISPLAYOPT_RESOLUTION), !c.modes.empty());
    // Fullscreen is the desktop here: no aspect choice.
    EXPECT_EQ(topButton(KELVO_DISPLAYOPT_ASPECT), nullptr);
    const bool sameSize = c.shownMode >= 0 && c.modes[(size_t)c.shownMode].width == width &&
                          c.modes[(size_t)c.shownMode].height == height;
    EXPECT_EQ(buttonEnabled(KELVO_DISPLAYOPT_APPLY), !sameSize && c.shownMode >= 0);
    if (c.modes.empty()) {
      EXPECT_FALSE(d.click(KELVO_DISPLAYOPT_RESOLUTION));
      d.step(2);
      EXPECT_EQ(p.mode, -1);
      EXPECT_EQ(std::string(topButton(KELVO_DISPLAYOPT_RESOLUTION)->label),
                std::string(kelvoResolutionLabel(p)));
      EXPECT_NE(std::string(topButton(KELVO_DISPLAYOPT_RESOLUTION)->label).find("1280 x 720"), std::string::npos);
    }
    for (int expected : c.afterClicks) {
      ASSERT_TRUE(d.click(KELVO_DISPLAYOPT_RESOLUTION));
      d.step(2);
      EXPECT_EQ(p.mode, expected);
      const engineResolution m = c.modes[(size_t)expected];
      EXPECT_NE(std::string(topButton(KELVO_DISPLAYOPT_RESOLUTION)->label)
                    .find(std::to_string(m.width) + " x " + std::to_string(m.height)),
                std::string::npos);
    }
    // Fullscreen on the desktop: nothing to choose but the switch.
    ASSERT_TRUE(d.click(KELVO_DISPLAYOPT_FULLSCREEN));
    d.step(2);
    EXPECT_TRUE(p.fullscreen);
    EXPECT_FALSE(buttonEnabled(KELVO_DISPLAYOPT_RESOLUTION));
    EXPECT_TRUE(buttonEnabled(KELVO_DISPLAYOPT_APPLY));
    ASSERT_TRUE(d.click(KELVO_DISPLAYOPT_FULLSCREEN));
    d.step(2);
    EXPECT_FALSE(p.fullscreen);
    // Once offered, Apply stays where it is.
    EXPECT_TRUE(buttonEnabled(KELVO_DISPLAYOPT_APPLY));
    // Applying the window's own size changes nothing.
    if (p.mode < 0 || (c.modes[(size_t)p.mode].width == width && c.modes[(size_t)p.mode].height == height)) {
      ASSERT_TRUE(d.click(KELVO_DISPLAYOPT_APPLY));
      d.step(2);
      EXPECT_EQ(engineGetScreenSizeX(), width);
      EXPECT_EQ(engineGetScreenSizeY(), height);
      EXPECT_FALSE(engineIsFullscreen());
    }
    ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  }

  // A mode that left the list is not applied, and the window stays as it is.
  d.inFrame([] {
    g_engine.windowedModes = {engineResolution(1280, 720)};
    kelvoDisplayChoice gone{false, 3, engineGetAspectRatio()};
    EXPECT_FALSE(kelvoApplyDisplayChoice(gone));
  });
  EXPECT_EQ(engineGetScreenSizeX(), width);
  EXPECT_FALSE(engineIsFullscreen());

  // A real change: the window takes the chosen size.
  d.inFrame([] {
    g_engine.windowedModes = {engineResolution(1280, 720), engineResolution(1024, 576)};
    uiEnterPage(KELVO_PAGE_DISPLAYOPTIONS, false);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_DISPLAYOPTIONS, 5));
  ASSERT_TRUE(d.click(KELVO_DISPLAYOPT_RESOLUTION));
  d.step(2);
  ASSERT_TRUE(buttonEnabled(KELVO_DISPLAYOPT_APPLY));
  ASSERT_TRUE(d.click(KELVO_DISPLAYOPT_APPLY));
  d.step(3);
  EXPECT_EQ(engineGetScreenSizeX(), 1024);
  EXPECT_EQ(engineGetScreenSizeY(), 576);
  EXPECT_FALSE(engineIsFullscreen());
  d.inFrame([&realModes] { g_engine.windowedModes = realModes; });
}

// Opened by keys, every settings page starts with the focus on its first row,
// so that Enter acts on that row at once, with no arrow pressed first.
TEST_F(OptionPages, OpenedByKeysEachSettingsPageTakesEnterOnItsFirstRow) {
  startAtMainMenu();
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 5));
  struct pageCase {
    const char* name;
    int entry, page, firstRow;
    std::function<int()> value;  // what Enter on the first row changes
  };
  const pageCase cases[] = {
      {"game options", KELVO_SETTINGS_BUTTON_GAME_OPTIONS, KELVO_PAGE_GAMEOPTIONS, KELVO_GAMEOPT_TUTORIAL,
       [] { return (int)g_currentProfile->tutorialOn; }},
      {"display", KELVO_SETTINGS_BUTTON_DISPLAY, KELVO_PAGE_DISPLAYOPTIONS, KELVO_DISPLAYOPT_FULLSCREEN,
       [] { return (int)kelvoGetOptionsState().pending.fullscreen; }},
      {"audio", KELVO_SETTINGS_BUTTON_AUDIO, KELVO_PAGE_AUDIOOPTIONS, KELVO_AUDIOOPT_MUSIC,
       [] { return (int)g_kelvoState.musicOn; }},
      // English, the language in use, leaves for the settings page.
      {"language", KELVO_SETTINGS_BUTTON_LANGUAGE, KELVO_PAGE_LANGUAGE, 1, [] { return uiGetCurrentPage(); }},
  };
  for (const pageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(openByKeys(c.entry, c.page));
    EXPECT_EQ(selectedId(), c.firstRow);
    EXPECT_TRUE(uiButtonHasState(topButton(c.firstRow), UIBUTTON_STATE_FOCUSED)) << "the focus shows";
    const int before = c.value();
    d.tapKey(E2E_KEY_RETURN);
    d.step(2);
    EXPECT_NE(c.value(), before) << "Enter did nothing";
    if (uiGetCurrentPage() == c.page) d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 5));
  }
  EXPECT_STREQ(langGetName(strGetLanguage()), "english");
  EXPECT_EQ(d.stop(), 0);
}

// By keys, Left and Right step the window sizes back and forth, coming round
// at either end as Enter does; the row shows each size, and Apply gives the
// window the size shown.
TEST_F(OptionPages, LeftAndRightStepTheWindowSizesBothWays) {
  startAtMainMenu();
  const std::vector<engineResolution> realModes = g_engine.windowedModes;
  const std::vector<engineResolution> modes = {engineResolution(800, 450), engineResolution(1280, 720),
                                               engineResolution(1600, 900)};
  d.inFrame([&modes] {
    g_engine.windowedModes = modes;
    g_engine.currentWindowedMode = engineResolution(1280, 720);
  });
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 5));
  ASSERT_TRUE(openByKeys(KELVO_SETTINGS_BUTTON_DISPLAY, KELVO_PAGE_DISPLAYOPTIONS));
  const kelvoDisplayChoice& p = kelvoGetOptionsState().pending;
  ASSERT_EQ(p.mode, 1);
  // Down to the sizes.
  for (int downs = 0; downs < 4 && selectedId() != KELVO_DISPLAYOPT_RESOLUTION; ++downs) {
    d.tapKey(E2E_KEY_DOWN);
    d.step(1);
  }
  ASSERT_EQ(selectedId(), KELVO_DISPLAYOPT_RESOLUTION);

  const struct {
    const char* name;
    int key;
    int mode;
  } steps[] = {
      {"right", E2E_KEY_RIGHT, 2},          {"right past the end", E2E_KEY_RIGHT, 0},
      {"left past the start", E2E_KEY_LEFT, 2}, {"left", E2E_KEY_LEFT, 1},
      {"left", E2E_KEY_LEFT, 0},            {"enter", E2E_KEY_RETURN, 1},
      {"left again", E2E_KEY_LEFT, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    d.clearSoundCounts();
    d.tapKey(step.key);
    d.step(2);
    EXPECT_EQ(p.mode, step.mode);
    EXPECT_EQ(selectedId(), KELVO_DISPLAYOPT_RESOLUTION) << "the focus stays on the sizes";
    EXPECT_EQ(d.soundCount(KELVOSND_MENU_UPDOWN), 1);
    const engineResolution m = modes[(size_t)step.mode];
    EXPECT_NE(std::string(topButton(KELVO_DISPLAYOPT_RESOLUTION)->label)
                  .find(std::to_string(m.width) + " x " + std::to_string(m.height)),
              std::string::npos)
        << topButton(KELVO_DISPLAYOPT_RESOLUTION)->label;
  }

  // Down to Apply, and the window takes the size the row shows.
  d.tapKey(E2E_KEY_DOWN);
  ASSERT_EQ(selectedId(), KELVO_DISPLAYOPT_APPLY);
  d.tapKey(E2E_KEY_RETURN);
  d.step(3);
  EXPECT_EQ(engineGetScreenSizeX(), 800);
  EXPECT_EQ(engineGetScreenSizeY(), 450);
  EXPECT_FALSE(engineIsFullscreen());
  d.inFrame([&realModes] { g_engine.windowedModes = realModes; });
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
