// The game application: store settings, the texture want rules, font choice,
// the news feed, default bindings, the sound preload and voice-over lines, and
// a headless start of the whole game on the generated archive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audiodevice.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "file/file.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "platform/platform.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoAudioTables.h"
#include "puzzle/app/kelvoBindings.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/rules/kelvoInput.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/app/kelvoSound.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/app/kelvoTextures.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoKeyPrompt.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "kelvoreset.h"
#include "recordrender.h"
#include "render/rlrecord.h"
#include "testsupport.h"
#include "ui/glyph.h"
#include "ui/uidraw.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

// ---- store settings -----------------------------------------------------------

class StoreSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvoClearStoreSettings();
    // No store.xml on disk but where a test writes one.
    std::error_code ec;
    std::filesystem::remove_all("assets/data/store", ec);
  }
};

TEST_F(StoreSettings, MissingFileLeavesTheSafeDefaults) {
  logCapture log;
  std::string why = "?";
  EXPECT_FALSE(kelvoLoadStoreSettings(&why));
  EXPECT_EQ(why, "");  // nothing wrong with the install
  const kelvoState& s = g_kelvoState;
  EXPECT_FALSE(s.storeLinks);
  EXPECT_FALSE(s.adverts);
  EXPECT_FALSE(s.purchasingEnabled);
  EXPECT_TRUE(s.allowLanguageSelect);
  EXPECT_TRUE(s.kelvo1_released);
  EXPECT_EQ(s.defaultLanguage, 0);
  for (int target = 0; target < 4; ++target) EXPECT_FALSE(kelvoHasStoreLink(target)) << target;
}

// A store.xml that is there but nested past what the XML parser can take is
// refused by the depth check before the parser runs, and named with why: the
// start ends on it as on a damaged install. Nothing of it is applied.
TEST_F(StoreSettings, AFileNestedTooDeepIsRefusedByName) {
  std::string deep = "<store storeLinks=\"true\" adverts=\"true\">";
  for (int i = 0; i < 100000; i++) deep += "<x>";
  std::error_code ec;
  std::filesystem::create_directories("assets/data/store", ec);
  ASSERT_TRUE(testWriteFile("assets/data/store/store.xml", deep));
  logCapture log;
  std::string why;
  EXPECT_FALSE(kelvoLoadStoreSettings(&why));
  std::filesystem::remove_all("assets/data/store", ec);
  EXPECT_EQ(why, "assets/data/store/store.xml is not valid XML (elements nested more than 64 levels deep)");
  EXPECT_TRUE(log.contains("XML text not parsed: elements nested more than 64 levels deep\n")) << log.text();
  EXPECT_FALSE(g_kelvoState.storeLinks);
  EXPECT_FALSE(g_kelvoState.adverts);
  // The same text handed over as text.
  EXPECT_FALSE(kelvoParseStoreSettings(deep.c_str(), "store.xml"));
  EXPECT_FALSE(g_kelvoState.storeLinks);
}

TEST_F(StoreSettings, LinksAreTheFormatWithTheProductId) {
  logCapture log;
  ASSERT_TRUE(kelvoParseStoreSettings(
      "<store storeLinks=\"true\" url=\"https://shop.example/app/%s?x=%d\" urlWeb=\"https://web.example/%s\" "
      "kelvo1=\"one\" kelvo1Web=\"oneweb\" kelvo2_released=\"false\" allowRating=\"true\"/>",
      "store.xml"));
  // Only the "%s" is replaced; other conversions stay as text.
  EXPECT_STREQ(kelvoGetStoreLinkOf(0, 0), "https://shop.example/app/one?x=%d");
  EXPECT_STREQ(kelvoGetStoreLinkOf(0, 3), "https://web.example/oneweb");
  // "kelvo2" is absent: the format with an empty id.
  EXPECT_STREQ(kelvoGetStoreLinkOf(1, 0), "https://shop.example/app/?x=%d");
  EXPECT_TRUE(log.contains("Store link added https://shop.example/app/one?x=%d\n"));
  // The second title's links wait for its release; the running edition has none.
  EXPECT_FALSE(kelvoHasStoreLink(KELVO_LINK_TARGET_SECOND_TITLE));
  EXPECT_FALSE(kelvoHasStoreLink(0));
  EXPECT_FALSE(kelvoCanRate(0));
  EXPECT_TRUE(kelvoHasStoreLinkOf(0, 0));
  EXPECT_TRUE(kelvoCanRateEdition(0, 0));
}

TEST_F(StoreSettings, AttributeCases) {
  struct row {
    const char* xml;
    bool parsed;
    int defaultLanguage;
    bool languageSelect;
    bool secondTitleLink;
  };
  // A store element without the two language switches leaves both off, and
  // with them the choice of language.
  const row rows[] = {
      {"<store defaultLanguage=\"german\"/>", true, 2, false, false},
      {"<store defaultLanguage=\"klingon\"/>", true, 0, false, false},
      {"<store allowLanguageSelectEuropean=\"false\" allowLanguageSelectAsian=\"no\"/>", true, 0, false, false},
      {"<store allowLanguageSelectAsian=\"true\"/>", true, 0, true, false},
      {"<store allowLanguageSelectEuropean=\"true\" allowLanguageSelectAsian=\"false\"/>", true, 0, true, false},
      {"<store storeLinks=\"TRUE\" kelvo2_released=\"true\" url=\"https://s.example/%s\" kelvo2=\"two\"/>", true, 0,
       false, true},
      // Only web addresses make a link.
      {"<store storeLinks=\"true\" kelvo2_released=\"true\" url=\"file:///bin/sh %s\" kelvo2=\"two\"/>", true, 0,
       false, false},
      {"<other/>", true, 0, true, false},
      // A broken file is not applied at all.
      {"<store defaultLanguage=\"german\" storeLinks=\"true\"", false, 0, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.xml);
    logCapture log;
    kelvoClearStoreSettings();
    EXPECT_EQ(kelvoParseStoreSettings(r.xml, "store.xml"), r.parsed);
    EXPECT_EQ(g_kelvoState.defaultLanguage, r.defaultLanguage);
    EXPECT_EQ(g_kelvoState.allowLanguageSelect, r.languageSelect);
    EXPECT_EQ(kelvoHasStoreLink(KELVO_LINK_TARGET_SECOND_TITLE), r.secondTitleLink);
    EXPECT_EQ(kelvoIsSecondTitleReleased(), r.secondTitleLink || strstr(r.xml, "file:") != nullptr);
  }
}

