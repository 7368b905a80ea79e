// The pages with the most text drawn by OpenGL in languages of other scripts
// and other lengths: the main menu (page 7), the pause menu (page 2) and the
// level-complete panel (page 3). The language comes the way a player's does on
// a first start: from the desktop's locale, which SDL reads from LANG. Each
// picture is written under e2e-shots/ for review and checked: not one colour,
// the game really runs in the language, and the menu's labels are not the
// English ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

struct langCase {
  const char* locale;    // as the desktop sets LANG
  const char* language;  // the string table the game should open in
};

std::string caseName(const ::testing::TestParamInfo<langCase>& info) { return info.param.language; }

// The desktop's language for one start; the earlier one comes back after it.
class desktopLocale {
 public:
  explicit desktopLocale(const char* locale) {
    save("LANG", &lang_, &hadLang_);
    save("LANGUAGE", &language_, &hadLanguage_);
    setenv("LANG", locale, 1);
    unsetenv("LANGUAGE");
  }
  ~desktopLocale() {
    restore("LANG", lang_, hadLang_);
    restore("LANGUAGE", language_, hadLanguage_);
  }

 private:
  static void save(const char* name, std::string* value, bool* had) {
    const char* v = getenv(name);
    *had = v != nullptr;
    if (v) *value = v;
  }
  static void restore(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  std::string lang_, language_;
  bool hadLang_ = false, hadLanguage_ = false;
};

const int MENU_BUTTONS[] = {KELVO_MAINMENU_PLAY, KELVO_MAINMENU_SETTINGS, KELVO_MAINMENU_INFO,
                            KELVO_MAINMENU_REWARDS};

// The main menu settled after its fade, as the language's first start shows it.
::testing::AssertionResult reachMainMenu(e2eDriver& d, const char* locale) {
  desktopLocale desktop(locale);
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = 1280;
  options.height = 720;
  options.locale = locale;
  ::testing::AssertionResult started = d.start(options);
  if (!started) return started;
  ::testing::AssertionResult loaded = d.waitLoaded();
  if (!loaded) return loaded;
  ::testing::AssertionResult menu = d.waitPage(KELVO_PAGE_MAINMENU, 10);
  if (!menu) return menu;
  d.stepSeconds(1.5f);
  return ::testing::AssertionSuccess();
}

// Pixels of a band (fractions of the picture) that differ clearly between two pictures.
int differingPixels(const e2eImage& a, const e2eImage& b, float x0, float y0, float x1, float y1) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (int y = (int)(y0 * a.height); y < (int)(y1 * a.height); ++y) {
    for (int x = (int)(x0 * a.width); x < (int)(x1 * a.width); ++x) {
      const size_t i = ((size_t)y * a.width + x) * 3;
      int diff = std::abs((int)a.rgb[i] - (int)b.rgb[i]) + std::abs((int)a.rgb[i + 1] - (int)b.rgb[i + 1]) +
                 std::abs((int)a.rgb[i + 2] - (int)b.rgb[i + 2]);
      if (diff > 60) ++count;
    }
  }
  return count;
}

class LangPagesShots : public ::testing::TestWithParam<langCase> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    // The English menu to compare with, once for all languages.
    static e2eImage s_english;
    if (s_english.empty()) {
      e2eDriver english;
      ASSERT_TRUE(reachMainMenu(english, "en_US.UTF-8"));
      ASSERT_EQ(strGetLanguage(), langGetFromName("english"));
      s_english = english.screenshot("english_page7_mainmenu");
      ASSERT_FALSE(s_english.empty());
      english.stop();
    }
    englishMenu = &s_english;
  }

  e2eDriver d;
  const e2eImage* englishMenu = nullptr;
};

TEST_P(LangPagesShots, MainMenuPauseAndLevelComplete) {
  const int language = langGetFromName(GetParam().language);
  ASSERT_GE(language, 0);
  ASSERT_TRUE(reachMainMenu(d, GetParam().locale));
  ASSERT_EQ(strGetLanguage(), language) << "the game did not take the desktop's language";
  EXPECT_NE(d.log().find(std::string("User Language = ") + GetParam().language), std::string::npos);

  // Page 7: the menu's buttons are pictures; its words are the player's
  // default name along the top, beside the quit button, and the translators'
  // line along the bottom, and those are not the English ones.
  e2eImage menu = d.screenshot("page7_mainmenu");
  ASSERT_FALSE(menu.empty());
  // The private X server now and then comes up at another test's size when
  // several start at once; such a run cannot be compared, as with the other
  // screenshot tests.
  if (menu.width != 1280 || englishMenu->width != 1280) {
    d.stop();
    GTEST_SKIP() << "the run came up at " << menu.width << " wide, not the asked size";
  }
  EXPECT_FALSE(menu.isUniform());
  for (int id : MENU_BUTTONS) {
    float x = 0, y = 0;
    EXPECT_TRUE(d.buttonCentre(id, &x, &y)) << id;
  }
  EXPECT_GT(differingPixels(menu, *englishMenu, 0.07f, 0.0f, 0.3f, 0.08f), 150) << "the player's name";
  EXPECT_GT(differingPixels(menu, *englishMenu, 0.0f, 0.88f, 0.75f, 1.0f), 1000) << "the translators' line";

  // Into a level of the last tier; the other panes finished, so it solves the stage.
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  d.inFrame([] {
    for (int pane = 0; pane < 4; ++pane) {
      if (pane == g_currentProfile->currentPane) continue;
      const int level = g_stages[88].levels[pane];
      g_currentProfile->levelsCompleted[level] = 2;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
    }
  });
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"));

  // Page 2.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  d.step(15);
  e2eImage paused = d.screenshot("page2_pause");
  EXPECT_FALSE(paused.isUniform());
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_RESUME));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 2));

  // Page 3 once its panel is in and faded in.
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  d.stepSeconds(3.2f);
  e2eImage complete = d.screenshot("page3_level_complete");
  EXPECT_FALSE(complete.isUniform());
  EXPECT_EQ(strGetLanguage(), language);
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, LangPagesShots,
                         ::testing::Values(langCase{"fr_FR.UTF-8", "french"}, langCase{"pl_PL.UTF-8", "polish"},
                                           langCase{"ja_JP.UTF-8", "japanese"}, langCase{"ko_KR.UTF-8", "korean"}),
                         caseName);

}  // namespace
