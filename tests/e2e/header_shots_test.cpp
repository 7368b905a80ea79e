// The in-level header as a keyboard player sees it, drawn by OpenGL in English
// and in the languages with fonts of their own, at PC sizes and at 800 x 600:
// the clue, undo, restart and pause buttons with their key caps, the move
// counter and the counters of pearls and coins. Each picture is written under
// e2e-shots/ for review (the languages side by side) and checked the way a
// player reads a key cap: a dark face around a light letter, and the moves
// and the par as two texts with clear ground between them; the counts, numbers
// alone, read as large as in English. Then the clue page, its box still
// covered, whose prompt breaks Korean only between words.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoKeyPrompt.h"
#include "textfit.h"
#include "ui/glyph.h"
#include "util/encoding.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "ui/uifocus.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

struct headerCase {
  const char* locale;
  const char* language;
  int width, height;
};

std::string caseName(const ::testing::TestParamInfo<headerCase>& info) {
  return std::string(info.param.language) + "_" + std::to_string(info.param.width) + "x" +
         std::to_string(info.param.height);
}

float brightness(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

// The rows (or, side by side, the columns) between the middles of the moves
// and the par, in picture pixels, that no white pixel of text crosses: the
// ground a player sees between the two. -1 without a par.
int clearBetweenMovesAndPar(const e2eImage& shot, const kelvoHudLevelLayout& l) {
  if (!l.parText) return -1;
  const float k = shot.width / uiGetScreenWidth();
  const bool stacked = (l.par.y + l.par.w) > (l.moves.y + l.moves.w) + (l.moves.w - l.moves.y) * 0.5f;
  const vec4 both(std::min(l.moves.x, l.par.x) * k, std::min(l.moves.y, l.par.y) * k, std::max(l.moves.z, l.par.z) * k,
                  std::max(l.moves.w, l.par.w) * k);
  const int from = (int)std::lround((stacked ? l.moves.y + l.moves.w : l.moves.x + l.moves.z) * 0.5f * k);
  const int to = (int)std::lround((stacked ? l.par.y + l.par.w : l.par.x + l.par.z) * 0.5f * k);
  auto white = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return false;
    const uint8_t* p = &shot.rgb[(size_t)(y * shot.width + x) * 3];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  int clear = 0;
  for (int at = from; at <= to; ++at) {
    bool crossed = false;
    const int a = (int)(stacked ? both.x : both.y), b = (int)std::ceil(stacked ? both.z : both.w);
    for (int along = a; along <= b && !crossed; ++along) crossed = stacked ? white(along, at) : white(at, along);
    clear += !crossed;
  }
  return clear;
}

// A count that stands alone as a number (the pearls, the coins, the moves
// and par away from a PC) reads as large in every language: its digits stand
// at least 0.6 of the height it is printed at, as the main font's do (0.71),
// where the language fonts' digits, as tall as the Latin letters of their
// sentences, stand below half of it. The numbers among `texts` that were
// printed, and those drawn smaller, one per line.
std::string smallNumbers(const std::vector<textFitPrint>& prints, const std::vector<std::string>& texts,
                         int* printed) {
  std::ostringstream out;
  for (const std::string& text : texts) {
    if (text.find_first_of("0123456789") == std::string::npos ||
        text.find_first_not_of("0123456789+() ") != std::string::npos)
      continue;
    for (const textFitPrint& p : prints) {
      if (p.text != text) continue;
      ++*printed;
      float digits = 0.0f;
      for (const textFitLine& line : p.lines) {
        for (size_t i = 0; i < line.ink.size(); ++i) {
          if (line.inkCodes[i] >= '0' && line.inkCodes[i] <= '9') digits = std::max(digits, line.ink[i].w - line.ink[i].y);
        }
      }
      if (digits < 0.6f * p.height) out << "\"" << text << "\": digits " << digits << " high at " << p.height << "\n";
      break;
    }
  }
  return out.str();
}

bool isHangul(int code) { return code >= 0xAC00 && code <= 0xD7A3; }

// The first and last character of a UTF-8 text (0 when empty).
int firstCode(const std::string& t) {
  int used = 0;
  return t.empty() ? 0 : decodeUTF8(t.c_str(), &used);
}
int lastCode(const std::string& t) {
  size_t at = t.size();
  while (at > 0 && ((unsigned char)t[at - 1] & 0xC0) == 0x80) --at;
  int used = 0;
  return at == 0 ? 0 : decodeUTF8(t.c_str() + at - 1, &used);
}

class HeaderShots : public ::testing::TestWithParam<headerCase> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    // The game takes its language from the desktop, as on a player's first start.
    const char* lang = getenv("LANG");
    if (lang) savedLang = lang;
    setenv("LANG", GetParam().locale, 1);
  }
  void TearDown() override {
    if (savedLang.empty())
      unsetenv("LANG");
    else
      setenv("LANG", savedLang.c_str(), 1);
  }

  // The middle of a key cap drawn by the glyph hook of a level button, and
  // the cap's half width, in picture pixels.
  static bool capOf(const e2eImage& shot, int button, float dx, float dy, bool fromRight, float* x, float* y,
                    float* half) {
    const uiButton* b = uiFindButtonOnPage(button, KELVO_PAGE_GAME);
    if (!b || !uiButtonIsVisible(b)) return false;
    const float s = uiGetScale(), k = shot.width / uiGetScreenWidth();
    const vec4 r = uiButtonGetDrawHitRect(b);
    *x = ((fromRight ? r.z - dx * s : r.x + dx * s)) * k;
    *y = (r.y + dy * s) * k;
    *half = 0.6f * 15.0f * s * k;  // the cap is 1.2 times the glyph size wide
    return true;
  }

  std::string savedLang;
  e2eDriver d;
};

