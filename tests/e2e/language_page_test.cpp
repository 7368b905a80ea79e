// The language page in the whole game, headless: a first start in a language
// the game does not offer ends on the language page until a language is
// chosen, and the choice outlives a restart; opened from a menu, each button
// names the language it selects; the settings page leads to it wherever the
// edition offers a choice, from the menus and from over a level, and a
// language chosen there outlives a restart too.
#include <gtest/gtest.h>

#include <string>

#include "e2edriver.h"
#include "textfit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uidraw.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

uiButton* topButton(int id) { return uiFindButton(id); }

// The first profile's name.
const int STRING_PLAYER_1 = 102;

class LanguagePage : public ::testing::Test {
 protected:
  // A first start in a language the game does not offer, with only the
  // European languages on: it waits on the language page.
  ::testing::AssertionResult firstStartInSwedish() {
    startOptions.locale = "sv_SE";
    startOptions.storeXml = E2E_EUROPEAN_STORE_XML;
    ::testing::AssertionResult ok = d.start(startOptions);
    if (ok) ok = d.waitLoaded();
    if (ok) ok = d.waitPage(KELVO_PAGE_LANGUAGE, 10);
    return ok;
  }

  e2eOptions startOptions;  // firstStartInSwedish's
  e2eDriver d;
};

TEST_F(LanguagePage, FirstStartInAnUnofferedLanguageWaitsOnTheLanguagePage) {
  ASSERT_TRUE(firstStartInSwedish());
  EXPECT_TRUE(g_kelvoState.languagePageAtStart);
  EXPECT_EQ(topButton(KELVO_BACK_BUTTON), nullptr);
  // European buttons only, in one column.
  for (int id = 1; id <= 7; ++id) EXPECT_NE(topButton(id), nullptr) << id;
  for (int id = 8; id <= KELVO_NUM_LANGUAGE_BUTTONS; ++id) EXPECT_EQ(topButton(id), nullptr) << id;
  EXPECT_FLOAT_EQ(uiButtonGetRect(topButton(7)).x, uiButtonGetRect(topButton(1)).x);
  // A language the store does not offer is never switched to.
  d.inFrame([] {
    EXPECT_FALSE(kelvoSwitchLanguage(langGetFromName("chinese")));
    EXPECT_STREQ(langGetName(strGetLanguage()), "english");
  });

  // Neither back nor a release outside leaves it.
  d.clearSoundCounts();
  d.tapKey(E2E_KEY_ESCAPE);
  d.step(10);
  ASSERT_TRUE(d.clickOutside());
  d.step(10);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_LANGUAGE);
  EXPECT_TRUE(g_kelvoState.languagePageAtStart);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 0);

  // German: the switch comes on the next frame, then the start page.
  ASSERT_TRUE(d.click(3));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_STREQ(langGetName(strGetLanguage()), "german");
  EXPECT_FALSE(g_kelvoState.languagePageAtStart);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), 1);
  EXPECT_EQ(d.stop(), 0);

  e2eOptions again = startOptions;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_STREQ(langGetName(strGetLanguage()), "german");
  EXPECT_FALSE(g_kelvoState.languagePageAtStart);
  EXPECT_EQ(second.stop(), 0);
}

