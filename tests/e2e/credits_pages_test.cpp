// The credits page, the box reveal page and the menus' ambient light, run
// headless: scrolling, the roads back, the translator's credit, the libraries
// and fonts credited with the words their terms ask for, the reveal by keys
// and by a pointer rub and what the save keeps of it, the light-ray turns and
// the drifting glow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "fx/rubReveal.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesCredits.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesReveal.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "testsupport.h"
#include "textfit.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

const int CHAPTER_TIER = 29;
const int SOUND_MENU_BACK = 10;
const int SOUND_TRAY_OPEN = 23;
const int SOUND_DUST_PRESS = 59;
const int SOUND_DUST_REVEAL = 61;
const int TEX_GLOW = 152;

uiPage* mainPage() { return uiGetPageSlot(UI_SLOT_MAIN); }

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void openCredits(e2eDriver& d) {
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  ASSERT_TRUE(d.click(KELVO_MAINMENU_INFO));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS));
}

// The dusty box of the first chapter of this edition.
void openReveal(e2eDriver& d) {
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  d.inFrame([] {
    g_currentProfile->currentTier = CHAPTER_TIER;
    uiEnterPage(KELVO_PAGE_CHAPTERREVEAL, false);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERREVEAL));
  ASSERT_TRUE(d.waitUntil([] { return kelvoGetRevealState().state == KELVO_REVEAL_RUBBING; }, 5.0f, "rubbing"));
}

// Drags the pointer back and forth over the box, `rows` rows spread over the
// band from `downFrom` to `downTo` (fractions of its height).
void rubBox(e2eDriver& d, int rows, float downFrom = 0.08f, float downTo = 0.92f) {
  const vec4 r = kelvoGetRubSurface(0)->getRect();
  const float w = r.z - r.x, h = r.w - r.y;
  d.pointerDown(r.x + 0.05f * w, r.y + downFrom * h);
  for (int row = 0; row < rows; ++row) {
    const float y = r.y + (downFrom + (downTo - downFrom) * row / std::max(1, rows - 1)) * h;
    for (int i = 0; i <= 24; ++i) {
      const float f = (row % 2 == 0) ? i / 24.0f : 1.0f - i / 24.0f;
      d.pointerMove(r.x + (0.05f + 0.9f * f) * w, y);
      if (kelvoGetRubSurface(0)->isComplete()) break;
    }
    if (kelvoGetRubSurface(0)->isComplete()) break;
  }
  const vec4 last = kelvoGetRubSurface(0)->getRect();
  d.pointerUp(last.x + 0.5f * (last.z - last.x), last.w - 2.0f);
}

int glowBursts(float* maxAlpha) {
  int n = 0;
  *maxAlpha = 0.0f;
  for (const particleBurst& b : g_particleBursts) {
    if (b.kind != PARTICLE_KIND_DRIFT || b.texture != TEX_GLOW) continue;
    ++n;
    *maxAlpha = std::max(*maxAlpha, b.colour.w);
  }
  return n;
}

// Every emitter due in the next frame, with no glow left from before.
void fireAllEmitters() {
  for (float& t : g_kelvoMenuAmbient.particleTimers) t = 0.0f;
  for (particleBurst& b : g_particleBursts) b.kind = PARTICLE_KIND_FREE;
}

// ---- credits ------------------------------------------------------------------------------

