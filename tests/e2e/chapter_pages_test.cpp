// The chapter road of the whole game: main menu, chapter select, a chapter's
// tray, the stage (its intro on the first visit, the stage page with its four
// panes after), the tray after a stage, the unlock dialog of a locked pane,
// and a pane whose level is refused. Headless runs check the pages and the profile; SDL+GL runs under Xvfb
// take screenshots of the chapter pages and probe them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "e2edriver.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

const int FIRST_STAGE = 88;
const int FIRST_TIER = 29;
const int PLAY_BUTTON = 0;  // main menu
const int FIRST_CARD = KELVO_CHAPTER_CARD_BUTTON_BASE + 10;

bool haveXvfb() { return access("/usr/bin/Xvfb", X_OK) == 0; }

int indexOf(const std::vector<int>& v, int x, size_t from = 0) {
  for (size_t i = from; i < v.size(); ++i)
    if (v[i] == x) return (int)i;
  return -1;
}

// Main menu → chapter select → the first chapter's tray.
void openFirstTray(e2eDriver& d) {
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  ASSERT_TRUE(d.click(PLAY_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
  ASSERT_TRUE(d.click(FIRST_CARD));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
}

// The first stage played out, as page 4 leaves it.
void solveFirstStage() {
  for (int i = 0; i < 4; ++i) {
    g_currentProfile->levelsCompleted[kelvoGetStageLevel(FIRST_STAGE, i)] = 1;
    g_currentProfile->levelScore[kelvoGetStageLevel(FIRST_STAGE, i)] = 10;
  }
}

void giveFirstStagePlayTime() {
  g_currentProfile->levelPlayTime[kelvoGetStageLevel(FIRST_STAGE, 0)] = 5.0f;
}

TEST(ChapterRoad, FirstVisitPlaysTheIntroAndAReplayGoesThroughTheStagePage) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openFirstTray(d);
  EXPECT_EQ(g_currentProfile->currentTier, FIRST_TIER);
  EXPECT_EQ(d.soundCount(23), 1);  // tray_open
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_TRAY_BUTTON_STAGE);

  // First visit: no play time yet, so the intro flies straight into the level.
  d.clearPageTrace();
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 15.0f));
  EXPECT_EQ(indexOf(d.pageTraceIds(), KELVO_PAGE_STAGE), -1);
  EXPECT_EQ(g_currentProfile->currentStage, FIRST_STAGE);
  EXPECT_EQ(g_currentProfile->currentPane, 0);

  // Back on the tray with play time on the stage: the stage page with its panes.
  d.stepSeconds(1.0f);
  giveFirstStagePlayTime();
  uiEnterPage(KELVO_PAGE_CHAPTERTRAY, false);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  d.clearPageTrace();
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10.0f));
  for (int pane = 0; pane < 4; ++pane) {
    uiButton* b = uiFindButtonOnPage(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + pane, KELVO_PAGE_STAGE);
    ASSERT_NE(b, nullptr) << pane;
    const vec4 r = uiButtonGetDrawHitRect(b);
    EXPECT_GT(r.z - r.x, 20.0f) << pane;
    EXPECT_GT(r.w - r.y, 20.0f) << pane;
  }
  d.stepSeconds(1.0f);
  EXPECT_FLOAT_EQ(kelvoGetGame(0)->getBoardAlpha(), 1.0f);
  // The first pane plays its level on page 1.
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10.0f));
  EXPECT_EQ(g_currentProfile->currentPane, 0);
  EXPECT_EQ(d.stop(), 0);
}