TEST_F(StoreSettings, LongTextsAreCut) {
  logCapture log;
  std::string id(2000, 'x');
  std::string xml = "<store storeLinks=\"true\" makerLinks=\"true\" url=\"https://a.example/%s\" kelvo1=\"" + id +
                    "\" musicLink=\"" + id + "\"/>";
  ASSERT_TRUE(kelvoParseStoreSettings(xml.c_str(), "store.xml"));
  EXPECT_EQ(strlen(kelvoGetStoreLinkOf(0, 0)), (size_t)KELVO_STORE_TEXT_LENGTH - 1);
  EXPECT_EQ(strlen(kelvoGetMusicLink()), (size_t)KELVO_STORE_TEXT_LENGTH - 1);
  EXPECT_STRNE(kelvoGetTwitterLink(), "");  // the default social page
}

// ---- texture want rules -------------------------------------------------------

// The rows a start-up group request marks for loading, through the engine's
// group request with the game's masks, as the loading stages make it.
std::vector<bool> requestedAtStart() {
  std::vector<int> saved(KELVO_NUM_TEXTURE_DEFS);
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; ++id) {
    rlRegisterInstanceOfTextureID(id, &g_textureDefs[id]);
    rlTexture* slot = rlGetTexture(id);
    saved[id] = slot->internalFlags;
    slot->internalFlags &= ~(RL_TFINT_LOADED | RL_TFINT_LOAD_REQUESTED);
  }
  kelvoRequestLoadingTextures();
  std::vector<bool> requested(KELVO_NUM_TEXTURE_DEFS);
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; ++id) {
    rlTexture* slot = rlGetTexture(id);
    requested[id] = (slot->internalFlags & RL_TFINT_LOAD_REQUESTED) != 0;
    slot->internalFlags = saved[id];
  }
  return requested;
}

TEST(TextureWants, GroupRequestRule) {
  g_kelvoState.contentFlags = 0;
  kelvoEnableEditionPack();
  g_kelvoState.makingOf = false;
  g_kelvoState.defaultLanguage = 0;
  const int wanted = kelvoGetTextureWantMask();
  EXPECT_EQ(wanted, 0x42001);
  // Rows of the texture table by their group and content mask: a platform bit
  // (any of 0xB860) or a pack bit (any of 0x40486) must be among the wanted
  // ones, and every feature bit (all of 0x4318) must be; group 0 belongs to
  // the set-up and group 5 to later stages.
  struct row {
    int id;
    bool requested;
  };
  const row rows[] = {
      {0, true},    // group 1, every run
      {3, true},    // group 1, packs 0x2 or 0x40000: this edition's pack
      {4, false},   // group 1, pack 0x4 only
      {7, false},   // group 1, packs 0x86
      {11, true},   // group 1, this edition's pack
      {12, false},  // group 1, platform 0x40 needed besides pack 0x86
      {14, false},  // group 1, the Korean feature bit
      {18, false},  // group 1, platforms 0x420
      {20, false},  // group 2, platform 0x800
      {22, true},   // group 2, platform 0x2000, wanted on this one
      {2, false},   // group 0
      {5, false},   // group 5
  };
  std::vector<bool> requested = requestedAtStart();
  for (const row& r : rows) EXPECT_EQ(requested[r.id], r.requested) << "texture " << r.id;
  int count = 0;
  for (bool r : requested) count += r;
  // 175 rows are wanted before the menus (the asset test counts them from
  // the table); one of them is group 0's splash screen, which the set-up loads.
  EXPECT_EQ(count, 175 - 1);
  // Korean adds its feature rows.
  g_kelvoState.defaultLanguage = 8;
  requested = requestedAtStart();
  EXPECT_TRUE(requested[14]);
  g_kelvoState.defaultLanguage = 0;

  g_kelvoState.makingOf = true;
  g_kelvoState.defaultLanguage = 8;
  EXPECT_EQ(kelvoGetTextureWantMask(), 0x42001 | 0x100 | 0x200);
  g_kelvoState.makingOf = false;
  g_kelvoState.defaultLanguage = 0;
}

// ---- fonts ----------------------------------------------------------------------

TEST(Fonts, MainFontBySize) {
  struct row {
    int w, h;
    const char* file;
  };
  const row rows[] = {{1280, 720, "main_90.fnt"}, {720, 1280, "main_90.fnt"}, {1279, 639, "main_60.fnt"},
                      {640, 480, "main_60.fnt"},  {639, 400, "main_30.fnt"}};
  for (const row& r : rows) EXPECT_STREQ(kelvoGetMainFontFile(r.w, r.h), r.file) << r.w << "x" << r.h;
  ASSERT_NE(kelvoGetLanguageFont(8), nullptr);
  EXPECT_STREQ(kelvoGetLanguageFont(8)->file, "korean_36.fnt");
  EXPECT_EQ(kelvoGetLanguageFont(0), nullptr);
}

