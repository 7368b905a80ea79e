// The save notices drawn by OpenGL at 1280 x 720, in English, Polish and
// Japanese, as the player meets them over the main menu: a newer version's
// save and a save that fails on a full disk (one run), saves that are damaged
// (another), saves that are there but cannot be read (two more), and folders
// where both saves go (one more, also in the Chinese, Korean and Japanese
// fonts at 1280 x 720 and 1024 x 768, for the save files' names it quotes).
// Each picture is written under e2e-shots/ for review and checked as a player
// would look at it: the box is wholly on the screen, the text is there,
// bright on the box and inside it, its lines keep clear of each other,
// nothing of it spills over the menu, and the button carries its label.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "savefolder.h"
#include "testsupport.h"
#include "textfit.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uipopup.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

namespace fs = std::filesystem;

const int OK_BUTTON = 1;

struct langCase {
  const char* locale;
  const char* language;
  int width = 1280, height = 720;
};

std::string caseName(const ::testing::TestParamInfo<langCase>& info) {
  const langCase& c = info.param;
  if (c.width == 1280 && c.height == 720) return c.language;
  return std::string(c.language) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

bool noticeUp() { return uiPopupIsOpen() && uiPopupCurrentPage() == UI_POPUP_PAGE_ID; }

// A rectangle in pixels of the picture, from one in logical units.
struct pixelRect {
  int x0, y0, x1, y1;
};

pixelRect toPixels(const vec4& r, const e2eImage& image) {
  const float sx = image.width / g_engine.logicalWidth, sy = image.height / g_engine.logicalHeight;
  return {(int)(r.x * sx), (int)(r.y * sy), (int)(r.z * sx), (int)(r.w * sy)};
}

// The notice's text is white: a pixel of it is near white in every channel.
bool textPixel(const e2eImage& image, int x, int y) {
  const size_t i = ((size_t)y * image.width + x) * 3;
  return image.rgb[i] > 215 && image.rgb[i + 1] > 215 && image.rgb[i + 2] > 215;
}

float brightness(const e2eImage& image, int x, int y) {
  const size_t i = ((size_t)y * image.width + x) * 3;
  return (image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2]) / (3.0f * 255.0f);
}

// What a player looks for in a notice: the picture taken with it open, and
// the same menu once it is closed (where the next notice may be coming in,
// inside nextLogical).
::testing::AssertionResult noticeReadable(const e2eImage& shot, const e2eImage& after, const vec4& panelLogical,
                                          const vec4& textLogical, const vec4& buttonLogical,
                                          const vec4& nextLogical) {
  if (shot.empty() || after.empty() || shot.width != after.width) {
    return ::testing::AssertionFailure() << "no pictures to compare";
  }
  const pixelRect panel = toPixels(panelLogical, shot), text = toPixels(textLogical, shot),
                  button = toPixels(buttonLogical, shot), next = toPixels(nextLogical, shot);
  if (panel.x0 < 0 || panel.y0 < 0 || panel.x1 > shot.width || panel.y1 > shot.height) {
    return ::testing::AssertionFailure() << "the box runs off the screen: " << panel.x0 << "," << panel.y0 << " - "
                                         << panel.x1 << "," << panel.y1;
  }
  // Text pixels inside the box: where they are, and how bright the box is
  // around them.
  int count = 0, bx0 = shot.width, by0 = shot.height, bx1 = -1, by1 = -1;
  float ground = 0;
  int groundCount = 0;
  for (int y = panel.y0; y < panel.y1; ++y) {
    for (int x = panel.x0; x < panel.x1; ++x) {
      if (y >= button.y0 && y < button.y1 && x >= button.x0 && x < button.x1) continue;
      if (textPixel(shot, x, y)) {
        count++;
        bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
      } else if (x >= text.x0 && x < text.x1 && y >= text.y0 && y < text.y1) {
        ground += brightness(shot, x, y);
        groundCount++;
      }
    }
  }
  if (count < 400) return ::testing::AssertionFailure() << "hardly any text in the box: " << count << " pixels";
  // The text stays within its area (a little slack for antialiased edges).
  const int slack = 4;
  if (bx0 < text.x0 - slack || bx1 > text.x1 + slack || by0 < text.y0 - slack || by1 > text.y1 + slack) {
    return ::testing::AssertionFailure() << "text from " << bx0 << "," << by0 << " to " << bx1 << "," << by1
                                         << " leaves its area " << text.x0 << "," << text.y0 << " - " << text.x1 << ","
                                         << text.y1;
  }
  // Several lines of text across most of the area's width: a sentence, not a stray glyph.
  if (bx1 - bx0 < (text.x1 - text.x0) / 2 || by1 - by0 < 40) {
    return ::testing::AssertionFailure() << "the text covers only " << bx1 - bx0 << " x " << by1 - by0 << " pixels";
  }
  const float groundBrightness = groundCount ? ground / groundCount : 1.0f;
  if (groundBrightness > 0.6f) {
    return ::testing::AssertionFailure() << "white text on a light box (" << groundBrightness << ")";
  }
  // The button carries its label.
  int label = 0;
  for (int y = button.y0; y < button.y1; ++y) {
    for (int x = button.x0; x < button.x1; ++x) label += textPixel(shot, x, y);
  }
  if (label < 20) return ::testing::AssertionFailure() << "the button has no label (" << label << " pixels)";
  // Nothing of the notice outside its box: no text there that the menu
  // without it does not show.
  int spilled = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (y >= panel.y0 - 2 && y < panel.y1 + 2 && x >= panel.x0 - 2 && x < panel.x1 + 2) continue;
      if (y >= next.y0 && y < next.y1 && x >= next.x0 && x < next.x1) continue;
      if (textPixel(shot, x, y) && !textPixel(after, x, y)) spilled++;
    }
  }
  if (spilled > 60) return ::testing::AssertionFailure() << spilled << " text pixels outside the box";
  return ::testing::AssertionSuccess();
}

