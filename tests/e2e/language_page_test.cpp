// The language page in the whole game, headless: a first start in a language
// the game does not offer ends on the language page until a language is
// chosen, and the choice outlives a restart; opened from a menu, each button
// names the language it selects.
#include <gtest/gtest.h>

#include <string>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

uiButton* topButton(int id) { return uiFindButton(id); }

class LanguagePage : public ::testing::Test {
 protected:
  e2eDriver d;
};

TEST_F(LanguagePage, FirstStartInAnUnofferedLanguageWaitsOnTheLanguagePage) {
  e2eOptions options;
  options.locale = "sv_SE";
  options.storeXml = E2E_EUROPEAN_STORE_XML;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 10));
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

  e2eOptions again = options;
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

TEST_F(LanguagePage, LanguageButtonsNameTheLanguageTheySelect) {
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  d.inFrame([] { uiEnterPage(KELVO_PAGE_LANGUAGE, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 5));
  // Opened from a menu it has a way back.
  EXPECT_NE(topButton(KELVO_BACK_BUTTON), nullptr);
  const struct {
    int button;
    const char* language;
    const char* label;
  } expected[] = {
      {1, "english", "English"},  {3, "german", "Deutsch"},
      {8, "chinese", "Chinese (Simplified)"},  {9, "japanese", "Japanese"},
      {10, "taiwanese", "Chinese (Traditional)"}, {11, "korean", "Korean"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.button);
    uiButton* b = topButton(e.button);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(langGetName(kelvoLanguageOfButton(e.button)), e.language);
    EXPECT_STREQ(strGetEnglish(b->stringId), e.label);
  }
  EXPECT_EQ(kelvoLanguageOfButton(12), -1);
  EXPECT_EQ(kelvoLanguageOfButton(0), -1);

  // Choosing the language already in use still leaves the page.
  ASSERT_TRUE(d.click(1));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_STREQ(langGetName(strGetLanguage()), "english");
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