TEST(Fonts, InterfaceScaleFollowsTheHeaderButIsFixedOnNearlySquareScreens) {
  struct row {
    float w, h;
    int device;
    bool square;
  };
  const row rows[] = {{1280, 720, ENGINE_DEVICE_PC, false},    {1000, 1000, ENGINE_DEVICE_PC, true},
                      {1050, 1000, ENGINE_DEVICE_TABLET, true}, {600, 640, ENGINE_DEVICE_PHONE, true},
                      {1200, 1000, ENGINE_DEVICE_PC, false},   {640, 480, ENGINE_DEVICE_TABLET, false}};
  const float savedW = g_engine.logicalWidth, savedH = g_engine.logicalHeight;
  for (const row& r : rows) {
    g_engine.logicalWidth = r.w;
    g_engine.logicalHeight = r.h;
    g_engine.platformDeviceType = g_engine.targetDeviceType = r.device;
    ASSERT_EQ(engineIsSquareScreen(), r.square) << r.w << "x" << r.h;
    kelvoSetupTextIcons();
    EXPECT_FLOAT_EQ(uiGetScale(), r.square ? 1.7f : kelvoHudScale()) << r.w << "x" << r.h;
  }
  g_engine.logicalWidth = savedW;
  g_engine.logicalHeight = savedH;
  g_engine.platformDeviceType = g_engine.targetDeviceType = ENGINE_DEVICE_TABLET;
}

// ---- news feed ------------------------------------------------------------------

TEST(NewsFeed, FadesAndAdvances) {
  const newsFeed two = {4.0f, 0.5f, 1.0f, 2, {1, 2}};
  newsFeedReset();
  struct row {
    float t;
    float fade;
  };
  const row rows[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {2.0f, 1.0f}, {3.75f, 0.5f}, {4.0f, 0.0f}, {4.9f, 0.0f}};
  for (const row& r : rows) {
    g_kelvoState.newsFeedTimer = r.t;
    EXPECT_NEAR(newsFeedGetFade(&two), r.fade, 1e-4f) << r.t;
  }
  // Ticks of 0.1 s: message 1 starts once 5 s have passed.
  newsFeedReset();
  enginePushDeltaSecs(0.1f);
  for (int i = 0; i < 50; ++i) newsFeedTick(&two);
  EXPECT_EQ(g_kelvoState.newsFeedMessage, 0);
  newsFeedTick(&two);
  EXPECT_EQ(g_kelvoState.newsFeedMessage, 1);
  for (int i = 0; i < 51; ++i) newsFeedTick(&two);
  EXPECT_EQ(g_kelvoState.newsFeedMessage, 0);  // wraps

  // One message: always shown, never advances; the empty feed does nothing.
  const newsFeed& one = g_newsFeeds[5];
  const newsFeed& none = g_newsFeeds[4];
  newsFeedReset();
  for (int i = 0; i < 200; ++i) {
    newsFeedTick(&one);
    newsFeedTick(&none);
  }
  EXPECT_EQ(g_kelvoState.newsFeedMessage, 0);
  EXPECT_FLOAT_EQ(newsFeedGetFade(&one), 1.0f);
  EXPECT_FLOAT_EQ(newsFeedGetFade(&none), 0.0f);
  enginePopDeltaSecs();
}

// ---- bindings ---------------------------------------------------------------------

class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessInputReset();
    inputInit();
    inputSetup();
  }
  void press(int key, int device = INPUT_DEVICE_KEYBOARD) {
    // A pad button reaches the bindings through its mirrored key (any pad).
    inputSetKeyPressed(device, key, device == INPUT_DEVICE_GAMEPAD ? -1 : 0, 1.0f);
    inputUpdate();
  }
  std::vector<int> pressedActions() {
    std::vector<int> out;
    for (int a = 0; a < KELVO_NUM_GAME_ACTIONS; ++a) {
      if (inputIsActionPressed(a)) out.push_back(a);
    }
    return out;
  }
};

TEST_F(Bindings, KeysAndPadButtonsPressTheirActions) {
  struct row {
    int key;
    std::vector<int> actions;
    int device = INPUT_DEVICE_KEYBOARD;
  };
  const row rows[] = {
      {28, {0, 12, 15}},  // Return: accept, next hero, and the toolkit's action 0 through forwarding
      {31, {3, 9, 19}},   // S: down (and the toolkit's down) and action 19
      {1, {1, 16}},       // Escape
      {19, {17}},         // R
      // Pad buttons by their numbers: A accepts, B goes back, Start accepts and pauses.
      {8, {0, 12, 15}, INPUT_DEVICE_GAMEPAD},
      {10, {1, 16, 20}, INPUT_DEVICE_GAMEPAD},
      {1, {0, 15, 21}, INPUT_DEVICE_GAMEPAD},
      {4, {3, 9}, INPUT_DEVICE_GAMEPAD},  // the direction pad's down
      {9, {18, 19}, INPUT_DEVICE_GAMEPAD},
  };
  for (int round = 0; round < 2; ++round) {  // binding twice leaves the same bindings
    kelvoBindDefaultKeys();
    for (const row& r : rows) {
      SetUp();
      kelvoBindDefaultKeys();
      press(r.key, r.device);
      EXPECT_EQ(pressedActions(), r.actions) << "key " << r.key << " of device " << r.device;
    }
  }
}