class SaveNoticesShots : public ::testing::TestWithParam<langCase> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  }

  e2eOptions options() const {
    e2eOptions o;
    o.backend = E2E_SDL_GL;
    o.width = GetParam().width;
    o.height = GetParam().height;
    o.locale = GetParam().locale;
    return o;
  }

  // Waits for the next notice over the main menu, photographs it, closes it
  // and photographs the menu again; checks the pair. Returns the notice's text.
  std::string shootNotice(const std::string& name) {
    // The failed save's notice comes once the storage worker, which runs in
    // real time, has found the disk full: a wait on the wall clock.
    if (!d.waitForBackground(noticeUp, "a notice") || !d.waitPage(UI_POPUP_PAGE_ID, 3.0f)) return "<no notice>";
    EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_MAINMENU) << name;
    const std::string text = g_uiPopup.text;
    const vec4 panel = g_ui.slots[UI_SLOT_OVERLAY].panelRect;
    const uiButton* area = uiFindButton(0);
    const uiButton* button = uiFindButton(OK_BUTTON);
    if (!area || !button) return "<no buttons>";
    const vec4 textRect = area->drawHitRect, buttonRect = button->drawHitRect;
    textFitRecorder recorder;
    e2eImage shot = d.screenshot(name);
    if (shot.width != GetParam().width) {
      skipped = true;
      return text;
    }
    // The lines as the font laid them out and drew them: no glyph of one
    // rests on the next line's (a name's underscore on the digit below).
    const textFitPrint* print = nullptr;
    for (const textFitPrint& p : recorder.prints()) {
      if (p.text == text) print = &p;
    }
    EXPECT_NE(print, nullptr) << name << ": the notice's text was not printed";
    if (print) {
      EXPECT_EQ(textFitLinesMeet(*print), "") << name;
    }
    EXPECT_TRUE(d.click(OK_BUTTON)) << name;
    d.step(3);
    e2eImage after = d.screenshot(name + "_closed");
    const vec4 next = uiPopupIsOpen() ? g_ui.slots[UI_SLOT_OVERLAY].panelRect : vec4(0, 0, 0, 0);
    EXPECT_TRUE(noticeReadable(shot, after, panel, textRect, buttonRect, next)) << name;
    return text;
  }

  e2eDriver d;
  bool skipped = false;
};

TEST_P(SaveNoticesShots, NewerSaveAndFullDisk) {
  const int language = langGetFromName(GetParam().language);
  ASSERT_GE(language, 0);
  const std::string newer = testEncodedSave("<serialise saveVersion=\"19\" saveGeneration=\"500\" />");
  // This version's own save: the player's language, nothing else changed.
  const std::string own = testEncodedSave("<serialise saveVersion=\"18\" language=\"" + std::to_string(language) +
                                      "\" saveGeneration=\"2\" />");
  ASSERT_FALSE(newer.empty() || own.empty()) << "the save tool made nothing";
  e2eOptions o = options();
  o.saveFiles = {{"vedevIzaro18_0.sav", newer}, {"vedevIzaro18_1.sav", own}, {"vedevIzaro.slot", "1 "}};
  // Saves go beside the newer one, to slot 1, and find the disk full.
  o.prepare = [](const std::string& folder) { testFillDiskFor(folder + "/./savegame/vedevIzaro18_1.sav"); };
  ASSERT_TRUE(d.start(o));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_EQ(strGetLanguage(), language);

  const std::string first = shootNotice("newer_save");
  const std::string second = shootNotice("save_failed");
  if (skipped) GTEST_SKIP() << "the run came up at another size than asked";
  EXPECT_EQ(first, strGet(1391));
  EXPECT_EQ(second, strFormat(strGet(1385), "s", strGet(1386)));
  d.stop();
  std::string text;
  EXPECT_TRUE(testReadFile(d.folder() + "/savegame/vedevIzaro18_0.sav", &text) && text == newer);
  EXPECT_TRUE(testReadFile(d.folder() + "/savegame/vedevIzaro18_1.sav", &text) && text == own);
}