// The list runs past the screen and scrolls up by itself. However hard it is
// flung, the position stays within its range: it wraps round at the ends and
// never rests above the top or past the end.
TEST(Credits, ScrollsByItselfAndStaysWithinItsRange) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openCredits(d);
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  EXPECT_GT(kelvoGetCreditsState().height, 0.5f * H);
  EXPECT_FLOAT_EQ(mainPage()->scrollMin, 0.0f);
  EXPECT_FLOAT_EQ(mainPage()->scrollMax, H + kelvoGetCreditsState().height);
  EXPECT_EQ(mainPage()->selectedId, KELVO_BACK_BUTTON);
  const float before = mainPage()->scrollPos;
  d.stepSeconds(2.0f);
  EXPECT_GT(mainPage()->scrollPos, before + 5.0f);

  struct fling {
    const char* name;
    float fromY, toY;
  };
  const fling flings[] = {{"up", 0.85f * H, 0.2f * H}, {"down", 0.2f * H, 0.85f * H}};
  for (const fling& f : flings) {
    d.pointerDown(0.3f * W, f.fromY);
    for (int i = 1; i <= 4; ++i) d.pointerMove(0.3f * W, f.fromY + (f.toY - f.fromY) * i / 4.0f);
    d.pointerUp(0.3f * W, f.toY);
    for (int frame = 0; frame < 90; ++frame) {
      d.step();
      const uiPage* p = mainPage();
      ASSERT_GE(p->scrollPos, p->scrollMin) << f.name << " frame " << frame;
      ASSERT_LE(p->scrollPos, p->scrollMax) << f.name << " frame " << frame;
    }
    EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CREDITS) << f.name;
  }

  // Past the end the list starts again from the bottom of the screen.
  d.inFrame([] { uiSetScrollPos(mainPage()->scrollMax - 1.0f); });
  d.stepSeconds(1.0f);
  EXPECT_LT(mainPage()->scrollPos, 0.5f * mainPage()->scrollMax);
}

// Wherever the list has rolled to, none of its lines shows under the back
// button, the thanks for playing close it, and the library names keep to one
// line where one line holds them. On a 4:3 and a large screen, in English,
// French (the widest lines) and the two languages whose library names are
// joined by ideographic commas, the list is rolled through its whole range in
// steps shorter than a line: a line passing the button at any position
// overlaps it in one of the two frames drawn either side of that position.
TEST(Credits, NoLineShowsUnderTheBackButtonAnywhereInTheList) {
  struct shape {
    int width, height;
  };
  for (const shape& screen : {shape{1024, 768}, shape{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    e2eDriver d;
    e2eOptions options;
    options.width = screen.width;
    options.height = screen.height;
    options.fullscreen = true;
    ASSERT_TRUE(d.start(options));
    openCredits(d);
    ASSERT_TRUE(d.waitUntil([] { return uiGetAfterTransition() >= 1.0f; }, 5, "the credits faded in"));
    for (const char* language : {"english", "french", "japanese", "chinese"}) {
      SCOPED_TRACE(language);
      bool switched = false;
      d.inFrame([&] { switched = kelvoSwitchLanguage(langGetFromName(language)); });
      ASSERT_TRUE(switched);
      d.step(1);
      const float end = mainPage()->scrollMax;
      // A third of a line's step, less than the glide adds in a frame.
      const float stride = 9.0f * uiGetScale();
      int frames = 0;
      std::string failures;
      for (float at = 0.0f; at < end && failures.empty(); at += stride, ++frames) {
        textFitRecorder recorder;
        d.inFrame([at] { uiSetScrollPos(at); });
        failures = textFitFailures(recorder.prints(), KELVO_PAGE_CREDITS, textFitCurrentLimits());
        if (!failures.empty()) failures = "at " + std::to_string(at) + " of " + std::to_string(end) + ":\n" + failures;
      }
      EXPECT_EQ(failures, "");
      EXPECT_GT(frames, 50);
    }
    EXPECT_EQ(d.stop(), 0);
  }
}

// A library or font as the README's table of libraries lists it: the name the
// credits give it, its Debian package, and the words (quoted in its last
// column) its terms ask a build's documentation to say.
struct listedLibrary {
  std::string name, package;
  std::vector<std::string> words;
};

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, last + 1 - first);
}