// ---- key names in prompts -------------------------------------------------------------

// What players of each language call the keys the accept action may be bound
// to, as their keyboards and other games name them. German says a key's name
// with its article ("Drücke die Eingabetaste"), since its prompts put the bare
// name where the object of "drücken" goes.
struct languageKeyNames {
  const char* language;
  const char* enter;
  const char* space;
  const char* escape;
  const char* backspace;
  const char* up;
};

const languageKeyNames KEY_NAMES_BY_LANGUAGE[] = {
    {"english", "Enter", "Space", "Esc", "Backspace", "Up Arrow"},
    {"french", "Entrée", "Espace", "Échap", "Retour arrière", "Flèche haut"},
    {"german", "die Eingabetaste", "die Leertaste", "Esc", "die Rücktaste", "die Pfeiltaste nach oben"},
    {"italian", "Invio", "Spazio", "Esc", "Backspace", "Freccia su"},
    {"spanish", "Intro", "Espacio", "Esc", "Retroceso", "Flecha arriba"},
    {"polish", "Enter", "Spacja", "Esc", "Backspace", "Strzałka w\u00a0górę"},
    {"portuguese", "Enter", "Espaço", "Esc", "Backspace", "Seta para cima"},
    {"chinese", "回车键", "空格键", "Esc键", "退格键", "上方向键"},
    {"korean", "Enter", "스페이스", "Esc", "백스페이스", "위쪽 화살표"},
    {"taiwanese", "Enter鍵", "空白鍵", "Esc鍵", "退格鍵", "上方向鍵"},
    {"japanese", "Enter", "スペース", "Esc", "BackSpace", "↑"},
};

// The prompts that name the accept action's key or pad button, as the header
// (the press-to-continue messages), the clue box and the story's title show them.
class KeyPrompts : public Bindings {
 protected:
  void SetUp() override {
    Bindings::SetUp();
    ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
    glyphSetup();
    kelvoBindDefaultKeys();
  }
  void TearDown() override {
    kelvoSetSceneState(KELVO_SCENE_NONE);
    g_kelvoHud.messageId = KELVO_HUD_MESSAGE_NONE;
    strSetLanguage(0);
    strUnSetup();
  }
  // Every shown text that names the accept action's key, by where it shows.
  static std::vector<std::pair<std::string, std::string>> shownPrompts() {
    std::vector<std::pair<std::string, std::string>> shown;
    auto header = [&](const char* what, int message, int scene) {
      kelvoSetSceneState(scene);
      g_kelvoHud.messageId = message;
      const char* text = kelvoHudGetMessageText();
      shown.emplace_back(what, text ? text : "");
    };
    header("the complete pages' press to continue (703)", 34, KELVO_SCENE_NONE);
    header("the menus' press to continue (1169)", 980, KELVO_SCENE_NONE);
    header("the level's press to continue (1333)", 980, KELVO_SCENE_LEVEL);
    // The clue box and the story's title put their sentence round the prompt themselves.
    for (int id : {1170, 1440, 703}) shown.emplace_back("text " + std::to_string(id), kelvoActionPrompt(15, strGet(id)));
    return shown;
  }
};

TEST_F(KeyPrompts, EveryLanguageNamesTheKeyInItsOwnWords) {
  const struct {
    int key;
    const char* languageKeyNames::*name;
  } keys[] = {{28, &languageKeyNames::enter},
              {57, &languageKeyNames::space},
              {1, &languageKeyNames::escape},
              {14, &languageKeyNames::backspace},
              {200, &languageKeyNames::up}};
  const languageKeyNames& english = KEY_NAMES_BY_LANGUAGE[0];
  for (const languageKeyNames& row : KEY_NAMES_BY_LANGUAGE) {
    strSetLanguage(langGetFromName(row.language));
    for (const auto& k : keys) {
      inputClearActions();
      inputAddActionBind(15, INPUT_DEVICE_KEYBOARD, k.key, -1, 0.0f);
      inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
      const std::string name = row.*k.name, englishName = english.*k.name;
      // The settings and the bindings know a key by the engine's name, whatever the language.
      EXPECT_STRNE(inputGetTextForKey(k.key), "");
      for (const auto& [what, text] : shownPrompts()) {
        SCOPED_TRACE(std::string(row.language) + ", key " + std::to_string(k.key) + ", " + what + ": " + text);
        EXPECT_NE(text.find(name), std::string::npos) << "the language's name \"" << name << "\" is not shown";
        if (name.find(englishName) == std::string::npos) {
          EXPECT_EQ(text.find(englishName), std::string::npos) << "the English name shows";
        }
        if (std::string(row.language) == "korean") {
          EXPECT_NE(text.find(name + " 키를 "), std::string::npos) << "a key takes 를 after 키";
        }
      }
    }
  }
}

