// The settings menu in the whole game, headless: its entries (the language page
// among them) from the main menu and from the pause menu, the way back by the history, the quick exit by
// a release outside, and the two profile pages (built, though this edition
// offers no way to them) switching and clearing profiles.
#include <gtest/gtest.h>

#include <string>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"

namespace {

int countOccurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SettingsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  // Each entry opens its page, and back from there returns to the settings.
  void checkEntries() {
    struct entry {
      int button, page;
    };
    const entry entries[] = {{KELVO_SETTINGS_BUTTON_GAME_OPTIONS, KELVO_PAGE_GAMEOPTIONS},
                             {KELVO_SETTINGS_BUTTON_DISPLAY, KELVO_PAGE_DISPLAYOPTIONS},
                             {KELVO_SETTINGS_BUTTON_AUDIO, KELVO_PAGE_AUDIOOPTIONS},
                             {KELVO_SETTINGS_BUTTON_LANGUAGE, KELVO_PAGE_LANGUAGE}};
    float lastY = 0.0f;
    for (const entry& e : entries) {
      SCOPED_TRACE(e.page);
      float x = 0, y = 0;
      ASSERT_TRUE(d.buttonCentre(e.button, &x, &y));
      EXPECT_GT(y, lastY);
      lastY = y;
      d.clearSoundCounts();
      ASSERT_TRUE(d.click(e.button));
      ASSERT_TRUE(d.waitPage(e.page, 3));
      EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), 1);
      d.tapKey(E2E_KEY_ESCAPE);
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
    }
    // No profile entry in this edition.
    float x = 0, y = 0;
    EXPECT_FALSE(d.buttonCentre(KELVO_SETTINGS_BUTTON_PROFILES, &x, &y));
  }

  void openStage() {
    d.inFrame([] {
      g_currentProfile->currentTier = 29;
      kelvoGoToStage(88, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            15, "play to begin"));
  }

  e2eDriver d;
};

TEST_F(SettingsPages, FromTheMainMenu) {
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  EXPECT_FALSE(g_kelvoState.submenuFromGame);
  checkEntries();
  d.clearSoundCounts();
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 3));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);

  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  ASSERT_TRUE(d.clickOutside());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 3));
}

TEST_F(SettingsPages, FromThePauseMenu) {
  openStage();
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 3));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  EXPECT_TRUE(g_kelvoState.submenuFromGame);
  checkEntries();
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 3));

  // A release outside the entries goes straight back to the level.
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  ASSERT_TRUE(d.clickOutside());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
}

// Switching to a profile, and clearing one that is not current, both make it
// current, end on the main menu, write the state at once and show the badge.
TEST_F(SettingsPages, ProfilePagesSwitchAndClear) {
  ASSERT_EQ(g_kelvoState.currentProfile, 0);
  d.inFrame([] {
    g_kelvoState.profiles[1].hintTokens = 77;
    g_kelvoState.profiles[1].levelsCompleted[5] = 2;
    uiEnterPage(KELVO_PAGE_SWITCHPROFILE, false);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SWITCHPROFILE, 3));
  int saves = countOccurrences(d.log(), "Saving state to");
  ASSERT_TRUE(d.click(KELVO_PROFILE_BUTTON_SWITCH(2)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  EXPECT_EQ(g_kelvoState.currentProfile, 2);
  EXPECT_EQ(g_currentProfile, &g_kelvoState.profiles[2]);
  EXPECT_GT(countOccurrences(d.log(), "Saving state to"), saves);
  EXPECT_GT(g_kelvoState.profileBadgeTimer, 4.0f);

  d.inFrame([] { uiEnterPage(KELVO_PAGE_SWITCHPROFILE, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SWITCHPROFILE, 3));
  ASSERT_TRUE(d.click(KELVO_PROFILE_BUTTON_CLEAR(1)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLEARPROFILE, 3));
  EXPECT_EQ(g_profileToClear, 1);
  EXPECT_NE(std::string(kelvoClearProfileQuestion(1)).find("Player 2"), std::string::npos);
  // Back asks again from the profile list; nothing is cleared.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SWITCHPROFILE, 3));
  EXPECT_EQ(g_kelvoState.profiles[1].hintTokens, 77);
  ASSERT_TRUE(d.click(KELVO_PROFILE_BUTTON_CLEAR(1)));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLEARPROFILE, 3));
  saves = countOccurrences(d.log(), "Saving state to");
  ASSERT_TRUE(d.click(KELVO_CLEAR_PROFILE_BUTTON_CONFIRM));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  EXPECT_EQ(g_kelvoState.currentProfile, 1);
  EXPECT_EQ(g_kelvoState.profiles[1].hintTokens, KELVO_NEW_PROFILE_TOKENS);
  EXPECT_EQ(g_kelvoState.profiles[1].levelsCompleted[5], 0);
  EXPECT_GT(countOccurrences(d.log(), "Saving state to"), saves);
}

}  // namespace