// The first main menu names the player for a few seconds. A player who takes
// longer over the language than that still sees the name once the menu
// shows, and it goes away a few seconds later, as on any start.
TEST_F(LanguagePage, FirstMenuAfterASlowChoiceNamesThePlayer) {
  ASSERT_TRUE(firstStartInSwedish());
  // Longer on the page than the name is shown for.
  d.stepSeconds(6.0f);
  ASSERT_EQ(uiGetCurrentPage(), KELVO_PAGE_LANGUAGE);
  // German by keys: down from English, the language in use, past French.
  for (int press = 0; press < 2; ++press) {
    d.tapKey(E2E_KEY_DOWN);
    d.step(1);  // let go before the next press
  }
  ASSERT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, 3);
  d.tapKey(E2E_KEY_RETURN);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  ASSERT_STREQ(langGetName(strGetLanguage()), "german");

  // Whether the menu printed the name in the frames run since the last look.
  const std::string name = strGet(STRING_PLAYER_1);
  textFitRecorder recorder;
  auto named = [&recorder, &name] {
    bool printed = false;
    for (const textFitPrint& p : recorder.prints())
      printed = printed || (p.page == KELVO_PAGE_MAINMENU && p.text == name);
    recorder.clear();
    return printed;
  };
  ASSERT_TRUE(d.waitUntil(named, 3.0f, "the player's name on the menu"));
  const float shownAt = d.simSeconds();
  d.step(1);
  ASSERT_TRUE(d.waitUntil([&named] { return !named(); }, 10.0f, "the player's name to go"));
  const float shownFor = d.simSeconds() - shownAt;
  EXPECT_GT(shownFor, 2.0f);
  EXPECT_LT(shownFor, 5.5f);
  // Gone for good.
  d.stepSeconds(2.0f);
  EXPECT_FALSE(named());
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(LanguagePage, LanguageButtonsNameTheLanguageTheySelect) {
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  d.inFrame([] { uiEnterPage(KELVO_PAGE_LANGUAGE, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 5));
  // Opened from a menu it has a way back.
  EXPECT_NE(topButton(KELVO_BACK_BUTTON), nullptr);
  // Each language in its own name and script, whatever the language in use,
  // in a font that has every character of it.
  const struct {
    int button;
    const char* language;
    const char* label;
  } expected[] = {
      {1, "english", "English"},  {3, "german", "Deutsch"},
      {8, "chinese", "简体中文"},  {9, "japanese", "日本語"},
      {10, "taiwanese", "繁體中文"}, {11, "korean", "한국어"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.button);
    uiButton* b = topButton(e.button);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(langGetName(kelvoLanguageOfButton(e.button)), e.language);
    for (int language = 0; language < LANGUAGE_NUM; ++language) {
      if (!langIsEnabled(language)) continue;
      EXPECT_STREQ(strGet(b->stringId, language), e.label) << "in " << langGetName(language);
    }
    EXPECT_EQ(fontMissingGlyphs(uiGetFont(b->fontStyle), strGet(b->stringId)), 0);
  }
  // Keys and pads start on the language in use.
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, 1);
  EXPECT_EQ(kelvoLanguageOfButton(12), -1);
  EXPECT_EQ(kelvoLanguageOfButton(0), -1);

  // Choosing the language already in use still leaves the page.
  ASSERT_TRUE(d.click(1));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_STREQ(langGetName(strGetLanguage()), "english");
  EXPECT_EQ(d.stop(), 0);
}

// Polish: the last of the European buttons, in the second column.
const int POLISH_BUTTON = 6;

// On the settings page: its language entry, a language, and back on the
// settings page in that language.
::testing::AssertionResult chooseFromSettings(e2eDriver& d, int languageButton) {
  ::testing::AssertionResult ok = d.click(KELVO_SETTINGS_BUTTON_LANGUAGE);
  if (ok) ok = d.waitPage(KELVO_PAGE_LANGUAGE, 3);
  if (ok) ok = d.click(languageButton);
  if (ok) ok = d.waitPage(KELVO_PAGE_SETTINGMENU, 5);
  return ok;
}

const char* const NO_CHOICE_STORE_XML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<store storeLinks=\"false\" makerLinks=\"false\" allowRating=\"false\"\n"
    "       kelvo1_released=\"true\" kelvo2_released=\"false\" makingOf=\"false\"\n"
    "       adverts=\"false\" purchasingEnabled=\"false\" disableCrossPromotion=\"true\"\n"
    "       defaultLanguage=\"english\"\n"
    "       allowLanguageSelectEuropean=\"false\" allowLanguageSelectAsian=\"false\"\n"
    "       onlineService=\"\" purchasingService=\"none\" checkForUpdates=\"false\"/>\n";