std::vector<listedLibrary> readmeLibraries() {
  std::ifstream in(testSourcePath("README.md"));
  std::vector<listedLibrary> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inTable = line == "## Libraries and their terms";
    if (!inTable || line.rfind("| ", 0) != 0 || line.rfind("| credited as ", 0) == 0) continue;
    std::vector<std::string> cells;
    for (size_t at = 1, bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
      cells.push_back(trimmed(line.substr(at, bar - at)));
    if (cells.size() != 5) continue;
    listedLibrary row{cells[0], cells[1], {}};
    const std::string& asks = cells[4];
    for (size_t open = asks.find('"'); open != std::string::npos; open = asks.find('"', open + 1)) {
      const size_t close = asks.find('"', open + 1);
      if (close == std::string::npos) break;
      row.words.push_back(asks.substr(open + 1, close - open - 1));
      open = close;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string lowered(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// `name` in `text` as a name of its own, not as a part of a longer one
// ("SDL" in "SDL_mixer").
bool namedIn(const std::string& text, const std::string& name) {
  auto partOfName = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '-'; };
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !partOfName(text[at - 1])) && (end >= text.size() || !partOfName(text[end]))) return true;
  }
  return false;
}

// Rolls the credits through their whole range, a third of the screen at a
// time, and gives every line that showed whole on the screen at some moment,
// each block's lines in their order, joined by spaces (so that a name wrapped
// over two lines reads whole).
std::string creditsShownWhole(e2eDriver& d) {
  std::map<std::pair<std::string, size_t>, std::string> shown;
  std::vector<std::string> blocks;
  const float H = uiGetScreenHeight(), end = mainPage()->scrollMax;
  for (float at = 0.0f; at <= end; at += H / 3.0f) {
    textFitRecorder recorder;
    d.inFrame([at] { uiSetScrollPos(at); });
    for (const textFitPrint& p : recorder.prints()) {
      if (p.page != KELVO_PAGE_CREDITS) continue;
      if (std::find(blocks.begin(), blocks.end(), p.text) == blocks.end()) blocks.push_back(p.text);
      for (size_t i = 0; i < p.lines.size(); ++i) {
        const vec4& r = p.lines[i].bounds;
        const vec4 view(std::max(p.clip.x, 0.0f), std::max(p.clip.y, 0.0f), std::min(p.clip.z, uiGetScreenWidth()),
                        std::min(p.clip.w, H));
        if (r.x >= view.x && r.y >= view.y && r.z <= view.z && r.w <= view.w) shown[{p.text, i}] = p.lines[i].text;
      }
    }
  }
  std::string text;
  for (const std::string& block : blocks)
    for (const auto& line : shown)
      if (line.first.first == block) text += line.second + " ";
  return text;
}

// Every library and font the README's table lists is named on the credits
// page, in every language, with the words its terms ask a build's
// documentation to say (the JPEG library's and the font renderer's, in
// English in every language); and its terms are in the run directory, where
// a build handed on carries them.
TEST(Credits, NameEveryLibraryTheReadmeListsWithTheWordsItsTermsAskFor) {
  const std::vector<listedLibrary> libraries = readmeLibraries();
  ASSERT_GE(libraries.size(), 10u) << "the README lists the libraries under \"## Libraries and their terms\"";
  int asked = 0;
  for (const listedLibrary& library : libraries) {
    asked += (int)library.words.size();
    EXPECT_TRUE(std::filesystem::is_regular_file(testBinaryPath("game/licences/" + library.package + ".txt")))
        << library.name << ": the terms of " << library.package << " are not in the run directory";
  }
  EXPECT_GE(asked, 2) << "the JPEG library's and FreeType's words";
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openCredits(d);
  ASSERT_TRUE(d.waitUntil([] { return uiGetAfterTransition() >= 1.0f; }, 5, "the credits faded in"));
  for (int language = 0; language < LANGUAGE_NUM; ++language) {
    SCOPED_TRACE(langGetName(language));
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
    ASSERT_TRUE(switched);
    d.step(1);
    const std::string shown = creditsShownWhole(d);
    for (const listedLibrary& library : libraries) {
      EXPECT_TRUE(namedIn(shown, library.name)) << library.name << " is not named in the credits:\n" << shown;
      for (const std::string& words : library.words)
        EXPECT_NE(lowered(shown).find(lowered(words)), std::string::npos)
            << "\"" << words << "\" (" << library.name << ") is not in the credits:\n" << shown;
    }
  }
  EXPECT_EQ(d.stop(), 0);
}