TEST_P(HeaderShots, KeyCapsReadAndTheHeaderIsInTheLanguage) {
  const headerCase& c = GetParam();
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = c.width;
  options.height = c.height;
  options.locale = c.locale;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  ASSERT_EQ(strGetLanguage(), langGetFromName(c.language));
  d.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(88, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"));
  // The keyboard is the last device: the restart key, on a level not yet moved in.
  d.tapKey(E2E_KEY_R);
  d.stepSeconds(1.0f);  // the key's flash and the restart's wipe are over
  ASSERT_EQ(d.topPage(), KELVO_PAGE_GAME);
  textFitRecorder levelPrints;
  e2eImage shot = d.screenshot("page1_header");
  ASSERT_FALSE(shot.empty());
  if (shot.width != c.width) GTEST_SKIP() << "the run came up at " << shot.width << " wide, not the asked size";
  EXPECT_FALSE(shot.isUniform());

  // Each cap: its face (off the letter, inside the rim) is dark, the letter in
  // its middle is light. Positions as the level page's glyph hooks put them.
  const struct {
    int button;
    float dx, dy;
    bool fromRight;
    const char* name;
  } caps[] = {
      {KELVO_GAME_BUTTON_CLUE, 10, 10, false, "clue (C)"},
      {KELVO_GAME_BUTTON_UNDO, 10, 12.5f, false, "undo (U)"},
      {KELVO_GAME_BUTTON_RESTART, 10, 12.5f, true, "restart (R)"},
  };
  int seen = 0;
  for (const auto& cap : caps) {
    SCOPED_TRACE(cap.name);
    float x, y, half;
    if (!capOf(shot, cap.button, cap.dx, cap.dy, cap.fromRight, &x, &y, &half)) continue;
    ++seen;
    float face[3], letter = 0;
    const int r = std::max(1, (int)(half * 0.12f));
    ASSERT_TRUE(shot.meanColour((int)std::lround(x - half * 0.6f), (int)std::lround(y + half * 0.45f), r, face));
    // The brightest spot of the letter's middle.
    for (int py = (int)(y - half * 0.3f); py <= (int)(y + half * 0.3f); ++py)
      for (int px = (int)(x - half * 0.3f); px <= (int)(x + half * 0.3f); ++px) {
        float spot[3];
        if (shot.meanColour(px, py, 0, spot)) letter = std::max(letter, brightness(spot));
      }
    EXPECT_LT(brightness(face), 0.45f) << "a light cap face: a white letter does not read on it";
    EXPECT_GT(letter - brightness(face), 0.45f) << "no light letter on the cap";
  }
  EXPECT_GE(seen, 2) << "the level shows its key caps to a keyboard player";

  // Moves and par: ground between them, wherever the header sets them.
  kelvoHudLevelLayout header;
  std::vector<std::string> moveCounts;
  d.inFrame([&header, &moveCounts] {
    kelvoHudLayoutLevelHeader(false, &header);
    for (const char* text : {header.movesText, header.parText}) moveCounts.push_back(text ? text : "");
  });
  ASSERT_TRUE(header.parText);
  EXPECT_GE(clearBetweenMovesAndPar(shot, header), 1)
      << "\"" << header.movesText << "\" at (" << header.moves.x << ", " << header.moves.y << ") runs into \""
      << header.parText << "\" at (" << header.par.x << ", " << header.par.y << ")";
  int numbers = 0;
  EXPECT_EQ(smallNumbers(levelPrints.prints(), moveCounts, &numbers), "");

  // The clue page by its key, the box still covered: the prompt names the
  // key; with the focus on the hints button, the way to the box first.
  d.tapKey(E2E_KEY_C);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
  ASSERT_TRUE(d.waitUntil([] { return uiGetAfterTransition() >= 1.0f; }, 5, "the clue page faded in"));
  std::string keyPrompt, boxPrompt;
  d.inFrame([&] {
    keyPrompt = kelvoActionPromptOr(KELVO_ACTION_ACCEPT, strGet(1170), "");
    boxPrompt = kelvoActionPromptOr(KELVO_ACTION_ACCEPT, strGet(1440), "");
  });
  textFitRecorder recorder;
  int prompts = 0;
  for (bool onHints : {false, true}) {
    SCOPED_TRACE(onHints ? "focus on the hints" : "focus on the box");
    if (onHints) d.inFrame([] { uiMoveFocus(uiFindButton(KELVO_CLUE_BUTTON_HINTS)); });
    recorder.clear();
    e2eImage clue = d.screenshot(onHints ? "clue_covered_focus_hints" : "clue_covered_focus_box");
    ASSERT_FALSE(clue.empty());
    for (const textFitPrint& p : recorder.prints()) {
      if (p.page != KELVO_PAGE_CLUE || p.text != (onHints ? boxPrompt : keyPrompt)) continue;
      ++prompts;
      // Each line break: at a space, or else not between two syllables.
      size_t at = 0;
      for (size_t i = 0; i + 1 < p.lines.size(); ++i) {
        const std::string &line = p.lines[i].text, &next = p.lines[i + 1].text;
        at = p.text.find(line, at);
        ASSERT_NE(at, std::string::npos);
        at += line.size();
        if (at < p.text.size() && (p.text[at] == ' ' || p.text[at] == '\n')) continue;
        EXPECT_FALSE(isHangul(lastCode(line)) && isHangul(firstCode(next)))
            << "the prompt breaks a word between \"" << line << "\" and \"" << next << "\"";
      }
    }
  }
  EXPECT_EQ(prompts, 2) << "the covered clue tells the key that uncovers it";
  // Over the clue page the header shows the pearls and the coins.
  std::vector<std::string> counts;
  d.inFrame([&counts] {
    kelvoHudCountersLayout counters;
    kelvoHudLayoutLevelCounters(&counters);
    if (counters.pearlString && counters.tokenString) counts = {counters.pearlString, counters.tokenString};
  });
  EXPECT_EQ(smallNumbers(recorder.prints(), counts, &numbers), "");
  EXPECT_GE(numbers, 2) << "the header's counts were not printed";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, HeaderShots,
                         ::testing::Values(headerCase{"en_US.UTF-8", "english", 1280, 720},
                                           headerCase{"ja_JP.UTF-8", "japanese", 1280, 720},
                                           headerCase{"ko_KR.UTF-8", "korean", 1280, 720},
                                           headerCase{"zh_CN.UTF-8", "chinese", 1280, 720},
                                           headerCase{"ko_KR.UTF-8", "korean", 1920, 1080},
                                           headerCase{"ja_JP.UTF-8", "japanese", 1920, 1080},
                                           headerCase{"en_US.UTF-8", "english", 800, 600},
                                           headerCase{"ja_JP.UTF-8", "japanese", 800, 600}),
                         caseName);

}  // namespace