// A Korean sentence needs the particle the shown name ends with; each prompt
// says 키를 after a key's name and 버튼을 after a pad button's picture, and
// never hedges with "을(를)".
TEST_F(KeyPrompts, KoreanPromptsTakeTheParticleOfAKeyOrAPadButton) {
  strSetLanguage(langGetFromName("korean"));
  const struct {
    const char* what;
    int device;
    int key;  // rebinds the accept key; 0 keeps the default bindings
    const char* phrase;
  } cases[] = {
      {"Enter", INPUT_DEVICE_KEYBOARD, 0, "Enter 키를 눌러"},
      {"a letter the table leaves to the engine", INPUT_DEVICE_KEYBOARD, 31, "S 키를 눌러"},
      {"the pad's A", INPUT_DEVICE_GAMEPAD, 0, "^99 버튼을 눌러"},
  };
  for (const auto& c : cases) {
    kelvoBindDefaultKeys();
    if (c.key) {
      inputClearActions();
      inputAddActionBind(15, INPUT_DEVICE_KEYBOARD, c.key, -1, 0.0f);
    }
    inputSetLastDevice(c.device);
    for (const auto& [what, text] : shownPrompts()) {
      SCOPED_TRACE(std::string(c.what) + ", " + what + ": " + text);
      EXPECT_NE(text.find(c.phrase), std::string::npos);
      for (const char* hedge : {"(를)", "(을)", "을(", "를("}) EXPECT_EQ(text.find(hedge), std::string::npos) << hedge;
    }
  }
}

// The prompts as a German and a Taiwanese player read them, whole: the key's
// article, the comma before the infinitive, and "Enter" joined to 鍵 as
// Taiwanese sets a Latin name before a word of its own.
TEST_F(KeyPrompts, GermanAndTaiwanesePromptsReadAsWholeSentences) {
  const struct {
    const char* language;
    int key;
    std::vector<std::string> texts;  // as shownPrompts lists them
  } cases[] = {
      {"german",
       28,
       {"Drücke die Eingabetaste, um fortzufahren", "Drücke die Eingabetaste, um fortzufahren",
        "Drücke die Eingabetaste, um fortzufahren", "Drücke die Eingabetaste, um den Hinweis aufzudecken.",
        "Geh zum Feld und drücke die Eingabetaste, um den Hinweis aufzudecken.",
        "Drücke die Eingabetaste, um fortzufahren"}},
      {"german",
       205,
       {"Drücke die Pfeiltaste nach rechts, um fortzufahren", "Drücke die Pfeiltaste nach rechts, um fortzufahren",
        "Drücke die Pfeiltaste nach rechts, um fortzufahren",
        "Drücke die Pfeiltaste nach rechts, um den Hinweis aufzudecken.",
        "Geh zum Feld und drücke die Pfeiltaste nach rechts, um den Hinweis aufzudecken.",
        "Drücke die Pfeiltaste nach rechts, um fortzufahren"}},
      {"taiwanese",
       28,
       {"按Enter鍵繼續", "按Enter鍵繼續", "按Enter鍵繼續", "按Enter鍵揭開線索。", "移到方框上，再按Enter鍵揭開線索。",
        "按Enter鍵繼續"}},
      {"taiwanese",
       1,
       {"按Esc鍵繼續", "按Esc鍵繼續", "按Esc鍵繼續", "按Esc鍵揭開線索。", "移到方框上，再按Esc鍵揭開線索。", "按Esc鍵繼續"}},
  };
  for (const auto& c : cases) {
    strSetLanguage(langGetFromName(c.language));
    inputClearActions();
    inputAddActionBind(15, INPUT_DEVICE_KEYBOARD, c.key, -1, 0.0f);
    inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
    std::vector<std::string> texts;
    for (const auto& [what, text] : shownPrompts()) texts.push_back(text);
    EXPECT_EQ(texts, c.texts) << c.language << ", key " << c.key;
  }
}

// On a pad every language shows the button's picture where the key's name stood.
TEST_F(KeyPrompts, PadPromptsShowTheButtonsPictureInEveryLanguage) {
  const struct {
    const char* language;
    const char* phrase;
  } cases[] = {{"english", "ss ^99 to"}, {"french", "sur ^99 pour"}, {"polish", "przycisk ^99,"},
               {"japanese", "^99ボタン"}, {"chinese", "按^99"}};
  inputSetLastDevice(INPUT_DEVICE_GAMEPAD);
  for (const auto& c : cases) {
    strSetLanguage(langGetFromName(c.language));
    for (const auto& [what, text] : shownPrompts()) {
      SCOPED_TRACE(std::string(c.language) + ", " + what + ": " + text);
      EXPECT_NE(text.find(c.phrase), std::string::npos);
    }
  }
}

// ---- sounds -------------------------------------------------------------------------

class Sounds : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    mkdir("assets", 0755);
    mkdir("assets/audio", 0755);
    mkdir("assets/audio/voiceover", 0755);
    for (int i = 0; i < 80; ++i) {
      std::string folder = g_soundDefs[i].subfolder[0] ? "assets/audio/voiceover/" : "assets/audio/";
      ASSERT_TRUE(testWriteFile(folder + g_soundDefs[i].name + ".ogg", "OggS fake"));
    }
    for (int i = 0; i < KELVO_NUM_MUSIC_TRACKS; ++i)
      ASSERT_TRUE(testWriteFile(std::string("assets/audio/") + g_musicTracks[i].name + ".ogg", "OggS fake"));
    audioDeviceUseBackend(audioGetFakeBackend());
    audioFakeReset();
    audioInit();
    ASSERT_TRUE(audioSetup());
  }
  void TearDown() override {
    audioUnSetup();
    audioDeviceUseBackend(nullptr);
    fileUnSetup();
  }
};

