// The clue page over a level in the whole game, headless: the clue box
// uncovered by keys (focus and accept) and by rubbing it with the pointer, its
// prompt true wherever the focus rests, the uncovered state kept across a
// restart, and the objective texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "fx/rubReveal.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/font.h"
#include "ui/glyph.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

const int STAGE = 88;

std::vector<std::string> g_levelEvents;
void recordLevelEvent(const char* name) { g_levelEvents.push_back(name); }
int countEvents(const char* name) {
  int n = 0;
  for (const std::string& e : g_levelEvents) n += e == name;
  return n;
}

rubReveal* clueRub() { return kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE); }

// Leaves the clue box for the level and covers the level's clue again.
void closeAndCoverClue(e2eDriver& d, int lvl) {
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 3));
  d.inFrame([lvl] {
    g_currentProfile->clueRevealed[lvl] = 0;
    clueRub()->prepare();
  });
}

class CluePage : public ::testing::Test {
 protected:
  void SetUp() override {
    g_levelEvents.clear();
    kelvoSetLevelEventHook(recordLevelEvent);
    start(e2eOptions());
  }
  void TearDown() override {
    kelvoSetLevelEventHook(nullptr);
  }

  void start(const e2eOptions& options) {
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  void openStage() {
    d.inFrame([] {
      g_currentProfile->currentTier = 29;
      kelvoGoToStage(STAGE, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            15, "play to begin"));
  }

  // The C key: this edition's pack has clues, so help opens on the clue page.
  void openClue() {
    d.tapKey(E2E_KEY_C);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
  }

  int level() const { return g_currentProfile->currentLevel; }

  int focusedId() {
    int id = -100;
    d.inFrame([&] {
      const uiButton* b = uiGetSelectedButton();
      id = b ? b->id : -100;
    });
    return id;
  }

  e2eDriver d;
};

// ---- the clue box ---------------------------------------------------------------------

TEST_F(CluePage, ClueUncoveredByKeysStaysUncoveredAfterARestart) {
  openStage();
  const int lvl = level();
  const int pane = g_currentProfile->currentPane;
  ASSERT_EQ(g_currentProfile->clueRevealed[lvl], 0);
  openClue();
  EXPECT_EQ(clueRub()->revealAlpha(), 1.0f);
  // Walk the focus to the clue box with the arrow keys (it may be there already).
  int focused = focusedId();
  for (int i = 0; i < 12 && focused != KELVO_CLUE_BUTTON_BOX; ++i) {
    d.tapKey(E2E_KEY_DOWN);
    focused = focusedId();
  }
  ASSERT_EQ(focused, KELVO_CLUE_BUTTON_BOX);
  EXPECT_FALSE(clueRub()->isComplete());
  d.clearSoundCounts();
  d.tapKey(E2E_KEY_RETURN);
  d.step(2);
  EXPECT_TRUE(clueRub()->isComplete());
  EXPECT_EQ(d.soundCount(KELVO_SOUND_DUST_REVEAL_LITE), 1);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_CLUE_REVEAL), 1);
  ASSERT_TRUE(d.waitUntil([&] { return g_currentProfile->clueRevealed[lvl] == 1; }, 3, "the clue saved as seen"));
  EXPECT_EQ(countEvents("GAME_CLUE_USED"), 1);
  // ... and the log tells it once, for what watches the game from outside.
  const std::string seen = "Clue of level " + std::to_string(lvl) + " seen\n";
  EXPECT_NE(d.log().find(seen), std::string::npos);
  EXPECT_EQ(d.log().find(seen), d.log().rfind(seen));
  EXPECT_EQ(d.topPage(), KELVO_PAGE_CLUE);
  d.stop();

  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_EQ(g_currentProfile->clueRevealed[lvl], 1);
  second.inFrame([] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(STAGE, 1.3f);
  });
  // A stage seen before opens on its panes: play the same pane's level.
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_STAGE, 10));
  second.inFrame([pane] {
    g_currentProfile->currentPane = pane;
    kelvoPlayPaneLevel(true);
  });
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_GAME, 10));
  ASSERT_TRUE(second.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play"));
  ASSERT_EQ(level(), lvl);
  second.tapKey(E2E_KEY_C);
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_CLUE, 3));
  // Shown at once: no cover, no fade, no second event.
  EXPECT_EQ(clueRub()->revealAlpha(), 0.0f);
  EXPECT_EQ(countEvents("GAME_CLUE_USED"), 1);
  second.stop();
}