// The whole road through one stage with the real level pages: the intro, the
// four panes played by their stored solutions, the stage complete page, the
// tray after the stage, and the tray again with the next stage current.
TEST(ChapterRoad, AStagePlayedThroughEndsOnTheTrayWithTheNextStage) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openFirstTray(d);
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 15.0f));
  for (int pane = 0; pane < 4; ++pane) {
    EXPECT_EQ(g_currentProfile->currentPane, pane);
    ASSERT_TRUE(d.playSolution()) << "pane " << pane;
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 10.0f)) << "pane " << pane;
    d.stepSeconds(0.5f);
    d.tapKey(E2E_KEY_RETURN);
    if (pane < 3) {
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10.0f)) << "pane " << pane;
    }
  }
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10.0f));
  EXPECT_TRUE(kelvoIsStageComplete(FIRST_STAGE));
  d.stepSeconds(1.0f);
  d.clearPageTrace();
  d.tapKey(E2E_KEY_RETURN);
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_CHAPTERTRAYNEXT; }, 5.0f, "page 31"));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 5.0f));
  EXPECT_EQ(d.pageTraceIds(), (std::vector<int>{KELVO_PAGE_CHAPTERTRAYNEXT, KELVO_PAGE_CHAPTERTRAY}));
  EXPECT_EQ(g_currentProfile->currentStage, FIRST_STAGE + 1);
  EXPECT_TRUE(kelvoIsStageUnlocked(FIRST_STAGE + 1, false));
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_TRAY_BUTTON_STAGE + 1);
  EXPECT_EQ(d.stop(), 0);
}

TEST(ChapterRoad, ALockedPaneOffersTheCoinsDialogWithCancelFocused) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openFirstTray(d);
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
  giveFirstStagePlayTime();
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10.0f));
  ASSERT_FALSE(kelvoIsLevelSlotUnlocked(FIRST_STAGE, 2));
  d.stepSeconds(1.5f);
  EXPECT_FLOAT_EQ(kelvoGetGame(2)->getBoardAlpha(), KELVO_STAGE_LOCKED_PANE_ALPHA);
  const int tokens = g_currentProfile->hintTokens;
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + 2));
  d.step(2);
  ASSERT_TRUE(uiPopupIsOpen());
  EXPECT_EQ(d.soundCount(11), 1);  // menu_reject
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_OVERLAY)->selectedId, 2);
  // Accept on the focused button cancels: nothing spent, nothing unlocked.
  d.stepSeconds(0.5f);
  d.tapKey(E2E_KEY_RETURN);
  d.step(2);
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_EQ(g_currentProfile->hintTokens, tokens);
  EXPECT_FALSE(kelvoIsLevelSlotUnlocked(FIRST_STAGE, 2));
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGE);
  EXPECT_EQ(d.stop(), 0);
}

// A pane whose level cannot be played (its map lost, as a damaged level file
// leaves it) refuses the press, and the road to it from the level before: the
// player stays on (or comes back to) the stage page, on the pane they were
// on, and the save keeps that pane.
TEST(ChapterRoad, ARefusedPaneLeavesTheCurrentAndSavedPaneAsTheyWere) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openFirstTray(d);
  giveFirstStagePlayTime();
  // The first level solved: the panes beside it open.
  g_currentProfile->levelsCompleted[kelvoGetStageLevel(FIRST_STAGE, 0)] = 1;
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10.0f));
  const int pane = g_currentProfile->currentPane;
  int refused = -1;
  for (int i = 0; i < KELVO_STAGE_NUM_PANES && refused < 0; ++i)
    if (i != pane && kelvoIsLevelSlotUnlocked(FIRST_STAGE, i)) refused = i;
  ASSERT_GE(refused, 0) << "another open pane";
  d.inFrame([refused] { g_levelMaps[kelvoGetStageLevel(FIRST_STAGE, refused)].reset(); });
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + refused));
  d.stepSeconds(0.5f);
  EXPECT_EQ(d.soundCount(11), 1);  // menu_reject
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGE);
  EXPECT_EQ(g_currentProfile->currentPane, pane);

  // The same level asked for from the level before it: that level solved, the
  // level-complete page's continue goes to the next pane, whose level is
  // refused; back on the stage's panes, the player is still on the pane played.
  ASSERT_EQ(refused, pane + 1) << "the refused pane comes next";
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + pane));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10.0f));
  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                          15.0f, "play to begin"));
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30.0f));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10.0f));
  EXPECT_EQ(g_currentProfile->currentPane, pane);
  EXPECT_NE(d.log().find("Level " + std::to_string(kelvoGetStageLevel(FIRST_STAGE, refused)) +
                         " has no map record: it is not entered\n"),
            std::string::npos);

  const std::string folder = d.folder();
  EXPECT_EQ(d.stop(), 0);
  EXPECT_EQ(e2eReadSaved(folder, [] { return g_currentProfile ? g_currentProfile->currentPane : -1; }), pane);
}