TEST_P(SaveNoticesShots, UnreadableSaves) {
  e2eOptions o = options();
  o.saveFiles = {{"vedevIzaro18_0.sav", "damaged"}, {"vedevIzaro18_1.sav", "damaged too"}};
  ASSERT_TRUE(d.start(o));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_EQ(strGetLanguage(), langGetFromName(GetParam().language));
  const std::string told = shootNotice("saves_unreadable");
  if (skipped) GTEST_SKIP() << "the run came up at another size than asked";
  EXPECT_EQ(told, strGet(1390));
  d.stop();
}

// Saves that are there but cannot be read: a link that leads round to itself
// where a save should be (a read that fails as on a broken disk, for root as
// for any player). First nothing else can be read, then the other save can.
TEST_P(SaveNoticesShots, SavesOutOfReach) {
  const int language = langGetFromName(GetParam().language);
  ASSERT_GE(language, 0);
  const std::string own = testEncodedSave("<serialise saveVersion=\"18\" language=\"" + std::to_string(language) +
                                          "\" saveGeneration=\"2\" />");
  ASSERT_FALSE(own.empty()) << "the save tool made nothing";
  struct Run {
    const char* name;
    std::string slot0;
    int told;
  };
  const Run runs[] = {{"saves_out_of_reach", "damaged", 1437}, {"save_out_of_reach", own, 1438}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    e2eOptions o = options();
    o.saveFiles = {{"vedevIzaro18_0.sav", run.slot0}, {"vedevIzaro.slot", "1 "}};
    o.prepare = [](const std::string& folder) {
      fs::create_directories(folder + "/savegame");
      fs::create_symlink("vedevIzaro18_1.sav", folder + "/savegame/vedevIzaro18_1.sav");
    };
    ASSERT_TRUE(d.start(o));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_EQ(strGetLanguage(), language);
    const std::string told = shootNotice(run.name);
    if (skipped) GTEST_SKIP() << "the run came up at another size than asked";
    EXPECT_EQ(told, strGet(run.told));
    d.stop();
    EXPECT_TRUE(fs::is_symlink(d.folder() + "/savegame/vedevIzaro18_1.sav"));
    EXPECT_EQ(fs::read_symlink(d.folder() + "/savegame/vedevIzaro18_1.sav"), "vedevIzaro18_1.sav");
  }
}

// Folders that take both save files' names: nothing can be saved, and the
// notice names them, so that the player can move one away. The folders and
// what is in them stay as they were. In the languages with fonts of their
// own the names stand among their lines at both screen classes.
class SaveFolderNoticeShots : public SaveNoticesShots {};

TEST_P(SaveFolderNoticeShots, FoldersInBothSavesPlaces) {
  const char* const names[] = {"vedevIzaro18_0.sav", "vedevIzaro18_1.sav"};
  e2eOptions o = options();
  o.prepare = [&names](const std::string& folder) {
    for (const char* name : names) {
      fs::create_directories(folder + "/savegame/" + name);
      testWriteFile(folder + "/savegame/" + name + "/notes.txt", "the player's notes");
    }
  };
  ASSERT_TRUE(d.start(o));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_EQ(strGetLanguage(), langGetFromName(GetParam().language));
  const std::string told = shootNotice("folders_in_both_places");
  if (skipped) GTEST_SKIP() << "the run came up at another size than asked";
  EXPECT_EQ(told, strFormat(strGet(1385), "s", strFormat(strGet(1452), "ss", names[0], names[1])));
  d.stop();
  for (const char* name : names) {
    std::string text;
    EXPECT_TRUE(testReadFile(d.folder() + "/savegame/" + name + "/notes.txt", &text) && text == "the player's notes")
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SaveNoticesShots,
                         ::testing::Values(langCase{"en_US.UTF-8", "english"}, langCase{"pl_PL.UTF-8", "polish"},
                                           langCase{"ja_JP.UTF-8", "japanese"}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(
    Languages, SaveFolderNoticeShots,
    ::testing::Values(langCase{"en_US.UTF-8", "english"}, langCase{"pl_PL.UTF-8", "polish"},
                      langCase{"ja_JP.UTF-8", "japanese"}, langCase{"zh_CN.UTF-8", "chinese"},
                      langCase{"zh_TW.UTF-8", "taiwanese"}, langCase{"ko_KR.UTF-8", "korean"},
                      langCase{"zh_CN.UTF-8", "chinese", 1024, 768}, langCase{"zh_TW.UTF-8", "taiwanese", 1024, 768},
                      langCase{"ja_JP.UTF-8", "japanese", 1024, 768}, langCase{"ko_KR.UTF-8", "korean", 1024, 768}),
    caseName);

}  // namespace