// "Press a key to reveal the clue": the covered box holds the focus when the
// page opens, so the accept key alone uncovers it, and so does the pad's.
TEST_F(CluePage, ACoveredClueHoldsTheFocusSoOneKeyOrPadButtonUncoversIt) {
  // A pad plugged in, found by the platform's periodic probe of its slot.
  platformHeadlessSetPad(0, platformPadState{});
  ASSERT_TRUE(d.waitUntil([] { return g_platformInput.padConnected[0]; }, 30, "the pad to be found"));
  openStage();
  const int lvl = level();
  const struct {
    const char* name;
    int key;  // 0: the pad's accept button instead
  } cases[] = {{"Return", E2E_KEY_RETURN}, {"Space", E2E_KEY_SPACE}, {"the pad's A", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openClue();
    EXPECT_EQ(focusedId(), KELVO_CLUE_BUTTON_BOX);
    ASSERT_FALSE(clueRub()->isComplete());
    if (c.key) {
      d.tapKey(c.key);
    } else {
      platformPadState pad = {};
      pad.buttons = PLATFORM_PAD_A;
      platformHeadlessSetPad(0, pad);
      d.step(1);
      platformHeadlessSetPad(0, platformPadState{});
    }
    d.step(2);
    EXPECT_TRUE(clueRub()->isComplete());
    EXPECT_EQ(d.topPage(), KELVO_PAGE_CLUE) << "the key uncovers the clue and nothing else";
    // Covered again for the next way of uncovering it.
    closeAndCoverClue(d, lvl);
    if (HasFatalFailure()) return;
  }
  platformHeadlessRemovePad(0);
}

// Presses and releases pad buttons, as a player's thumb does.
void tapPad(e2eDriver& d, uint32_t buttons) {
  platformPadState pad = {};
  pad.buttons = buttons;
  platformHeadlessSetPad(0, pad);
  d.step(1);
  platformHeadlessSetPad(0, platformPadState{});
  d.step(1);
}

// What the covered box tells the player to do, as it is printed over the box,
// and the picture its inline icon (a pad's button) showed as it was printed:
// the icon is bound anew by every prompt of the frame.
struct printedPrompt {
  std::string text;
  SControlCode icon = {};
};

struct promptWatch {
  vec4 box;
  printedPrompt prompt;
};

void watchPrompt(const fontPrintRecord& r, void* user) {
  auto* watch = static_cast<promptWatch*>(user);
  const float x = 0.5f * (r.bounds.x + r.bounds.z), y = 0.5f * (r.bounds.y + r.bounds.w);
  if (r.alpha < 0.02f || !r.text || uiThisPageID() != KELVO_PAGE_CLUE) return;
  if (x < watch->box.x || x > watch->box.z || y < watch->box.y || y > watch->box.w) return;
  watch->prompt.text += r.text;
  watch->prompt.icon = r.font->controlCodes[99];
}

printedPrompt promptOverTheBox(e2eDriver& d) {
  promptWatch watch;
  watch.box = clueRub()->getRect();
  fontSetPrintObserver(watchPrompt, &watch);
  d.step(1);
  fontSetPrintObserver(nullptr, nullptr);
  return watch.prompt;
}

// The icon shows the picture of the pad's button `key`.
bool showsPadButton(const SControlCode& icon, int key) {
  const inputGlyphSet* set = glyphGetSet(glyphGetSetForDevice(INPUT_DEVICE_GAMEPAD));
  if (!set || !set->glyphs[key].used) return false;
  const vec4& uv = set->glyphs[key].uv;
  return icon.used && icon.uMin == uv.x && icon.vMin == uv.y && icon.uMax == uv.z && icon.vMax == uv.w;
}

// The covered box names the key that uncovers it on the device in hand, and
// that key uncovers it: as the page opens, and after the tabs were switched by
// key and back, when the focus rests on the clue's own tab. In another language
// the key goes by that language's name, German with its article, and Korean
// puts the particle that the shown name takes.
TEST_F(CluePage, ThePromptNamesTheKeyThatUncoversTheClue) {
  platformHeadlessSetPad(0, platformPadState{});
  ASSERT_TRUE(d.waitUntil([] { return g_platformInput.padConnected[0]; }, 30, "the pad to be found"));
  openStage();
  const int lvl = level();
  const struct {
    const char* name;
    bool pad;
    bool switchTabs;
    const char* language;
    const char* shown;  // the prompt as that language reads it; null: English's with the key's name
  } cases[] = {
      {"keys, as the page opens", false, false, "english", nullptr},
      {"keys, after switching tabs", false, true, "english", nullptr},
      {"pad, as the page opens", true, false, "english", nullptr},
      {"pad, after switching tabs", true, true, "english", nullptr},
      {"keys, in French", false, false, "french", "Appuyez sur Entrée pour révéler l'indice."},
      {"keys, in Korean", false, false, "korean", "Enter 키를 눌러 단서를 확인하세요."},
      {"pad, in Korean", true, false, "korean", "^99 버튼을 눌러 단서를 확인하세요."},
      {"keys, in German", false, false, "german", "Drücke die Eingabetaste, um den Hinweis aufzudecken."},
      {"keys, in Traditional Chinese", false, false, "taiwanese", "按Enter鍵揭開線索。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (strGetLanguage() != langGetFromName(c.language)) {
      bool switched = false;
      d.inFrame([&] { switched = kelvoSwitchLanguage(langGetFromName(c.language)); });
      ASSERT_TRUE(switched);
    }
    // The pad's X opens help as C does.
    if (c.pad)
      tapPad(d, PLATFORM_PAD_X);
    else
      d.tapKey(E2E_KEY_C);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
    if (c.switchTabs) {
      if (c.pad)
        tapPad(d, PLATFORM_PAD_RIGHT_SHOULDER);
      else
        d.tapKey(E2E_KEY_X);
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_HELPMENU, 3));
      if (c.pad)
        tapPad(d, PLATFORM_PAD_LEFT_SHOULDER);
      else
        d.tapKey(E2E_KEY_Z);
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
    }
    ASSERT_FALSE(clueRub()->isComplete());
    const printedPrompt prompt = promptOverTheBox(d);
    // The key's name, or the pad button's picture, in the prompt's sentence.
    const std::string shown = c.shown ? c.shown : engineFormat(strGet(1170), c.pad ? "^99" : "Enter");
    EXPECT_EQ(prompt.text, shown);
    if (c.pad) {
      EXPECT_TRUE(showsPadButton(prompt.icon, INPUT_PAD_A));
      tapPad(d, PLATFORM_PAD_A);
    } else {
      d.tapKey(E2E_KEY_RETURN);
    }
    EXPECT_TRUE(d.waitUntil([] { return clueRub()->isComplete(); }, 2, "the clue uncovered"));
    EXPECT_EQ(d.topPage(), KELVO_PAGE_CLUE) << "the key uncovers the clue and nothing else";
    // Covered again for the next case.
    closeAndCoverClue(d, lvl);
    if (HasFatalFailure()) return;
  }
  platformHeadlessRemovePad(0);
}

