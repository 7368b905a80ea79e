#include "textfit.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

// Room for the rounding of sums of glyph advances, in logical units.
const float FIT_EPSILON = 0.5f;
const int WALK_TIER = 29;
const int WALK_STAGE = 88;

void observe(const fontPrintRecord& record, void* user) {
  if (record.alpha < 0.02f || !record.text || !record.text[0]) return;
  auto* prints = static_cast<std::vector<textFitPrint>*>(user);
  prints->push_back({uiThisPageID(), record.text, record.bounds, record.hasBox, record.box, record.height,
                     record.requestedHeight, record.missingGlyphs});
}

bool inside(const vec4& inner, const vec4& outer) {
  return inner.x >= outer.x - FIT_EPSILON && inner.y >= outer.y - FIT_EPSILON && inner.z <= outer.z + FIT_EPSILON &&
         inner.w <= outer.w + FIT_EPSILON;
}

// Pages whose buttons grow to their labels when the page is entered: after a
// switch they are entered again, as the language page's way back enters them.
bool laidOutOnEnter(int page) { return page == KELVO_PAGE_SETTINGMENU || page == KELVO_PAGE_LANGUAGE; }

bool overlaps(const vec4& a, const vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }

std::string rectText(const vec4& r) {
  char buffer[96];
  snprintf(buffer, sizeof(buffer), "(%.1f, %.1f, %.1f, %.1f)", r.x, r.y, r.z, r.w);
  return buffer;
}

}  // namespace

textFitRecorder::textFitRecorder() { fontSetPrintObserver(observe, &prints_); }
textFitRecorder::~textFitRecorder() { fontSetPrintObserver(nullptr, nullptr); }
void textFitRecorder::clear() { prints_.clear(); }

textFitLimits textFitCurrentLimits() {
  textFitLimits limits;
  limits.screenW = uiGetScreenWidth();
  limits.screenH = uiGetScreenHeight();
  limits.pixelsPerUnit = g_engine.logicalScaleY > 0.0f ? 1.0f / g_engine.logicalScaleY : 1.0f;
  limits.headerLine = g_kelvoHud.headerCurrent;
  return limits;
}

std::string textFitFailures(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits) {
  std::ostringstream out;
  const vec4 screen(0, 0, limits.screenW, limits.screenH);
  for (const textFitPrint& p : prints) {
    if (p.page != page) continue;
    // A text wholly off the screen is not seen (the header slid away); one
    // partly on it is cut.
    if (!overlaps(p.bounds, screen)) continue;
    // The header's own counters and messages are the header's to fit.
    if (!p.hasBox && p.bounds.y < limits.headerLine) continue;
    const std::string what = "\"" + p.text + "\" at " + rectText(p.bounds);
    if (!inside(p.bounds, screen)) out << what << " leaves the screen\n";
    if (p.hasBox && !inside(p.bounds, p.box)) out << what << " leaves its box " << rectText(p.box) << "\n";
    // Only a text that was made smaller has to stay readable here: the sizes
    // the pages ask for are their own.
    if (p.missingGlyphs > 0) out << what << " has " << p.missingGlyphs << " characters its font cannot draw\n";
    if (p.height < p.requested * 0.999f && p.height * limits.pixelsPerUnit < limits.minPixelHeight)
      out << what << " shrank to " << p.height * limits.pixelsPerUnit << " px (asked " << p.requested << ")\n";
  }
  return out.str();
}

std::vector<std::string> textFitExpectedTexts(int page) {
  std::vector<std::string> texts;
  auto add = [&](std::initializer_list<int> ids) {
    for (int id : ids) texts.push_back(strGet(id));
  };
  switch (page) {
    case KELVO_PAGE_MAINMENU:
      // The line along the bottom (the translators' credit).
      if (const newsFeed* feed = kelvoGetNewsFeed(); feed && feed->numMessages > 0) {
        int message = g_kelvoState.newsFeedMessage;
        if (message < 0 || message >= feed->numMessages) message = 0;
        texts.push_back(strGet(feed->messageTextIds[message]));
      }
      break;
    case KELVO_PAGE_SETTINGMENU: add({KELVO_BACK_BUTTON_STRING, 704, 957, 705, 618}); break;
    case KELVO_PAGE_LANGUAGE:
      add({KELVO_BACK_BUTTON_STRING, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617});
      break;
    case KELVO_PAGE_CHAPTERSELECT:
      add({KELVO_BACK_BUTTON_STRING, kelvoGetTierInfo(29)->nameStrId, kelvoGetTierInfo(30)->nameStrId});
      break;
    case KELVO_PAGE_CHAPTERTRAY: add({KELVO_BACK_BUTTON_STRING}); break;
    case KELVO_PAGE_PAUSEMENU: add({45, 46, 930, 47, 620}); break;
    case KELVO_PAGE_LEVELCOMPLETE: {
      const char* lines[3];
      const int n = kelvoLevelCompleteLines(lines);
      for (int i = 0; i < n; ++i) texts.push_back(lines[i]);
      break;
    }
    default: break;
  }
  return texts;
}

std::string textFitMissing(const std::vector<textFitPrint>& prints, int page, const std::vector<std::string>& texts) {
  std::string missing;
  for (const std::string& text : texts) {
    bool found = false;
    for (const textFitPrint& p : prints) found = found || (p.page == page && p.hasBox && p.text == text);
    if (!found) missing += "\"" + text + "\" is not printed in a box\n";
  }
  return missing;
}