TEST_F(Sounds, PreloadFollowsTheOwnedPacks) {
  logCapture log;
  g_kelvoState.contentFlags = 0x80;
  kelvoPreloadSounds();
  EXPECT_TRUE(audioIsSoundLoaded(2));
  EXPECT_TRUE(audioIsSoundLoaded(79));
  EXPECT_FALSE(audioIsSoundLoaded(5));   // stage_complete: not this pack's
  EXPECT_FALSE(audioIsSoundLoaded(68));  // ambience: pack 4 only
  EXPECT_FALSE(audioIsSoundLoaded(25));  // voice-over lines never preload
  int loaded = 0;
  for (int i = 0; i < KELVO_NUM_SOUNDS; ++i) loaded += audioIsSoundLoaded(i);
  EXPECT_EQ(loaded, 38);
}

TEST_F(Sounds, OneVoiceOverLineAtATime) {
  logCapture log;
  kelvoPlayVoiceOver(26);
  EXPECT_TRUE(audioIsSoundLoaded(26));
  kelvoPlayVoiceOver(27);
  EXPECT_FALSE(audioIsSoundLoaded(26));
  EXPECT_TRUE(audioIsSoundLoaded(27));
  log.clear();
  kelvoPlayVoiceOver(27);
  EXPECT_FALSE(log.contains("Loaded KT_VO_Chapter1"));  // not reloaded
  kelvoPlayVoiceOver(80);                                // outside the table: nothing
  kelvoPlayVoiceOver(-1);
  EXPECT_TRUE(audioIsSoundLoaded(27));
}

// ---- the loading screen ---------------------------------------------------------------

// The splash and the logos while loading, sized and cut as the menus size and
// cut theirs, and the title music the pack's own.
class LoadingScreen : public Sounds {
 protected:
  void SetUp() override {
    Sounds::SetUp();
    kelvoTestResetRules();
    g_engine.logicalWidth = 1280.0f;
    g_engine.logicalHeight = 720.0f;
    g_engine.referenceWidth = 480.0f;
    g_engine.referenceHeight = 320.0f;
    g_engine.platformDeviceType = g_engine.targetDeviceType = ENGINE_DEVICE_PC;
    ASSERT_TRUE(testRecordRenderStart(1280, 720));
    for (int id : {KELVO_TEXTURE_SPLASH, kelvoGetEditionInfo()->logoTextTexture, kelvoGetEditionInfo()->logoTexture,
                   KELVO_TEXTURE_SECOND_LOGO})
      testFakeLoadedTexture(id, &g_textureDefs[id], 256, 256);
  }
  void TearDown() override {
    testRecordRenderStop();
    g_engine.platformDeviceType = g_engine.targetDeviceType = ENGINE_DEVICE_TABLET;
    Sounds::TearDown();
  }
  // x0, y0, x1, y1 and u0, v0, u1, v1 of the one quad drawn with the texture.
  static bool quadOf(int texture, vec4* rect, vec4* uv) {
    rlFlushBatch();
    for (const rlRecordedCall& c : rlRecordGetCalls()) {
      if (c.kind != RL_REC_DRAW || c.boundTextureIds[0] != texture || c.numVertices < 4) continue;
      const int stride = (int)c.vertices.size() / c.numVertices;
      const float* a = &c.vertices[0];
      const float* d = &c.vertices[(size_t)stride * 3];
      *rect = vec4(a[0], a[1], d[0], d[1]);
      *uv = vec4(a[2], a[3], d[2], d[3]);
      return true;
    }
    return false;
  }
};

TEST_F(LoadingScreen, LogoAndSplashAreSizedAndCutAsTheMenusAre) {
  const kelvoEditionInfo* edition = kelvoGetEditionInfo();
  const float m = kelvoGetMenuScale();
  ASSERT_GT(m, 0.0f);
  // The first logo, at the menus' scale.
  g_kelvoState.loadingSubState = 1;
  g_kelvoState.loadingFade = 1.0f;
  kelvoDrawLoadingScreen(false, 1.0f);
  vec4 rect, uv;
  ASSERT_TRUE(quadOf(edition->logoTextTexture, &rect, &uv));
  EXPECT_NEAR(rect.z - rect.x, edition->logoWidth * m, 0.5f);
  EXPECT_NEAR(rect.w - rect.y, edition->logoWidth * m * edition->logoScale, 0.5f);
  EXPECT_NEAR((rect.x + rect.z) * 0.5f, 640.0f, 0.5f);
  // The second logo likewise.
  rlRecordClear();
  g_kelvoState.loadingSubState = 2;
  kelvoDrawLoadingScreen(false, 1.0f);
  ASSERT_TRUE(quadOf(KELVO_TEXTURE_SECOND_LOGO, &rect, &uv));
  EXPECT_NEAR(rect.z - rect.x, 185.0f * 1.25f * m, 0.5f);
  // The splash fills the screen, cut as every full-screen picture is.
  rlRecordClear();
  kelvoDrawSplash();
  ASSERT_TRUE(quadOf(KELVO_TEXTURE_SPLASH, &rect, &uv));
  EXPECT_NEAR(rect.x, 0.0f, 0.01f);
  EXPECT_NEAR(rect.z, 1280.0f, 0.01f);
  vec4 cover;
  kelvoCoverFitUV(0.5f, &cover, 1.0f);
  EXPECT_NEAR(uv.x, cover.x, 1e-4f);
  EXPECT_NEAR(uv.y, cover.y, 1e-4f);
  EXPECT_NEAR(uv.z, cover.z, 1e-4f);
  EXPECT_NEAR(uv.w, cover.w, 1e-4f);
}