// Presses and releases a direction, as the player steps the focus.
void stepFocus(e2eDriver& d, bool pad, bool up) {
  if (pad)
    tapPad(d, up ? PLATFORM_PAD_DPAD_UP : PLATFORM_PAD_DPAD_DOWN);
  else
    d.tapKey(up ? E2E_KEY_UP : E2E_KEY_DOWN);
}

// Wherever the keys or the pad leave the focus on the clue's tab, the covered
// box tells the truth. Where it reads "Press <key> to reveal the clue", that
// key uncovers it; where the key would do something else (open the hints, go
// back), the prompt changes to say the box must be reached first, and
// following it uncovers the clue.
TEST_F(CluePage, ThePromptHoldsWhereverTheFocusRests) {
  platformHeadlessSetPad(0, platformPadState{});
  ASSERT_TRUE(d.waitUntil([] { return g_platformInput.padConnected[0]; }, 30, "the pad to be found"));
  openStage();
  const int lvl = level();
  const struct {
    const char* name;
    bool pad;
    bool up;  // the focus stepped up from the box, else down
  } cases[] = {
      {"keys, Down", false, false},
      {"keys, Up", false, true},
      {"pad, Down", true, false},
      {"pad, Up", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pad)
      tapPad(d, PLATFORM_PAD_X);
    else
      d.tapKey(E2E_KEY_C);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CLUE, 3));
    ASSERT_EQ(focusedId(), KELVO_CLUE_BUTTON_BOX);
    stepFocus(d, c.pad, c.up);
    ASSERT_NE(focusedId(), KELVO_CLUE_BUTTON_BOX) << "the focus left the box";
    ASSERT_FALSE(clueRub()->isComplete());
    const char* named = c.pad ? "^99" : "Enter";
    const printedPrompt prompt = promptOverTheBox(d);
    EXPECT_NE(prompt.text.find(named), std::string::npos) << prompt.text;
    if (c.pad) {
      EXPECT_TRUE(showsPadButton(prompt.icon, INPUT_PAD_A));
    }
    if (prompt.text == std::string(engineFormat(strGet(1170), named))) {
      // "Press <key>": the key, from here, uncovers the clue.
      if (c.pad)
        tapPad(d, PLATFORM_PAD_A);
      else
        d.tapKey(E2E_KEY_RETURN);
      d.step(2);
      EXPECT_TRUE(clueRub()->isComplete()) << "the prompt names the key, and the key left the clue covered";
      EXPECT_EQ(d.topPage(), KELVO_PAGE_CLUE) << "the key the prompt names did something else";
    } else {
      // The prompt changed: to the box first, then the key.
      EXPECT_EQ(prompt.text, std::string(engineFormat(strGet(1440), named)));
      int focused = focusedId();
      for (int i = 0; i < 6 && focused != KELVO_CLUE_BUTTON_BOX; ++i) {
        stepFocus(d, c.pad, !c.up);
        focused = focusedId();
      }
      ASSERT_EQ(focused, KELVO_CLUE_BUTTON_BOX);
      const std::string plain = engineFormat(strGet(1170), named);
      EXPECT_EQ(promptOverTheBox(d).text, plain) << "back on the box";
      if (c.pad)
        tapPad(d, PLATFORM_PAD_A);
      else
        d.tapKey(E2E_KEY_RETURN);
      d.step(2);
      EXPECT_TRUE(clueRub()->isComplete());
      EXPECT_EQ(d.topPage(), KELVO_PAGE_CLUE);
    }
    closeAndCoverClue(d, lvl);
    if (HasFatalFailure()) return;
  }
  platformHeadlessRemovePad(0);
}