TEST(ChapterRoad, TrayAfterAStageMovesOnToTheNextStage) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  openFirstTray(d);
  solveFirstStage();
  kelvoSetCurrentStage(FIRST_STAGE);
  d.clearPageTrace();
  d.clearSoundCounts();
  uiEnterPage(KELVO_PAGE_CHAPTERTRAYNEXT, false);
  EXPECT_EQ(d.soundCount(23), 1);  // the tray opens after the stage
  d.clearSoundCounts();
  for (int id : {0, 1, 2}) EXPECT_EQ(uiFindButtonOnPage(id, KELVO_PAGE_CHAPTERTRAYNEXT), nullptr) << id;
  d.stepSeconds(1.4f);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAYNEXT);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 3.0f));
  EXPECT_EQ(g_currentProfile->currentStage, FIRST_STAGE + 1);
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_TRAY_BUTTON_STAGE + 1);
  EXPECT_EQ(d.soundCount(23), 0);  // moving on, the open tray makes no sound
  EXPECT_EQ(d.pageTraceIds(), (std::vector<int>{KELVO_PAGE_CHAPTERTRAYNEXT, KELVO_PAGE_CHAPTERTRAY}));
  // Back from the tray: the chapter select with the same card.
  ASSERT_TRUE(d.click(0));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, FIRST_CARD);
  EXPECT_EQ(d.stop(), 0);
}

// ---- screenshots --------------------------------------------------------------------

struct texturePicture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool load(const std::string& path) {
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!p) return false;
    rgb.assign(p, p + w * h * 3);
    stbi_image_free(p);
    return true;
  }
  // Mean colour (0..1) of the box of the given UV half size around (u, v).
  void meanAt(float u, float v, float half, float out[3]) const {
    const int x0 = std::max(0, (int)((u - half) * w)), x1 = std::min(w - 1, (int)((u + half) * w));
    const int y0 = std::max(0, (int)((v - half) * h)), y1 = std::min(h - 1, (int)((v + half) * h));
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x, ++count)
        for (int c = 0; c < 3; ++c) sum[c] += rgb[(y * w + x) * 3 + c];
    for (int c = 0; c < 3; ++c) out[c] = count ? (float)(sum[c] / count / 255.0) : 0.0f;
  }
};

std::string chapterArt(const std::string& name) {
  return testBinaryPath("assets-tree/assets/textures/chapters/" + name);
}

// A logical point of the screen in the picture's pixels.
void toPixels(const e2eImage& shot, float lx, float ly, int* px, int* py) {
  *px = (int)std::lround(lx * shot.width / uiGetScreenWidth());
  *py = (int)std::lround(ly * shot.height / uiGetScreenHeight());
}

::testing::AssertionResult probeMatches(const e2eImage& shot, float lx, float ly, const texturePicture& art, float u,
                                        float v, float tolerance) {
  int px = 0, py = 0;
  toPixels(shot, lx, ly, &px, &py);
  float seen[3], want[3];
  if (!shot.meanColour(px, py, 3, seen)) return ::testing::AssertionFailure() << "probe outside the picture";
  art.meanAt(u, v, 0.01f, want);
  return e2eColourNear(seen, want[0], want[1], want[2], tolerance) << " at logical (" << lx << ", " << ly << ")";
}