TEST_F(LoadingScreen, TitleMusicIsTheCurrentPacksOwn) {
  logCapture log;
  for (int pack : {5, 1}) {
    SCOPED_TRACE("pack " + std::to_string(pack));
    const int track = kelvoGetContentPackInfo(pack)->narrativeVoice;
    ASSERT_GE(track, 0);
    g_currentProfile->currentTier = kelvoGetContentPackInfo(pack)->firstTier;
    ASSERT_EQ(kelvoGetCurrentContentPack(), pack);
    kelvoApplyAudioSettings();
    EXPECT_TRUE(audioIsMusicPlayingOrQueued(track));
  }
}

// ---- the services the rules call, as the game answers them -------------------------

// The fake record playing `slot`, or null.
static const audioFakeRecord* playingRecordOf(int slot) {
  const audioFakeState* fake = audioFakeGetState();
  for (const audioFakeRecord& r : fake->records)
    if (r.playing && r.slot == slot) return &r;
  return nullptr;
}

TEST_F(Sounds, RulesSoundsPlayAtTheirTableVolume) {
  logCapture log;
  g_kelvoState.contentFlags = 0x80;
  kelvoPreloadSounds();
  struct row {
    int sound;
    float asked;
  };
  // droplet_selection 0.35, collect_drop 0.8, levelcomplete 1.0
  for (const row& r : {row{21, 1.0f}, row{2, 0.5f}, row{0, 0.2f}}) {
    kelvoPlayGameSound(r.sound, r.asked);
    const audioFakeRecord* rec = playingRecordOf(r.sound);
    ASSERT_NE(rec, nullptr) << "sound " << r.sound;
    EXPECT_FLOAT_EQ(rec->volume, r.asked * g_soundDefs[r.sound].volume) << "sound " << r.sound;
    EXPECT_FALSE(rec->loop);
  }
  int playing = 0;
  for (const audioFakeRecord& rec : audioFakeGetState()->records) playing += rec.playing;
  kelvoPlayGameSound(-1, 1.0f);  // outside the table: nothing
  kelvoPlayGameSound(KELVO_NUM_SOUNDS, 1.0f);
  int after = 0;
  for (const audioFakeRecord& rec : audioFakeGetState()->records) after += rec.playing;
  EXPECT_EQ(after, playing);
}

TEST_F(Sounds, RulesMusicFadeQueuesTheTrack) {
  logCapture log;
  kelvoLoadMusicTrack(12);
  kelvoFadeToMusicTrack(12, true, 2.5f, 2.0f, 6.0f);
  EXPECT_TRUE(audioIsMusicPlayingOrQueued(12));
  kelvoFadeToMusicTrack(KELVO_NUM_MUSIC_TRACKS, true, 1.0f, 0.0f, 1.0f);  // no such track: nothing
  EXPECT_TRUE(audioIsMusicPlayingOrQueued(12));
}

TEST(RulesServices, ParticleBurstsRingsAndClear) {
  particleClearAll();
  const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
  kelvoFxBurst(146, 10.0f, 20.0f, white, 1.0f, 1 << 2);
  kelvoFxRing(152, 30.0f, 40.0f, white, 80.0f, 50, 90.0f, 1 << 2);
  kelvoFxBurst(146, 100.0f, 50.0f, white, 24.0f, PARTICLE_FLAG_SCREEN_LAYER);
  const particleBurst* burst = nullptr;
  const particleBurst* ring = nullptr;
  const particleBurst* screen = nullptr;
  for (const particleBurst& b : g_particleBursts) {
    if (b.kind == PARTICLE_KIND_SPRITE_ROTATING && (b.flags & PARTICLE_FLAG_BOARD)) burst = &b;
    if (b.kind == PARTICLE_KIND_SPRITE_ROTATING && (b.flags & PARTICLE_FLAG_SCREEN_LAYER)) screen = &b;
    if (b.kind == PARTICLE_KIND_RING) ring = &b;
  }
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->texture, 146);
  EXPECT_TRUE(burst->flags & (1u << 2));  // drawn by the game's own layer
  EXPECT_FLOAT_EQ(burst->particles[0].position.x, 10.0f);
  EXPECT_FLOAT_EQ(burst->particles[0].position.y, 20.0f);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->flags & PARTICLE_FLAG_BOARD);  // the screen layer is not board space
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->texture, 152);
  EXPECT_EQ(ring->count, 50);
  // Turned by the start angle: the first particle leaves sideways, not upward.
  EXPECT_NEAR(std::fabs(ring->particles[0].velocity.x), 100.0f, 0.01f);
  EXPECT_NEAR(ring->particles[0].velocity.y, 0.0f, 0.01f);
  kelvoFxClearAll();
  for (const particleBurst& b : g_particleBursts) EXPECT_EQ(b.kind, PARTICLE_KIND_FREE);
}

// The rules size their effects by the interface they play over: on every
// screen the scale they are handed is the one the toolkit draws with once the
// screen is set up, and a taller screen gives larger effects.
TEST(RulesServices, EffectsAreSizedLikeTheInterfaceOnEveryScreen) {
  const float width = g_engine.logicalWidth, height = g_engine.logicalHeight;
  const float uiScale = uiGetScale();
  float previous = 0.0f;
  for (const float h : {600.0f, 720.0f, 1080.0f, 1440.0f}) {
    g_engine.logicalWidth = h * 16.0f / 9.0f;
    g_engine.logicalHeight = h;
    kelvoSetupTextIcons();
    EXPECT_FLOAT_EQ(kelvoUiGetScale(), uiGetScale()) << h;
    EXPECT_GT(kelvoUiGetScale(), previous) << h;
    previous = kelvoUiGetScale();
  }
  g_engine.logicalWidth = width;
  g_engine.logicalHeight = height;
  uiSetScale(uiScale);
}