TEST_F(CluePage, ClueUncoveredByRubbingAndObjectiveTexts) {
  openStage();
  const int lvl = level();
  openClue();
  float cx = 0, cy = 0;
  ASSERT_TRUE(d.buttonCentre(KELVO_CLUE_BUTTON_BOX, &cx, &cy));
  const vec4 r = clueRub()->getRect();
  ASSERT_GT(r.z - r.x, 0.0f);
  d.clearSoundCounts();
  d.pointerDown(r.x + 4, cy);
  // Zigzag across the box until it gives way.
  for (int pass = 0; pass < 20 && !clueRub()->isComplete(); ++pass) {
    const float y = r.y + (r.w - r.y) * (0.15f + 0.7f * (pass % 5) / 4.0f);
    for (int i = 0; i <= 20 && !clueRub()->isComplete(); ++i) {
      const float f = (pass % 2 == 0) ? i / 20.0f : 1.0f - i / 20.0f;
      d.pointerMove(r.x + 4 + (r.z - r.x - 8) * f, y);
    }
  }
  d.pointerUp(cx, cy);
  EXPECT_TRUE(clueRub()->isComplete());
  EXPECT_GT(d.soundCount(KELVO_SOUND_DUST_DRAG), 0);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_CLUE_REVEAL), 1);
  ASSERT_TRUE(d.waitUntil([&] { return g_currentProfile->clueRevealed[lvl] == 1; }, 3, "the clue saved as seen"));
  // A pointer release on the box is not a key press: the page stays.
  EXPECT_EQ(d.topPage(), KELVO_PAGE_CLUE);

  // The objective rows' texts follow the feature flags: two collectables, one, none.
  EXPECT_NE(std::string(kelvoClueObjectiveText(0, 0x1 | 0x2)).find("^01"), std::string::npos);
  EXPECT_NE(std::string(kelvoClueObjectiveText(0, 0x1 | 0x2)).find("^19"), std::string::npos);
  EXPECT_EQ(std::string(kelvoClueObjectiveText(0, 0x2)).find("^01"), std::string::npos);
  EXPECT_NE(std::string(kelvoClueObjectiveText(0, 0x2)).find("^19"), std::string::npos);
  EXPECT_STREQ(kelvoClueObjectiveText(1, 0), strGet(1039));
  const std::string both = kelvoClueObjectiveText(2, 0x10 | 0x20);
  for (const char* icon : {"^35", "^26", "^38"}) EXPECT_NE(both.find(icon), std::string::npos) << icon;
  const std::string one = kelvoClueObjectiveText(4, 0x200);
  EXPECT_NE(one.find("^37"), std::string::npos);
  EXPECT_NE(one.find("^40"), std::string::npos);
  EXPECT_EQ(one.find("^27"), std::string::npos);
  // No format's conversion is left unfilled.
  for (int i = 0; i < 6; ++i)
    for (int f : {0, 0x3ff}) EXPECT_EQ(std::string(kelvoClueObjectiveText(i, f)).find("%s"), std::string::npos);
}

}  // namespace
