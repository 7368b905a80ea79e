// The language page in the whole game, headless: a first start in a language
// the game does not offer ends on the language page until a language is
// chosen, and the choice outlives a restart; opened from a menu, each button
// names the language it selects; the settings page leads to it wherever the
// edition offers a choice, from the menus and from over a level, and a
// language chosen there outlives a restart too. And on the real executable
// (a private X server, keys and a mouse moved in relative steps): after such
// a first start, every way off the page opened from the settings leads back
// to them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "e2edriver.h"
#include "mouseplayer.h"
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
#include "xgame.h"
#include "xsession.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/keysym.h>

namespace {

uiButton* topButton(int id) { return uiFindButton(id); }

// The first profile's name.
const int STRING_PLAYER_1 = 102;

class LanguagePage : public ::testing::Test {
 protected:
  // A first start in a language the game does not offer, with only the
  // European languages on (or with the store given, "" the archive's own):
  // it waits on the language page.
  ::testing::AssertionResult firstStartInSwedish(const char* storeXml = E2E_EUROPEAN_STORE_XML) {
    startOptions.locale = "sv_SE";
    startOptions.storeXml = storeXml;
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

// ---- the real executable -----------------------------------------------------------------

const int SCREEN_W = 1920, SCREEN_H = 1080;
const int WIN_W = 1280, WIN_H = 720;
const int ENGLISH_BUTTON = 1, GERMAN_BUTTON = 3;
// How long the game may take to answer a key or a click: a page change and
// its fade, on a machine with every core busy.
const double INPUT_WAIT = 120.0;

// Where the report's road clicks, in window pixels.
struct languageRoadLayout {
  float germanFirstX = 0, germanFirstY = 0;  // German on the first start's page
  float settingsX = 0, settingsY = 0;        // the menu's Settings, in German
  float entryGermanX = 0, entryGermanY = 0;  // the settings' Language entry, in German
  float entryEnglishX = 0, entryEnglishY = 0;
  float backX = 0, backY = 0;  // the language page's Back, opened from the settings
  float languageX[2] = {}, languageY[2] = {};  // English and German there
};

// The next "Page N" line after *at in the game's log: N, or -1 when none
// came in time.
int nextPage(xgameRun& run, size_t* at) {
  const std::string head = "Page ";
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(INPUT_WAIT);
  while (std::chrono::steady_clock::now() < end && run.waitLog(head, at, INPUT_WAIT)) {
    const std::string text = run.log();
    const size_t line = *at - head.size();
    if (line > 0 && text[line - 1] != '\n') continue;  // within another line
    char* stop = nullptr;
    const long page = strtol(text.c_str() + *at, &stop, 10);
    if (*stop == '\n') return (int)page;
    if (*stop == '\0') {
      // The line is still being written: read it again.
      *at = line;
      xgameRun::pause(0.05);
    }
  }
  return -1;
}

// A first start in Swedish on the executable at 1280 x 720, German chosen,
// then the language page opened from the settings and left by the back key,
// by its Back button clicked and by a choice, twice over: each lands on the
// settings page, and each choice is switched to.
TEST_F(LanguagePage, AfterAFirstStartOnItEveryWayOffItLeadsBackToTheSettings) {
  if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
  // The same start headless at the window's size, on the archive's own store
  // as the executable reads it: where the road's buttons are.
  languageRoadLayout at;
  startOptions.width = WIN_W;
  startOptions.height = WIN_H;
  ASSERT_TRUE(firstStartInSwedish(""));
  ASSERT_TRUE(d.buttonCentre(GERMAN_BUTTON, &at.germanFirstX, &at.germanFirstY));
  ASSERT_TRUE(d.click(GERMAN_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  ASSERT_TRUE(d.buttonCentre(KELVO_MAINMENU_SETTINGS, &at.settingsX, &at.settingsY));
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  ASSERT_TRUE(d.buttonCentre(KELVO_SETTINGS_BUTTON_LANGUAGE, &at.entryGermanX, &at.entryGermanY));
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_LANGUAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 3));
  ASSERT_TRUE(d.buttonCentre(KELVO_BACK_BUTTON, &at.backX, &at.backY));
  ASSERT_TRUE(d.buttonCentre(ENGLISH_BUTTON, &at.languageX[0], &at.languageY[0]));
  ASSERT_TRUE(d.buttonCentre(GERMAN_BUTTON, &at.languageX[1], &at.languageY[1]));
  d.inFrame([] {
    kelvoSwitchLanguage(langGetFromName("english"));
    uiEnterPage(KELVO_PAGE_SETTINGMENU, false);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  ASSERT_TRUE(d.buttonCentre(KELVO_SETTINGS_BUTTON_LANGUAGE, &at.entryEnglishX, &at.entryEnglishY));
  ASSERT_EQ(d.stop(), 0);

  struct xServer {
    ~xServer() { xsessionStop(); }
  } server;
  ASSERT_TRUE(xsessionStart(SCREEN_W, SCREEN_H)) << "Xvfb would not start";
  xgameRun run;
  ASSERT_TRUE(run.prepare("language_road", "<settings fullscreen=\"false\" width=\"" + std::to_string(WIN_W) +
                                               "\" height=\"" + std::to_string(WIN_H) + "\"/>"));
  ASSERT_TRUE(run.start("sv_SE"));
  mousePlayer mouse(run);
  size_t& log = mouse.at;
  ASSERT_TRUE(run.waitInput(KELVO_PAGE_LANGUAGE, &log, 180)) << run.log().substr(0, 3000);
  ASSERT_TRUE(mouse.begin());
  xsessionFocus(mouse.window);
  mouse.click(at.germanFirstX, at.germanFirstY);
  ASSERT_EQ(nextPage(run, &log), KELVO_PAGE_MAINMENU) << run.logNear(log);
  ASSERT_NE(run.log().find("Language switched to german\n"), std::string::npos);
  ASSERT_TRUE(run.waitInput(KELVO_PAGE_MAINMENU, &log, INPUT_WAIT)) << run.logNear(log);
  mouse.click(at.settingsX, at.settingsY);
  ASSERT_EQ(nextPage(run, &log), KELVO_PAGE_SETTINGMENU) << run.logNear(log);

  enum way { BACK_KEY, BACK_BUTTON, CHOICE };
  const struct {
    way how;
    const char* name;
  } ways[] = {{BACK_KEY, "Escape"}, {BACK_BUTTON, "Back clicked"}, {CHOICE, "a language clicked"}};
  const char* const languageNames[2] = {"english", "german"};
  bool english = false;  // the language in use, as the road chose it
  for (int round = 0; round < 2; ++round) {
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", round " + std::to_string(round + 1));
      ASSERT_TRUE(run.waitInput(KELVO_PAGE_SETTINGMENU, &log, INPUT_WAIT)) << run.logNear(log);
      mouse.click(english ? at.entryEnglishX : at.entryGermanX, english ? at.entryEnglishY : at.entryGermanY);
      ASSERT_EQ(nextPage(run, &log), KELVO_PAGE_LANGUAGE) << run.logNear(log);
      ASSERT_TRUE(run.waitInput(KELVO_PAGE_LANGUAGE, &log, INPUT_WAIT)) << run.logNear(log);
      const size_t opened = log;
      if (w.how == BACK_KEY) xgameRun::key(XK_Escape);
      if (w.how == BACK_BUTTON) mouse.click(at.backX, at.backY);
      const int chosen = english ? 1 : 0;  // the other one
      if (w.how == CHOICE) mouse.click(at.languageX[chosen], at.languageY[chosen]);
      ASSERT_EQ(nextPage(run, &log), KELVO_PAGE_SETTINGMENU) << run.logNear(log);
      const std::string switched = std::string("Language switched to ") + languageNames[chosen] + "\n";
      const bool applied = run.log().substr(opened, log - opened).find(switched) != std::string::npos;
      EXPECT_EQ(applied, w.how == CHOICE) << run.logNear(log);
      if (w.how == CHOICE) english = !english;
    }
  }
  EXPECT_EQ(run.stop(), 0);
}

}  // namespace
