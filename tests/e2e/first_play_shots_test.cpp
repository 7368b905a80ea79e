// What a first play shows, drawn by OpenGL at 1280 x 720 (16:9), 1920 x 1080
// and 1024 x 768, and looked at as a player looks: the jewel slot of a level
// not yet played shows the jewel it waits for; the result lines of a solved
// level read on a dark plate over the brightest scenery (the ice of chapter
// II, then a white painting); the stage's title stays clear of the replays;
// the stage page's painting lies around the four boards, never over them. Each picture is
// written under e2e-shots/ for review, with the pages around them (the quit
// popup, the settings and language pages, the stage page).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uipopup.h"

namespace {

// Chapter II, whose scenery is ice and snow: the brightest behind the results.
const int ICE_TIER = 30;

struct shotSize {
  int width, height;
};

std::string sizeName(const ::testing::TestParamInfo<shotSize>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

float brightnessAt(const e2eImage& image, int x, int y) {
  const uint8_t* p = &image.rgb[((size_t)y * image.width + x) * 3];
  return (p[0] + p[1] + p[2]) / (3.0f * 255.0f);
}

// How much the brightness varies along each row of a rectangle given in
// logical units, on average: an empty plinth is shaded from top to bottom
// only, while a jewel drawn on it varies across every row it crosses.
float brightnessAcrossRows(const e2eImage& image, const vec4& r) {
  const float k = image.width / g_engine.logicalWidth;
  double total = 0;
  int rows = 0;
  for (int y = (int)(r.y * k); y < (int)(r.w * k); ++y) {
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int x = (int)(r.x * k); x < (int)(r.z * k); ++x) {
      const float b = brightnessAt(image, x, y);
      sum += b;
      sum2 += b * b;
      ++n;
    }
    if (n == 0) continue;
    const double mean = sum / n;
    total += std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    ++rows;
  }
  return rows ? (float)(total / rows) : 0.0f;
}

// Within a line's band: the mean brightness of what is not the white text
// (and not its anti-aliased edge), that is, what the text reads against.
float groundUnderText(const e2eImage& image, const vec4& r, int* textPixels) {
  const float k = image.width / g_engine.logicalWidth;
  double sum = 0;
  int n = 0;
  *textPixels = 0;
  for (int y = (int)(r.y * k); y < (int)(r.w * k); ++y)
    for (int x = (int)(r.x * k); x < (int)(r.z * k); ++x) {
      const float b = brightnessAt(image, x, y);
      if (b > 0.9f) {
        ++*textPixels;
        continue;
      }
      sum += b;
      ++n;
    }
  return n ? (float)(sum / n) : 1.0f;
}

// Of the empty floor cells of a pane's board (no tile over the floor, nothing
// standing on it), how many show the board's own floor, the grey painting,
// and how many there are: the colour painting around the pane must not
// cover them.
void greyFloorCells(const e2eImage& image, kelvoGame* game, int* grey, int* cells) {
  *grey = *cells = 0;
  const kelvoMap* map = game->getMap();
  const float k = image.width / g_engine.logicalWidth;
  for (int y = 0; y < map->getHeight(); ++y)
    for (int x = 0; x < map->getWidth(); ++x) {
      if (map->getTile(x, y, 0) != 0 || map->getTileAt(x, y) != 0) continue;
      bool taken = false;
      for (int i = 0; i < game->numMovableObjs; ++i) {
        const kelvoMovableObj* o = game->getMovableObj(i);
        taken = taken || (o->active && o->x == x && o->y == y);
      }
      if (taken) continue;
      vec4 r;
      game->getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
      const int cx = (int)((r.x + r.z) * 0.5f * k), cy = (int)((r.y + r.w) * 0.5f * k);
      if (cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) continue;
      const uint8_t* p = &image.rgb[((size_t)cy * image.width + cx) * 3];
      const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
      ++*cells;
      if (spread < 24) ++*grey;
    }
}

// The brightest scenery there is: a painting replaced by plain white.
bool whitenTexture(int id) {
  rlTexture* slot = rlGetTexture(id);
  if (!slot) return false;
  const int side = 8;
  std::vector<uint8_t> white(side * side * 4, 255);
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(white.data(), side * 4, side, side, 4, &size);
  if (!png) return false;
  const bool ok = rlLoadTextureFromMemory(slot, png, size, "white");
  STBIW_FREE(png);
  return ok;
}

// A run drawn by OpenGL on a private X server at that size.
e2eOptions drawnAt(const shotSize& size) {
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = size.width;
  options.height = size.height;
  return options;
}

class FirstPlayShots : public ::testing::TestWithParam<shotSize> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    ASSERT_TRUE(d.startOnMainMenu(drawnAt(GetParam())));
    d.stepSeconds(1.5f);
  }

  // A run that came up at another size than asked cannot be judged.
  bool sizeAsAsked(const e2eImage& shot) const { return shot.width == GetParam().width; }

  e2eDriver d;
};