::testing::AssertionResult textFitWalk(e2eDriver& d, const std::function<void(int, const char*)>& onPage) {
  ::testing::AssertionResult ok = d.waitPage(KELVO_PAGE_MAINMENU, 10);
  if (!ok) return ok;
  d.stepSeconds(1.0f);
  onPage(KELVO_PAGE_MAINMENU, "page7_mainmenu");

  if (!(ok = d.click(KELVO_MAINMENU_SETTINGS))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_SETTINGMENU, 5))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_SETTINGMENU, "page12_settings");

  if (!(ok = d.click(KELVO_SETTINGS_BUTTON_LANGUAGE))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_LANGUAGE, 5))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_LANGUAGE, "page28_language");

  if (!(ok = d.click(KELVO_BACK_BUTTON))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_SETTINGMENU, 5))) return ok;
  if (!(ok = d.click(KELVO_BACK_BUTTON))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_MAINMENU, 10))) return ok;
  d.inFrame([] { g_currentProfile->currentTier = WALK_TIER; });
  if (!(ok = d.click(KELVO_MAINMENU_PLAY))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_CHAPTERSELECT, 10))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_CHAPTERSELECT, "page29_chapters");

  if (!(ok = d.click(KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(WALK_TIER)))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_CHAPTERTRAY, 10))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_CHAPTERTRAY, "page30_tray");

  // A level whose stage the other panes already solved, so that it ends on page 4.
  d.inFrame([] { kelvoGoToStage(WALK_STAGE, 1.3f); });
  if (!(ok = d.waitPage(KELVO_PAGE_GAME, 10))) return ok;
  if (!(ok = d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play")))
    return ok;
  d.inFrame([] {
    for (int pane = 0; pane < 4; ++pane) {
      if (pane == g_currentProfile->currentPane) continue;
      const int level = g_stages[WALK_STAGE].levels[pane];
      g_currentProfile->levelsCompleted[level] = 2;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
    }
  });
  if (!(ok = d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"))) return ok;
  d.tapKey(E2E_KEY_ESCAPE);
  if (!(ok = d.waitPage(KELVO_PAGE_PAUSEMENU, 2))) return ok;
  d.step(15);
  onPage(KELVO_PAGE_PAUSEMENU, "page2_pause");
  if (!(ok = d.click(KELVO_PAUSE_BUTTON_RESUME))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_GAME, 2))) return ok;

  if (!(ok = d.playSolution())) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30))) return ok;
  d.stepSeconds(3.2f);
  onPage(KELVO_PAGE_LEVELCOMPLETE, "page3_level_complete");

  if (!(ok = d.click(KELVO_COMPLETE_BUTTON_CONTINUE))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10))) return ok;
  d.stepSeconds(2.5f);
  onPage(KELVO_PAGE_STAGECOMPLETE, "page4_stage_complete");
  return ::testing::AssertionSuccess();
}

void textFitCheckLanguage(int width, int height, bool fullscreen, int language) {
  e2eDriver d;
  e2eOptions options;
  options.width = width;
  options.height = height;
  options.fullscreen = fullscreen;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  bool switched = false;
  d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
  ASSERT_TRUE(switched);
  ASSERT_EQ(strGetLanguage(), language);

  textFitRecorder recorder;
  std::vector<int> pages;
  ASSERT_TRUE(textFitWalk(d, [&](int page, const char* name) {
    SCOPED_TRACE(name);
    recorder.clear();
    d.step(1);
    const textFitLimits limits = textFitCurrentLimits();
    ASSERT_FLOAT_EQ(limits.screenW * limits.pixelsPerUnit, (float)width);
    EXPECT_EQ(textFitFailures(recorder.prints(), page, limits), "");
    EXPECT_EQ(textFitMissing(recorder.prints(), page, textFitExpectedTexts(page)), "");
    pages.push_back(page);
  }));
  EXPECT_EQ(pages.size(), 8u);
  EXPECT_EQ(d.stop(), 0);
}

void textFitShootShape(int width, int height, const std::vector<int>& languages) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = width;
  options.height = height;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());

  textFitRecorder recorder;
  int shots = 0;
  bool otherSize = false;
  ASSERT_TRUE(textFitWalk(d, [&](int page, const char* name) {
    for (int language : languages) {
      SCOPED_TRACE(std::string(name) + " in " + langGetName(language));
      bool switched = false;
      d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
      ASSERT_TRUE(switched);
      if (laidOutOnEnter(page)) {
        d.inFrame([&] { uiEnterWithoutTransition(page, true); });
        d.step(2);
      }
      recorder.clear();
      e2eImage shot = d.screenshot(std::string(langGetName(language)) + "_" + name);
      ASSERT_FALSE(shot.empty());
      // The private X server now and then comes up at another test's size when
      // several start at once; such a picture says nothing about this shape.
      if (shot.width != width || shot.height != height) {
        otherSize = true;
        return;
      }
      EXPECT_FALSE(shot.isUniform());
      const textFitLimits limits = textFitCurrentLimits();
      EXPECT_EQ(textFitFailures(recorder.prints(), page, limits), "");
      EXPECT_EQ(textFitMissing(recorder.prints(), page, textFitExpectedTexts(page)), "");
      ++shots;
    }
  }));
  if (otherSize) GTEST_SKIP() << "the run came up at another size than " << width << "x" << height;
  EXPECT_EQ(shots, 8 * (int)languages.size());
  EXPECT_EQ(d.stop(), 0);
}