// Back leads to the main menu from every road into the credits: the main
// menu's Information button and the end of the chapter pack.
TEST(Credits, BackLeadsToTheMainMenuFromEveryRoad) {
  struct road {
    const char* name;
    int from;
    int key;  // -1: the back button
  };
  const road roads[] = {
      {"from the main menu, escape", KELVO_PAGE_MAINMENU, E2E_KEY_ESCAPE},
      {"from the main menu, back button", KELVO_PAGE_MAINMENU, -1},
      {"after the chapter pack", KELVO_PAGE_CHAPTERSELECT, E2E_KEY_ESCAPE},
  };
  e2eDriver d;
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  for (const road& r : roads) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
    if (r.from != KELVO_PAGE_MAINMENU) {
      d.inFrame([&] { uiEnterPage(r.from, false); });
      ASSERT_TRUE(d.waitPage(r.from));
    }
    d.inFrame([] { uiEnterPage(KELVO_PAGE_CREDITS, false); });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS));
    d.clearSoundCounts();
    d.clearPageTrace();
    if (r.key >= 0)
      d.tapKey(r.key);
    else
      ASSERT_TRUE(d.click(KELVO_BACK_BUTTON));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5.0f));
    EXPECT_EQ(d.pageTraceIds(), std::vector<int>{KELVO_PAGE_MAINMENU});
    EXPECT_EQ(d.soundCount(SOUND_MENU_BACK), 1);
  }
}

// The translator's credit names who wrote the texts of a translation. The
// texts are written in English, so the English main menu credits no one; a
// translated one shows its own credit along the bottom.
TEST(Credits, TheMainMenuCreditsATranslatorOnlyInATranslation) {
  const struct {
    const char* language;
    bool credited;
  } cases[] = {{"english", false}, {"german", true}, {"japanese", true}, {"english", false}};
  e2eDriver d;
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const int language = langGetFromName(c.language);
    ASSERT_GE(language, 0);
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
    ASSERT_TRUE(switched);
    d.stepSeconds(1.0f);
    textFitRecorder recorder;
    d.step(1);
    ASSERT_EQ(uiGetCurrentPage(), KELVO_PAGE_MAINMENU);
    const std::string credit = strGet(KELVO_STRING_TRANSLATION_CREDIT);
    int shown = 0;
    for (const textFitPrint& p : recorder.prints())
      shown += p.page == KELVO_PAGE_MAINMENU && p.text.find(credit) != std::string::npos;
    EXPECT_EQ(shown, c.credited ? 1 : 0) << credit;
  }
}

// ---- texts and ambient light (one run) ----------------------------------------------------

class CreditsAndAmbient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  }
  e2eDriver d;
};