TEST_P(FirstPlayShots, MenusLevelResultAndStageTitle) {
  // The quit popup asks its question.
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(UI_POPUP_PAGE_ID, 3));
  d.stepSeconds(0.5f);
  const e2eImage quit = d.screenshot("1_quit_popup");
  ASSERT_FALSE(quit.empty());
  if (!sizeAsAsked(quit)) GTEST_SKIP() << "the run came up at " << quit.width << " wide, not the asked size";
  ASSERT_TRUE(d.click(1));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 3));

  // The settings family with the header the menu left, and the language page
  // naming each language in its own script, the focus on the one in use.
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  d.stepSeconds(0.5f);
  d.screenshot("2_settings");
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_LANGUAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 3));
  d.tapKey(E2E_KEY_DOWN);  // a keyboard player sees the focus
  d.tapKey(E2E_KEY_UP);
  d.stepSeconds(0.5f);
  d.screenshot("3_language");
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_GAME_OPTIONS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAMEOPTIONS, 3));
  d.stepSeconds(0.5f);
  d.screenshot("4_game_options");

  // The ice chapter's first stage, played before: its stage page, the four
  // boards lying in the stage's painting, which never covers their floors.
  int stage = -1;
  d.inFrame([&stage] {
    stage = g_tiers[ICE_TIER].stages[0];
    for (int pane = 0; pane < 4; ++pane) {
      const int level = g_stages[stage].levels[pane];
      g_currentProfile->levelUnlocked[level] = 1;
      g_currentProfile->levelPlayTime[level] = 5.0f;
    }
    g_currentProfile->currentTier = ICE_TIER;
    kelvoGoToStage(stage, 1.3f);
  });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 15));
  d.stepSeconds(1.5f);
  const e2eImage panes = d.screenshot("5_stage");
  for (int pane = 0; pane < 4; ++pane) {
    int grey = 0, cells = 0;
    d.inFrame([&] { greyFloorCells(panes, kelvoGetGame(pane), &grey, &cells); });
    ASSERT_GT(cells, 0) << "pane " << pane;
    EXPECT_GE(grey, cells * 9 / 10) << "pane " << pane << ": floor cells showing the painting around the board";
  }

  // Its first level, before the first move: the jewel slot shows the jewel it
  // waits for rather than an empty box.
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 15));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 20, "play"));
  ASSERT_TRUE(d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"));
  d.tapKey(E2E_KEY_RETURN);  // a keyboard player
  d.stepSeconds(2.0f);
  const e2eImage level = d.screenshot("6_level_start");
  kelvoHudLevelLayout header;
  d.inFrame([&header] { kelvoHudLayoutLevelHeader(false, &header); });
  ASSERT_GE(header.jewelSlots, 1) << "the level has a jewel";
  const vec4 slot = header.jewel[0];
  const float inset = 0.25f * (slot.z - slot.x);
  EXPECT_GT(brightnessAcrossRows(level, vec4(slot.x + inset, slot.y + inset, slot.z - inset, slot.w - inset)), 0.02f)
      << "the jewel slot is an empty box";

  // Solved, the other panes done before: the result over the ice.
  d.inFrame([stage] {
    for (int pane = 1; pane < 4; ++pane) {
      const int other = g_stages[stage].levels[pane];
      g_currentProfile->levelsCompleted[other] = 2;
      g_currentProfile->levelScore[other] = g_mapLibrary.getPar(other);
    }
  });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  d.stepSeconds(3.3f);
  d.screenshot("7_level_complete");
  // The same over a white painting, the brightest it can be.
  bool whitened = false;
  d.inFrame([stage, &whitened] {
    whitened = whitenTexture(g_stages[stage].paintingTexture) && whitenTexture(g_stages[stage].paintingDesatTexture);
  });
  ASSERT_TRUE(whitened);
  const e2eImage result = d.screenshot("7_level_complete_over_white");
  vec4 boxes[3], plate;
  int lines = 0;
  d.inFrame([&] { lines = kelvoLevelCompleteLineBoxes(boxes, &plate); });
  ASSERT_GE(lines, 2);
  for (int i = 0; i < lines; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    int text = 0;
    const float ground = groundUnderText(result, boxes[i], &text);
    EXPECT_GT(text, 20) << "the line is drawn";
    // White text reads where what lies behind it is dark.
    EXPECT_LT(ground, 0.3f) << "the text reads against a ground this bright";
  }

  // The stage solved: its title above the stage window, the replays in sight.
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10));
  d.stepSeconds(2.5f);
  d.screenshot("8_stage_complete");
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstPlayShots,
                         ::testing::Values(shotSize{1280, 720}, shotSize{1920, 1080}, shotSize{1024, 768}), sizeName);

}  // namespace