// ---- the whole game, headless --------------------------------------------------------

struct startRecord {
  std::vector<int> stagesSeen;
  int framesAtStage6 = -1;
  int frames = 0;
  bool readyAtStage0 = true;
  std::string commonOn;
  int mapsLoaded = 0;
  bool storeRead = false;
  int contentFlags = 0;
  // The logo stage: the frame it began, and the frame its first texture load
  // showed in the log.
  const logCapture* log = nullptr;
  int logoStageFrame = -1;
  size_t logoStageLogAt = 0;
  int firstLogoStageLoadFrame = -1;
  // The pictures decode on worker threads in real time while the headless
  // frames take none: the start is bounded in wall-clock time, not frames.
  testDeadline giveUp;
  bool gaveUp = false;
};
startRecord g_start;

bool startInit(void* user) {
  bool ok = kelvoAppInit(user);
  fileAddSearchPath(testBinaryPath("game/resources/vedevizaro.dat").c_str());
  return ok;
}

bool startSetup(void* user) {
  if (g_kelvoState.loadingStage == 0 && kelvoIsReady(nullptr)) g_start.readyAtStage0 = true;
  else g_start.readyAtStage0 = false;
  return kelvoAppSetup(user);
}

bool startTick(void* user) {
  bool ok = kelvoTick(user);
  ++g_start.frames;
  int stage = g_kelvoState.loadingStage;
  if (g_start.stagesSeen.empty() || g_start.stagesSeen.back() != stage) g_start.stagesSeen.push_back(stage);
  if (stage == KELVO_LOADING_LOGOS && g_start.log) {
    if (g_start.logoStageFrame < 0) {
      g_start.logoStageFrame = g_start.frames;
      g_start.logoStageLogAt = g_start.log->text().size();
    } else if (g_start.firstLogoStageLoadFrame < 0 &&
               g_start.log->text().find("Loading texture ", g_start.logoStageLogAt) != std::string::npos) {
      g_start.firstLogoStageLoadFrame = g_start.frames;
    }
  }
  if (stage == KELVO_LOADING_DONE && g_start.framesAtStage6 < 0) {
    g_start.framesAtStage6 = g_start.frames;
    g_start.commonOn = strGetCommon(0);
    for (int id = 0; id < KELVO_NUM_LEVELS; ++id) g_start.mapsLoaded += g_mapLibrary.isLoaded(id);
    g_start.contentFlags = g_kelvoState.contentFlags;
    engineWantQuit(true);
  } else if (g_start.giveUp.passed()) {
    g_start.gaveUp = true;
    engineWantQuit(true);
  }
  return ok;
}

void configureStart() {
  kelvoConfigureApp();
  engineInit_setCallback(ENGINE_CB_INIT, startInit);
  engineInit_setCallback(ENGINE_CB_SETUP, startSetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, startTick);
}

TEST(GameStart, LoadsEveryStageOnTheGeneratedArchive) {
  struct stat st;
  ASSERT_EQ(stat(testBinaryPath("game/resources/vedevizaro.dat").c_str(), &st), 0) << "build the assets first";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The level file is read from the archive, or beside the game when the
  // archive does not carry it.
  std::string levels;
  if (testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels)) {
    mkdir("assets", 0755);
    testWriteFile("assets/levels_jubix.txt", levels);
  }
  logCapture log;
  g_start.log = &log;
  platformHeadlessReset();
  enginePlatformUseBackend(platformGetHeadlessBackend());
  platformHeadlessSetFrameMs(16);
  platformHeadlessSetFrameLimit(0);
  g_start.giveUp = testDeadline();
  int code = engineRunMain(configureStart);
  g_start.log = nullptr;
  EXPECT_FALSE(g_start.gaveUp) << "loading did not end within " << g_start.giveUp.seconds() << " s after "
                               << g_start.frames << " frames; stages " << ::testing::PrintToString(g_start.stagesSeen)
                               << "\n" << log.text().substr(0, 4000);
  EXPECT_EQ(code, 0) << log.text().substr(0, 4000);
  EXPECT_FALSE(g_start.readyAtStage0);
  EXPECT_EQ(g_start.stagesSeen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_GT(g_start.framesAtStage6, 0) << log.text().substr(0, 4000);
  EXPECT_FALSE(g_start.commonOn.empty());
  EXPECT_EQ(g_start.mapsLoaded, 32) << log.text().substr(0, 3000);
  EXPECT_EQ(g_start.contentFlags & KELVO_EDITION_CONTENT_BIT, KELVO_EDITION_CONTENT_BIT);
  EXPECT_TRUE(log.contains("Game initialised\n"));
  EXPECT_TRUE(log.contains("Loading stage 6\n"));
  EXPECT_TRUE(log.contains("Loaded collect_drop\n"));
  // Every texture, shader and sound of the start was found and decoded.
  EXPECT_EQ(log.text().find("Failed to load"), std::string::npos)
      << log.text().substr(log.text().find("Failed to load"), 400);
  // Stage 4 fades the first logo out (0.5 s) and the second in (0.25 s) before
  // it loads anything: at least 0.75 s of 16 ms frames.
  ASSERT_GT(g_start.logoStageFrame, 0);
  ASSERT_GT(g_start.firstLogoStageLoadFrame, 0) << "no texture loaded in stage 4";
  EXPECT_GE(g_start.firstLogoStageLoadFrame - g_start.logoStageFrame, 47);
}

}  // namespace