TEST_F(CreditsAndAmbient, CreditTextsComeThroughWholeAndTurnsAndGlowFollowTheirClocks) {
  // A credit longer than any fixed text buffer comes through whole, and the
  // blocks after it follow.
  {
    const int language = strGetLanguage();
    const int id = 988;
    const std::string longCredit = "Players:" + std::string(5000, 'x') + "|end";
    const char* saved = g_stringTable[language][id];
    g_stringTable[language][id] = longCredit.c_str();
    const std::string main = kelvoCreditsMainText(false, false);
    g_stringTable[language][id] = saved;
    EXPECT_NE(main.find(longCredit), std::string::npos);
    EXPECT_NE(main.find(strGet(1384), main.find(longCredit)), std::string::npos);
  }
  // The first titles' credits only when their packs are credited; three
  // sections, each closed by a divider line.
  {
    const std::string none = kelvoCreditsMainText(false, false);
    const std::string both = kelvoCreditsMainText(true, true);
    EXPECT_EQ(none.find(strGet(82)), std::string::npos);
    EXPECT_EQ(none.find(strGet(85)), std::string::npos);
    EXPECT_NE(both.find(strGet(82)), std::string::npos);
    EXPECT_NE(both.find(strGet(85)), std::string::npos);
    EXPECT_EQ(countOf(none, "^11"), 3);
    EXPECT_NE(kelvoCreditsTranslationText().find(strGet(KELVO_STRING_TRANSLATION_CREDIT)), std::string::npos);
  }

  // Ray turns move at their own speeds and stay in [0, 1); the fourth runs
  // backwards through 0.
  {
    float dt = 0.0f;
    float after[KELVO_NUM_RAY_PHASES] = {};
    d.inFrame([&] {
      const float start[KELVO_NUM_RAY_PHASES] = {0.5f, 0.999f, 0.25f, 0.001f};
      std::copy(start, start + KELVO_NUM_RAY_PHASES, g_kelvoMenuAmbient.rayPhases);
      dt = engineGetDeltaSecs();
      kelvoTickRayPhases();
      std::copy(kelvoGetRayPhases(), kelvoGetRayPhases() + KELVO_NUM_RAY_PHASES, after);
    });
    ASSERT_GT(dt, 0.0f);
    EXPECT_NEAR(after[0], 0.5f + 0.2f * dt, 1e-5f);
    EXPECT_NEAR(after[1], 0.999f + 0.075f * dt - 1.0f, 1e-5f);
    EXPECT_NEAR(after[2], 0.25f + 0.1f * dt, 1e-5f);
    EXPECT_NEAR(after[3], 1.001f - 0.15f * dt, 1e-5f);
    for (float phase : after) {
      EXPECT_GE(phase, 0.0f);
      EXPECT_LT(phase, 1.0f);
    }
    // A reset draws new turns.
    std::vector<std::vector<float>> drawn;
    d.inFrame([&] {
      for (int i = 0; i < 3; ++i) {
        kelvoResetRayPhases();
        drawn.emplace_back(kelvoGetRayPhases(), kelvoGetRayPhases() + KELVO_NUM_RAY_PHASES);
      }
    });
    for (const std::vector<float>& phases : drawn)
      for (float phase : phases) {
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 1.0f);
      }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
  }

  // On the main menu the glow fades in over five seconds after a reset:
  // nearly transparent at first, its full range after.
  float alpha = 0.0f;
  d.inFrame([] {
    kelvoResetMenuParticles();
    fireAllEmitters();
  });
  d.step();
  EXPECT_GT(glowBursts(&alpha), 0);
  EXPECT_LT(alpha, 0.02f);
  d.stepSeconds(5.0f);
  d.inFrame(fireAllEmitters);
  d.step();
  EXPECT_GT(glowBursts(&alpha), 0);
  EXPECT_GT(alpha, 0.15f);
  EXPECT_LE(alpha, 0.55f + 1e-4f);

  // The credits page has no glow: the emitters wait while the clock runs on.
  d.inFrame([] { uiEnterPage(KELVO_PAGE_CREDITS, false); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CREDITS));

  // In English the translator's credit is left out; in another language it
  // heads the texts, and the list grows by it.
  d.stepSeconds(1.0f);
  const float english = kelvoGetCreditsState().height;
  ASSERT_GT(english, 0.0f);
  const int french = langGetFromLocale("fr_FR");
  ASSERT_GT(french, 0);
  d.inFrame([&] { strSetLanguage(french); });
  d.step();
  const float translated = kelvoGetCreditsState().height;
  d.inFrame([] { strSetLanguage(0); });
  d.step();
  EXPECT_GT(translated, english + 20.0f);
  EXPECT_FLOAT_EQ(kelvoGetCreditsState().height, english);
  const float* timers = g_kelvoMenuAmbient.particleTimers;
  const std::vector<float> waiting(timers, timers + KELVO_MENU_PARTICLE_EMITTERS);
  const float clock = g_kelvoMenuAmbient.particleClock;
  d.stepSeconds(1.0f);
  EXPECT_EQ(std::vector<float>(timers, timers + KELVO_MENU_PARTICLE_EMITTERS), waiting);
  EXPECT_NEAR(g_kelvoMenuAmbient.particleClock, clock + 1.0f, 0.05f);

  // Back on the main menu the fade starts again.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_MAINMENU; }, 5.0f, "main menu"));
  EXPECT_LT(g_kelvoMenuAmbient.particleClock, 0.5f);
}

// ---- box reveal ---------------------------------------------------------------------------

int savesIn(const e2eDriver& d) { return countOf(d.log(), "Saving state to"); }