// Mean brightness (0..255) inside a logical rect of the picture.
float meanLuminance(const e2eImage& shot, const vec4& r) {
  int x0, y0, x1, y1;
  toPixels(shot, r.x, r.y, &x0, &y0);
  toPixels(shot, r.z, r.w, &x1, &y1);
  double sum = 0;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x) {
      const uint8_t* p = &shot.rgb[(y * shot.width + x) * 3];
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      ++n;
    }
  return n ? (float)(sum / n) : 0.0f;
}

// Distinct coarse colours inside a logical rect of the picture.
int colourCountIn(const e2eImage& shot, const vec4& r) {
  int x0, y0, x1, y1;
  toPixels(shot, r.x, r.y, &x0, &y0);
  toPixels(shot, r.z, r.w, &x1, &y1);
  std::set<int> colours;
  for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x) {
      const uint8_t* p = &shot.rgb[(y * shot.width + x) * 3];
      colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
    }
  return (int)colours.size();
}

class ChapterShots : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ChapterShots, ChapterPagesTrayAndStagePage) {
  if (!haveXvfb()) GTEST_SKIP() << "needs Xvfb";
  texturePicture box, atlas;
  ASSERT_TRUE(box.load(chapterArt("chapter_jubix_box_HD.jpg")));
  ASSERT_TRUE(atlas.load(chapterArt("chapter_jubix_select_atlas_HD.png")));
  const std::string size = std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second);

  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = GetParam().first;
  options.height = GetParam().second;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  ASSERT_TRUE(d.click(PLAY_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
  d.stepSeconds(1.5f);

  // Chapter select: two cards, the box art under each label strip.
  e2eImage shot = d.screenshot("29_chapter_select_" + size);
  ASSERT_FALSE(shot.empty());
  EXPECT_FALSE(shot.isUniform());
  uiButton* card = uiFindButtonOnPage(FIRST_CARD, KELVO_PAGE_CHAPTERSELECT);
  ASSERT_NE(card, nullptr);
  const vec4 R = uiButtonGetDrawRect(card);
  const float lh = (R.z - R.x) / 4.0f;
  const vec4 boxRect(R.x, R.y + 0.7f * lh, R.z, R.w);
  // The box texture's art window maps onto the box rect: its middle lands in the middle.
  EXPECT_TRUE(probeMatches(shot, rectCentreX(boxRect), rectCentreY(boxRect), box,
                           (KELVO_CHAPTER_ART_UV.x + KELVO_CHAPTER_ART_UV.z) * 0.5f,
                           (KELVO_CHAPTER_ART_UV.y + KELVO_CHAPTER_ART_UV.w) * 0.5f, 0.2f));
  EXPECT_GT(colourCountIn(shot, vec4(R.x, R.y, R.z, R.y + lh)), 3);  // the label strip with its text

  // Open the chapter and catch the box halfway out of the card.
  ASSERT_TRUE(d.click(FIRST_CARD));
  d.stepSeconds(0.4f);
  ASSERT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAY);
  e2eImage mid = d.screenshot("30_tray_mid_slide_" + size);
  EXPECT_FALSE(mid.isUniform());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  d.stepSeconds(1.0f);
  e2eImage tray = d.screenshot("30_tray_settled_" + size);
  EXPECT_FALSE(tray.isUniform());
  // The icon of stage position 1 (not focused): the atlas's cell 1, top half.
  uiButton* icon = uiFindButtonOnPage(KELVO_TRAY_BUTTON_STAGE + 1, KELVO_PAGE_CHAPTERTRAY);
  ASSERT_NE(icon, nullptr);
  const vec4 ir = uiButtonGetDrawRect(icon);
  EXPECT_TRUE(probeMatches(tray, rectCentreX(ir), rectCentreY(ir), atlas, 0.375f, 0.25f, 0.2f));
  // Mid slide and settled differ where the tray ends up.
  {
    int px, py;
    toPixels(tray, rectCentreX(ir), rectCentreY(ir), &px, &py);
    float a[3], b[3];
    ASSERT_TRUE(tray.meanColour(px, py, 3, a));
    ASSERT_TRUE(mid.meanColour(px, py, 3, b));
    EXPECT_FALSE(e2eColourNear(a, b[0], b[1], b[2], 0.02f));
  }

  // The tray after a stage.
  solveFirstStage();
  kelvoSetCurrentStage(FIRST_STAGE);
  uiEnterPage(KELVO_PAGE_CHAPTERTRAYNEXT, false);
  d.stepSeconds(1.0f);
  ASSERT_EQ(uiGetCurrentPage(), KELVO_PAGE_CHAPTERTRAYNEXT);
  e2eImage next = d.screenshot("31_tray_after_stage_" + size);
  EXPECT_FALSE(next.isUniform());
  // The first stage now shows the solved tick, not the play button.
  uiButton* status = uiFindButtonOnPage(KELVO_TRAY_BUTTON_STATUS, KELVO_PAGE_CHAPTERTRAYNEXT);
  ASSERT_NE(status, nullptr);
  EXPECT_GT(colourCountIn(next, uiButtonGetDrawRect(status)), 2);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 3.0f));

  // The stage page: four live panes (a replay of the first stage).
  kelvoSetCurrentStage(FIRST_STAGE);
  giveFirstStagePlayTime();
  uiEnterPage(KELVO_PAGE_CHAPTERTRAY, false);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10.0f));
  d.stepSeconds(2.0f);
  e2eImage stage = d.screenshot("11_stage_four_panes_" + size);
  EXPECT_FALSE(stage.isUniform());
  for (int pane = 0; pane < 4; ++pane) {
    uiButton* b = uiFindButtonOnPage(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + pane, KELVO_PAGE_STAGE);
    ASSERT_NE(b, nullptr);
    // A board with its tiles, not an empty window.
    EXPECT_GT(colourCountIn(stage, uiButtonGetDrawRect(b)), 8) << "pane " << pane;
  }

  // Played with the keys, the stage page shows where the focus is: the focused
  // pane is ringed in light, the others are not, and Back lights up when the
  // focus reaches it.
  const vec4 backRect = uiButtonGetDrawRect(uiFindButtonOnPage(KELVO_BACK_BUTTON, KELVO_PAGE_STAGE));
  const float backBefore = meanLuminance(stage, backRect);
  d.tapKey(E2E_KEY_RIGHT);
  ASSERT_EQ(uiGetSelectedID(), KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + 1);
  e2eImage keys = d.screenshot("11_stage_focus_keys_" + size);
  // Along the outer edge of each pane (the top of the upper two, the bottom of
  // the lower two), where a ring round it runs and no other pane's ring does.
  auto outerEdge = [](int pane) {
    const vec4 r = uiButtonGetDrawRect(uiFindButtonOnPage(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + pane, KELVO_PAGE_STAGE));
    const float w = r.z - r.x, h = r.w - r.y, t = 0.04f * std::max(w, h);
    const float y = pane < 2 ? r.y : r.w;
    return vec4(r.x + 0.3f * w, y - t, r.z - 0.3f * w, y + t);
  };
  const float ringFocused = meanLuminance(keys, outerEdge(1));
  for (int pane : {0, 2, 3})
    EXPECT_GT(ringFocused, meanLuminance(keys, outerEdge(pane)) + 40.0f) << "the focused pane looks like pane " << pane;
  EXPECT_GT(ringFocused, meanLuminance(stage, outerEdge(1)) + 40.0f) << "the focus mark shows only with the keys";
  for (int i = 0; i < 4 && uiGetSelectedID() != KELVO_BACK_BUTTON; ++i) d.tapKey(E2E_KEY_UP);
  ASSERT_EQ(uiGetSelectedID(), KELVO_BACK_BUTTON);
  e2eImage back = d.screenshot("11_stage_focus_back_" + size);
  EXPECT_GT(meanLuminance(back, backRect), backBefore + 20.0f) << "Back looks the same with the focus on it";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChapterShots,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(1024, 768)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