// The road a player takes: settings, language, another language, and back to
// the menu in it; after a restart the game is still in that language.
TEST_F(LanguagePage, ChosenFromTheSettingsPageAndKeptAfterARestart) {
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  ASSERT_STREQ(langGetName(strGetLanguage()), "english");
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));

  // An entry like the others: a label from the table and an icon in a box.
  uiButton* entry = topButton(KELVO_SETTINGS_BUTTON_LANGUAGE);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(strGetEnglish(entry->stringId), "Language");
  EXPECT_EQ(entry->kind, UIBUTTON_BOXED_LEFT);
  EXPECT_EQ(entry->kind, topButton(KELVO_SETTINGS_BUTTON_AUDIO)->kind);
  EXPECT_NE(entry->sprite, nullptr);
  EXPECT_NE(entry->sprite, topButton(KELVO_SETTINGS_BUTTON_AUDIO)->sprite);

  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_LANGUAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 3));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), 1);
  EXPECT_NE(topButton(KELVO_BACK_BUTTON), nullptr);
  // Back without a choice changes nothing.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  EXPECT_STREQ(langGetName(strGetLanguage()), "english");

  ASSERT_TRUE(chooseFromSettings(d, POLISH_BUTTON));
  EXPECT_STREQ(langGetName(strGetLanguage()), "polish");
  EXPECT_STREQ(strGet(topButton(KELVO_SETTINGS_BUTTON_LANGUAGE)->stringId), "Język");
  // Back on the language page, the focus is on Polish.
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_LANGUAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 3));
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, POLISH_BUTTON);
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 3));
  EXPECT_EQ(d.stop(), 0);

  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_STREQ(langGetName(strGetLanguage()), "polish");
  EXPECT_STREQ(strGet(3), "Wstecz");
  EXPECT_EQ(second.stop(), 0);
}

// Over a level the road comes back to the settings and the pause menu, and the
// level goes on in the new language.
TEST_F(LanguagePage, ChosenOverALevel) {
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 3));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  EXPECT_TRUE(g_kelvoState.submenuFromGame);
  ASSERT_TRUE(chooseFromSettings(d, POLISH_BUTTON));
  EXPECT_STREQ(langGetName(strGetLanguage()), "polish");
  ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 3));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_RESUME));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
  EXPECT_EQ(e2eCurrentGame()->getState(), KELVOGAME_STATE_PLAYING);
  EXPECT_TRUE(d.playSolution());
  EXPECT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  EXPECT_EQ(d.stop(), 0);
}

// The entry is there exactly while the edition offers a choice of language.
TEST_F(LanguagePage, TheSettingsOfferTheLanguageOnlyWithAChoice) {
  const struct {
    const char* storeXml;  // empty: the archive's own
    bool offered;
  } cases[] = {{"", true}, {E2E_EUROPEAN_STORE_XML, true}, {NO_CHOICE_STORE_XML, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    e2eDriver run;
    e2eOptions options;
    options.storeXml = c.storeXml;
    ASSERT_TRUE(run.start(options));
    ASSERT_TRUE(run.waitLoaded());
    ASSERT_TRUE(run.waitPage(KELVO_PAGE_MAINMENU, 10));
    ASSERT_TRUE(run.click(KELVO_MAINMENU_SETTINGS));
    ASSERT_TRUE(run.waitPage(KELVO_PAGE_SETTINGMENU, 3));
    EXPECT_EQ(topButton(KELVO_SETTINGS_BUTTON_LANGUAGE) != nullptr, c.offered);
    EXPECT_NE(topButton(KELVO_SETTINGS_BUTTON_AUDIO), nullptr);
    EXPECT_EQ(run.stop(), 0);
  }
}

}  // namespace