bool boxRevealed() {
  return (g_currentProfile->profileFlags & KELVO_PROFILE_BOX_REVEALED) != 0 &&
         g_currentProfile->tierRubbed[CHAPTER_TIER] == 1;
}

// From the uncovered box on: the shake, the tray opening, the tray page, and a
// save on the way.
void finishReveal(e2eDriver& d) {
  ASSERT_TRUE(d.waitUntil([] { return kelvoGetRevealState().state == KELVO_REVEAL_UNCOVERED; }, 1.0f, "uncovered"));
  EXPECT_EQ(d.soundCount(SOUND_DUST_REVEAL), 1);
  const int saves = savesIn(d);
  ASSERT_TRUE(d.waitUntil([] { return kelvoGetRevealState().state == KELVO_REVEAL_OPENING; }, 2.0f, "opening"));
  EXPECT_NE(g_currentProfile->profileFlags & KELVO_PROFILE_BOX_REVEALED, 0);
  EXPECT_EQ(d.soundCount(SOUND_TRAY_OPEN), 1);
  d.clearPageTrace();
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 4.0f));
  EXPECT_EQ(d.pageTraceIds(), std::vector<int>{KELVO_PAGE_CHAPTERTRAY});
  EXPECT_TRUE(boxRevealed());
  d.stepSeconds(0.5f);
  EXPECT_GT(savesIn(d), saves);
}

// A key player uncovers the box with accept alone; a pointer player must rub
// it (a click, half a rub or leaving by back keep the dust). Either way the
// tray opens, the flags are saved, and a restart still has them.
TEST(BoxReveal, ByKeysOrByARubAndARestartKeepsIt) {
  e2eOptions again;
  again.keepFolder = true;
  {
    e2eDriver d;
    ASSERT_TRUE(d.start());
    again.folder = d.folder();
    openReveal(d);
    EXPECT_EQ(mainPage()->selectedId, KELVO_REVEAL_BUTTON_BOX);
    ASSERT_FALSE(boxRevealed());
    d.clearSoundCounts();
    d.tapKey(E2E_KEY_RETURN);
    finishReveal(d);
    EXPECT_EQ(d.stop(), 0);
  }
  {
    e2eDriver d;
    ASSERT_TRUE(d.start(again));
    ASSERT_TRUE(d.waitLoaded());
    EXPECT_TRUE(boxRevealed());

    // Dusty again, for a pointer player.
    g_currentProfile->profileFlags &= ~KELVO_PROFILE_BOX_REVEALED;
    g_currentProfile->tierRubbed[CHAPTER_TIER] = 0;
    openReveal(d);
    ASSERT_TRUE(d.click(KELVO_REVEAL_BUTTON_BOX));
    d.stepSeconds(0.5f);
    EXPECT_EQ(kelvoGetRevealState().state, KELVO_REVEAL_RUBBING);
    rubBox(d, 3);
    EXPECT_EQ(kelvoGetRevealState().state, KELVO_REVEAL_RUBBING);
    EXPECT_GT(kelvoGetRubSurface(0)->numSpots, 0);
    d.clearSoundCounts();
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT, 5.0f));
    EXPECT_EQ(d.soundCount(SOUND_MENU_BACK), 1);
    EXPECT_FALSE(boxRevealed());

    // The next visit starts with the whole cover; a full rub uncovers it.
    d.inFrame([] { uiEnterPage(KELVO_PAGE_CHAPTERREVEAL, false); });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERREVEAL));
    EXPECT_EQ(kelvoGetRubSurface(0)->numSpots, 0);
    ASSERT_TRUE(d.waitUntil([] { return kelvoGetRevealState().state == KELVO_REVEAL_RUBBING; }, 5.0f, "rubbing"));
    d.clearSoundCounts();
    rubBox(d, 12);
    EXPECT_GT(d.soundCount(SOUND_DUST_PRESS), 0);
    finishReveal(d);
    EXPECT_EQ(d.stop(), 0);
  }
  e2eDriver d;
  ASSERT_TRUE(d.start(again));
  ASSERT_TRUE(d.waitLoaded());
  EXPECT_TRUE(boxRevealed());
}

}  // namespace
